/*
 * Shows one named animation of a set at a time and fills render buffers with its current frame,
 * moved into the owner's world space. PeekFrame picks the frame from the global clock without
 * changing anything, so the count queries and FillVertices agree on the frame. FillVertices then
 * commits that frame: it counts loops, freezes at the loop limit and sends "animation_stopped" and
 * "animation_report" to the report target's scripts and to the owner. Vertex modifiers are owned
 * raw pointers: they are deleted with the object and cloned on copy.
 */
#include "Render/PAnimatedObject.h"

#include <algorithm>

#include "Core/Base/PGlobalTimer.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PMaterial.h"
#include "Render/PVertexModifier.h"
#include "Script/Host/PScriptFunctions.h"
#include "Script/Host/PScriptManager.h"

namespace {

// A frozen animation shows the frame before the last; one of a single frame shows that frame.
int FrozenFrame(int frameCount) { return std::max(frameCount - 2, 0); }

}

CPAnimatedObject::CPAnimatedObject() { m_animations.reserve(100); }

CPAnimatedObject::~CPAnimatedObject() { DeleteModifiers(); }

// Each modifier is owned here; clearing the list keeps a later delete from reaching freed
// pointers.
void CPAnimatedObject::DeleteModifiers() {
    for (CPVertexModifier* modifier : m_modifiers)
        delete modifier;
    m_modifiers.clear();
}

CPRef<CPMaterial> CPAnimatedObject::GetMaterial() const { return m_material; }

void CPAnimatedObject::SetMaterial(const CPRef<CPMaterial>& material) { m_material = material; }

// CopyFrom clones the modifiers instead of sharing them; the owner is set afterwards, so fills use
// the new owner's world matrix.
CPRef<CPObject> CPAnimatedObject::CopyForOwner(CPGameObject* owner) {
    CPRef<CPAnimatedObject> copy = new CPAnimatedObject();
    copy->CopyFrom(this);
    copy->SetOwner(owner);
    return copy;
}

void CPAnimatedObject::StartOwnerAnimation(const SPAnimationRequest& request, bool force) {
    // Without force, a request for the running animation is ignored rather than restarting it. A
    // stopped animation has its name cleared, so it can start again.
    if (HasAnimation(request.name) && (force || GetAnimationName() != request.name))
        StartAnimation(request);
}

CPRef<CPObject> CPAnimatedObject::SwapMaterial(const CPRef<CPObject>& material) {
    CPRef<CPObject> previous = GetMaterial();
    // An object that is not a material leaves this one without a material; the old one is returned
    // either way.
    SetMaterial(dynamic_cast<CPMaterial*>(material.Get()));
    return previous;
}

void CPAnimatedObject::AddModifier(CPVertexModifier* modifier) {
    // A null modifier is ignored; any other passes to this object's ownership.
    if (modifier)
        m_modifiers.push_back(modifier);
}

void CPAnimatedObject::AddAnimation(const std::string& name, const CPRef<CPAnimation>& animation) {
    m_animations[name] = animation;
    // The first animation added becomes current and running, but its name stays empty until
    // StartAnimation.
    if (!m_currentAnimation) {
        m_currentAnimation = animation;
        m_isStopped = false;
    }
}

void CPAnimatedObject::StartAnimation(const SPAnimationRequest& request) {
    const auto found = m_animations.find(request.name);
    // An unknown name leaves the running animation untouched.
    if (found == m_animations.end())
        return;
    m_animationName = request.name;
    m_currentAnimation = found->second;
    m_startTime = g_totalTime + request.startOffset;
    m_loops = 0;
    m_loopLimit = request.loopCount;
    m_reportedFrame = -1;
    m_reportFrame = request.reportFrame;
    m_speed = request.speed;
    m_reportTarget = request.reportTarget;
    // Minus one means no frame has been shown, so the first fill cannot count as a wrap, and the
    // report is armed again.
    m_currentFrame = -1;
    m_isStopped = false;
    if (m_areModifiersEnabled) {
        for (CPVertexModifier* modifier : m_modifiers)
            modifier->Reset();
    }
}

void CPAnimatedObject::CopyFrom(const CPRef<CPAnimatedObject>& source) {
    // Copying onto itself would delete the modifiers it is about to clone.
    if (!source || source.Get() == this)
        return;
    const CPAnimatedObject& s = *source;
    // Names the source lacks are kept here; matching names are overwritten.
    for (const auto& [name, animation] : s.m_animations)
        m_animations[name] = animation;
    m_currentAnimation = s.m_currentAnimation;
    m_startTime = s.m_startTime;
    m_loopLimit = s.m_loopLimit;
    m_loops = s.m_loops;
    m_reportedFrame = s.m_reportedFrame;
    m_reportFrame = s.m_reportFrame;
    m_speed = s.m_speed;
    m_reportTarget = s.m_reportTarget;
    m_currentFrame = s.m_currentFrame;
    m_isStopped = s.m_isStopped;
    m_animationName = s.m_animationName;
    m_material = s.m_material;
    m_areModifiersEnabled = s.m_areModifiersEnabled;
    DeleteModifiers();
    for (const CPVertexModifier* modifier : s.m_modifiers)
        m_modifiers.push_back(modifier->Clone());
}

const SPAnimationFrame* CPAnimatedObject::FrameAt(int index) const {
    if (!m_currentAnimation || index < 0 || index >= m_currentAnimation->GetFrameCount())
        return nullptr;
    return &m_currentAnimation->GetFrames()[static_cast<size_t>(index)];
}

