// The shots that show, spray and reward: the plasma swarm, explosions, debris and splashes,
// pick-ups, mines, the EMP and the smart bomb's flash.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Level/Data/PGameData.h"
#include "Support/FrameClock.h"
#include "Render/PRenderObject.h"
#include "Render/PSprite.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/VehicleTestSupport.h"
#include "Weapons/PBloodShot.h"
#include "Weapons/PBonusShot.h"
#include "Weapons/PEmpShot.h"
#include "Weapons/PGib1Shot.h"
#include "Weapons/PGibShot.h"
#include "Weapons/PMineShot.h"
#include "Weapons/PPlazmaShot.h"
#include "Weapons/PSExplosionShot.h"
#include "Weapons/PSparksShot.h"
#include "Weapons/PSuperShot.h"
#include "WeaponsTestSupport.h"

using namespace weapontest;

namespace {

using EffectTest = WeaponsFixture;

// R = 4, impulse factor 2, damage factor 10, a columns x rows atlas at the speed, light (1, 0.5, 0).
CPShotParameters Explosion(const char* columns, const char* rows, const char* speed) {
    // Only the atlas fields vary between callers. R, the light colour and the particle names
    // smoke, dust and glow stay fixed, so the later numbers (reach 6, light range 12, particle
    // type glow) hold for every explosion built here.
    return {"fire.dds", "", "x", "1", "2", "10", columns, rows, speed, "4", "3", "0.5", "0.5", "1,0.5,0",
            "smoke", "2", "dust", "3", "glow", "none"};
}

// A D3DCOLOR keeps alpha in its top byte, so shifting right by 24 leaves alpha alone. For example,
// 0x80FFFFFF gives 128.
D3DCOLOR Alpha(D3DCOLOR colour) { return colour >> 24; }

// The swarm needs a target to live. With one, its sprites shrink from radius 3 to 0 about the
// launch point over its life, and it fades as they go. At the end it fires its end weapon at the
// target. Without a target, it ends in its first update.
TEST_F(EffectTest, ThePlasmaSwarmClosesInAndShowsItsAtlasFrames) {
    const CPRef<CPPlazmaShot> swarm =
        Template<CPPlazmaShot>({"2", "3", "5", "0", "t.dds", "f.fx", "1", "4", "2", "0.25", "end", "none"});
    const std::vector<CPAtlasFrame>& frames = swarm->GetFrames();
    // Eight atlas frames are expected, and frame 5's rectangle is pinned exactly, so any change to
    // how frames are cut from the texture shows here.
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames[5], (CPAtlasFrame{0.25f, 0.5f, 0.5f, 1.0f}));

    CPRef<CPGameObject> car = new CPGameObject("car");
    car->SetPosition(V(10, 0, 0));
    car->UpdateTransforms();
    // A value of -1 keeps the template's own value, and the car is the swarm's target.
    CPRef<CPPlazmaShot> shot = Launched(swarm, V(0, 0, 0), V(0, 1, 0), -1.0f, car);
    for (const CPRef<CPGameObject>& sprite : shot->GetChildren())
        EXPECT_NEAR(D3DXVec3Length(&sprite->GetPosition()), 3.0f, 1e-4f);
    // Each Run here is one 1 s frame. The second frame is drawn at elapsed 1 s, which is half the
    // lifetime.
    EXPECT_EQ(Run(*shot, 1.0f, 1), 1);   // elapsed 0 -> 1
    EXPECT_EQ(Run(*shot, 1.0f, 1), 1);   // drawn at half its life
    for (const CPRef<CPGameObject>& sprite : shot->GetChildren())
        EXPECT_NEAR(D3DXVec3Length(&sprite->GetPosition()), 1.5f, 1e-4f);
    ASSERT_EQ(shot->GetSprites().size(), 5u);
    EXPECT_EQ(Alpha(shot->GetSprites()[0]->GetColour()), 128u);
    EXPECT_EQ(Run(*shot, 1.0f, 1), 0);   // its lifetime is over: the end weapon fires
    ASSERT_EQ(launcher.fired.size(), 1u);
    EXPECT_EQ(launcher.fired[0].weapon, "end");
    // The end weapon fires at the target's position (10, 0, 0), not at the launch point.
    EXPECT_NEAR(Distance(launcher.fired[0].position, V(10, 0, 0)), 0.0f, 1e-4f);

