#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Base/PRef.h"
#include "Core/GameObject/PRepresentation.h"
#include "Render/PAnimation.h"
#include "Render/PRenderable.h"
#include "Script/Host/PLuaScript.h"

class CPGameObject;
class CPVertexModifier;

// The representation (kind 1) of a game object whose mesh is a vertex animation: a table of
// named animations, the one playing and its playing state. Drawing advances it: each fill picks
// the frame of the total time (a double) since the start times the speed, counts wrap-arounds
// as loops, freezes on the frame before the last once the loop limit is reached, and reports
// the end of the loops and the reaching of a chosen frame to a script.
//
// The frame drawn last is held as an index: animations are shared and reloaded in place, so a
// pointer into their frames could dangle. An animation without frames draws nothing.
class CPAnimatedObject : public CPRenderable, public CPRepresentation {
public:
    CPAnimatedObject();
    // Deletes the modifiers.
    ~CPAnimatedObject() override;
    CPAnimatedObject(const CPAnimatedObject&) = delete;
    CPAnimatedObject& operator=(const CPAnimatedObject&) = delete;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPAnimatedObject"; }

    bool IsStatic() const override { return false; }
    void SetStatic(bool) override {}
    // The counts of the frame the next FillVertices writes (same selection, speed and freeze).
    int GetVertexCount() const override;
    int GetIndexCount() const override;
    // Advances the playing state, then writes the frame placed by the owner's world matrix
    // (normals without translation), applies the enabled modifiers in place, and writes the
    // indices plus baseVertex; a mirroring owner matrix swaps each triangle's second and third
    // index so the winding on screen stays the same. "animation_stopped" and
    // "animation_report" go to the report target with its address as a 64-bit decimal; the
    // fill that freezes also reports the frozen frame, after "animation_stopped", when it is at
    // or past the report frame.
    void FillVertices(CPVertex* vertices, uint16_t* indices, uint16_t baseVertex, int unused) override;
    void FillIndices(uint16_t*, int, int*, int*) override {}
    CPRef<CPMaterial> GetMaterial() const override;
    void SetMaterial(const CPRef<CPMaterial>& material);

    // Adds the source's animations (a name already here takes the source's), then its playing
    // state, material and modifier flag, and clones of its modifiers in place of this one's.
    // The owner is not copied.
    virtual void CopyFrom(const CPRef<CPAnimatedObject>& source);

    // Files the animation under the name, replacing one of that name; the first one filed
    // becomes the current animation, not stopped.
    void AddAnimation(const std::string& name, const CPRef<CPAnimation>& animation);
    bool HasAnimation(const std::string& name) const { return m_animations.count(name) != 0; }
    // Plays the request's animation from the total time plus its offset with its loop count,
    // speed, report frame and target; loops, reported frame and current frame start anew and
    // enabled modifiers are reset. An unknown name changes nothing.
    void StartAnimation(const SPAnimationRequest& request);

    // The animation playing; empty before the first start and once the loops are played out.
    const std::string& GetAnimationName() const { return m_animationName; }
    CPRef<CPAnimation> GetCurrentAnimation() const { return m_currentAnimation; }
    double GetStartTime() const { return m_startTime; }
    int GetLoopLimit() const { return m_loopLimit; }
    int GetLoops() const { return m_loops; }
    int GetReportFrame() const { return m_reportFrame; }
    float GetSpeed() const { return m_speed; }
    CPRef<CPLuaScript> GetReportTarget() const { return m_reportTarget; }
    bool IsStopped() const { return m_isStopped; }
    // The frame index drawn last; -1 before the first draw of an animation.
    int GetCurrentFrame() const { return m_currentFrame; }

    // The game object whose world matrix places the frames; not counted.
    CPGameObject* GetOwner() const { return m_owner; }
    void SetOwner(CPGameObject* owner) override { m_owner = owner; }

    // As the representation (kind 1) of its owner: a copy is a new animated object made by
    // CopyFrom; the owner's StartAnimation reaches StartAnimation.
    int GetRepresentationKind() const override { return 1; }
    CPRef<CPObject> CopyForOwner(CPGameObject* owner) override;
    void StartOwnerAnimation(const SPAnimationRequest& request, bool force) override;
    CPRef<CPObject> SwapMaterial(const CPRef<CPObject>& material) override;
    // Takes ownership of the modifier.
    void AddModifier(CPVertexModifier* modifier);
    const std::vector<CPVertexModifier*>& GetModifiers() const { return m_modifiers; }
    bool AreModifiersEnabled() const { return m_areModifiersEnabled; }
    void SetModifiersEnabled(bool isEnabled) { m_areModifiersEnabled = isEnabled; }

private:
    void DeleteModifiers();
    // The frame index the next fill draws, without changing anything; -1 for none. *wraps is
    // set when that fill sees a wrap-around, *stops when the wrap ends the loops.
    int PeekFrame(bool* wraps, bool* stops) const;
    const SPAnimationFrame* FrameAt(int index) const;

    CPGameObject* m_owner = nullptr;
    CPRef<CPMaterial> m_material;
    std::unordered_map<std::string, CPRef<CPAnimation>> m_animations;
    CPRef<CPAnimation> m_currentAnimation;
    double m_startTime = 0.0;
    int m_loopLimit = 0;
    int m_loops = 0;
    int m_reportedFrame = -1;
    int m_reportFrame = -1;
    float m_speed = 1.0f;
    CPRef<CPLuaScript> m_reportTarget;
    int m_currentFrame = -1;
    bool m_isStopped = false;
    std::string m_animationName;
    bool m_areModifiersEnabled = false;
    std::vector<CPVertexModifier*> m_modifiers;   // owned
};
