#pragma once
#include "Render/PVertexModifier.h"

// Derives the second texture-coordinate pair from the position and the normal, for environment
// maps: u2 = x / scale + nx / 2, v2 = y / scale + ny / 2. It has no clock.
class CPEnvironmentModifier : public CPVertexModifier {
public:
    explicit CPEnvironmentModifier(float scale) : m_scale(scale) {}
    void Update(float) override {}
    void Apply(CPVertex* output, const CPVertex* input, int count) override;
    CPVertexModifier* Clone() const override { return new CPEnvironmentModifier(*this); }

private:
    float m_scale;
};
