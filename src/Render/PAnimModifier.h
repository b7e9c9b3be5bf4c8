#pragma once
#include <cstdint>

#include "Render/PVertexModifier.h"

// Plays a texture atlas of columns x rows cells, read row by row, at a fixed rate: maps the first
// texture-coordinate pair's 0..1 range into the current cell. Columns and rows are at least 1 and
// the rate is 0 or more (the factory refuses anything else).
class CPAnimModifier : public CPVertexModifier {
public:
    CPAnimModifier(int columns, int rows, float framesPerSecond);
    void Update(float dt) override;
    void Apply(CPVertex* output, const CPVertex* input, int count) override;
    CPVertexModifier* Clone() const override { return new CPAnimModifier(*this); }

    // The cell shown, 0 to columns x rows - 1.
    std::int64_t GetFrame() const { return m_frame; }

private:
    int m_columns;
    int m_rows;
    float m_framesPerSecond;
    float m_time = 0.0f;
    std::int64_t m_frame = 0;
    std::int64_t m_frameCount;
    float m_cellU;
    float m_cellV;
};
