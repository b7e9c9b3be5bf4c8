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
    ASSERT_EQ(vertices.size(), 9u);
    ASSERT_EQ(m_mesh->GetIndices().size(), 9u);
    EXPECT_EQ(m_mesh->GetIndices()[8], 8);
    EXPECT_EQ(m_mesh->GetWorldVertices().size(), 9u);

    // The footprint's corners map to 0 and 1.
    EXPECT_NEAR(vertices[0].u, 0.0f, 1e-5f);
    EXPECT_NEAR(vertices[0].v, 0.0f, 1e-5f);
    EXPECT_NEAR(vertices[2].u, 1.0f, 1e-5f);
    EXPECT_NEAR(vertices[2].v, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(vertices[0].position.z, 0.03f);
    EXPECT_EQ(vertices[0].normal, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(vertices[0].diffuse, 0xffffffffu);
    // The slope rises 1 over 2 along x: its normal's z is 2 / sqrt 5.
    EXPECT_NEAR(vertices[6].position.z, 0.03f * std::sqrt(5.0f) / 2.0f, 1e-5f);
}

TEST_F(PShadowMeshTest, VerticalTriangleGetsNoLift) {
    const int ids[] = {3};
    BuildShadowMesh(m_shadow.Get(), m_world, m_terrain, ids, 1);
    ASSERT_EQ(m_mesh->GetVertices().size(), 3u);
    for (const CPVertex& v : m_mesh->GetVertices())
        EXPECT_TRUE(std::isfinite(v.position.z));
    EXPECT_FLOAT_EQ(m_mesh->GetVertices()[2].position.z, 5.0f);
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
