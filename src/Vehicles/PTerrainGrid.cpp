/*
 * Builds and searches a top-down spatial index over a road mesh. Build transforms the vertices to
 * world space and sizes a column-major grid of square cells from their x-y extent plus a ten-cell
 * margin. It then hands each usable triangle, in mesh order, to AddTriangle, which enters it in
 * the scanned cells it overlaps and widens those cells' height ranges. GetCellOf maps points to
 * cells through CellIndex. GetHeight and Query only read the cells, vertices and triangles, so
 * they give answers only after a successful Build.
 */
#include "Vehicles/PTerrainGrid.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/PLog.h"
#include "Render/PVertex.h"

namespace {

// The reciprocal of the cell size as the grid has always computed cells with.
constexpr float INVERSE_CELL = 0.16666667f;

// A non-finite corner keeps its vertex out of the bounding box and its triangles out of the grid.
bool IsFinite(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// offset / cell size truncated towards zero, limited to [0, count - 1]; written so that offsets
// out of int range and NaN cannot reach the conversion.
int CellIndex(float offset, int count) {
    const float scaled = offset * INVERSE_CELL;
    // The negated test sends NaN and anything below one cell to index 0: offset -3 gives -0.5 and
    // offset 5 gives 0.83, and both become 0.
    if (!(scaled >= 1.0f))
        return 0;
    // The comparison is made in float before any conversion, so huge offsets cannot overflow int:
    // with count 27, offset 200 gives 33.3, which becomes 26.
    if (scaled >= float(count - 1))
        return count - 1;
    // Offset 13 gives 2.17, which truncates to 2.
    return int(scaled);
}

bool InsideSquare(float x, float y, float minX, float minY, float maxX, float maxY) {
    return minX <= x && x <= maxX && minY <= y && y <= maxY;
}

// Each side value is the cross product of an edge with the point's offset from the edge's start.
// An inside point gets no mixed signs under either winding, and a zero takes no side, so points on
// a border count as inside.
bool InsideTriangle(float x, float y, const D3DXVECTOR3 t[3]) {
    bool hasNegative = false, hasPositive = false;
    for (int i = 0; i < 3; ++i) {
        const D3DXVECTOR3& a = t[i];
        const D3DXVECTOR3& b = t[(i + 1) % 3];
        const float side = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        hasNegative = hasNegative || side < 0.0f;
        hasPositive = hasPositive || side > 0.0f;
    }
    return !(hasNegative && hasPositive);
}

// Whether segment a1-b1 crosses segment a2-b2 (ends included, parallel never).
bool SegmentsCross(float a1x, float a1y, float b1x, float b1y, float a2x, float a2y, float b2x, float b2y) {
    // Segments whose x or y ranges do not meet cannot cross, so the cross products below are
    // skipped for them.
    if (std::max(a1x, b1x) < std::min(a2x, b2x) || std::max(a2x, b2x) < std::min(a1x, b1x) ||
        std::max(a1y, b1y) < std::min(a2y, b2y) || std::max(a2y, b2y) < std::min(a1y, b1y))
        return false;
    const float d1x = b1x - a1x, d1y = b1y - a1y;
    const float d2x = b2x - a2x, d2y = b2y - a2y;
    const float ex = a1x - a2x, ey = a1y - a2y;
    // p / den is where the crossing lies along a2-b2 and q / den where it lies along a1-b1, with 0
    // at a and 1 at b. For example, a1 (0,0), b1 (2,0), a2 (1,-1) and b2 (1,1) give den 4, p 2 and
    // q 2: both halfway, at (1,0).
    float den = d2y * d1x - d2x * d1y;
    if (den == 0.0f)
        return false;
    float p = ey * d1x - ex * d1y;
    float q = ey * d2x - ex * d2y;
    // Making den positive lets both parameters be checked against [0, den] without dividing.
    if (den < 0.0f) {
        den = -den;
        p = -p;
        q = -q;
    }
    return p >= 0.0f && p <= den && q >= 0.0f && q <= den;
}

}

bool TriangleOverlapsSquare(const D3DXVECTOR3 t[3], float minX, float minY, float maxX, float maxY) {
    for (int i = 0; i < 3; ++i) {
        if (InsideSquare(t[i].x, t[i].y, minX, minY, maxX, maxY))
            return true;
    }
    const float corners[4][2] = {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}};
    for (const auto& corner : corners) {
        if (InsideTriangle(corner[0], corner[1], t))
            return true;
    }
    // Edge crossings catch overlaps that have no corner inside the other shape. For example, the
    // triangle (-10,3), (20,3), (20,4) passes straight through the square [0,6] x [0,6].
    for (int s = 0; s < 4; ++s) {
        const float* a = corners[s];
        const float* b = corners[(s + 1) % 4];
        for (int e = 0; e < 3; ++e) {
            const D3DXVECTOR3& c = t[e];
            const D3DXVECTOR3& d = t[(e + 1) % 3];
            if (SegmentsCross(a[0], a[1], b[0], b[1], c.x, c.y, d.x, d.y))
                return true;
        }
    }
    return false;
}

