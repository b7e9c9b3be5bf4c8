#include "Render/PMovingTexModifier.h"

#include <cmath>

#include "Core/Base/PGlobalTimer.h"
#include "Platform/System/Rand.h"

CPMovingTexModifier::CPMovingTexModifier(float speedU, float speedV) : m_speedU(speedU), m_speedV(speedV) {
    const float r = static_cast<float>(QrRand());
    m_offsetU = r * speedU;
    m_offsetV = r * speedV;
}

float CPMovingTexModifier::Wrap(float offset) {
    if (!std::isfinite(offset))
        return 0.0f;
    // Subtracting or adding 1 until the offset is in range is exact below 2^24, so the floor gives
    // the very value such a loop ends on; above that a loop would never end.
    if (offset > 1.0f) {
        offset -= std::floor(offset);
        return offset == 0.0f ? 1.0f : offset;
    }
    if (offset < 0.0f)
        return offset - std::floor(offset);
    return offset;
}

void CPMovingTexModifier::Update(float dt) {
    m_offsetU = Wrap(m_offsetU + dt * m_speedU);
    m_offsetV = Wrap(m_offsetV + dt * m_speedV);
}

void CPMovingTexModifier::Apply(CPVertex* output, const CPVertex* input, int count) {
    Update(g_deltaTime);
    for (int i = 0; i < count; ++i) {
        output[i] = input[i];
        output[i].u += m_offsetU;
        output[i].v += m_offsetV;
    }
}