    launcher.fired.clear();
    // The same template launched with no target.
    CPRef<CPPlazmaShot> alone = Launched(swarm, V(0, 0, 0), V(0, 1, 0));
    EXPECT_EQ(Run(*alone, 0.1f, 1), 0);
    EXPECT_TRUE(launcher.fired.empty());
}

TEST_F(EffectTest, AnExplosionPlaysItsAtlasOnceAndShinesForPointFourSeconds) {
    const CPRef<CPSExplosionShot> blast = Template<CPSExplosionShot>(Explosion("4", "4", "16"), false);
    CPRef<CPSExplosionShot> shot = Launched(blast, V(0, 0, 0), V(0, 0, 1));
    // A 4 x 4 atlas at 16 frames a second lasts exactly 1 s. At 1/16 s frames it runs 16 updates
    // and ends on the 17th.
    EXPECT_EQ(Run(*shot, 1.0f / 16.0f, 100), 16);

    // The light and the glow at 0 and at 0.2 seconds.
    lights.clear();
    // Launching the existing instance again restarts its clock, so the frames that follow begin
    // again at 0 s.
    shot->Launch(V(0, 0, 0), V(0, 0, 1), -1.0f, nullptr, nullptr);
    EXPECT_EQ(Run(*shot, 0.2f, 1), 1);
    EXPECT_EQ(Alpha(shot->GetGlow()->GetColour()), 255u);
    EXPECT_EQ(Run(*shot, 0.2f, 1), 1);
    EXPECT_EQ(Alpha(shot->GetGlow()->GetColour()), 128u);
    ASSERT_EQ(lights.size(), 2u);
    // At 0.2 s, half of the 0.4 s shine, the light colour (1, 0.5, 0) is scaled to (0.5, 0.25, 0).
    EXPECT_FLOAT_EQ(lights[1].Diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(lights[1].Diffuse.g, 0.25f);
    EXPECT_FLOAT_EQ(lights[0].Range, 12.0f);
    // Only one of these two 0.3 s frames adds a light: 2 earlier plus 1 makes 3.
    Run(*shot, 0.3f, 2);   // past 0.4 s: no more light
    EXPECT_EQ(lights.size(), 3u);

    // Bursts at launch: 2 of burst A on the sphere of 0.9 R about the centre, 3 of B within
    // R / 4 of it on each axis, and the glow particle at it.
    particles.clear();
    Launched(blast, V(100, 50, 0), V(0, 0, 1));
    ASSERT_EQ(particles.size(), 6u);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(Distance(particles[i].position, V(100, 50, 0)), 3.6f, 1e-4f);
    for (int i = 2; i < 5; ++i)
        EXPECT_LE(Distance(particles[i].position, V(100, 50, 0)), std::sqrt(3.0f) + 1e-4f);
    EXPECT_EQ(particles[5].position, V(100, 50, 0));
    EXPECT_EQ(particles[5].type, "glow");
    EXPECT_TRUE(particles[5].isFading);

    // An empty atlas ends at once.
    const CPRef<CPSExplosionShot> empty = Template<CPSExplosionShot>(Explosion("0", "0", "0"), false);
    // A 0 x 0 atlas has no frames to play, so the first update returns false.
    EXPECT_EQ(Run(*Launched(empty, V(0, 0, 0), V(0, 0, 1)), 0.1f, 5), 0);

    // A frame index past int's range (a huge speed, or a huge frame time from the time scale)
    // is past the last frame: the atlas is done after one step, not back at frame 0 for ever.
    for (const auto& [speed, frameTime] : {std::pair<const char*, float>{"1e12", 0.1f}, {"16", 1.0e9f}}) {
        SCOPED_TRACE(speed);
        const CPRef<CPSExplosionShot> fast = Template<CPSExplosionShot>(Explosion("4", "4", speed), false);
        // 1e12 frames a second for 0.1 s gives index 1e11. A speed of 16 over 1e9 s gives 1.6e10.
        // Both are past INT_MAX (about 2.1e9), and either way the shot must end after one running
        // update.
        EXPECT_EQ(Run(*Launched(fast, V(0, 0, 0), V(0, 0, 1)), frameTime, 5), 1);
    }
}

TEST_F(EffectTest, TheBlastBurnsEverythingButPushesAndDamagesOnlyBodiesOtherThanThePlayersCar) {
    CPPhysics* physics = new CPPhysics();
    CPhysRecordingSimulator* recording = nullptr;
    // The factory records the simulator it builds, so the impulses the blast gives can be read
    // back. `recording` stays null until CreateSimulator calls the factory.
    physics->SetSimulatorFactory([&recording] {
        auto simulator = std::make_unique<CPhysRecordingSimulator>();
        recording = simulator.get();
        return std::unique_ptr<CPhysSimulator>(std::move(simulator));
    });
    physics->CreateSimulator();
    int flames = 0;
    // Every flame the blast starts passes through here and is counted. The empty task means no
    // real flame runs.
    CPGameObject::SetFlameFactory([&flames](int) {
        ++flames;
        return CPRef<CPTask>();
    });
    // R = 4: the blast reaches 6. One crate 3 units away, one that the query returns at 7.
    const CPRef<CPGameObject> near = vehicletest::Box("near", V(1, 1, 1), 1.0f, V(3, 0, 0));
    const CPRef<CPGameObject> far = vehicletest::Box("far", V(1, 1, 1), 1.0f, V(0, -7, 0));
    race.playerCar = vehicletest::Car(100.0f);
    CDamageRecorder* recorders[3] = {};
    // The player's car is the third object. The blast burns it but must neither push it nor damage
    // it.
    const CPRef<CPGameObject> objects[3] = {near, far, CPRef<CPGameObject>(race.playerCar.Get())};
    for (int i = 0; i < 3; ++i) {
        CPRef<CDamageRecorder> recorder = new CDamageRecorder();
        recorders[i] = recorder.Get();
        objects[i]->SetCreatureController(CPRef<CPEnemyControllerBase>(recorder.Get()));
        // A flame index is set on each object so that each can catch fire.
        objects[i]->SetFlameIndex(0);
        objects[i]->UpdateTransforms();
        objects[i]->GetPhysicData()->AddToPhysics(4);
        // Anything in race.inRange is what the blast's area query returns. This includes the far
        // crate, which lies beyond the reach of 6.
        race.inRange.push_back(objects[i]);
    }
    ASSERT_TRUE(recording);

    const CPRef<CPSExplosionShot> loud = Template<CPSExplosionShot>(Explosion("1", "1", "1"), false);
    Launched(loud, V(0, 0, 0), V(0, 0, 1));
    // Reach = 1.5 x R = 6.
    EXPECT_FLOAT_EQ(race.lastRadius, 6.0f);
    EXPECT_EQ(flames, 3);   // the player's car catches fire too
    ASSERT_EQ(recording->GetImpulses().size(), 2u);
    for (const auto& impulse : recording->GetImpulses()) {
        const bool isNear = impulse.body == near->GetPhysicData()->GetRigidBody();
        // (6 - 3) x 2 outward; (6 - 7) x 2: inward.
        EXPECT_EQ(impulse.impulse, isNear ? V(6, 0, 0) : V(0, 2, 0));
        const D3DXVECTOR3 centre = isNear ? V(3, 0, 0) : V(0, -7, 0);
        // The impulse point is jittered up to 0.25 on each axis about the body's centre.
        EXPECT_LE(Distance(impulse.point, centre), 0.25f * std::sqrt(3.0f) + 1e-5f);
    }
    ASSERT_EQ(recorders[0]->damages.size(), 1u);
    // Damage = (6 - 3) x 10 = 30. For the far crate, (6 - 7) x 10 would be -10, but the expected
    // amount is 0.
    EXPECT_FLOAT_EQ(recorders[0]->damages[0].amount, 30.0f);
    EXPECT_EQ(recorders[0]->damages[0].direction, V(-1, 0, 0));
    EXPECT_FALSE(recorders[0]->damages[0].isSilent);
    ASSERT_EQ(recorders[1]->damages.size(), 1u);
    EXPECT_FLOAT_EQ(recorders[1]->damages[0].amount, 0.0f);
    // The player's car catches fire, yet it takes no damage and no impulse.
    EXPECT_TRUE(recorders[2]->damages.empty());

    // The quiet variant sets nothing on fire and damages silently.
    flames = 0;
    const CPRef<CPSExplosionShot> quiet = Template<CPSExplosionShot>(Explosion("1", "1", "1"), true);
    Launched(quiet, V(0, 0, 0), V(0, 0, 1));
    EXPECT_EQ(flames, 0);
    ASSERT_EQ(recorders[0]->damages.size(), 2u);
    // The second damage to the near crate comes from the quiet blast and is flagged silent.
    EXPECT_TRUE(recorders[0]->damages[1].isSilent);

    // The flame factory is cleared here so that later tests do not call into the lambda, which
    // refers to this test's local counter. Bodies leave the physics before the physics is deleted.
    CPGameObject::SetFlameFactory(nullptr);
    for (const CPRef<CPGameObject>& object : objects)
        object->GetPhysicData()->RemoveFromPhysics();
    delete physics;
}

TEST_F(EffectTest, SparksAndBloodSprayAlongTheDirection) {
    // A count of 0 gives no particles, and the shot ends in its first update.
    const CPRef<CPSparksShot> none = Template<CPSparksShot>({"spark", "0", "0.1", "10", "30", "1", "1", "none"});
    CPRef<CPSparksShot> quiet = Launched(none, V(0, 0, 0), V(1, 0, 0));
    EXPECT_TRUE(particles.empty());
    EXPECT_EQ(Run(*quiet, 0.1f, 1), 0);

    const CPRef<CPSparksShot> narrow = Template<CPSparksShot>({"spark", "20", "0.1", "10", "0", "1", "2", "none"});
    // (0, 0, -3) is not a unit vector, so this case checks that the spray direction is normalized
    // first.
    for (const D3DXVECTOR3& direction : {V(0, 0, 1), V(0, 0, -3), V(1, 1, 0)}) {
        particles.clear();
        Launched(narrow, V(1, 2, 3), direction);
        ASSERT_EQ(particles.size(), 20u);
        D3DXVECTOR3 n;
        D3DXVec3Normalize(&n, &direction);
        for (const SParticle& spark : particles) {
            D3DXVECTOR3 v;
            D3DXVec3Normalize(&v, &spark.velocity);
            // With the spread at 0, every spark's velocity lies exactly along the normalized
            // direction.
            EXPECT_NEAR(Distance(v, n), 0.0f, 1e-5f);
            EXPECT_TRUE(spark.isStretched);
            EXPECT_EQ(spark.acceleration, V(0, 0, -9));
        }
    }

    const CPRef<CPBloodShot> blood = Template<CPBloodShot>({"drop", "x", "6", "0.1", "0.3", "0"});
    particles.clear();
    Launched(blood, V(0, 0, 0), V(0, 2, 1));
    ASSERT_FALSE(particles.empty());
    const D3DXVECTOR3 direction(0, 2, 1);
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &direction);
    for (const SParticle& drop : particles) {
        const float along = D3DXVec3Dot(&drop.position, &n);
        // Each drop lies on the line through the launch point along (0, 2, 1). Its offset from its
        // projection onto that line must be zero.
        EXPECT_NEAR(Distance(drop.position, n * along), 0.0f, 1e-4f);
        EXPECT_LE(drop.size, 0.3f);
        EXPECT_TRUE(drop.isFading);
    }
}

