#pragma once
#include "Render/PVertexModifier.h"

// Scrolls the first texture-coordinate pair by an offset that moves at the given speeds (texture
// units per second). The offsets start at one pseudo-random draw times the speeds, so that meshes
// sharing a description do not scroll in step.
class CPMovingTexModifier : public CPVertexModifier {
public:
    CPMovingTexModifier(float speedU, float speedV);
    // Moves the offsets and wraps each: above 1 into (0, 1] (2 gives 1, 1 stays), below 0 into
    // [0, 1), in constant time whatever the size; an offset that is not finite becomes 0.
    void Update(float dt) override;
    void Apply(CPVertex* output, const CPVertex* input, int count) override;
    CPVertexModifier* Clone() const override { return new CPMovingTexModifier(*this); }

    float GetOffsetU() const { return m_offsetU; }
    float GetOffsetV() const { return m_offsetV; }

    // The wrap Update applies to each offset.
    static float Wrap(float offset);

private:
    float m_speedU;
    float m_speedV;
    float m_offsetU;
    float m_offsetV;
};
