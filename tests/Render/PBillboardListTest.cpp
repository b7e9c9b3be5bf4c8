// Ground spots: the quad built at emission, the fade after 60 % of the life, the per-axis range
// around the camera's look point, and the atlas cell of the age.
#include "Render/PBillboardList.h"

#include <gtest/gtest.h>

#include <vector>

#include "ParticleTestSupport.h"

namespace {

// Compares each axis within 1e-5, because the rotated corners come from sine and cosine of a float
// quarter-turn that is not exact.
void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST(PBillboardList, SpotColourFadesAfterSixtyPercent) {
    const struct {
        bool isFading;
        float age;
        D3DCOLOR colour;
    } cases[] = {
        {true, 0.0f, 0xffffffff},  {true, 6.0f, 0xffffffff}, {true, 6.5f, 0xe0e0e0e0},
        {true, 9.0f, 0x40404040},  {true, 10.0f, 0},          {false, 9.9f, 0xffffffff},
        {true, 6.0001f, 0xffffffff},   // just past 60 %
    };
    // Each case is a spot with a lifetime of 10. When fading, its colour past age 6 is 256 × (10 −
    // age) / 4 in every byte: age 9 gives 64 (0x40), and 6.0001 gives 255.99, which the expected
    // 0xff shows is truncated.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        SPParticle p = Particle(D3DXVECTOR3(0, 0, 0), 10.0f, c.age);
        p.isFading = c.isFading;
        EXPECT_EQ(CPBillboardList::SpotColour(p), c.colour);
    }
    // A spot without a lifetime is white at birth and gone afterwards, without a division.
    SPParticle instant = Particle(D3DXVECTOR3(0, 0, 0), 0.0f);
    // With a lifetime of 0 and fading on, age 0 must still give white.
    instant.isFading = true;
    EXPECT_EQ(CPBillboardList::SpotColour(instant), 0xffffffffu);
}

TEST(PBillboardList, QuadTurnsAboutZThenYThenX) {
    CPRef<CPBillboardList> spots = new CPBillboardList();
    SPParticle p = Particle(D3DXVECTOR3(5, 0, 0), 10.0f);
    p.velocity = D3DXVECTOR3(1.5707964f, 0.0f, 1.5707964f);   // angles, not motion
    spots->Emit(std::move(p));
    ASSERT_EQ(spots->GetQuads().size(), 1u);
    const auto& quad = spots->GetQuads()[0];
    // (-1, -1, 0.03) turned a quarter about z is (1, -1, 0.03), then about x (1, -0.03, -1).
    ExpectNear(quad[0].position, D3DXVECTOR3(6, -0.03f, -1));
    // The opposite corner (-1, 1, 0.03) turns to (-1, -0.03, 1), and adding 5 gives x = 4.
    ExpectNear(quad[2].position, D3DXVECTOR3(4, -0.03f, 1));
    EXPECT_EQ(quad[1].normal, D3DXVECTOR3(0, 0, 1));
    // The fourth corner carries texture coordinates (0, 1) of the whole texture.
    EXPECT_EQ(quad[3].u, 0.0f);
    EXPECT_EQ(quad[3].v, 1.0f);
    // Spots never move.
    CFrameDelta dt(1.0f);
    spots->Update();
    EXPECT_EQ(spots->GetParticles()[0].position, D3DXVECTOR3(5, 0, 0));
    EXPECT_FLOAT_EQ(spots->GetParticles()[0].age, 1.0f);
}

TEST(PBillboardList, SpotsFarFromTheLookPointAlongXOrYAreDropped) {
    CFrameDelta dt(0.1f);
    CCurrentCamera camera(D3DXVECTOR3(100, 100, 50), D3DXVECTOR3(10, 10, 0));
    CPRef<CPBillboardList> spots = new CPBillboardList();
    const struct {
        D3DXVECTOR3 position;
        float age;
        bool stays;
    } cases[] = {
        {{30.5f, 10, 0}, 0, false}, {{30, 10, 0}, 0, true},   {{10, -10.5f, 0}, 0, false},
        {{-10, -10, 0}, 0, true},   {{10, 10, 500}, 0, true}, {{10, 10, 0}, 10.5f, false},
        {{10, 10, 0}, 10.0f, true},
    };
    // Emitted in case order, so the survivors keep that order.
    for (const auto& c : cases)
        spots->Emit(Particle(c.position, 10.0f, c.age));
    // Kept spots lie within 20 of the look point (10,10) on x and on y, bounds included; z is not
    // checked. An age of 10 survives the update, while 10.5 is dropped.
    spots->Update();

    std::vector<D3DXVECTOR3> kept;
    for (const auto& c : cases)
        if (c.stays)
            kept.push_back(c.position);
    ASSERT_EQ(spots->GetParticles().size(), kept.size());
    ASSERT_EQ(spots->GetQuads().size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(spots->GetParticles()[i].position, kept[i]);
        // Each quad stays with its spot.
        EXPECT_NEAR(spots->GetQuads()[i][0].position.x, kept[i].x - 1.0f, 1e-5f);
    }
}

TEST(PBillboardList, FillWritesTheStoredQuadsWithColourAndCell) {
    SPParticleTypeDesc desc;
    desc.columns = 2;
    desc.rows = 2;
    desc.isSpot = true;
    CPRef<CPBillboardList> spots = new CPBillboardList();
    spots->SetType(desc);
    SPParticle p = Particle(D3DXVECTOR3(0, 0, 0), 4.0f, 0.0f);
    p.isFading = true;
    spots->Emit(std::move(p));
    // Emitted with cell 0.
    EXPECT_EQ(spots->GetQuads()[0][2].u, 0.5f);
    EXPECT_EQ(spots->GetQuads()[0][2].v, 0.5f);

    CFrameDelta dt(3.5f);
    spots->Update();   // age 3.5 of 4: cell 3, grey (0.5 x 256 / 4 x 2.5 = 80)
    std::vector<CPVertex> vertices(4);
    std::vector<uint16_t> indices(6);
    // With base vertex 8, the quad's two triangles are 8,9,10 and 8,10,11.
    spots->FillVertices(vertices.data(), indices.data(), 8, 0);
    EXPECT_EQ(vertices[0].diffuse, 0x50505050u);
    // The age picks cell 3, the bottom-right quarter, running from (0.5, 0.5) to (1, 1).
    EXPECT_EQ(vertices[0].u, 0.5f);
    EXPECT_EQ(vertices[0].v, 0.5f);
    EXPECT_EQ(vertices[2].u, 1.0f);
    EXPECT_EQ(vertices[2].v, 1.0f);
    EXPECT_EQ(vertices[0].position, spots->GetQuads()[0][0].position);
    EXPECT_EQ(indices, (std::vector<uint16_t>{8, 9, 10, 8, 10, 11}));

    // Clear empties the quads as well as the particles.
    spots->Clear();
    EXPECT_TRUE(spots->GetQuads().empty());
    EXPECT_FALSE(spots->HasParticles());
}

}  // namespace
