#include "Render/PShadowMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Core/GameObject/PGameObject.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PRenderObject.h"

namespace {

struct STerrainVertex {
    float x, y, z;
    float extra;   // the physics record carries more after the position
};
struct STerrainTriangle {
    int a, b, c;
    int material;
};

class PShadowMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ground at z 0 spanning the footprint, a slope and a vertical wall.
        m_vertices = {{-1.1f, -2.1f, 0, 0}, {1.1f, -2.1f, 0, 0}, {1.1f, 2.1f, 0, 0}, {-1.1f, 2.1f, 0, 0},
                      {0, 0, 0, 0},         {2, 0, 1, 0},        {0, 2, 0, 0},        {0, 0, 5, 0}};
        m_triangles = {{0, 1, 2, 0}, {0, 2, 3, 0}, {4, 5, 6, 0}, {4, 5, 7, 0}};
        m_terrain.vertices = m_vertices.data();
        m_terrain.vertexStride = sizeof(STerrainVertex);
        m_terrain.vertexCount = static_cast<int>(m_vertices.size());
        m_terrain.triangles = m_triangles.data();
        m_terrain.triangleStride = sizeof(STerrainTriangle);
        m_terrain.triangleCount = static_cast<int>(m_triangles.size());

        m_shadow = new CPGameObject("shadow");
        m_mesh = new CPRenderObject(m_shadow.Get());
        m_shadow->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(m_mesh.Get()));
        CPAxisBox& box = m_shadow->GetCollisionBox();
        box.min = D3DXVECTOR3(-1, -2, -0.5f);
        box.max = D3DXVECTOR3(1, 2, 0.5f);
        box.Recompute();
        D3DXMatrixIdentity(&m_world);
    }

    std::vector<STerrainVertex> m_vertices;
    std::vector<STerrainTriangle> m_triangles;
    SPShadowTerrain m_terrain;
    CPRef<CPGameObject> m_shadow;
    CPRef<CPRenderObject> m_mesh;
    D3DXMATRIX m_world;
};

}  // namespace

TEST_F(PShadowMeshTest, EachListedTriangleOnceLiftedAndMappedOntoTheFootprint) {
    const int ids[] = {0, 1, 2, 0, 1, 2, 99, -1};   // listed twice, plus ids outside the terrain
    BuildShadowMesh(m_shadow.Get(), m_world, m_terrain, ids, 8);
    auto& vertices = m_mesh->GetVertices();
    // The two ground triangles as they are; the slope reaches beyond the footprint's edge at
    // x 1.1 and keeps the four-cornered part inside it, as two triangles.
    ASSERT_EQ(vertices.size(), 10u);
    const std::vector<uint16_t> fan = {0, 1, 2, 3, 4, 5, 6, 7, 8, 6, 8, 9};
    EXPECT_EQ(m_mesh->GetIndices(), fan);
    EXPECT_EQ(m_mesh->GetWorldVertices().size(), 10u);

    // The footprint's corners map to 0 and 1.
    EXPECT_NEAR(vertices[0].u, 0.0f, 1e-5f);
    EXPECT_NEAR(vertices[0].v, 0.0f, 1e-5f);
    EXPECT_NEAR(vertices[2].u, 1.0f, 1e-5f);
    EXPECT_NEAR(vertices[2].v, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(vertices[0].position.z, 0.03f);
    EXPECT_EQ(vertices[0].normal, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(vertices[0].diffuse, 0xffffffffu);
    // The slope rises 1 over 2 along x: its normal's z is 2 / sqrt 5.
    const float lift = 0.03f * std::sqrt(5.0f) / 2.0f;
    EXPECT_NEAR(vertices[6].position.z, lift, 1e-5f);
    // The cut corners lie on the footprint's edge (u 1), on the slope, lifted as its corners.
    const D3DXVECTOR3 cuts[2] = {{1.1f, 0.0f, 0.55f + lift}, {1.1f, 0.9f, 0.55f + lift}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(vertices[7 + i].position.x, cuts[i].x, 1e-5f) << i;
        EXPECT_NEAR(vertices[7 + i].position.y, cuts[i].y, 1e-5f) << i;
        EXPECT_NEAR(vertices[7 + i].position.z, cuts[i].z, 1e-5f) << i;
        EXPECT_NEAR(vertices[7 + i].u, 1.0f, 1e-5f) << i;
    }
    for (const CPVertex& v : vertices) {
        EXPECT_GE(v.u, -1e-4f);
        EXPECT_LE(v.u, 1.0f + 1e-4f);
        EXPECT_GE(v.v, -1e-4f);
        EXPECT_LE(v.v, 1.0f + 1e-4f);
    }
}

// Ground that the footprint does not reach draws no shadow: such triangles are left out.
TEST_F(PShadowMeshTest, TrianglesBeyondTheFootprintAreLeftOut) {
    m_vertices.push_back({5, 5, 0, 0});
    m_vertices.push_back({9, 5, 0, 0});
    m_vertices.push_back({5, 9, 0, 0});
    m_triangles.push_back({8, 9, 10, 0});
    m_terrain.vertices = m_vertices.data();
    m_terrain.vertexCount = static_cast<int>(m_vertices.size());
    m_terrain.triangles = m_triangles.data();
    m_terrain.triangleCount = static_cast<int>(m_triangles.size());
    const int ids[] = {4, 0};
    BuildShadowMesh(m_shadow.Get(), m_world, m_terrain, ids, 2);
    EXPECT_EQ(m_mesh->GetVertices().size(), 3u);
    EXPECT_EQ(m_mesh->GetIndices().size(), 3u);
}

TEST_F(PShadowMeshTest, VerticalTriangleGetsNoLift) {
    const int ids[] = {3};
    BuildShadowMesh(m_shadow.Get(), m_world, m_terrain, ids, 1);
    // Cut at the footprint's edge (x 1.1) into four corners, the wall's top one as it was.
    ASSERT_EQ(m_mesh->GetVertices().size(), 4u);
    for (const CPVertex& v : m_mesh->GetVertices())
        EXPECT_TRUE(std::isfinite(v.position.z));
    EXPECT_FLOAT_EQ(m_mesh->GetVertices()[3].position.z, 5.0f);
}

TEST_F(PShadowMeshTest, FootprintWithoutAreaKeepsTheOldMesh) {
    const int ids[] = {0};
    BuildShadowMesh(m_shadow.Get(), m_world, m_terrain, ids, 1);
    ASSERT_EQ(m_mesh->GetVertices().size(), 3u);
    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 0, 0, 1);
    const int more[] = {0, 1};
    BuildShadowMesh(m_shadow.Get(), flat, m_terrain, more, 2);
    EXPECT_EQ(m_mesh->GetVertices().size(), 3u);
}
