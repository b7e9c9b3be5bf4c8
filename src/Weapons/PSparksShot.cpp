/*
 * Sets up a spark spray from its parameters and, at launch, emits every spark as its own particle.
 * Launch builds one rotation that carries +Z onto the normalized direction. Each spark then gets a
 * random direction inside the cone around +Z, which that rotation turns onto the launch direction,
 * together with a randomized speed and lifetime. The request record is filled once and only its
 * per-spark fields change in the loop.
 */
#include "Weapons/PSparksShot.h"

#include <cmath>

#include "Core/Base/PGeometryHelpers.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/System/Rand.h"
#include "Render/PParticleEmission.h"

namespace {

// Degrees to radians (pi / 180), applied to the random whole-degree angle and to the cone's half
// angle.
constexpr float DEGREES = 0.017453292f;

}  // namespace

bool CPSparksShot::Init(const CPShotParameters& parameters) {
    m_particleType = Parameter(parameters, 0);
    m_count = IntParameter(parameters, 1);
    m_size = FloatParameter(parameters, 2);
    m_speed = FloatParameter(parameters, 3);
    m_coneAngle = FloatParameter(parameters, 4);
    m_isStreak = IntParameter(parameters, 5) != 0;
    m_lifetime = FloatParameter(parameters, 6);
    // The check runs before the base Init, so a rejected line never reaches it.
    if (m_count > MAX_PARTS)
        return Reject("more than %d sparks", MAX_PARTS);
    return CPShot::Init(parameters);
}

CPRef<CPShot> CPSparksShot::Clone() {
    CPRef<CPSparksShot> copy = new CPSparksShot(GetWeaponName());
    copy->CopyShotFrom(*this);
    copy->m_particleType = m_particleType;
    copy->m_count = m_count;
    copy->m_size = m_size;
    copy->m_speed = m_speed;
    copy->m_coneAngle = m_coneAngle;
    copy->m_isStreak = m_isStreak;
    copy->m_lifetime = m_lifetime;
    return copy;
}

void CPSparksShot::Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
                          CPRef<CPGameObject> owner, void* target) {
    CPShot::Launch(position, direction, value, std::move(owner), target);
    D3DXVECTOR3 d;
    D3DXVec3Normalize(&d, &direction);
    // Turns +Z onto the direction.
    const D3DXVECTOR3 axis(-d.y, d.x, 0.0f);
    D3DXMATRIX turn;
    // Rotating about +Z × d (which gives this axis) by the angle between +Z and d, the arccosine
    // of d.z, carries +Z onto d.
    D3DXMatrixRotationAxis(&turn, &axis, ClampedAcos(d.z));

    CPParticleEmission request;
    request.typeName = m_particleType;
    request.position = position;
    // Every spark falls under the same pull of 9 along -Z.
    request.acceleration = D3DXVECTOR3(0.0f, 0.0f, -9.0f);
    request.startSize = m_size;
    request.isStretched = m_isStreak;
    for (int i = 0; i < m_count; ++i) {
        // phi picks a whole degree around the cone's axis. With Random() in [0,1], theta spans 0
        // to the half angle, and speed spans m_speed to 1.4 × m_speed (10 gives 10 to 14).
        const float phi = static_cast<float>(QrRand() % 360) * DEGREES;
        const float theta = Random() * m_coneAngle * DEGREES;
        const float speed = (1.0f + 0.4f * Random()) * m_speed;
        // Spherical coordinates about +Z: theta 0 points straight along the axis at full speed.
        const D3DXVECTOR3 local(speed * std::sin(theta) * std::cos(phi), speed * std::sin(theta) * std::sin(phi),
                                speed * std::cos(theta));
        // The velocity is written straight into the shared request before it is emitted.
        D3DXVec3TransformCoord(&request.velocity, &local, &turn);
        request.lifetime = (1.0f + 0.4f * Random()) * m_lifetime;
        // Only velocity and lifetime change per spark; every other field of the request is the
        // same for all.
        EmitParticle(request);
    }
}
