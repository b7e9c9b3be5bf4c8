/*
 * Lays out the radial-blur grid and keeps its per-vertex directions current. Build fills the
 * vertex, direction and index arrays and sets the vertex count. Update recomputes only the
 * directions from a new centre, so it depends on Build having placed the vertices first. Both go
 * through SetDirections, which normalises each vertex's offset from the centre.
 */
#include "Render/PRadialBlurGrid.h"

#include <cstddef>

#include "Platform/Math/D3DXMath.h"

void CPRadialBlurGrid::Build(int width, int height) {
    m_strength = 0.0f;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    for (int i = 0; i <= ROWS; ++i) {
        for (int j = 0; j <= COLUMNS; ++j) {
            SPScreenVertex& vertex = m_vertices[static_cast<std::size_t>(i * (COLUMNS + 1) + j)];
            // Example for 800 x 600: column 2 is at x 400 and row 1 at y 150, while the border
            // column 4 is at 799.5 and row 0 at -0.5.
            vertex.x = static_cast<float>(j) * w / COLUMNS;
            vertex.y = static_cast<float>(i) * h / ROWS;
            // Border vertices sit on pixel edges, as the screen quads' do.
            if (i == 0 || i == ROWS)
                vertex.y -= 0.5f;
            if (j == 0 || j == COLUMNS)
                vertex.x -= 0.5f;
            vertex.z = 1.0f;
            vertex.rhw = 1.0f;
            vertex.colour = 0xffffffff;
            vertex.u = static_cast<float>(j) / COLUMNS;
            vertex.v = static_cast<float>(i) / ROWS;
        }
    }
    SetDirections(w / 2.0f, h / 2.0f);

    std::size_t n = 0;
    for (int row = 0; row < ROWS; ++row) {
        for (int column = 0; column < COLUMNS; ++column) {
            // 16-bit indices are ample: the largest, b + 1 for the last cell (a 18, b 23), is 24.
            const auto a = static_cast<uint16_t>(row * (COLUMNS + 1) + column);
            const auto b = static_cast<uint16_t>(a + COLUMNS + 1);
            for (uint16_t index : {a, static_cast<uint16_t>(a + 1), b, b, static_cast<uint16_t>(a + 1),
                                   static_cast<uint16_t>(b + 1)})
                m_indices[n++] = index;
        }
    }
    m_vertexCount = VERTEX_COUNT;
}

void CPRadialBlurGrid::Update(float centreHeightFactor, int width, int height) {
    // Example: f -0.5 with height 600 puts the centre at y 150.
    SetDirections(static_cast<float>(width) * 0.5f, (centreHeightFactor + 1.0f) * static_cast<float>(height) * 0.5f);
}

void CPRadialBlurGrid::SetDirections(float centreX, float centreY) {
    for (int k = 0; k < VERTEX_COUNT; ++k) {
        const D3DXVECTOR2 offset(m_vertices[static_cast<std::size_t>(k)].x - centreX,
                                 m_vertices[static_cast<std::size_t>(k)].y - centreY);
        D3DXVec2Normalize(&m_directions[static_cast<std::size_t>(k)], &offset);
    }
}