// A wrap is a chosen frame lower than the one shown. With loop limit 3 and 2 loops done, that wrap
// reaches 3, so the animation stops on the frozen frame: frame 8 of 10. A limit of 0 or less loops
// forever.
int CPAnimatedObject::PeekFrame(bool* wraps, bool* stops) const {
    *wraps = false;
    *stops = false;
    if (!m_currentAnimation)
        return -1;
    const int frameCount = m_currentAnimation->GetFrameCount();
    // Once stopped, the frozen frame is shown until the next StartAnimation.
    if (m_isStopped)
        return FrameAt(m_currentFrame) ? m_currentFrame : -1;
    const int frame = m_currentAnimation->SelectFrame((g_totalTime - m_startTime) * static_cast<double>(m_speed));
    // A negative choice from SelectFrame keeps the frame already shown.
    if (frame < 0)
        return FrameAt(m_currentFrame) ? m_currentFrame : -1;
    if (FrameAt(m_currentFrame) && frame < m_currentFrame) {
        *wraps = true;
        if (m_loopLimit > 0 && m_loops + 1 >= m_loopLimit) {
            *stops = true;
            return FrozenFrame(frameCount);
        }
    }
    return frame;
}

int CPAnimatedObject::GetVertexCount() const {
    bool wraps;
    bool stops;
    // Same PeekFrame as FillVertices, so buffer sizes match the frame filled while the clock is
    // unchanged.
    const SPAnimationFrame* frame = FrameAt(PeekFrame(&wraps, &stops));
    return frame ? static_cast<int>(frame->vertices.size()) : 0;
}

int CPAnimatedObject::GetIndexCount() const {
    bool wraps;
    bool stops;
    const SPAnimationFrame* frame = FrameAt(PeekFrame(&wraps, &stops));
    return frame ? static_cast<int>(frame->indices.size()) : 0;
}

void CPAnimatedObject::FillVertices(CPVertex* vertices, uint16_t* indices, uint16_t baseVertex, int) {
    bool wraps;
    bool stops;
    const int frameIndex = PeekFrame(&wraps, &stops);
    // Only a running animation with a frame changes state or sends messages. A stopped one redraws
    // its frozen frame in silence.
    if (!m_isStopped && m_currentAnimation && frameIndex >= 0) {
        CPScriptManager* scripts = CPScriptManager::GetInstance();
        const std::string address = ScriptAddressText(m_reportTarget.Get());
        if (wraps) {
            // Clearing the reported frame lets each loop report once more.
            m_reportedFrame = -1;
            ++m_loops;
            if (stops) {
                m_isStopped = true;
                if (scripts)
                    scripts->SendCommandByObject(m_reportTarget, "animation_stopped", address);
                if (m_owner)
                    m_owner->OnCreatureAnimationEnd();
                // The cleared name lets StartOwnerAnimation restart this animation without force.
                m_animationName.clear();
            }
        }
        m_currentFrame = frameIndex;
        // Also in the fill that freezes: its wrap cleared the reported frame, so a frozen frame
        // at or past the report frame is reported right after "animation_stopped".
        if (m_reportFrame >= 0 && m_reportedFrame < 0 && m_currentFrame >= m_reportFrame) {
            m_reportedFrame = m_currentFrame;
            if (scripts)
                scripts->SendCommandByObject(m_reportTarget, "animation_report", address);
            if (m_owner)
                m_owner->UpdateCreature();
        }
    }

    const SPAnimationFrame* frame = FrameAt(frameIndex);
    if (!frame)
        return;
    D3DXMATRIX w;
    if (m_owner)
        w = m_owner->GetWorldMatrix();
    else
        D3DXMatrixIdentity(&w);
    const size_t count = frame->vertices.size();
    for (size_t i = 0; i < count; ++i) {
        const CPVertex& local = frame->vertices[i];
        CPVertex& out = vertices[i];
        const D3DXVECTOR3& p = local.position;
        const D3DXVECTOR3& n = local.normal;
        out = local;
        // Row vector times matrix: the position takes the fourth row as translation.
        out.position = D3DXVECTOR3(p.x * w._11 + p.y * w._21 + p.z * w._31 + w._41,
                                   p.x * w._12 + p.y * w._22 + p.z * w._32 + w._42,
                                   p.x * w._13 + p.y * w._23 + p.z * w._33 + w._43);
        // Normals take only the upper 3 x 3, so they get no translation; they are not normalised.
        out.normal = D3DXVECTOR3(n.x * w._11 + n.y * w._21 + n.z * w._31, n.x * w._12 + n.y * w._22 + n.z * w._32,
                                 n.x * w._13 + n.y * w._23 + n.z * w._33);
    }
    // Modifiers run in place, in the order they were added, on the world-space vertices.
    if (m_areModifiersEnabled) {
        for (CPVertexModifier* modifier : m_modifiers)
            modifier->Apply(vertices, vertices, static_cast<int>(count));
    }

    // A mirroring matrix turns the triangles over: swapping two corners keeps them facing out.
    const float determinant = w._11 * (w._22 * w._33 - w._23 * w._32) - w._12 * (w._21 * w._33 - w._23 * w._31) +
                              w._13 * (w._21 * w._32 - w._22 * w._31);
    const std::vector<uint16_t>& source = frame->indices;
    const size_t indexCount = source.size();
    // Shifting by baseVertex lets the frame follow other vertices in a shared buffer.
    for (size_t i = 0; i < indexCount; ++i)
        indices[i] = static_cast<uint16_t>(source[i] + baseVertex);
    // A scale of -1 on x gives determinant -1, so triangle 0, 1, 2 becomes 0, 2, 1. Only complete
    // triples are swapped.
    if (determinant < 0.0f) {
        for (size_t i = 0; i + 2 < indexCount; i += 3)
            std::swap(indices[i + 1], indices[i + 2]);
    }
}
