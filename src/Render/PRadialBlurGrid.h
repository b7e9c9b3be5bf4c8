#pragma once
#include <array>
#include <cstdint>

#include "Platform/Math/D3DXTypes.h"
#include "Render/PScreenVertex.h"

// The renderer's radial-blur grid: 4 x 4 screen cells, 5 x 5 pre-transformed vertices with a
// 2-D direction each (the unit vector from the blur centre to the vertex) and two triangles per
// cell. The camera code keeps the directions up to date; no pass draws the grid.
//
// The arrays always exist; only Build fills them (vertex count 25, indices), and the renderer
// builds and updates the grid only while the setting `blur` is on.
class CPRadialBlurGrid {
public:
    static constexpr int COLUMNS = 4;
    static constexpr int ROWS = 4;
    static constexpr int VERTEX_COUNT = (COLUMNS + 1) * (ROWS + 1);   // 25
    static constexpr int INDEX_COUNT = COLUMNS * ROWS * 6;            // 96

    // Lays the grid over a width x height screen: vertex (row i, column j) at (j x width / 4,
    // i x height / 4), minus 0.5 on the border rows and columns, z and rhw 1, white, texture
    // coordinates (j / 4, i / 4); directions from the screen centre; cell (row, column) gives
    // a, a + 1, b and b, a + 1, b + 1 with a = row x 5 + column and b = a + 5; strength 0.
    void Build(int width, int height);
    // Recomputes the directions from the centre (width / 2, (f + 1) x height / 2): f 0 is the
    // screen centre, -1 the middle of the top edge.
    void Update(float centreHeightFactor, int width, int height);

    const std::array<SPScreenVertex, VERTEX_COUNT>& GetVertices() const { return m_vertices; }
    const std::array<D3DXVECTOR2, VERTEX_COUNT>& GetDirections() const { return m_directions; }
    const std::array<uint16_t, INDEX_COUNT>& GetIndices() const { return m_indices; }
    // 0 until built.
    int GetVertexCount() const { return m_vertexCount; }
    float GetStrength() const { return m_strength; }
    void SetStrength(float strength) { m_strength = strength; }

private:
    void SetDirections(float centreX, float centreY);

    std::array<SPScreenVertex, VERTEX_COUNT> m_vertices{};
    std::array<D3DXVECTOR2, VERTEX_COUNT> m_directions{};
    std::array<uint16_t, INDEX_COUNT> m_indices{};
    int m_vertexCount = 0;
    float m_strength = 0.0f;
};
