#include "Render/PSprite.h"

#include "Core/PGameObject.h"
#include "Render/PMaterial.h"
#include "Render/PVertexModifier.h"

CPSprite::CPSprite(float halfSize) : m_halfSize(halfSize) {}

CPSprite::~CPSprite() {
    for (CPVertexModifier* modifier : m_modifiers)
        delete modifier;
}

CPRef<CPMaterial> CPSprite::GetMaterial() const { return m_material; }

void CPSprite::SetMaterial(const CPRef<CPMaterial>& material) { m_material = material; }

void CPSprite::SetDirection(const D3DXVECTOR3& direction, float viewAngle) {
    m_direction = direction;
    m_viewAngle = viewAngle;
}

void CPSprite::AddModifier(CPVertexModifier* modifier) {
    if (modifier)
        m_modifiers.push_back(modifier);
}
