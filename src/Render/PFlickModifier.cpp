/*
 * Advances its own clock by the global frame time on each Apply and turns it into a factor along a
 * sine. It then writes each vertex white, with the vertex's alpha scaled by that factor.
 */
#include "Render/PFlickModifier.h"

#include <cmath>

#include "Core/Base/PGlobalTimer.h"

CPFlickModifier::CPFlickModifier(float frequency, unsigned char low, unsigned char high)
    : m_frequency(frequency),
      m_middle(static_cast<unsigned char>(low + static_cast<int>((high - low) * 0.5))),
      m_halfRange(static_cast<float>(high - low) * 0.5f) {}

void CPFlickModifier::Update(float dt) {
    m_time += dt;
    m_factor = TruncateToInt(std::sin(m_time * m_frequency) * m_halfRange + static_cast<float>(m_middle));
}

void CPFlickModifier::Apply(CPVertex* output, const CPVertex* input, int count) {
    Update(g_deltaTime);
    for (int i = 0; i < count; ++i) {
        const int alpha = static_cast<int>(input[i].diffuse >> 24);
        // 0.003921569 is 1/255: the factor is a brightness from 0 to 255.
        const int scaled = TruncateToInt(static_cast<float>(alpha * m_factor) * 0.003921569f);
        output[i] = input[i];
        output[i].diffuse = (static_cast<D3DCOLOR>(scaled & 0xff) << 24) | 0x00ffffffu;
    }
}