TEST_F(EffectTest, DebrisEndsAfterItsLifetimeAndGib1StartsAboveGround) {
    const CPRef<CPGibShot> gib = Template<CPGibShot>({"piece", "0.1", "smoke,fire", "0"});
    CPRef<CPGibShot> piece = Launched(gib, V(0, 0, 1), V(0, 0, 3));
    EXPECT_EQ(Run(*piece, 0.1f, 5), 1);   // flies one frame, ends at the next (strictly past 0)

    const CPRef<CPGib1Shot> gib1 = Template<CPGib1Shot>({"piece", "0", "smoke", "1", "1", "0.05", "3", "10"});
    // The piece's own box reaches 0.4 in z, and that height decides how far a low launch is
    // lifted.
    gib1->GetOwnBox() = CPBoundingBox(V(0, 0, 0), V(0.5f, 0.5f, 0.4f));
    gib1->GetOwnBox().Update();
    CPRef<CPGib1Shot> low = Launched(gib1, V(1, 1, 0.1f), V(0, 0, 3));
    // A launch at height 0.1 is raised to 0.41, which is 0.01 above the box's 0.4.
    EXPECT_NEAR(low->GetPosition().z, 0.41f, 1e-5f);
    CPRef<CPGib1Shot> high = Launched(gib1, V(1, 1, 2.0f), V(0, 0, 3));
    // Launched well above the box's height, the piece keeps its launch height.
    EXPECT_FLOAT_EQ(high->GetPosition().z, 2.0f);
    particles.clear();
    Run(*high, 0.05f, 1);
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(particles[0].type, "smoke");
    EXPECT_LT(particles[0].velocity.x, 3.0f);
    // Below height 0 it leaves no trail.
    high->SetPosition(V(1, 1, -1));
    // Below height 0 no smoke is emitted, so the count stays at 1 over three more frames.
    Run(*high, 0.05f, 3);
    EXPECT_EQ(particles.size(), 1u);
}