// shrink_to_fit releases the storage too. m_columns at 0 is what IsEmpty tests.
void CPTerrainGrid::Clear() {
    m_cells.clear();
    m_cells.shrink_to_fit();
    m_origin = D3DXVECTOR3();
    m_columns = m_rows = 0;
    m_vertices.clear();
    m_vertices.shrink_to_fit();
    m_triangles.clear();
    m_triangles.shrink_to_fit();
}

bool CPTerrainGrid::Build(const std::vector<CPVertex>& vertices, const std::vector<uint16_t>& indices,
                          const D3DXMATRIX& world) {
    // Clearing first means a refused mesh leaves an empty grid rather than one mixing old and new
    // data.
    Clear();
    m_vertices.resize(vertices.size());
    // Ten indices give three triangles, and the tenth index is never read.
    m_triangles.resize(indices.size() / 3);

    // The box starts at the origin, so the grid always holds it.
    D3DXVECTOR3 min, max;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const D3DXVECTOR3& p = vertices[i].position;
        D3DXVECTOR3& out = m_vertices[i];
        // This is a row-vector transform: the position times the upper 3x3, plus the fourth row as
        // the translation.
        out.x = p.x * world._11 + p.y * world._21 + p.z * world._31 + world._41;
        out.y = p.x * world._12 + p.y * world._22 + p.z * world._32 + world._42;
        out.z = p.x * world._13 + p.y * world._23 + p.z * world._33 + world._43;
        if (!IsFinite(out))
            continue;
        min = {std::min(min.x, out.x), std::min(min.y, out.y), std::min(min.z, out.z)};
        max = {std::max(max.x, out.x), std::max(max.y, out.y), std::max(max.z, out.z)};
    }

    // For example, x from -20 to 100 gives 120 / 6 = 20 cells, which becomes 30 columns with the
    // margin. A NaN or infinite span fails the negated test and is refused.
    const float spanX = std::ceil((max.x - min.x) * INVERSE_CELL);
    const float spanY = std::ceil((max.y - min.y) * INVERSE_CELL);
    if (!(spanX + 10.0f <= float(MAX_CELLS_PER_AXIS)) || !(spanY + 10.0f <= float(MAX_CELLS_PER_AXIS))) {
        LogWarning("Physics", "road mesh spans %g x %g units: too large for the terrain grid, no terrain built",
                   double(max.x - min.x), double(max.y - min.y));
        Clear();
        return false;
    }
    m_origin = min;
    m_columns = int(spanX) + 10;
    m_rows = int(spanY) + 10;
    m_cells.resize(size_t(m_columns) * size_t(m_rows));

    int skipped = 0;
    for (size_t t = 0; t < m_triangles.size(); ++t) {
        const uint16_t* corner = &indices[t * 3];
        bool usable = true;
        for (int k = 0; k < 3 && usable; ++k)
            usable = corner[k] < m_vertices.size() && IsFinite(m_vertices[corner[k]]);
        if (!usable) {
            ++skipped;
            continue;
        }
        for (int k = 0; k < 3; ++k)
            m_triangles[t].indices[k] = corner[k];
        // Triangle numbers grow with t, so each cell's list stays in mesh order.
        AddTriangle(int(t));
    }
    if (skipped > 0)
        LogWarning("Physics", "road mesh: %d triangles with a corner outside the mesh left out of the terrain", skipped);
    return true;
}

void CPTerrainGrid::AddTriangle(int triangle) {
    const int32_t* index = m_triangles[size_t(triangle)].indices;
    const D3DXVECTOR3 corners[3] = {m_vertices[size_t(index[0])], m_vertices[size_t(index[1])],
                                    m_vertices[size_t(index[2])]};
    int firstColumn = m_columns, lastColumn = -1, firstRow = m_rows, lastRow = -1;
    for (const D3DXVECTOR3& corner : corners) {
        int column, row;
        GetCellOf(corner, &column, &row);
        firstColumn = std::min(firstColumn, column);
        lastColumn = std::max(lastColumn, column);
        firstRow = std::min(firstRow, row);
        lastRow = std::max(lastRow, row);
    }
    const float lowest = std::min(std::min(corners[0].z, corners[1].z), corners[2].z);
    const float highest = std::max(std::max(corners[0].z, corners[1].z), corners[2].z);

    // One cell around the corners' cells, but never the grid's last column or row.
    const int columnEnd = std::min(m_columns - 1, lastColumn + 1);
    const int rowEnd = std::min(m_rows - 1, lastRow + 1);
    // Columns run from one below the corners' first column through their last column, never past
    // m_columns - 2. For example, corners in columns 3 to 5 scan columns 2 to 5. Rows follow the
    // same rule.
    for (int i = std::max(firstColumn - 1, 0); i < columnEnd; ++i) {
        const float minX = m_origin.x + CELL_SIZE * float(i);
        for (int j = std::max(firstRow - 1, 0); j < rowEnd; ++j) {
            const float minY = m_origin.y + CELL_SIZE * float(j);
            SCell& cell = m_cells[size_t(i) * size_t(m_rows) + size_t(j)];
            // Triangles arrive in order, so one already listed would be the last.
            if (!cell.triangles.empty() && cell.triangles.back() == triangle)
                continue;
            if (!TriangleOverlapsSquare(corners, minX, minY, minX + CELL_SIZE, minY + CELL_SIZE))
                continue;
            cell.triangles.push_back(triangle);
            // The EMPTY_HEIGHT test keeps the sentinel out of the min; without it, every cell's
            // lowest would stay at -10000.
            cell.lowest = cell.lowest == EMPTY_HEIGHT ? lowest : std::min(cell.lowest, lowest);
            cell.highest = cell.highest == EMPTY_HEIGHT ? highest : std::max(cell.highest, highest);
        }
    }
}

