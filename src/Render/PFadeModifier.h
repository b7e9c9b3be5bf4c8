#pragma once
#include "Render/PVertexModifier.h"

// Fades the vertices out: white with an alpha that starts at 255 and falls by the rate (alpha
// units per second) down to 0. A negative rate makes it grow without bound; the colour then
// takes the low eight bits of the truncated alpha.
class CPFadeModifier : public CPVertexModifier {
public:
    explicit CPFadeModifier(float rate) : m_rate(rate) {}
    void Update(float dt) override;
    void Apply(CPVertex* output, const CPVertex* input, int count) override;
    CPVertexModifier* Clone() const override { return new CPFadeModifier(*this); }
    // Alpha back to 255.
    void Reset() override { m_alpha = START_ALPHA; }

    float GetAlpha() const { return m_alpha; }

private:
    static constexpr float START_ALPHA = 255.0f;

    float m_rate;
    float m_alpha = START_ALPHA;
};
