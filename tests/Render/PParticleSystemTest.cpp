// Particle systems: the accumulator and its strict test, the duration and the halfway switch to
// the alternate material, damage to the owner's script owner, intervals of 0 or less, and the
// chain of requests with its cone, spread and rotation onto the stage's direction.
#include "Render/PParticleSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Core/Base/PEnemyControllerBase.h"
#include "Core/GameObject/PGameObject.h"
#include "ParticleTestSupport.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/System/Rand.h"
#include "Render/PEffect.h"
#include "Render/PMaterial.h"
#include "Render/PRenderObject.h"
#include "Render/PTextureBlock.h"
#include "Support/FrameClock.h"

namespace {

// Stands for the script owner's reaction to damage.
class CDamageLog : public CPEnemyControllerBase {
public:
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CDamageLog"; }
    void OnAnimationEnd() override {}
    void Think() override {}
    void Damage(const D3DXVECTOR3& point, const D3DXVECTOR3& direction, float amount, CPGameObject* source,
                bool isSilent) override {
        EXPECT_EQ(point, D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(direction, D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(source, nullptr);
        EXPECT_FALSE(isSilent);
        amounts.push_back(amount);
    }
    void SetBleeding(bool) override {}
    std::vector<float> amounts;
};

// A burning object: a root with a mesh, its alternate material and a damage log, whose child
// "torch" carries the particle system. Stages "burn" (one particle of type "fire" straight up)
// and "smoke" (type "smoke", born in a box of half-size 1).
class PParticleSystemTest : public ::testing::Test {
protected:
    PParticleSystemTest() {
        m_fire = m_particles.AddType("fire");
        m_particles.AddType("smoke");
        m_particles.AddStages(
            "burn fire 1 1 0 1 2 0 0 0 1 0 0 0 0 0 0\n"
            "smoke smoke 2 1 0 1 1 20 0 0 5 0 0 0 1 1 1\n");
        m_root = new CPGameObject("house");
        m_mesh = new CPRenderObject(m_root.Get());
        m_mesh->SetMaterial(m_paint);
        m_root->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(m_mesh.Get()));
        m_root->SetAlternateMaterial(m_burnt);
        m_log = new CDamageLog();
        m_root->SetCreatureController(m_log);
        m_torch = new CPGameObject("torch");
        m_root->AddChild(m_torch);
    }

    CPRef<CPParticleSystem> System(const std::vector<std::string>& names, float interval, float duration = -1.0f) {
        CPRef<CPParticleSystem> system = new CPParticleSystem(m_torch.Get(), names);
        system->SetEmitInterval(interval);
        system->SetDuration(duration);
        system->SetDamage(2.5f);
        system->Start();
        return system;
    }
    int Emitted() const { return static_cast<int>(m_fire->GetParticles().size()); }
    bool IsBurnt() const { return m_mesh->GetMaterial() == m_burnt; }

    CFrameDelta m_dt{0.0f};
    CTestParticles m_particles;
    CPParticleRenderObject* m_fire;
    CPRef<CPMaterial> m_paint = new CPMaterial(nullptr, nullptr, 20);
    CPRef<CPMaterial> m_burnt = new CPMaterial(nullptr, nullptr, 21);
    CPRef<CPGameObject> m_root;
    CPRef<CPRenderObject> m_mesh;
    CPRef<CDamageLog> m_log;
    CPRef<CPGameObject> m_torch;
};

TEST_F(PParticleSystemTest, AccumulatorPaysOutWholeIntervalsStrictly) {
    const struct {
        const char* name;
        std::vector<float> frames;
        std::vector<int> emissions;
        float accumulator;
    } cases[] = {
        {"one long frame", {1.25f}, {2}, 0.25f},
        {"exactly the interval waits", {0.25f, 0.25f, 0.25f}, {0, 0, 1}, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_fire->Clear();
        m_log->amounts.clear();
        CPRef<CPParticleSystem> system = System({"burn"}, 0.5f);
        float elapsed = 0.0f;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const int before = Emitted();
            m_dt.Set(c.frames[i]);
            system->Update();
            elapsed += c.frames[i];
            EXPECT_EQ(Emitted() - before, c.emissions[i]) << "frame " << i + 1;
            EXPECT_FLOAT_EQ(system->GetElapsed(), elapsed);
        }
        EXPECT_FLOAT_EQ(system->GetAccumulator(), c.accumulator);
        // The script owner (the root: no object has a script) burns once per emission.
        EXPECT_EQ(m_log->amounts, std::vector<float>(static_cast<size_t>(Emitted()), 2.5f));
    }
}

TEST_F(PParticleSystemTest, DurationStopsTheSystemAndHalfwayTurnsTheOwnerBurnt) {
    // Interval 0.5, duration 1, frames of 0.125: emissions in the 5th and 9th updates, the stop
    // in the 9th (elapsed inside the loop is 1.5 there). Elapsed starts the 5th update at exactly
    // half the duration, so the material never switches.
    CPRef<CPParticleSystem> system = System({"burn"}, 0.5f, 1.0f);
    m_dt.Set(0.125f);
    std::vector<int> emittedIn;
    for (int update = 1; update <= 9; ++update) {
        const int before = Emitted();
        EXPECT_TRUE(system->IsRunning()) << update;
        system->Update();
        if (Emitted() > before)
            emittedIn.push_back(update);
    }
    EXPECT_EQ(emittedIn, (std::vector<int>{5, 9}));
    EXPECT_FALSE(system->IsRunning());
    EXPECT_FALSE(IsBurnt());

    // Frames of 0.3: the 2nd update carries elapsed from 0.3 to 0.8 and switches.
    CPRef<CPParticleSystem> flame = System({"burn"}, 0.5f, 1.0f);
    m_dt.Set(0.3f);
    flame->Update();
    EXPECT_FALSE(IsBurnt());
    flame->Update();
    EXPECT_TRUE(IsBurnt());
    EXPECT_FLOAT_EQ(flame->GetElapsed(), 0.6f);
}

TEST_F(PParticleSystemTest, IntervalsOfZeroOrLessEmitOneChainPerUpdate) {
    for (float interval : {0.0f, -1.0f}) {
        SCOPED_TRACE(interval);
        m_fire->Clear();
        CPRef<CPParticleSystem> system = System({"burn"}, interval, 0.25f);
        m_dt.Set(0.0f);
        system->Update();   // no time, no chain
        EXPECT_EQ(Emitted(), 0);
        m_dt.Set(0.1f);
        for (int update = 1; update <= 3; ++update) {
            system->Update();
            EXPECT_EQ(Emitted(), update);
        }
        EXPECT_FLOAT_EQ(system->GetElapsed(), 0.3f);
        EXPECT_FALSE(system->IsRunning()) << "past its duration";
    }

    // An interval below what a frame can count out in steps ends the frame all the same.
    m_fire->Clear();
    CPRef<CPParticleSystem> fine = System({"burn"}, 1e-9f);
    m_dt.Set(0.05f);
    fine->Update();
    EXPECT_GT(Emitted(), 0);
    EXPECT_LE(Emitted(), 1000);
    EXPECT_NEAR(fine->GetElapsed(), 0.05f, 1e-5f);
    EXPECT_LT(fine->GetAccumulator(), 1e-9f);
}

// A huge, infinite or undefined frame time (a script's time scale) holds no frame: at most 1000
// chains, the rest of the frame dropped, and the next frame pays out whole intervals as before.
TEST_F(PParticleSystemTest, AHugeFrameEmitsABoundedNumberOfChains) {
    const struct {
        float frameTime;
        int emissions;
    } cases[] = {{1.0e9f, 1000}, {std::numeric_limits<float>::infinity(), 1000},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameTime);
        m_fire->Clear();
        CPRef<CPParticleSystem> system = System({"burn"}, 0.5f);
        m_dt.Set(c.frameTime);
        system->Update();
        EXPECT_EQ(Emitted(), c.emissions);
        EXPECT_EQ(system->GetAccumulator(), 0.0f);
        m_dt.Set(1.25f);
        system->Update();
        EXPECT_EQ(Emitted(), c.emissions + 2);
        EXPECT_FLOAT_EQ(system->GetAccumulator(), 0.25f);
        EXPECT_FALSE(std::isnan(system->GetElapsed()));
    }
}

// After a frame at a time scale that is no time, measured by the timer, a system emits a
// chain every half second again, and the particles age: none is left with an age or a place
// that is no number, younger than 0 or older than its lifetime of 1 s.
TEST_F(PParticleSystemTest, AFrameAtABadTimeScaleLeavesSystemsEmittingAndParticlesAgeing) {
    for (const frameclock::SBadScale& bad : frameclock::BAD_SCALES) {
        SCOPED_TRACE(bad.name);
        m_fire->Clear();
        CPRef<CPParticleSystem> system = System({"burn"}, 0.5f);
        frameclock::CFrameClock clock;
        auto frame = [&](double seconds, float scale) {
            clock.Frame(seconds, scale);
            system->Update();
            m_fire->Update();
        };
        frame(0.625, 1.0f);
        ASSERT_EQ(Emitted(), 1);
        frame(1.0, bad.scale);
        m_log->amounts.clear();
        for (int i = 0; i < 16; ++i)
            frame(0.125, 1.0f);
        EXPECT_GE(m_log->amounts.size(), 3u) << "chains emitted in 2 s";
        for (const SPParticle& particle : m_fire->GetParticles()) {
            EXPECT_TRUE(particle.age >= 0.0f && particle.age <= particle.lifetime + 0.125f) << particle.age;
            EXPECT_TRUE(std::isfinite(particle.position.x) && std::isfinite(particle.position.z))
                << particle.position.z;
        }
    }
}

TEST_F(PParticleSystemTest, ConeTurnsOntoTheDirectionWithoutTiltFromSpreadsBelowTwo) {
    const struct {
        const char* line;
        D3DXVECTOR3 velocity;   // exact for spreads without tilt
        float maxAngleDegrees;  // from the direction, for spreads with tilt
    } cases[] = {
        {"s fire 1 1 0 1 2 0 0 0 1", {0, 0, 2}, 0},
        {"s fire 1 1 0 1 2 1 0 0 1", {0, 0, 2}, 0},
        {"s fire 1 1 0 1 2 -1 0 0 1", {0, 0, 2}, 0},
        {"s fire 1 1 0 1 2 2 0 0 1", {0, 0, 2}, 0},
        {"s fire 1 1 0 1 2 0 0 0 -1", {0, 0, -2}, 0},   // -z: pointing down, never up
        {"s fire 1 1 0 1 2 0 0 0 -7", {0, 0, -2}, 0},   // normalised first
        {"s fire 1 1 0 1 2 0 3 0 0", {2, 0, 0}, 0},
        {"s fire 1 1 0 1 2 60 0 0 -1", {0, 0, -2}, 30},
        {"s fire 1 1 0 1 2 90 0 1 0", {0, 2, 0}, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        m_particles.AddStages(c.line);
        CPRef<CPParticleSystem> system = new CPParticleSystem(nullptr, {"s"});
        ASSERT_EQ(system->GetStages().size(), 1u);
        EXPECT_NEAR(D3DXVec3Length(&system->GetStages()[0].direction), 1.0f, 1e-6f);
        for (int draw = 0; draw < 50; ++draw) {
            const D3DXVECTOR3 v = system->MakeChain()->velocity;
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
            EXPECT_NEAR(D3DXVec3Length(&v), 2.0f, 1e-5f);
            if (c.maxAngleDegrees == 0.0f) {
                EXPECT_NEAR(v.x, c.velocity.x, 1e-5f);
                EXPECT_NEAR(v.y, c.velocity.y, 1e-5f);
                EXPECT_NEAR(v.z, c.velocity.z, 1e-5f);
            } else {
                const float cosine = D3DXVec3Dot(&v, &c.velocity) / 4.0f;
                EXPECT_GT(cosine, std::cos(c.maxAngleDegrees * 0.017453292f) - 1e-6f);
            }
        }
    }

    // A line that leaves the direction out reads (0, 0, 0): no number turns into NaN.
    m_particles.AddStages("bare fire 1 1 0 1 2 30");
    CPRef<CPParticleSystem> bare = new CPParticleSystem(nullptr, {"bare"});
    const D3DXVECTOR3 v = bare->MakeChain()->velocity;
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

TEST_F(PParticleSystemTest, ChainStartsAtTheOwnerAndLaterStagesStayOffsets) {
    D3DXQUATERNION quarter;
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&quarter, &z, 1.5707964f);
    m_root->SetPosition(D3DXVECTOR3(10, 20, 30));
    m_root->SetRotation(quarter);
    m_root->UpdateTransforms();
    // burn goes straight up; smoke is tilted by up to 10 degrees from +z.
    CPRef<CPParticleSystem> system = new CPParticleSystem(m_torch.Get(), {"burn", "unknown", "smoke"});
    EXPECT_EQ(system->GetNames().size(), 3u);
    ASSERT_EQ(system->GetStages().size(), 2u);

    QrSrand(5);
    // Draws in order: burn's position x, y, z and heading; smoke's position x, y, z, heading, tilt.
    int draws[10];
    for (int& draw : draws)
        draw = QrRand();
    QrSrand(5);
    std::unique_ptr<CPParticleEmission> chain = system->MakeChain();
    EXPECT_EQ(QrRand(), draws[9]) << "nine draws for the chain";

    EXPECT_EQ(chain->typeName, "fire");
    EXPECT_EQ(chain->position, D3DXVECTOR3(10, 20, 30));
    EXPECT_NEAR(chain->velocity.z, 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(chain->lifetime, 1.0f);
    EXPECT_TRUE(chain->isFading);
    EXPECT_FALSE(chain->isStretched);
    EXPECT_EQ(chain->callback, nullptr);
    ASSERT_TRUE(chain->next);
    const CPParticleEmission& smoke = *chain->next;
    EXPECT_EQ(smoke.typeName, "smoke");
    EXPECT_FALSE(smoke.next);
    const D3DXVECTOR3 offset(draws[4] / 32767.0f * 2.0f - 1.0f, draws[5] / 32767.0f * 2.0f - 1.0f,
                             draws[6] / 32767.0f * 2.0f - 1.0f);
    EXPECT_NEAR(smoke.position.x, offset.x, 1e-5f);
    EXPECT_NEAR(smoke.position.y, offset.y, 1e-5f);
    EXPECT_NEAR(smoke.position.z, offset.z, 1e-5f);
    // Heading and tilt, turned by the owner's quarter turn about z.
    const float heading = (draws[7] % 360) * 0.017453292f;
    const float tilt = (draws[8] % 10) * 0.017453292f;
    const D3DXVECTOR3 local(std::sin(tilt) * std::cos(heading), std::sin(tilt) * std::sin(heading), std::cos(tilt));
    EXPECT_NEAR(smoke.velocity.x, -local.y, 1e-5f);
    EXPECT_NEAR(smoke.velocity.y, local.x, 1e-5f);
    EXPECT_NEAR(smoke.velocity.z, local.z, 1e-5f);
}

TEST_F(PParticleSystemTest, WithoutStagesItStillBurnsAndHandsOverAnEmptyRequest) {
    CPRef<CPParticleSystem> system = System({"nothing"}, 0.5f);
    EXPECT_TRUE(system->GetStages().empty());
    EXPECT_EQ(system->MakeChain()->typeName, "");
    m_dt.Set(0.6f);
    system->Update();
    EXPECT_EQ(m_log->amounts, (std::vector<float>{2.5f}));
    EXPECT_TRUE(m_particles.Manager().GetLiveTypes().empty());
}

TEST_F(PParticleSystemTest, CloneKeepsOwnerSettingsAndStagesAndDoesNotRun) {
    CPRef<CPParticleSystem> system = System({"burn", "smoke"}, 0.2f, 3.0f);
    CPRef<CPTask> task = system->Clone();
    auto* copy = dynamic_cast<CPParticleSystem*>(task.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsRunning());
    EXPECT_EQ(copy->GetOwner(), m_torch.Get());
    EXPECT_EQ(copy->GetNames(), system->GetNames());
    EXPECT_FLOAT_EQ(copy->GetEmitInterval(), 0.2f);
    EXPECT_FLOAT_EQ(copy->GetDuration(), 3.0f);
    EXPECT_FLOAT_EQ(copy->GetDamage(), 2.5f);
    ASSERT_EQ(copy->GetStages().size(), 2u);
    EXPECT_EQ(copy->GetStages()[1].typeName, "smoke");

    // A new system's defaults.
    CPRef<CPParticleSystem> plain = new CPParticleSystem(nullptr, {});
    EXPECT_FLOAT_EQ(plain->GetEmitInterval(), 0.5f);
    EXPECT_FLOAT_EQ(plain->GetDuration(), -1.0f);
    EXPECT_EQ(plain->GetPriority(), 5000);
}

}  // namespace