TEST_F(EffectTest, APickUpIsCollectedWithinTwoUnitsInTheGroundPlane) {
    CPGameData data;
    race.playerCar = new CPPlayerCar();
    const CPRef<CPBonusShot> money = Template<CPBonusShot>({"coin", "appear", "expire", "pick", "10", "money", "none"});
    // Only distance in the ground plane counts, since the car sits 50 units up. Collection
    // requires strictly under 2 units: 1.99 is collected and 2.0 is not.
    for (const auto& [offset, isCollected] : {std::pair{1.99f, true}, std::pair{2.0f, false}}) {
        SCOPED_TRACE(offset);
        race.playerCar->SetPosition(V(offset, 0, 50));
        launcher.fired.clear();
        data.SetMoney(0.0f);
        CPRef<CPBonusShot> bonus = Launched(money, V(0, 0, 0), V(0, 0, 1));
        EXPECT_EQ(Run(*bonus, 0.1f, 1), 1);
        EXPECT_EQ(bonus->IsWaiting(), !isCollected);
        EXPECT_EQ(bonus->IsVisible(), !isCollected);
        // "appear" fires at launch and "pick" fires on collection, so 2 fired weapons means the
        // pick-up was taken.
        EXPECT_EQ(launcher.fired.size(), isCollected ? 2u : 1u);
        EXPECT_EQ(launcher.fired[0].weapon, "appear");
        if (isCollected) {
            // The update after collection ends the shot.
            EXPECT_EQ(Run(*bonus, 0.1f, 1), 0);
            EXPECT_FLOAT_EQ(data.GetMoney(), 100.0f);
        }
    }
    // A lifetime of 0 expires it in its first update.
    race.playerCar->SetPosition(V(100, 0, 0));
    const CPRef<CPBonusShot> brief = Template<CPBonusShot>({"coin", "appear", "expire", "pick", "0", "super", "none"});
    launcher.fired.clear();
    EXPECT_EQ(Run(*Launched(brief, V(0, 0, 0), V(0, 0, 1)), 0.1f, 1), 0);
    EXPECT_EQ(launcher.fired.back().weapon, "expire");
}

