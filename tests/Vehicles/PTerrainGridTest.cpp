// The terrain grid: the overlap rule, the grid's extent and heights, mesh faults, the height
// query and the triangle query's cut-off.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PVertex.h"
#include "Vehicles/PTerrainGrid.h"

namespace {

struct SMesh {
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;

    void Add(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
        for (const D3DXVECTOR3& p : {a, b, c}) {
            indices.push_back(uint16_t(vertices.size()));
            CPVertex vertex;
            vertex.position = p;
            vertices.push_back(vertex);
        }
    }
};

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

std::vector<int32_t> Cell(const CPTerrainGrid& grid, int column, int row) {
    return grid.GetCell(column, row).triangles;
}

TEST(PTerrainGrid, TriangleOverlapsSquareSeenFromAbove) {
    // The square [0, 6] x [0, 6]; the z values do not matter.
    const struct {
        const char* what;
        D3DXVECTOR3 corners[3];
        bool want;
    } cases[] = {
        {"a corner inside", {{1, 1, 0}, {10, 10, 5}, {10, 1, 0}}, true},
        {"covering, counter-clockwise", {{-100, -100, 0}, {100, -100, 0}, {0, 100, 0}}, true},
        {"covering, clockwise", {{-100, -100, 0}, {0, 100, 0}, {100, -100, 0}}, true},
        {"an edge through the square only", {{-1, 3, 0}, {7, 3.1f, 0}, {7, 2.9f, 0}}, true},
        {"a corner on the square's corner", {{6, 6, 0}, {10, 6, 0}, {6, 10, 0}}, true},
        {"an edge along the square's edge", {{6, -2, 0}, {6, 10, 0}, {10, 4, 0}}, true},
        {"a hypotenuse through the square's corner", {{12, 0, 0}, {0, 12, 0}, {12, 12, 0}}, true},
        {"a hypotenuse just past the corner", {{13, 0, 0}, {0, 13, 0}, {13, 13, 0}}, false},
        {"beside, with a parallel edge", {{7, 0, 0}, {9, 0, 0}, {7, 6, 0}}, false},
        {"far away", {{10, 10, 0}, {12, 10, 0}, {10, 12, 0}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TriangleOverlapsSquare(c.corners, 0, 0, 6, 6), c.want);
    }
}

TEST(PTerrainGrid, GridHoldsTheOriginAndKnowsItsCellsHeights) {
    // A mesh entirely at positive coordinates: one small triangle and one covering a whole cell
    // without a corner or an edge inside it.
    SMesh mesh;
    mesh.Add({100, 200, 3}, {104, 200, 5}, {100, 204, 4});
    mesh.Add({60, 60, -2}, {90, 60, -1}, {60, 90, 7});
    CPTerrainGrid grid;
    ASSERT_TRUE(grid.Build(mesh.vertices, mesh.indices, Identity()));
    EXPECT_EQ(grid.GetOrigin(), D3DXVECTOR3(0, 0, -2)) << "the box starts at the origin";
    EXPECT_EQ(grid.GetColumnCount(), 18 + 10);   // ceil(104 x 0.16666667) + 10
    EXPECT_EQ(grid.GetRowCount(), 34 + 10);      // 204 x 0.16666667 rounds to 34

    int column, row;
    grid.GetCellOf({100, 200, 0}, &column, &row);
    EXPECT_EQ(column, 16);
    EXPECT_EQ(row, 33);
    EXPECT_EQ(Cell(grid, 16, 33), (std::vector<int32_t>{0}));
    EXPECT_EQ(grid.GetCell(16, 33).lowest, 3.0f);
    EXPECT_EQ(grid.GetCell(16, 33).highest, 5.0f);
    // Cell (11, 11) spans 66..72 in x and y, wholly inside the large triangle.
    EXPECT_EQ(Cell(grid, 11, 11), (std::vector<int32_t>{1}));
    EXPECT_EQ(grid.GetCell(11, 11).highest, 7.0f);
    EXPECT_TRUE(Cell(grid, 0, 0).empty());
    EXPECT_EQ(grid.GetCell(0, 0).lowest, CPTerrainGrid::EMPTY_HEIGHT);

    // Points outside the grid take the nearest edge cell.
    grid.GetCellOf({-50, 1e9f, 0}, &column, &row);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, grid.GetRowCount() - 1);
}

TEST(PTerrainGrid, MeshFaultsAreLeftOut) {
    std::vector<std::string> lines;
    CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });

    SMesh mesh;
    mesh.Add({0, 0, 1}, {5, 0, 1}, {0, 5, 1});
    mesh.indices.insert(mesh.indices.end(), {0, 1, 99});   // a corner past the vertices
    mesh.indices.push_back(2);                             // an incomplete last triple
    CPTerrainGrid grid;
    ASSERT_TRUE(grid.Build(mesh.vertices, mesh.indices, Identity()));
    ASSERT_EQ(grid.GetTriangles().size(), 2u);
    EXPECT_EQ(grid.GetTriangles()[1].indices[0], -1) << "the slot stays, built empty";
    EXPECT_EQ(Cell(grid, 0, 0), (std::vector<int32_t>{0}));
    EXPECT_EQ(lines.size(), 1u);

    // A vertex far out would need an enormous grid: no grid at all.
    SMesh huge;
    huge.Add({0, 0, 0}, {1e7f, 0, 0}, {0, 1, 0});
    EXPECT_FALSE(grid.Build(huge.vertices, huge.indices, Identity()));
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_EQ(grid.GetHeight({0, 0, 0}), 0.0f);
    int32_t buffer[4];
    EXPECT_EQ(grid.Query({0, 0, 0}, {1, 1, 1}, buffer, 4), 0);

    // A vertex that is not a number keeps its triangle out and the box finite.
    SMesh broken;
    broken.Add({0, 0, 0}, {std::nanf(""), 0, 0}, {0, 1, 0});
    broken.Add({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    ASSERT_TRUE(grid.Build(broken.vertices, broken.indices, Identity()));
    EXPECT_EQ(Cell(grid, 0, 0), (std::vector<int32_t>{1}));
    GetLog()->SetSink(previous);
}

TEST(PTerrainGrid, MeshIsPlacedByTheWorldMatrix) {
    SMesh mesh;
    mesh.Add({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 30, 40, 2);
    CPTerrainGrid grid;
    ASSERT_TRUE(grid.Build(mesh.vertices, mesh.indices, world));
    EXPECT_EQ(grid.GetVertices()[1], D3DXVECTOR3(31, 40, 2));
    EXPECT_EQ(Cell(grid, 5, 6), (std::vector<int32_t>{0}));
}

TEST(PTerrainGrid, HeightIsTheNearestVertexOfTheCell) {
    SMesh mesh;
    mesh.Add({0, 0, 1}, {4, 0, 2}, {0, 4, 3});
    mesh.Add({20, 20, 9}, {22, 20, 9}, {20, 22, 9});
    CPTerrainGrid grid;
    ASSERT_TRUE(grid.Build(mesh.vertices, mesh.indices, Identity()));
    const struct {
        const char* what;
        D3DXVECTOR3 point;
        float want;
    } cases[] = {
        {"nearest corner", {3.5f, 0.5f, 0}, 2.0f},
        {"another corner", {0.2f, 3.5f, 2.0f}, 3.0f},
        {"distance counts z too", {0.0f, 0.0f, 2.9f}, 1.0f},
        {"outside the mesh: the edge cell", {-40.0f, 0.0f, 0}, 1.0f},
        {"an empty cell", {12.0f, 12.0f, 0}, 0.0f},
        {"nothing nearer than 1000", {0.0f, 0.0f, 2000.0f}, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(grid.GetHeight(c.point), c.want);
    }
}

TEST(PTerrainGrid, QueryStopsAtTheFirstCellThatDoesNotFit) {
    // Cell (1, 1) holds `first` tiny triangles, cell (3, 1) one, cell (2, 1) `second`. The box's
    // minimum lies in (1, 1) and its maximum in (3, 1): those come first, then (2, 1) from the
    // rectangle. A cell that would bring the count to 1000 or more ends the answer.
    const struct {
        int first;
        int second;
        int want;
    } cases[] = {{600, 600, 601}, {500, 500, 501}, {500, 498, 999}, {500, 499, 501}, {999, 1, 999}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " + 1 + " << c.second);
        SMesh mesh;
        for (int i = 0; i < c.first; ++i)
            mesh.Add({7, 7, 0}, {8, 7, 0}, {7, 8, 0});
        for (int i = 0; i < c.second; ++i)
            mesh.Add({13, 7, 0}, {14, 7, 0}, {13, 8, 0});
        mesh.Add({19, 7, 0}, {20, 7, 0}, {19, 8, 0});
        CPTerrainGrid grid;
        ASSERT_TRUE(grid.Build(mesh.vertices, mesh.indices, Identity()));
        std::vector<int32_t> buffer(1000, -7);
        const int count = grid.Query({7.5f, 7.5f, -1}, {19.5f, 7.6f, 1}, buffer.data(), 1000);
        EXPECT_EQ(count, c.want);
        if (count > c.first) {
            EXPECT_EQ(buffer[size_t(c.first)], c.first + c.second) << "the maximum's cell comes second";
        }
        EXPECT_EQ(buffer[size_t(count)], -7) << "nothing is written past the answer";
    }
}

TEST(PTerrainGrid, QueryCoversTheRectangleOfTheBox) {
    // One triangle in each of the nine cells (1..3, 1..3).
    SMesh mesh;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            mesh.Add({6.0f * i + 2, 6.0f * j + 2, 0}, {6.0f * i + 3, 6.0f * j + 2, 0}, {6.0f * i + 2, 6.0f * j + 3, 0});
    CPTerrainGrid grid;
    ASSERT_TRUE(grid.Build(mesh.vertices, mesh.indices, Identity()));
    int32_t buffer[1000];
    const int count = grid.Query({7, 7, 0}, {23, 23, 1}, buffer, 1000);
    std::vector<int32_t> answer(buffer, buffer + count);
    // The five points: min (1,1), max (3,3), (1,3), (3,1), centre (2,2); then the rest column
    // by column.
    EXPECT_EQ(answer, (std::vector<int32_t>{0, 8, 2, 6, 4, 1, 3, 5, 7}));
}

TEST(PTerrainGrid, QueryFindsNothingUnderABoxBeyondTheGridOnAnySide) {
    // Ground from -30 to 30 in x and y: the grid starts at its low corner and reaches ten empty
    // cells past its high one. A box beyond the low edges takes no edge cell's triangles, as
    // beyond the high ones; a box over the edge takes them.
    SMesh mesh;
    mesh.Add({-30, -30, 0}, {30, -30, 0}, {30, 30, 0});
    mesh.Add({-30, -30, 0}, {30, 30, 0}, {-30, 30, 0});
    CPTerrainGrid grid;
    ASSERT_TRUE(grid.Build(mesh.vertices, mesh.indices, Identity()));
    ASSERT_EQ(grid.GetOrigin().x, -30.0f);
    const struct {
        const char* what;
        D3DXVECTOR3 min, max;
        bool isOverTriangles;
    } cases[] = {
        {"on the ground", {-2, -2, 0}, {2, 2, 1}, true},
        {"over the low x edge", {-32, -2, 0}, {-28, 2, 1}, true},
        {"past the low x edge", {-38, -2, 0}, {-34, 2, 1}, false},
        {"past the low y edge", {-2, -38, 0}, {2, -34, 1}, false},
        {"far past the low corner", {-500, -500, 0}, {-496, -496, 1}, false},
        {"past the high x edge", {37, -2, 0}, {41, 2, 1}, false},
        {"far past the high edges", {500, 500, 0}, {504, 504, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t buffer[64];
        EXPECT_EQ(grid.Query(c.min, c.max, buffer, 64) > 0, c.isOverTriangles);
    }
}

}  // namespace
