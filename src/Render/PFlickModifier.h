#pragma once
#include "Render/PVertexModifier.h"

// Makes the vertices flicker: white with the stored alpha scaled by a factor that swings along a
// sine of the given frequency (radians per second) between low and high (0 to 255).
class CPFlickModifier : public CPVertexModifier {
public:
    CPFlickModifier(float frequency, unsigned char low, unsigned char high);
    void Update(float dt) override;
    void Apply(CPVertex* output, const CPVertex* input, int count) override;
    CPVertexModifier* Clone() const override { return new CPFlickModifier(*this); }

    int GetFactor() const { return m_factor; }

private:
    float m_frequency;
    float m_time = 0.0f;
    unsigned char m_middle;
    float m_halfRange;
    int m_factor = 0;
};