TEST_F(EffectTest, ArmorAndSmartBombsStopAtTheirMaximum) {
    CPGameData data;
    race.playerCar = new CPPlayerCar();
    race.playerCar->SetMaxHealth(100.0f);
    race.playerCar->SetHealth(80.0f);
    data.SetSmartBombCount(3);
    for (const char* kind : {"armor", "super"}) {
        const CPRef<CPBonusShot> bonus = Template<CPBonusShot>({"b", "a", "e", "p", "10", kind, "none"});
        // Each bonus is collected in its first frame and ends in the next, so 1 of 3 updates keeps
        // running.
        EXPECT_EQ(Run(*Launched(bonus, V(0, 0, 0), V(0, 0, 1)), 0.1f, 3), 1) << kind;
    }
    EXPECT_FLOAT_EQ(race.playerCar->GetHealth(), 100.0f);
    // Health 80 is capped at the maximum of 100, and the smart bomb count of 3 does not rise.
    EXPECT_EQ(data.GetSmartBombCount(), 3);
}

// The period is real time, on a slow machine too: the frame's time is scaled by the factor the
// bonus set, while the world's time a shot is handed stops at 0.05 s a frame.
TEST_F(EffectTest, TheTimePickUpSlowsTheRaceForTwentyRealSeconds) {
    race.playerCar = new CPPlayerCar();
    const CPRef<CPBonusShot> time = Template<CPBonusShot>({"b", "a", "e", "p", "10", "time", "none"});
    for (const float realFrame : {0.01f, 0.4f}) {
        SCOPED_TRACE(realFrame);
        // Each case starts from normal speed.
        g_timeScale = 1.0f;
        CPRef<CPBonusShot> bonus = Launched(time, V(0, 0, 0), V(0, 0, 1));
        EXPECT_EQ(Run(*bonus, 0.01f, 1), 1);   // collected
        std::vector<std::pair<float, float>> factors;   // (real seconds, factor)
        float real = 0.0f;
        bool isRunning = true;
        for (int frame = 1; isRunning && frame < 5000; ++frame) {
            // The real frame is scaled by the current factor. Update receives the world's time,
            // which the comment above says is capped at 0.05 s, so with 0.4 s frames the bonus
            // cannot count real time from what it is handed.
            g_deltaTime = realFrame * g_timeScale;
            // The pick-up is collected by now. From here each Update advances the slow-down, and
            // returning false ends it.
            isRunning = bonus->Update(CPPhysics::GetWorldFrameTime());
            real += realFrame;
            factors.emplace_back(real, bonus->GetTimeFactor());
        }
        EXPECT_FALSE(isRunning);
        // `at` returns the factor recorded first at or after the given time, less half a frame. If
        // no sample is that late, it returns the last factor.
        auto at = [&](float seconds) {
            for (const auto& [t, f] : factors)
                if (t >= seconds - 0.5f * realFrame)
                    return f;
            return factors.back().second;
        };
        const float near = realFrame < 0.1f ? 0.01f : 0.1f;
        // The factor falls from 1 to 0.5 over the first 2 s, so it reads 0.75 at 1 s. It rises
        // again over the last 2 s, so it reads 0.75 at 19 s. The 0.4 s frames get a looser
        // tolerance.
        EXPECT_NEAR(at(1.0f), 0.75f, near);
        EXPECT_NEAR(at(2.0f), 0.5f, realFrame < 0.1f ? 1e-4f : near);
        EXPECT_FLOAT_EQ(at(10.0f), 0.5f);
        EXPECT_NEAR(at(19.0f), 0.75f, near);
        EXPECT_NEAR(real, 20.0f, 2.0f * realFrame);
        // When the period ends, the time scale is back at exactly 1.
        EXPECT_FLOAT_EQ(g_timeScale, 1.0f);
    }
}

