// Particle types: the order of a particle's update, next stages and callbacks that emit while
// the type walks its particles, the colour and half-size rules, and the three ways of writing
// quads.
#include "Render/PParticleRenderObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Core/GameObject/PGameObject.h"
#include "ParticleTestSupport.h"
#include "Platform/Math/D3DXMath.h"

namespace {

void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

struct SQuads {
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
};

SQuads Fill(CPParticleRenderObject& type, uint16_t base = 0) {
    SQuads out;
    out.vertices.resize(static_cast<size_t>(type.GetVertexCount()));
    out.indices.resize(static_cast<size_t>(type.GetIndexCount()));
    type.FillVertices(out.vertices.data(), out.indices.data(), base, 0);
    return out;
}

TEST(PParticleRenderObject, AgeIsComparedBeforeItAdvances) {
    CFrameDelta dt(0.25f);
    CPRef<CPParticleRenderObject> type = new CPParticleRenderObject();
    SPParticle p = Particle(D3DXVECTOR3(0, 0, 0), 1.0f);
    p.velocity = D3DXVECTOR3(1, 0, 0);
    p.acceleration = D3DXVECTOR3(0, 0, -8);
    p.growth = 2.0f;
    type->Emit(std::move(p));
    ASSERT_TRUE(type->HasParticles());

    type->Update();
    const SPParticle& moved = type->GetParticles()[0];
    // The velocity takes the acceleration first; the position moves with the new velocity.
    ExpectNear(moved.velocity, D3DXVECTOR3(1, 0, -2));
    ExpectNear(moved.position, D3DXVECTOR3(0.25f, 0, -0.5f));
    EXPECT_FLOAT_EQ(moved.size, 1.5f);
    EXPECT_FLOAT_EQ(moved.age, 0.25f);

    for (int update = 2; update <= 5; ++update)
        type->Update();
    // Drawn once more with an age over its lifetime, gone at the next update.
    ASSERT_EQ(type->GetParticles().size(), 1u);
    EXPECT_FLOAT_EQ(type->GetParticles()[0].age, 1.25f);
    type->Update();
    EXPECT_TRUE(type->GetParticles().empty());
    EXPECT_FALSE(type->HasParticles());
    EXPECT_EQ(type->GetVertexCount(), 0);
}

TEST(PParticleRenderObject, NextStageFiresOnceIntoTheSameTypeDuringItsWalk) {
    CFrameDelta dt(0.5f);
    CTestParticles particles;
    CPParticleRenderObject* spark = particles.AddType("spark");
    auto request = Request("spark", D3DXVECTOR3(10, 0, 0), 2.0f);
    request->next = Request("spark", D3DXVECTOR3(0, 0, 1), 1.0f);
    particles.Manager().Emit(*request);
    // A particle before it in the list, whose walk comes first.
    particles.Manager().Emit(*Request("spark", D3DXVECTOR3(-5, 0, 0), 100.0f));

    auto countAt = [&](const D3DXVECTOR3& where) {
        int count = 0;
        for (const SPParticle& p : spark->GetParticles())
            count += p.position == where;
        return count;
    };
    const std::vector<int> expected = {0, 0, 0, 1, 1, 1};   // age over 1 first in the 4th update
    for (size_t update = 0; update < expected.size(); ++update) {
        SCOPED_TRACE(update + 1);
        particles.Manager().Update();
        EXPECT_EQ(countAt(D3DXVECTOR3(10, 0, 1)), expected[update]);
        if (update == 3) {
            // Born in this walk and walked in it: one step of age already.
            ASSERT_EQ(spark->GetParticles().size(), 3u);
            EXPECT_FLOAT_EQ(spark->GetParticles()[2].age, 0.5f);
            EXPECT_FALSE(spark->GetParticles()[2].nextStage);
        }
    }
    EXPECT_EQ(particles.Manager().GetLiveTypes().size(), 1u);
}

// Records what the flame weapon's callback reads, ends its particle and, the first time,
// emits a burst into the particle's own type.
struct SCallbackLog {
    CPObject* owner = nullptr;
    std::vector<D3DXVECTOR3> positions;
    std::vector<D3DXVECTOR3> previousPositions;
    std::vector<float> sizes;
};
SCallbackLog g_callbackLog;

void BurnCallback(CPObject* owner, SPParticle* particle) {
    g_callbackLog.owner = owner;
    g_callbackLog.positions.push_back(particle->position);
    g_callbackLog.previousPositions.push_back(particle->previousPosition);
    g_callbackLog.sizes.push_back(particle->size);
    if (g_callbackLog.positions.size() == 1) {
        for (int i = 0; i < 50; ++i)
            CPParticlesManager::GetInstance()->Emit(*Request("flame", D3DXVECTOR3(0, 0, float(i)), 10.0f));
    }
    // The record is still the caller's after the burst: the list it lies in did not move.
    particle->age = 1000.0f;
}

TEST(PParticleRenderObject, CallbackGetsTheTypedRecordAndMayEmitIntoItsType) {
    g_callbackLog = SCallbackLog();
    CFrameDelta dt(0.1f);
    CTestParticles particles;
    CPParticleRenderObject* flame = particles.AddType("flame");
    CPRef<CPGameObject> weapon = new CPGameObject("weapon");
    auto request = Request("flame", D3DXVECTOR3(1, 2, 3), 10.0f, D3DXVECTOR3(10, 0, 0));
    request->startSize = 0.5f;
    request->callback = &BurnCallback;
    request->callbackOwner = weapon.Get();
    particles.Manager().Emit(*request);

    particles.Manager().Update();
    ASSERT_EQ(g_callbackLog.positions.size(), 1u);
    EXPECT_EQ(g_callbackLog.owner, weapon.Get());
    ExpectNear(g_callbackLog.positions[0], D3DXVECTOR3(2, 2, 3));
    ExpectNear(g_callbackLog.previousPositions[0], D3DXVECTOR3(1, 2, 3));
    EXPECT_FLOAT_EQ(g_callbackLog.sizes[0], 0.5f);
    // The burst joined the walk behind the particle that made it.
    ASSERT_EQ(flame->GetParticles().size(), 51u);
    EXPECT_EQ(flame->GetParticles()[1].position, D3DXVECTOR3(0, 0, 0.0f));
    EXPECT_FLOAT_EQ(flame->GetParticles()[50].age, 0.1f);

    // The age the callback set ends the particle at the next update.
    particles.Manager().Update();
    EXPECT_EQ(flame->GetParticles().size(), 50u);
    EXPECT_EQ(g_callbackLog.positions.size(), 1u);
}

TEST(PParticleRenderObject, LookWithoutKeys) {
    CPRef<CPParticleRenderObject> type = new CPParticleRenderObject();
    const D3DCOLOR ambient = 0xff336699;
    const struct {
        bool isFading;
        float age;
        DWORD alpha;
    } cases[] = {
        {true, 0.0f, 255}, {true, 2.9f, 255}, {true, 3.0f, 179},   {true, 5.0f, 128},
        {true, 9.99f, 0},  {true, 10.0f, 0},  {true, 12.0f, 0},    {false, 9.0f, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        SPParticle p = Particle(D3DXVECTOR3(0, 0, 0), 10.0f, c.age);
        p.isFading = c.isFading;
        p.size = 2.0f;
        p.growth = 0.5f;
        D3DCOLOR colour = 0;
        float halfSize = 0.0f;
        type->GetLook(p, ambient, &colour, &halfSize);
        EXPECT_EQ(colour, (c.alpha << 24) | 0x336699u);
        EXPECT_FLOAT_EQ(halfSize, 2.0f + 0.5f * c.age);
    }

    // The drawn half-size grows at twice the growth rate: size grows, and growth x age adds on.
    CFrameDelta dt(1.0f);
    SPParticle p = Particle(D3DXVECTOR3(0, 0, 0), 10.0f);
    p.growth = 0.5f;
    type->Emit(std::move(p));
    type->Update();
    D3DCOLOR colour = 0;
    float halfSize = 0.0f;
    type->GetLook(type->GetParticles()[0], ambient, &colour, &halfSize);
    EXPECT_FLOAT_EQ(halfSize, 2.0f);
}

TEST(PParticleRenderObject, LookWithKeys) {
    SPParticleTypeDesc desc;
    desc.colourKeys = {{1, 1, 1, 1, 1}, {0, 1, 0, 0, 2}};
    CPRef<CPParticleRenderObject> type = new CPParticleRenderObject();
    type->SetType(desc);
    const struct {
        float age;
        D3DCOLOR colour;
        float halfSize;
    } cases[] = {{0.0f, 0xffffffff, 1.0f}, {5.0f, 0x7fff7f7f, 1.5f}, {10.0f, 0x00ff0000, 2.0f}, {11.0f, 0x00ff0000, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        D3DCOLOR colour = 0;
        float halfSize = 0.0f;
        // Keys ignore the ambient colour, the size and the fade flag.
        SPParticle p = Particle(D3DXVECTOR3(0, 0, 0), 10.0f, c.age);
        p.size = 7.0f;
        type->GetLook(p, 0xff000000, &colour, &halfSize);
        EXPECT_EQ(colour, c.colour);
        EXPECT_FLOAT_EQ(halfSize, c.halfSize);
    }

    // Key values far outside 0..1 stay within their own channel.
    desc.colourKeys = {{1e20f, -1.0f, 2.0f, std::nanf(""), 1.0f}};
    type->SetType(desc);
    D3DCOLOR colour = 0;
    float halfSize = 0.0f;
    type->GetLook(Particle(D3DXVECTOR3(0, 0, 0), 10.0f, 5.0f), 0, &colour, &halfSize);
    EXPECT_EQ(colour, 0x0001fe00u);
}

TEST(PParticleRenderObject, FillWithoutAtlasFacesTheCameraAndTurnsEachQuadAlone) {
    CFrameDelta dt(0.0f);
    CPRef<CPParticleRenderObject> type = new CPParticleRenderObject();
    type->Emit(Particle(D3DXVECTOR3(1, 2, 3), 10.0f));
    SPParticle turned = Particle(D3DXVECTOR3(0, 0, 0), 10.0f);
    turned.rotation = 1.5707964f;
    turned.size = 2.0f;
    type->Emit(std::move(turned));

    // Without a camera the quads lie in the world's xy plane.
    SQuads q = Fill(*type, 100);
    ASSERT_EQ(q.vertices.size(), 8u);
    const D3DXVECTOR3 corners[4] = {{0, 1, 3}, {2, 1, 3}, {2, 3, 3}, {0, 3, 3}};
    const float us[4] = {0, 1, 1, 0};
    const float vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        ExpectNear(q.vertices[i].position, corners[i]);
        EXPECT_EQ(q.vertices[i].u, us[i]);
        EXPECT_EQ(q.vertices[i].v, vs[i]);
    }
    // (-s, -s) turned a quarter about z lands on (s, -s).
    ExpectNear(q.vertices[4].position, D3DXVECTOR3(2, -2, 0));
    ExpectNear(q.vertices[6].position, D3DXVECTOR3(-2, 2, 0));
    EXPECT_EQ(q.indices, (std::vector<uint16_t>{100, 102, 101, 100, 103, 102, 104, 106, 105, 104, 107, 106}));

    // With a camera on -y looking at the origin, every corner stays in the plane y = particle y
    // through the particle, spanning x and z.
    CCurrentCamera camera(D3DXVECTOR3(0, -10, 0), D3DXVECTOR3(0, 0, 0));
    q = Fill(*type);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(q.vertices[i].position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(q.vertices[2].position.x - q.vertices[0].position.x), 2.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(q.vertices[2].position.z - q.vertices[0].position.z), 2.0f, 1e-5f);
}

TEST(PParticleRenderObject, FillWithAtlasShowsTheCellOfTheAge) {
    CFrameDelta dt(0.0f);
    SPParticleTypeDesc desc;
    desc.columns = 4;
    desc.rows = 2;
    CPRef<CPParticleRenderObject> type = new CPParticleRenderObject();
    type->SetType(desc);
    // Eight cells over a life of 8 s: one a second. A streak flag does not apply with an atlas.
    SPParticle p = Particle(D3DXVECTOR3(0, 0, 0), 8.0f, 5.5f);
    p.isStretched = true;
    type->Emit(std::move(p));
    type->Emit(Particle(D3DXVECTOR3(0, 0, 0), 0.0f, 3.0f));   // lifetime 0: cell 0
    EXPECT_FLOAT_EQ(type->GetParticles()[0].cellsPerSecond, 1.0f);

    const SQuads q = Fill(*type);
    const float us[4] = {0.25f, 0.5f, 0.5f, 0.25f};
    const float vs[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q.vertices[i].u, us[i]);
        EXPECT_FLOAT_EQ(q.vertices[i].v, vs[i]);
    }
    EXPECT_EQ(q.vertices[4].u, 0.0f);
    EXPECT_EQ(q.vertices[4].v, 0.0f);
    EXPECT_FLOAT_EQ(q.vertices[6].u, 0.25f);
    EXPECT_FLOAT_EQ(q.vertices[6].v, 0.5f);
    EXPECT_EQ(q.indices[1], 2u);
}

TEST(PParticleRenderObject, StreaksRunAlongTheMotionFromThePreviousPosition) {
    CFrameDelta dt(0.5f);
    CPRef<CPParticleRenderObject> type = new CPParticleRenderObject();
    SPParticle p = Particle(D3DXVECTOR3(0, 10, 0), 10.0f);
    p.velocity = D3DXVECTOR3(1, 0, 0);
    p.isStretched = true;
    type->Emit(std::move(p));
    type->Update();

    SQuads q = Fill(*type, 4);
    // From (0.5, 10, 0) five half-sizes per unit of speed along +x, as wide as the half-size
    // across the line of sight from the eye (the origin without a camera).
    ExpectNear(q.vertices[0].position, D3DXVECTOR3(0.5f, 10, 1));
    ExpectNear(q.vertices[1].position, D3DXVECTOR3(0.5f, 10, -1));
    ExpectNear(q.vertices[2].position, D3DXVECTOR3(5.5f, 10, -1));
    ExpectNear(q.vertices[3].position, D3DXVECTOR3(5.5f, 10, 1));
    EXPECT_EQ(q.indices, (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}));
    ExpectNear(type->GetParticles()[0].previousPosition, D3DXVECTOR3(0.5f, 10, 0));

    // Stopped: the length comes from the last velocity with no zero component.
    type->Clear();
    SPParticle braking = Particle(D3DXVECTOR3(0, 0, 0), 10.0f);
    braking.velocity = D3DXVECTOR3(2, 2, 2);
    braking.acceleration = D3DXVECTOR3(-2, -2, -2);
    braking.isStretched = true;
    type->Emit(std::move(braking));
    type->Update();
    type->Update();
    EXPECT_EQ(type->GetParticles()[0].velocity, D3DXVECTOR3(0, 0, 0));
    dt.Set(0.0f);
    q = Fill(*type);
    const D3DXVECTOR3 length = q.vertices[2].position - q.vertices[1].position;
    EXPECT_NEAR(D3DXVec3Length(&length), 5.0f * std::sqrt(3.0f), 1e-4f);
    // A frame without time keeps the previous position.
    ExpectNear(type->GetParticles()[0].previousPosition, D3DXVECTOR3(0, 0, 0));
}

}  // namespace
