/*
 * Builds and runs an EMP blast. Init reads the parameters and builds a point light in the scaled
 * colour with a short range. Launch widens the light's range, damages each object the race state
 * collects within the radius, places the light and starts the "exp" animation. Each Update queues
 * the light and ends the shot once the age passes the lifetime. Only the light's range and
 * position change at launch; its colour is fixed at Init and copied into clones.
 */
#include "Weapons/PEmpShot.h"

#include <algorithm>

#include "Core/Base/PTokenizer.h"
#include "Core/GameObject/PRepresentation.h"
#include "Level/Data/PRaceState.h"
#include "Platform/Math/D3DXMath.h"

namespace {

// Each colour part is taken 20 times, so "0.05,0.02,0.1" gives 1, 0.4 and 2.
constexpr float COLOUR_FACTOR = 20.0f;
constexpr float INIT_RANGE = 3.0f;     // times the radius
// With a radius of 4, the light's range is 12 after Init and 120 from Launch on.
constexpr float LAUNCH_RANGE = 30.0f;  // times the radius

}  // namespace

CPEmpShot::CPEmpShot(const std::string& weaponName) : CPShot(weaponName) { SetStatic(false); }

bool CPEmpShot::Init(const CPShotParameters& parameters) {
    LoadModel(Parameter(parameters, 0) + ".rdf");
    m_damageFactor = FloatParameter(parameters, 1);
    const std::vector<std::string> colour = CPTokenizer::Split(Parameter(parameters, 2), ",", true);
    m_baseColour = D3DXCOLOR(FloatParameter(colour, 0) * COLOUR_FACTOR, FloatParameter(colour, 1) * COLOUR_FACTOR,
                             FloatParameter(colour, 2) * COLOUR_FACTOR, 1.0f);
    m_radius = FloatParameter(parameters, 3);
    m_lifetime = FloatParameter(parameters, 4);
    // Zeroed first so that every light field not set below is 0.
    m_light = D3DLIGHT9{};
    m_light.Type = D3DLIGHT_POINT;
    m_light.Diffuse = m_baseColour;
    m_light.Specular = m_baseColour;
    m_light.Attenuation1 = 0.5f;
    m_light.Range = m_radius * INIT_RANGE;
    return CPShot::Init(parameters);
}

CPRef<CPShot> CPEmpShot::Clone() {
    CPRef<CPEmpShot> copy = new CPEmpShot(GetWeaponName());
    copy->CopyShotFrom(*this);
    copy->m_damageFactor = m_damageFactor;
    copy->m_light = m_light;
    copy->m_baseColour = m_baseColour;
    copy->m_radius = m_radius;
    copy->m_lifetime = m_lifetime;
    return copy;
}

void CPEmpShot::Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject>,
                       void* target) {
    m_age = 0.0f;
    SetPosition(position);
    UpdateTransforms();
    m_light.Range = m_radius * LAUNCH_RANGE;
    CPShot::Launch(position, direction, value, CPRef<CPGameObject>(), target);
    if (const CPRaceState* level = CPRaceState::GetInstance()) {
        CPGameObjectSet objects;
        level->CollectObjectsInRange(position, m_radius, objects);
        for (const CPRef<CPGameObject>& object : objects) {
            D3DXVECTOR3 offset = object->GetPosition() - position;
            const float distance = D3DXVec3Length(&offset);
            D3DXVec3Normalize(&offset, &offset);
            // The push is horizontal: z is dropped from the direction before normalising.
            D3DXVECTOR3 across(offset.x, offset.y, 0.0f);
            D3DXVec3Normalize(&across, &across);
            // Damage falls off linearly with distance and is clamped at 0. With radius 5 and
            // factor 2, an object 3 units away takes 4, and any object farther than the radius
            // takes 0.
            const float amount = std::max((m_radius - distance) * m_damageFactor, 0.0f);
            // -across points from the object back toward the blast centre.
            object->Damage(object->GetPosition(), -across, amount, nullptr, false);
        }
    }
    // The light sits half the direction's length ahead of the centre.
    m_light.Position = position + direction * 0.5f;
    SPAnimationRequest request;
    request.name = "exp";
    request.speed = 1.5f;
    request.loopCount = 1;
    request.reportFrame = -1;
    request.startOffset = 0.0f;
    StartAnimation(request, true);
}

bool CPEmpShot::Update(float seconds) {
    QueueLight(m_light);
    m_age += seconds;
    // The shot ends once the age exceeds the lifetime; at an age equal to the lifetime it still
    // lights that frame.
    return m_age <= m_lifetime;
}
