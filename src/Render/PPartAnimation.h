#pragma once
#include <string>
#include <vector>

#include "Core/PTask.h"
#include "Platform/Math/D3DXTypes.h"

class CPGameObject;

// A task that steps through timed key matrices of one game object (a part of a model); the
// object activates it and tells its script at the end of each cycle. It holds its keys and
// loop flag; stepping through them comes with the part-animation files.
class CPPartAnimation : public CPTask {
public:
    CPPartAnimation() = default;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPPartAnimation"; }
    int GetCategory() const override { return TASK_CATEGORY_LEVEL; }
    void Update() override {}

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

private:
    std::vector<D3DXMATRIX> m_keys;
    std::vector<float> m_durations;
    CPGameObject* m_target = nullptr;
    bool m_isLooping = false;
};
