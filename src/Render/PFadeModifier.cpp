#include "Render/PFadeModifier.h"

#include "Core/Base/PGlobalTimer.h"

void CPFadeModifier::Update(float dt) {
    m_alpha -= dt * m_rate;
    if (!(m_alpha >= 0.0f))
        m_alpha = 0.0f;
}

void CPFadeModifier::Apply(CPVertex* output, const CPVertex* input, int count) {
    Update(g_deltaTime);
    // An alpha of 2^31 or more is a multiple of 256 as a float: its low byte is 0, as
    // TruncateToInt gives for it.
    const D3DCOLOR colour = (static_cast<D3DCOLOR>(TruncateToInt(m_alpha) & 0xff) << 24) | 0x00ffffffu;
    for (int i = 0; i < count; ++i) {
        output[i] = input[i];
        output[i].diffuse = colour;
    }
}
