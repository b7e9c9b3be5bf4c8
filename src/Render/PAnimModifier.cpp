#include "Render/PAnimModifier.h"

#include <cmath>

#include "Core/Base/PGlobalTimer.h"

CPAnimModifier::CPAnimModifier(int columns, int rows, float framesPerSecond)
    : m_columns(columns),
      m_rows(rows),
      m_framesPerSecond(framesPerSecond),
      m_frameCount(static_cast<std::int64_t>(columns) * rows),
      m_cellU(1.0f / static_cast<float>(columns)),
      m_cellV(1.0f / static_cast<float>(rows)) {}

void CPAnimModifier::Update(float dt) {
    m_time += dt;
    // The frame number is the truncated time x rate wrapped into the atlas. Computed in doubles
    // so that a long-running clock neither overflows an int nor gives a negative cell.
    const double position = std::trunc(static_cast<double>(m_time * m_framesPerSecond));
    if (!std::isfinite(position)) {
        m_frame = 0;
        return;
    }
    double frame = std::fmod(position, static_cast<double>(m_frameCount));
    if (frame < 0.0)
        frame += static_cast<double>(m_frameCount);
    m_frame = static_cast<std::int64_t>(frame);
}

void CPAnimModifier::Apply(CPVertex* output, const CPVertex* input, int count) {
    Update(g_deltaTime);
    // The cell origins are computed from the frame rather than kept in tables: an atlas of
    // millions of cells named in a description then costs nothing.
    const float originU = static_cast<float>(m_frame % m_columns) / static_cast<float>(m_columns);
    const float originV = static_cast<float>(m_frame / m_columns) / static_cast<float>(m_rows);
    for (int i = 0; i < count; ++i) {
        output[i] = input[i];
        output[i].u = originU + output[i].u * m_cellU;
        output[i].v = originV + output[i].v * m_cellV;
    }
}
