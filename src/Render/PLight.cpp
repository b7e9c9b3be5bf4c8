/*
 * Reads refresh the light record's position from the owner's world translation; copies for a new
 * owner start from that refreshed record.
 */
#include "Render/PLight.h"

#include "Core/GameObject/PGameObject.h"

const D3DLIGHT9& CPLight::GetLight() {
    if (m_owner) {
        const D3DXMATRIX& world = m_owner->GetWorldMatrix();
        m_light.Position.x = world._41;
        m_light.Position.y = world._42;
        m_light.Position.z = world._43;
    }
    return m_light;
}

CPRef<CPObject> CPLight::CopyForOwner(CPGameObject* owner) {
    CPRef<CPLight> copy = new CPLight();
    copy->SetOwner(owner);
    copy->SetLight(GetLight());
    return copy;
}