void CPTerrainGrid::GetCellOf(const D3DXVECTOR3& point, int* column, int* row) const {
    // Without this guard, CellIndex would get count 0 and return -1.
    if (m_columns == 0 || m_rows == 0) {
        *column = *row = 0;
        return;
    }
    *column = CellIndex(point.x - m_origin.x, m_columns);
    *row = CellIndex(point.y - m_origin.y, m_rows);
}

float CPTerrainGrid::GetHeight(const D3DXVECTOR3& point) const {
    if (IsEmpty())
        return 0.0f;
    int column, row;
    GetCellOf(point, &column, &row);
    // Only vertices strictly nearer than 1000 can win. On a tie, the vertex met first in the
    // cell's triangle order is kept, and a vertex shared by several triangles is simply measured
    // again.
    float best = 1000.0f;
    float height = 0.0f;
    for (const int32_t triangle : GetCell(column, row).triangles) {
        for (const int32_t index : m_triangles[size_t(triangle)].indices) {
            const D3DXVECTOR3& v = m_vertices[size_t(index)];
            const D3DXVECTOR3 d = v - point;
            const float square = d.x * d.x + d.y * d.y + d.z * d.z;
            const float distance = square < 1e-6f ? 0.0f : std::sqrt(square);
            if (distance < best) {
                best = distance;
                height = v.z;
            }
        }
    }
    return height;
}

int CPTerrainGrid::Query(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax, int32_t* buffer, int room) const {
    if (IsEmpty())
        return 0;
    // A box wholly beyond the grid is over no triangle. Its points would be limited to the edge
    // cells, and on the low sides, where the grid starts at the mesh, those hold the mesh's own
    // edge: a car over the land past that edge would never be found off the terrain (and put
    // back) before it had fallen ten units, while past the high sides, ten empty cells wide, it
    // is found at once.
    if (boxMax.x < m_origin.x || boxMax.y < m_origin.y || boxMin.x > m_origin.x + CELL_SIZE * float(m_columns) ||
        boxMin.y > m_origin.y + CELL_SIZE * float(m_rows))
        return 0;
    // Only x and y choose the cells, so the z values of these points do not matter.
    const D3DXVECTOR3 points[5] = {boxMin, boxMax, {boxMin.x, boxMax.y, boxMin.z}, {boxMax.x, boxMin.y, boxMax.z},
                                   (boxMin + boxMax) * 0.5f};
    int cells[5][2];
    int cellCount = 0;
    int firstColumn = m_columns, lastColumn = -1, firstRow = m_rows, lastRow = -1;
    for (const D3DXVECTOR3& point : points) {
        int column, row;
        GetCellOf(point, &column, &row);
        firstColumn = std::min(firstColumn, column);
        lastColumn = std::max(lastColumn, column);
        firstRow = std::min(firstRow, row);
        lastRow = std::max(lastRow, row);
        bool isKnown = false;
        for (int k = 0; k < cellCount && !isKnown; ++k)
            isKnown = cells[k][0] == column && cells[k][1] == row;
        if (!isKnown) {
            cells[cellCount][0] = column;
            cells[cellCount][1] = row;
            ++cellCount;
        }
    }

    int count = 0;
    // Appends a cell's list; false once a cell no longer fits, which ends the answer.
    auto take = [&](int column, int row) {
        const std::vector<int32_t>& list = GetCell(column, row).triangles;
        // Stopping at >= room means the buffer never reaches room: with room 100, count 90 and a
        // list of 10, the answer ends at 90. A triangle listed in several cells is copied once per
        // cell.
        if (count + int(list.size()) >= room)
            return false;
        std::copy(list.begin(), list.end(), buffer + count);
        count += int(list.size());
        return true;
    };
    for (int k = 0; k < cellCount; ++k) {
        if (!take(cells[k][0], cells[k][1]))
            return count;
    }
    // This covers the whole rectangle, skipping cells already taken, so cells between the five
    // points are also searched for wide boxes.
    for (int column = firstColumn; column <= lastColumn; ++column) {
        for (int row = firstRow; row <= lastRow; ++row) {
            bool isKnown = false;
            for (int k = 0; k < cellCount && !isKnown; ++k)
                isKnown = cells[k][0] == column && cells[k][1] == row;
            if (!isKnown && !take(column, row))
                return count;
        }
    }
    return count;
}
