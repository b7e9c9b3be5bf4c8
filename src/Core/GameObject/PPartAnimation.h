#pragma once
#include <string>
#include <vector>

#include "Core/Base/PTask.h"
#include "Platform/Math/D3DXTypes.h"

class CPGameObject;

// A task that steps through timed key matrices of one game object (a part of a model); the
// object activates it and tells its script at the end of each cycle.
//
// Duration i is the time from key i to key i + 1. A cycle plays the segments from key 0 to the
// last key but one, so an animation needs at least three keys: with fewer it does nothing. Each
// update interpolates the key matrix of its moment, element by element, and makes it the
// target's local matrix (its placement in its parent), then has the target recompute its
// transforms, so the part and everything below it move with the keys.
class CPPartAnimation : public CPTask {
public:
    // Cycle ends of one update past which the rest of a long frame is wrapped at once.
    static constexpr int MAX_CYCLE_ENDS_PER_UPDATE = 1000;

    CPPartAnimation();
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPPartAnimation"; }
    int GetCategory() const override { return TASK_CATEGORY_LEVEL; }
    // One frame of g_deltaTime: the segments it passes end in order; each cycle end calls the
    // target's OnAnimationEnd and, unless looping, stops the task. A looping cycle of no length
    // ends at most once per update. An infinite frame time, or one that is not a number, leaves
    // the segment time at 0.
    void Update() override;

    // durations[i] is the time in seconds from key i to key i + 1.
    void SetKeys(const std::vector<D3DXMATRIX>& keys, const std::vector<float>& durations);
    // Keys, durations and the loop flag; not the position in the keys or the target.
    void CopyFrom(const CPRef<CPPartAnimation>& source);

    const std::vector<D3DXMATRIX>& GetKeys() const { return m_keys; }
    const std::vector<float>& GetDurations() const { return m_durations; }
    // The object the animation belongs to; not counted.
    CPGameObject* GetTarget() const { return m_target; }
    void SetTarget(CPGameObject* target) { m_target = target; }
    bool IsLooping() const { return m_isLooping; }
    void SetLoop(bool isLooping) { m_isLooping = isLooping; }
    int GetSegment() const { return m_segment; }
    float GetSegmentTime() const { return m_segmentTime; }
    // The key matrix interpolated by the last update (identity before).
    const D3DXMATRIX& GetMatrix() const { return m_matrix; }

private:
    std::vector<D3DXMATRIX> m_keys;
    std::vector<float> m_durations;
    CPGameObject* m_target = nullptr;
    float m_segmentTime = 0.0f;
    int m_segment = 0;
    bool m_isLooping = false;
    D3DXMATRIX m_matrix;
};
