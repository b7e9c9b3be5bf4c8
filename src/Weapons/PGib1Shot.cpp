/*
 * Runs a trail-leaving debris piece. Init reads the trail settings, the model and the lifetime.
 * Launch resets the timers, raises the start point above the ground if needed, and throws the
 * piece in the car material. Each Update first asks HasEnded, then counts time and emits a trail
 * particle at each interval while the piece is at height 0 or above.
 */
#include "Weapons/PGib1Shot.h"

#include "Core/Base/PAxisBox.h"
#include "Platform/System/Rand.h"

namespace {

constexpr int CAR_MATERIAL = 1;
constexpr float TWO_PI = 6.2831855f;

}  // namespace

bool CPGib1Shot::Init(const CPShotParameters& parameters) {
    m_unused = FloatParameter(parameters, 1);
    m_trailType = Parameter(parameters, 2);
    m_sizeFactor = FloatParameter(parameters, 3);
    m_lifetimeFactor = FloatParameter(parameters, 4);
    m_trailInterval = FloatParameter(parameters, 5);
    m_modulus = IntParameter(parameters, 6);
    // Rejected before the modulus is used with %, where 0 would divide by zero; a rejected shot
    // has no model loaded.
    if (m_modulus < 1)
        return Reject("trail modulus %s is below 1", Parameter(parameters, 6).c_str());
    LoadModel(Parameter(parameters, 0));
    m_lifetime = FloatParameter(parameters, 7);
    return true;
}

CPRef<CPShot> CPGib1Shot::Clone() {
    CPRef<CPGib1Shot> copy = new CPGib1Shot(GetWeaponName());
    copy->CopyDebrisFrom(*this);
    copy->m_unused = m_unused;
    copy->m_trailType = m_trailType;
    copy->m_sizeFactor = m_sizeFactor;
    copy->m_lifetimeFactor = m_lifetimeFactor;
    copy->m_trailInterval = m_trailInterval;
    copy->m_modulus = m_modulus;
    return copy;
}

void CPGib1Shot::Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
                        CPRef<CPGameObject>, void* target) {
    m_elapsed = 0.0f;
    CPShot::Launch(position, direction, value, CPRef<CPGameObject>(), target);
    CPAxisBox box;
    box.SetFromBoundingBox(GetOwnBox());
    D3DXVECTOR3 start = position;
    // With a half height of 0.3 and a launch at z 0.1, the piece starts at z 0.31, while the
    // impulse still acts about z 0.1.
    if (start.z < box.halfExtent.z)
        start.z = box.halfExtent.z + 0.01f;
    m_trailTimer = 0.0f;
    Throw(start, position, direction, CAR_MATERIAL);
}

bool CPGib1Shot::Update(float seconds) {
    // Tested before counting, so the frame in which the lifetime is passed still emits, and the
    // shot ends on the next call.
    if (HasEnded())
        return false;
    m_elapsed += seconds;
    m_trailTimer += seconds;
    // Reset to 0 rather than reduced by the interval, so leftover time is dropped.
    if (m_trailTimer >= m_trailInterval) {
        m_trailTimer = 0.0f;
        const D3DXVECTOR3& position = GetPosition();
        if (position.z >= 0.0f) {
            CPParticleEmission request;
            request.typeName = m_trailType;
            request.position = position;
            // A whole number from 0 to modulus - 1: with modulus 4 it is 0, 1, 2 or 3.
            const float vx = static_cast<float>(QrRand() % m_modulus);
            request.velocity = D3DXVECTOR3(vx, 0.0f, Random() * TWO_PI);
            request.startSize = (1.0f + 0.2f * Random()) * m_sizeFactor;
            request.lifetime = (1.0f + 0.2f * Random()) * m_lifetimeFactor;
            request.isFading = true;
            EmitParticle(request);
        }
    }
    return true;
}
