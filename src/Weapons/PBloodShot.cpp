/*
 * Sprays blood as streams of falling, fading particles. Init reads and checks the parameters and
 * Clone copies them to a new shot. For each stream, Launch emits a line of drops whose direction
 * is turned by a random angle about the vertical from the launch direction.
 */
#include "Weapons/PBloodShot.h"

#include "Platform/Math/D3DXMath.h"
#include "Platform/System/Rand.h"
#include "Render/PParticleEmission.h"

namespace {

constexpr float DEGREES = 0.017453292f;
constexpr float TWO_PI = 6.2831855f;
constexpr float LONGEST_STREAM = 5.0f;

}  // namespace

bool CPBloodShot::Init(const CPShotParameters& parameters) {
    m_particleType = Parameter(parameters, 0);
    m_text = Parameter(parameters, 1);
    m_streamCount = IntParameter(parameters, 2);
    m_smallest = FloatParameter(parameters, 3);
    m_largest = FloatParameter(parameters, 4);
    m_spread = FloatParameter(parameters, 5);
    if (!(m_largest > 0.0f))
        return Reject("largest drop size %s is not above 0: the drops would not advance",
                      Parameter(parameters, 4).c_str());
    // The same cap also limits the number of drops in each stream in Launch.
    if (m_streamCount > MAX_PARTS)
        return Reject("more than %d streams", MAX_PARTS);
    return true;
}

CPRef<CPShot> CPBloodShot::Clone() {
    CPRef<CPBloodShot> copy = new CPBloodShot(GetWeaponName());
    copy->CopyShotFrom(*this);
    copy->m_particleType = m_particleType;
    copy->m_text = m_text;
    copy->m_streamCount = m_streamCount;
    copy->m_smallest = m_smallest;
    copy->m_largest = m_largest;
    copy->m_spread = m_spread;
    return copy;
}

void CPBloodShot::Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
                         CPRef<CPGameObject> owner, void* target) {
    CPShot::Launch(position, direction, value, std::move(owner), target);
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &direction);
    CPParticleEmission drop;
    drop.typeName = m_particleType;
    drop.acceleration = D3DXVECTOR3(0.0f, 0.0f, -9.0f);
    drop.isFading = true;
    for (int stream = 0; stream < m_streamCount; ++stream) {
        const float startSize = m_smallest + Random() * (m_largest - m_smallest);
        D3DXMATRIX turn;
        // The turn spreads the streams over m_spread degrees centred on the direction: with
        // Random() from 0 to 1, a spread of 60 gives -30 to 30.
        D3DXMatrixRotationZ(&turn, (Random() * m_spread - m_spread * 0.5f) * DEGREES);
        D3DXVECTOR3 d;
        D3DXVec3TransformCoord(&d, &n, &turn);
        const float length = LONGEST_STREAM * Random();
        D3DXVECTOR3 point = position;
        // A tiny largest size would make a stream of countless drops: it stops at MAX_PARTS.
        int drops = 0;
        // A stream of length 0 emits nothing, so the division by length below never sees 0.
        for (float a = 0.0f; a < length && drops < MAX_PARTS; ++drops) {
            // Each drop lies a random step, scaled by m_largest, beyond the previous drop.
            const float step = Random() * m_largest;
            point += d * step;
            drop.position = point;
            const float vx = static_cast<float>(QrRand() % 4);
            drop.velocity = D3DXVECTOR3(vx, 0.0f, Random() * TWO_PI);
            // Drops shrink linearly along the stream: length 4, start size 2 and a = 1 give a size
            // of 1.5.
            drop.startSize = (length - a) * startSize / length;
            drop.lifetime = 20.0f + 5.0f * Random();
            EmitParticle(drop);
            a += step;
        }
    }
}