// The factor is the next frame's time scale: a frame time that is no time (set by a caller)
// while it slows down passes none, so the factor stays within 0.5 to 1 and the period still
// ends at twenty real seconds.
TEST_F(EffectTest, ABadFrameTimeNeverTakesTheTimePickUpOutOfItsRange) {
    race.playerCar = new CPPlayerCar();
    const CPRef<CPBonusShot> time = Template<CPBonusShot>({"b", "a", "e", "p", "10", "time", "none"});
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        float frameTime;
    } cases[] = {{"NaN", std::numeric_limits<float>::quiet_NaN()},
                 {"-1", -1.0f},
                 {"-1e9", -1.0e9f},
                 {"-inf", -infinity},
                 {"+inf", infinity}};
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        g_timeScale = 1.0f;
        CPRef<CPBonusShot> bonus = Launched(time, V(0, 0, 0), V(0, 0, 1));
        ASSERT_EQ(Run(*bonus, 0.01f, 1), 1);   // collected
        float real = 0.0f;
        bool isRunning = true;
        int firstOut = 0;
        // The limit of 5000 frames stops the loop if the period never ends, which the EXPECT_FALSE
        // below would then report.
        for (int frame = 1; isRunning && frame < 5000; ++frame) {
            // One second in, while the factor sinks, one frame of that time.
            g_deltaTime = frame == 100 ? bad.frameTime : 0.01f * g_timeScale;
            isRunning = bonus->Update(g_deltaTime);
            // The bad frame adds no real time, so the 20 s total counts only the normal frames.
            real += frame == 100 ? 0.0f : 0.01f;
            const bool isInRange = bonus->GetTimeFactor() >= 0.5f && bonus->GetTimeFactor() <= 1.0f &&
                                   g_timeScale >= 0.5f && g_timeScale <= 1.0f;
            // firstOut records the first frame at which either the factor or the global scale
            // leaves 0.5 to 1.
            if (!isInRange && firstOut == 0)
                firstOut = frame;
        }
        EXPECT_EQ(firstOut, 0) << "factor " << bonus->GetTimeFactor() << ", scale " << g_timeScale;
        EXPECT_FALSE(isRunning);
        EXPECT_NEAR(real, 20.0f, 0.02f);
        EXPECT_EQ(g_timeScale, 1.0f);
    }
}

