/*
 * Tests the grid that the radial blur draws over the screen. Build lays a 5 by 5 grid of
 * screen-space vertices with texture coordinates from 0 to 1, two triangles per cell, and sets the
 * strength back to zero. Each vertex also gets a unit direction pointing away from a blur centre,
 * and Update's factor moves that centre up or down the middle column. The renderer holds one grid
 * but only builds and updates it when the blur setting is on.
 */
#include "Render/PRadialBlurGrid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Core/Base/PSettings.h"
#include "RenderTestSupport.h"

namespace {

// The unit vector from (cx, cy) to (x, y); zero (never NaN) for the centre itself.
D3DXVECTOR2 Towards(float x, float y, float cx, float cy) {
    const float dx = x - cx, dy = y - cy;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The guard matters: with factor 0 the middle vertex (row 2, column 2) sits exactly on the
    // centre (512, 384), so its length is zero.
    return length > 0.0f ? D3DXVECTOR2(dx / length, dy / length) : D3DXVECTOR2(0.0f, 0.0f);
}

// 25 vertices are 5 by 5; 96 indices are 16 cells times 6. The strength of 3 set before Build must
// read 0 afterwards.
TEST(PRadialBlurGrid, BuildLaysTwentyFiveVerticesAndNinetySixIndicesOverTheScreen) {
    CPRadialBlurGrid grid;
    EXPECT_EQ(grid.GetVertexCount(), 0);
    grid.SetStrength(3.0f);
    grid.Build(1024, 768);
    EXPECT_EQ(grid.GetVertexCount(), 25);
    EXPECT_FLOAT_EQ(grid.GetStrength(), 0.0f);

    // Columns step 1024 / 4 = 256 pixels and rows 768 / 4 = 192; only the edge rows and columns
    // are pulled in by half a pixel (0 to -0.5, 1024 to 1023.5), while inner ones such as 768 and
    // 192 stay whole.
    const struct { int row, column; float x, y, u, v; } vertices[] = {
        {0, 0, -0.5f, -0.5f, 0.0f, 0.0f},     {0, 4, 1023.5f, -0.5f, 1.0f, 0.0f},
        {2, 2, 512.0f, 384.0f, 0.5f, 0.5f},   {1, 3, 768.0f, 192.0f, 0.75f, 0.25f},
        {4, 1, 256.0f, 767.5f, 0.25f, 1.0f},  {4, 4, 1023.5f, 767.5f, 1.0f, 1.0f},
    };
    for (const auto& c : vertices) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        // Vertices are stored row by row, so row 1, column 3 is entry 1 * 5 + 3 = 8.
        const SPScreenVertex& vertex = grid.GetVertices()[size_t(c.row * 5 + c.column)];
        EXPECT_FLOAT_EQ(vertex.x, c.x);
        EXPECT_FLOAT_EQ(vertex.y, c.y);
        EXPECT_FLOAT_EQ(vertex.u, c.u);
        EXPECT_FLOAT_EQ(vertex.v, c.v);
        EXPECT_FLOAT_EQ(vertex.z, 1.0f);
        EXPECT_FLOAT_EQ(vertex.rhw, 1.0f);
        EXPECT_EQ(vertex.colour, 0xffffffffu);
    }

    // Cell (row 0, column 0), then the last cell (row 3, column 3: a = 18, b = 23).
    const auto& indices = grid.GetIndices();
    // For the cell whose top-left vertex is a, with b = a + 5 below it, the triangles are (a, a+1,
    // b) and (b, a+1, b+1); the last cell starts at index 15 * 6 = 90.
    const uint16_t first[6] = {0, 1, 5, 5, 1, 6};
    const uint16_t last[6] = {18, 19, 23, 23, 19, 24};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(indices[size_t(i)], first[i]);
        EXPECT_EQ(indices[size_t(90 + i)], last[i]);
    }
}

TEST(PRadialBlurGrid, DirectionsPointAwayFromTheCentreThatTheFactorPlaces) {
    // The tested factors -1, 0 and 1 put the centre's y at 0, 384 and 768, while x stays 512.
    const struct { const char* name; bool isUpdated; float factor; float cy; } cases[] = {
        {"as built: the screen centre", false, 0.0f, 384.0f},
        {"factor 0: the screen centre", true, 0.0f, 384.0f},
        {"factor -1: the middle of the top edge", true, -1.0f, 0.0f},
        {"factor 1: the middle of the bottom edge", true, 1.0f, 768.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPRadialBlurGrid grid;
        grid.Build(1024, 768);
        if (c.isUpdated)
            grid.Update(c.factor, 1024, 768);
        // Every vertex is checked, including the middle one, whose expected direction is zero when
        // the centre lands on it.
        for (int k = 0; k < CPRadialBlurGrid::VERTEX_COUNT; ++k) {
            const SPScreenVertex& vertex = grid.GetVertices()[size_t(k)];
            const D3DXVECTOR2& direction = grid.GetDirections()[size_t(k)];
            const D3DXVECTOR2 want = Towards(vertex.x, vertex.y, 512.0f, c.cy);
            EXPECT_NEAR(direction.x, want.x, 1e-5f) << "vertex " << k;
            EXPECT_NEAR(direction.y, want.y, 1e-5f) << "vertex " << k;
        }
    }
}

// The renderer's grid: allocated by every start, built and updated only with `blur`.
TEST(PRadialBlurGrid, TheRendererBuildsAndUpdatesItOnlyWithTheBlurSetting) {
    // Each pass uses a fresh harness, so the blur setting is in place before Start.
    for (int blur : {1, 0}) {
        SCOPED_TRACE(blur);
        CRenderHarness harness;
        g_screenWidth = 640;
        g_screenHeight = 480;
        g_blur = blur;
        ASSERT_TRUE(harness.Start());
        CPRender* render = harness.Render();
        // Update is called even with blur off; the grid must stay empty then.
        render->UpdateRadialBlurGrid(-1.0f);
        const CPRadialBlurGrid& grid = render->GetRadialBlurGrid();
        EXPECT_EQ(grid.GetVertexCount(), blur ? 25 : 0);
        // The top-left vertex points left and up from the top edge's middle, or nowhere.
        const D3DXVECTOR2 want = blur ? Towards(-0.5f, -0.5f, 320.0f, 0.0f) : D3DXVECTOR2(0.0f, 0.0f);
        EXPECT_NEAR(grid.GetDirections()[0].x, want.x, 1e-5f);
        EXPECT_NEAR(grid.GetDirections()[0].y, want.y, 1e-5f);
        // Index 2 of the first cell is 5 when built; the unbuilt grid reads 0.
        EXPECT_EQ(grid.GetIndices()[2], blur ? 5 : 0);
        render->SetRadialBlurStrength(0.25f);
        EXPECT_FLOAT_EQ(grid.GetStrength(), 0.25f);
    }
}

}  // namespace
