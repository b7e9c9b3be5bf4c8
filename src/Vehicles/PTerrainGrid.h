#pragma once
#include <cstdint>
#include <vector>

#include "Platform/Math/D3DXTypes.h"
#include "Platform/Physics/PhysTypes.h"

struct CPVertex;

// The terrain of a race: the road physics mesh in world space, as vertices and triangles in the
// simulation's own form, and a grid of 6-unit square cells over it, each listing the triangles
// that overlap it (seen from above) with the lowest and highest vertex height among them.
//
// The grid answers the simulation's terrain queries (the triangles under a body's box), the
// game's height queries (the height of the nearest mesh vertex) and the reset to the track (a
// cell's highest height). Its box always holds the world origin; it reaches ten cells past the
// mesh in x and y.
class CPTerrainGrid {
public:
    static constexpr float CELL_SIZE = 6.0f;
    // A cell without triangles has both heights at this value.
    static constexpr float EMPTY_HEIGHT = -10000.0f;
    // Cells beyond this count on an axis are refused: no level comes near it (a race track
    // spans a few thousand units), and a mesh that would need more is broken.
    static constexpr int MAX_CELLS_PER_AXIS = 1024;

    struct SCell {
        std::vector<int32_t> triangles;   // indices into the triangle array, in mesh order
        float lowest = EMPTY_HEIGHT;
        float highest = EMPTY_HEIGHT;
    };

    // Rebuilds everything from a mesh: its vertex positions are transformed by world (row
    // vectors), its 16-bit indices taken three at a time (a last incomplete triple is ignored).
    // A triangle with an index beyond the vertices, or a corner that is not finite after the
    // transform, keeps its triangle slot with corner indices -1 and enters no cell; a line in
    // the log counts them. A mesh whose extent would need more than MAX_CELLS_PER_AXIS cells on
    // an axis builds no grid at all (logged). False when no grid was built.
    bool Build(const std::vector<CPVertex>& vertices, const std::vector<uint16_t>& indices, const D3DXMATRIX& world);
    void Clear();
    bool IsEmpty() const { return m_columns == 0; }

    int GetColumnCount() const { return m_columns; }
    int GetRowCount() const { return m_rows; }
    const D3DXVECTOR3& GetOrigin() const { return m_origin; }
    const SCell& GetCell(int column, int row) const { return m_cells[size_t(column) * size_t(m_rows) + size_t(row)]; }

    const std::vector<D3DXVECTOR3>& GetVertices() const { return m_vertices; }
    const std::vector<SPhysTriangle>& GetTriangles() const { return m_triangles; }

    // The cell of a point: each coordinate's offset from the origin divided by the cell size,
    // truncated towards zero and limited to the grid; (0, 0) for a grid with no cells.
    void GetCellOf(const D3DXVECTOR3& point, int* column, int* row) const;

    // The z of the mesh vertex nearest to the point (full 3-D distance) among the triangles of
    // the point's cell, counting only vertices nearer than 1000; 0 when there is none.
    float GetHeight(const D3DXVECTOR3& point) const;

    // The triangles under a box: the cells of five of its points (minimum, maximum, the corners
    // (min x, max y, min z) and (max x, min y, max z), the centre), each once, then the other
    // cells of the rectangle they span, column by column. Each cell's list is appended whole to
    // buffer while the count stays below room; the first cell that would reach room ends the
    // answer. A box wholly beyond the grid's rectangle, on any side, gets none. Returns the
    // count; allocates nothing.
    int Query(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax, int32_t* buffer, int room) const;

private:
    void AddTriangle(int triangle);

    std::vector<SCell> m_cells;      // column by column
    D3DXVECTOR3 m_origin;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<D3DXVECTOR3> m_vertices;
    std::vector<SPhysTriangle> m_triangles;
};

// Whether the triangle, seen from above (x and y only), overlaps the axis-aligned square
// [minX, maxX] x [minY, maxY], borders included: a corner of the triangle in the square, a
// corner of the square in the triangle (either winding), or an edge of one crossing an edge of
// the other. Parallel edges never count as crossing, even when they overlap.
bool TriangleOverlapsSquare(const D3DXVECTOR3 corners[3], float minX, float minY, float maxX, float maxY);