TEST_F(EffectTest, AMineGoesOffOnlyByItsTimer) {
    const CPRef<CPMineShot> timed = Template<CPMineShot>({"boom", "1", "timer", "none"});
    // A trigger radius of 0 means the mine has no proximity trigger.
    EXPECT_EQ(timed->GetRecord().stats[CPMineShot::TRIGGER_RADIUS_STAT], 0.0);   // no catalogue entry
    CPRef<CPMineShot> mine = Launched(timed, V(1, 2, 0), V(0, 0, 0), 40.0f);
    EXPECT_EQ(mine->GetPosition(), V(1, 2, 0));
    // A 1 s timer at 0.25 s frames gives 3 running updates, and the mine goes off in the fourth.
    EXPECT_EQ(Run(*mine, 0.25f, 10), 3);
    ASSERT_EQ(launcher.fired.size(), 1u);
    EXPECT_EQ(launcher.fired[0].direction, V(0, 0, 1));
    // The mine fires straight up with value -1, so the launch value of 40 is not passed on.
    EXPECT_FLOAT_EQ(launcher.fired[0].value, -1.0f);

    launcher.fired.clear();
    const CPRef<CPMineShot> silent = Template<CPMineShot>({"boom", "1", "none"});
    // With "none" as its weapon, the mine ends on the same timer but fires nothing.
    EXPECT_EQ(Run(*Launched(silent, V(0, 0, 0), V(0, 0, 0)), 0.25f, 10), 3);
    EXPECT_TRUE(launcher.fired.empty());
}

// After a frame at a time scale that is no time, measured by the timer, shots in flight end
// within their lifetimes: debris, a timed mine and a pick-up nobody takes, each of 1 s. Each
// frame gives them the world's time of it, as the weapons system does.
TEST_F(EffectTest, AFrameAtABadTimeScaleLeavesShotsEnding) {
    const CPRef<CPGibShot> gib = Template<CPGibShot>({"piece", "0.1", "smoke,fire", "1"});
    const CPRef<CPMineShot> timed = Template<CPMineShot>({"boom", "1", "timer", "none"});
    const CPRef<CPBonusShot> coin = Template<CPBonusShot>({"coin", "appear", "expire", "pick", "1", "money", "none"});
    for (const frameclock::SBadScale& bad : frameclock::BAD_SCALES) {
        SCOPED_TRACE(bad.name);
        std::map<std::string, CPRef<CPShot>> flying = {{"debris", Launched(gib, V(0, 0, 1), V(0, 0, 3)).Get()},
                                                       {"mine", Launched(timed, V(1, 2, 0), V(0, 0, 0), 40.0f).Get()},
                                                       {"pick-up", Launched(coin, V(50, 0, 0), V(0, 0, 1)).Get()}};
        frameclock::CFrameClock clock;
        // Each frame drives the clock and then hands every shot the world's time for that frame.
        // Shots whose Update returns false are erased.
        auto frame = [&](double seconds, float scale) {
            clock.Frame(seconds, scale);
            const float world = CPPhysics::GetWorldFrameTime();
            std::erase_if(flying, [world](const auto& entry) { return !entry.second->Update(world); });
        };
        frame(0.25, 1.0f);
        // The bad scale applies to this one frame only, and the frames after it return to scale 1.
        frame(1.0, bad.scale);
        // 1.1 s of the world's time after the bad frame.
        for (int i = 0; i < 22; ++i)
            frame(0.05, 1.0f);
        std::string left;
        for (const auto& [name, shot] : flying)
            left += name + " ";
        // Any shot still in flight appears by name in `left`.
        EXPECT_EQ(left, "");
    }
}

