#include "Render/PAnimatedObject.h"

#include "Core/PGlobalTimer.h"
#include "Render/PMaterial.h"
#include "Render/PVertexModifier.h"

CPAnimatedObject::CPAnimatedObject() { m_animations.reserve(100); }

CPAnimatedObject::~CPAnimatedObject() { DeleteModifiers(); }

void CPAnimatedObject::DeleteModifiers() {
    for (CPVertexModifier* modifier : m_modifiers)
        delete modifier;
    m_modifiers.clear();
}

CPRef<CPMaterial> CPAnimatedObject::GetMaterial() const { return m_material; }

void CPAnimatedObject::SetMaterial(const CPRef<CPMaterial>& material) { m_material = material; }

void CPAnimatedObject::AddModifier(CPVertexModifier* modifier) {
    if (modifier)
        m_modifiers.push_back(modifier);
}

void CPAnimatedObject::AddAnimation(const std::string& name, const CPRef<CPAnimation>& animation) {
    m_animations[name] = animation;
    if (!m_currentAnimation) {
        m_currentAnimation = animation;
        m_isStopped = false;
    }
}

void CPAnimatedObject::StartAnimation(const SPAnimationRequest& request) {
    const auto found = m_animations.find(request.name);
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
    m_isStopped = false;
    if (m_areModifiersEnabled) {
        for (CPVertexModifier* modifier : m_modifiers)
            modifier->Reset();
    }
}

void CPAnimatedObject::CopyFrom(const CPRef<CPAnimatedObject>& source) {
    if (!source || source.Get() == this)
        return;
    const CPAnimatedObject& s = *source;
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
    m_isStopped = s.m_isStopped;
    m_animationName = s.m_animationName;
    m_material = s.m_material;
    m_areModifiersEnabled = s.m_areModifiersEnabled;
    DeleteModifiers();
    for (const CPVertexModifier* modifier : s.m_modifiers)
        m_modifiers.push_back(modifier->Clone());
}