TEST_F(EffectTest, TheEmpDamagesWithinItsRadiusAndShinesForItsLifetime) {
    const CPRef<CPEmpShot> emp = Template<CPEmpShot>({"emp", "2", "1,0.5,0", "10", "0", "none"});
    // These values come from the template, before launch. Launching changes the range to 300.
    EXPECT_FLOAT_EQ(emp->GetLight().Range, 30.0f);
    EXPECT_FLOAT_EQ(emp->GetLight().Diffuse.r, 20.0f);
    EXPECT_FLOAT_EQ(emp->GetLight().Diffuse.g, 10.0f);
    EXPECT_FLOAT_EQ(emp->GetLight().Specular.b, 0.0f);
    STarget edge = MakeTarget(V(0, 10, 0));
    STarget inside = MakeTarget(V(4, 0, 3));
    race.inRange = {edge.object, inside.object};
    CPRef<CPEmpShot> shot = Launched(emp, V(0, 0, 0), V(0, 0, 1));
    EXPECT_FLOAT_EQ(shot->GetLight().Range, 300.0f);
    EXPECT_FLOAT_EQ(race.lastRadius, 10.0f);
    ASSERT_EQ(edge.recorder->damages.size(), 1u);
    // The target at distance exactly 10, on the radius itself, takes 0 damage.
    EXPECT_FLOAT_EQ(edge.recorder->damages[0].amount, 0.0f);
    ASSERT_EQ(inside.recorder->damages.size(), 1u);
    // The target at (4, 0, 3) is at distance 5, inside the radius of 10, and takes 10.
    EXPECT_FLOAT_EQ(inside.recorder->damages[0].amount, 10.0f);
    EXPECT_FALSE(inside.recorder->damages[0].isSilent);
    EXPECT_NEAR(Distance(inside.recorder->damages[0].direction, V(-1, 0, 0)), 0.0f, 1e-6f);
    // Lifetime 0: one frame of light.
    EXPECT_EQ(Run(*shot, 0.1f, 5), 0);
    EXPECT_EQ(lights.size(), 1u);
}

TEST_F(EffectTest, TheSuperFlashRisesHoldsAndFades) {
    const CPRef<CPSuperShot> super = Template<CPSuperShot>({"super_snd", "none"});
    CPRef<CPSuperShot> flash = Launched(super, V(0, 0, 0), V(0, 0, 1));
    // The flash starts black at full alpha.
    EXPECT_EQ(flash->GetVisual()->GetVertices()[0].diffuse, 0xff000000u);
    EXPECT_EQ(Run(*flash, 0.1f, 1), 1);
    EXPECT_FLOAT_EQ(flash->GetLevel(), 100.0f);
    // The level is written to every colour channel, and 100 is 0x64, so the colour becomes
    // 0xff646464.
    EXPECT_EQ(flash->GetVisual()->GetVertices()[2].diffuse, 0xff646464u);
    EXPECT_EQ(Run(*flash, 0.1f, 1), 1);
    EXPECT_FLOAT_EQ(flash->GetLevel(), 255.0f);
    // At level 255 the flash holds white, which shows in the world vertices.
    EXPECT_EQ(Run(*flash, 0.5f, 1), 1);
    EXPECT_EQ(flash->GetVisual()->GetWorldVertices()[3].diffuse, 0xffffffffu);
    // One long frame from the hold past 2 s ends it at once, black.
    EXPECT_EQ(Run(*flash, 2.0f, 1), 0);
    EXPECT_FLOAT_EQ(flash->GetLevel(), 0.0f);
    // A single 2 s frame jumps past the hold and the fade together. The shot ends in phase 3 at
    // level 0.
    EXPECT_EQ(flash->GetPhase(), 3);
}

}  // namespace
