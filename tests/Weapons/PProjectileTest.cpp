// The shot base (sound parameter, orientation) and the shots that fly and hit: rockets, the
// tracer, the gauss beam, the plasma bolt and the lightning, and the bodies they push.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Render/PRenderObject.h"
#include "Sound/NSound.h"
#include "Weapons/PGaussShot.h"
#include "Weapons/PLightningShot.h"
#include "Weapons/PRocketShot.h"
#include "Weapons/PSPlazmaShot.h"
#include "Weapons/PSRocketShot.h"
#include "Weapons/PSparksShot.h"
#include "Weapons/PTrasserShot.h"
#include "WeaponsTestSupport.h"

using namespace weapontest;

namespace {

using ProjectileTest = WeaponsFixture;

CPShotParameters Rocket(const char* side) {
    // speed 10, damage 5, explosion "boom", trail every 0.1 s of flight time, no reach.
    return {"m", side, "10", "5", "boom", "smoke", "1", "2", "0.1", "0", "none"};
}

CPShotParameters Beam(const char* side) {
    return {side, "400", "7", "0.5", "t.dds", "f.fx", "100", "hit", "3", "none"};
}

D3DXVECTOR3 Rotate(const D3DXQUATERNION& q, const D3DXVECTOR3& v) {
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

TEST_F(ProjectileTest, TheSoundParameterGivesFileAndMode) {
    const struct {
        const char* parameter;
        const char* file;
        bool isFlat;
    } cases[] = {{"none", "none", false}, {"none,2d", "none", false}, {"boom.wav", "boom.wav", false},
                 {"boom.wav,2d", "boom.wav", true}, {"boom.wav,3d", "boom.wav", false}};
    for (const auto& c : cases) {
        const CPRef<CPSparksShot> shot = Template<CPSparksShot>({"s", "0", "1", "1", "0", "0", "1", c.parameter});
        EXPECT_EQ(shot->GetSoundFileName(), c.file) << c.parameter;
        EXPECT_EQ(shot->IsFlatSound(), c.isFlat) << c.parameter;
        EXPECT_FALSE(shot->GetLaunchSound()) << c.parameter;   // no sound cache here
    }
}

TEST_F(ProjectileTest, TheOrientationTurnsTheModelsMinusYOntoTheDirection) {
    for (const D3DXVECTOR3& direction : {V(0, -1, 0), V(1, 0, 0), V(0, 0, 1), V(3, 4, 0), V(-1, 2, -2)}) {
        D3DXVECTOR3 n;
        D3DXVec3Normalize(&n, &direction);
        const D3DXVECTOR3 turned = Rotate(CPShot::OrientationAlong(direction), V(0, -1, 0));
        EXPECT_NEAR(Distance(turned, n), 0.0f, 1e-5f) << direction.x << "," << direction.y << "," << direction.z;
    }
    const D3DXQUATERNION none = CPShot::OrientationAlong(V(0, -5, 0));
    EXPECT_FLOAT_EQ(none.w, 1.0f);
}

TEST_F(ProjectileTest, ABallisticRocketFliesFromHeightZeroAtTwiceTheFrameTime) {
    const CPRef<CPRocketShot> rocket = Template<CPRocketShot>(Rocket("player"));
    // Elevation 0: it is at height 0 after its first step and explodes there.
    CPRef<CPRocketShot> flat = Launched(rocket, V(5, 5, 10), V(2, 0, 0));
    EXPECT_EQ(Run(*flat, 0.1f, 5), 0);
    ASSERT_EQ(launcher.fired.size(), 1u);
    EXPECT_EQ(launcher.fired[0].weapon, "boom");
    EXPECT_NEAR(Distance(launcher.fired[0].position, V(7, 5, 0)), 0.0f, 1e-5f);
    EXPECT_EQ(launcher.fired[0].direction, V(1, 0, 0));

    // Raised launch at elevation 0.5: the height is the parabola's alone.
    particles.clear();
    CPRef<CPRocketShot> raised = Launched(rocket, V(0, 0, 50), V(0, 1, 0.5f));
    EXPECT_EQ(Run(*raised, 0.1f, 1), 1);
    const float t = 0.2f;
    EXPECT_NEAR(raised->GetPosition().z, 10.0f * std::sin(0.5f) * t - 4.9f * t * t, 1e-5f);
    EXPECT_NEAR(raised->GetPosition().y, 10.0f * std::cos(0.5f) * t, 1e-5f);
    EXPECT_EQ(race.playerRays, 2);
    EXPECT_EQ(race.interfaceRays, 0);
    // Trail particles every 0.1 s of flight time: those of 0 and 0.1 are due, on the path.
    ASSERT_EQ(particles.size(), 2u);
    EXPECT_EQ(particles[0].position, V(0, 0, 0));
    EXPECT_NEAR(particles[1].position.z, 10.0f * std::sin(0.5f) * 0.1f - 4.9f * 0.01f, 1e-5f);
    EXPECT_TRUE(particles[1].isFading);
}

TEST_F(ProjectileTest, ALaunchValueReplacesTheDamageForGood) {
    const CPRef<CPRocketShot> rocket = Template<CPRocketShot>(Rocket("enemy"));
    CPRef<CPRocketShot> shot = Launched(rocket, V(0, 0, 0), V(1, 0, 0.3f), 30.0f);
    EXPECT_FLOAT_EQ(shot->GetDamage(), 30.0f);
    shot->Launch(V(0, 0, 0), V(1, 0, 0.3f), -1.0f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(shot->GetDamage(), 30.0f);
    shot->Launch(V(0, 0, 0), V(1, 0, 0.3f), 0.0f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(shot->GetDamage(), 0.0f);

    // An enemy rocket tests with the interface ray and explodes at the hit point.
    race.hits.push_back({0.5f, nullptr, V(0, 0, 1)});
    EXPECT_EQ(Run(*shot, 0.1f, 1), 0);
    EXPECT_EQ(race.interfaceRays, 1);
    ASSERT_EQ(launcher.fired.size(), 1u);
    // The first step runs from (0, 0, 0) toward p(0.2); the hit is 0.5 along it.
    D3DXVECTOR3 step(10.0f * std::cos(0.3f) * 0.2f, 0.0f, 10.0f * std::sin(0.3f) * 0.2f - 4.9f * 0.04f);
    D3DXVec3Normalize(&step, &step);
    EXPECT_NEAR(Distance(launcher.fired[0].position, step * 0.5f), 0.0f, 1e-5f);
}

TEST_F(ProjectileTest, AHomingRocketTurnsAtMostThreePointFiveRadiansASecond) {
    race.playerCar = new CPPlayerCar();
    race.playerCar->SetPosition(V(0, 50, 0));
    const CPRef<CPSRocketShot> rocket = Template<CPSRocketShot>(Rocket("enemy"));
    CPRef<CPSRocketShot> shot = Launched(rocket, V(0, 0, 0), V(1, 0, 0));
    EXPECT_EQ(shot->GetTarget().Get(), race.playerCar.Get());
    EXPECT_EQ(Run(*shot, 0.1f, 1), 1);
    const D3DXVECTOR3 heading = shot->GetDirection();
    EXPECT_NEAR(std::atan2(heading.y, heading.x), 0.35f, 1e-4f);
    // It moved along the new heading by speed x frame time.
    EXPECT_NEAR(Distance(shot->GetLaunchPosition(), heading * 1.0f), 0.0f, 1e-5f);

    // A player's rocket takes the nearest object of the wedge ahead, and lifts every body it
    // passes in its search by 2 at the body's position.
    CPushRecorder pushes;
    const CPRef<CPSRocketShot> seeker = Template<CPSRocketShot>(Rocket("player"));
    STarget near = pushes.Crate(V(10, 1, 0));
    STarget far = pushes.Crate(V(20, -1, 0));
    race.inWedge = {far.object, near.object};
    CPRef<CPSRocketShot> seeking = Launched(seeker, V(0, 0, 0), V(1, 0, 0));
    EXPECT_FALSE(seeking->GetTarget());
    Run(*seeking, 0.1f, 1);
    EXPECT_EQ(seeking->GetTarget(), near.object);
    ASSERT_EQ(pushes.Impulses().size(), 2u);
    for (const auto& push : pushes.Impulses()) {
        const bool isNear = push.body == pushes.BodyOf(near);
        EXPECT_EQ(push.body, pushes.BodyOf(isNear ? near : far));
        EXPECT_EQ(push.impulse, V(0, 0, 2));
        EXPECT_EQ(push.point, isNear ? V(10, 1, 0) : V(20, -1, 0));
    }
}

// A huge or infinite frame time (a script's time scale) holds no frame: a rocket's trail falls
// at most MAX_PARTS particles behind its flight time, then skips to it.
TEST_F(ProjectileTest, AHugeFrameLeavesABoundedTrail) {
    const CPRef<CPRocketShot> ballistic = Template<CPRocketShot>(Rocket("player"));
    const CPRef<CPSRocketShot> homing = Template<CPSRocketShot>(Rocket("enemy"));
    for (const float frameTime : {1.0e9f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(frameTime);
        particles.clear();
        CPRef<CPRocketShot> flying = Launched(ballistic, V(0, 0, 50), V(0, 1, 0.5f));
        Run(*flying, frameTime, 1);
        EXPECT_EQ(particles.size(), std::size_t(CPShot::MAX_PARTS));
        particles.clear();
        CPRef<CPSRocketShot> seeking = Launched(homing, V(0, 0, 0), V(1, 0, 0));
        EXPECT_EQ(Run(*seeking, frameTime, 1), 0) << "past its range at once";
        EXPECT_EQ(particles.size(), std::size_t(CPShot::MAX_PARTS));
    }
}

// The tracer and the gauss beam differ in the tail's share of the speed and the head's
// overshoot past a hit.
TEST_F(ProjectileTest, BeamsHitFadeAndEndAsTheirKindSays) {
    const struct {
        const char* name;
        CPRef<CPBeamShot> beam;
        float tailShare;
        float overshoot;
        D3DXVECTOR3 push;   // given to the body hit, at the hit point
    } kinds[] = {{"trasser", Template<CPTrasserShot>(Beam("player")).Get(), 0.2f, 0.0f, V(3, 0, 0)},
                 {"gauss", Template<CPGaussShot>(Beam("player")).Get(), 0.05f, 0.01f, V(0, 0, 0)}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        launcher.fired.clear();
        CPushRecorder pushes;
        STarget target = pushes.Crate(V(120, 0, 0));
        CPRef<CPShot> clone = kind.beam->Clone();
        auto* beam = dynamic_cast<CPBeamShot*>(clone.Get());
        beam->Launch(V(0, 0, 0), V(1, 0, 0), -1.0f, nullptr, nullptr);
        // Speed 400 at 0.1 s frames: 40 units a step; the third step hits 40 units on.
        EXPECT_EQ(Run(*beam, 0.1f, 2), 2);
        race.hits.push_back({40.0f, target.object, V(-1, 0, 0)});
        EXPECT_EQ(Run(*beam, 0.1f, 1), 1);
        EXPECT_TRUE(beam->IsFading());
        EXPECT_FLOAT_EQ(beam->GetHeadDistance(), 120.0f);
        EXPECT_NEAR(beam->GetTailDistance(), 120.0f * kind.tailShare, 1e-4f);
        EXPECT_NEAR(beam->GetLaunchPosition().x, 120.0f + kind.overshoot, 1e-4f);
        ASSERT_EQ(target.recorder->damages.size(), 1u);
        EXPECT_FLOAT_EQ(target.recorder->damages[0].amount, 7.0f);
        EXPECT_FALSE(target.recorder->damages[0].isSilent);
        ASSERT_EQ(launcher.fired.size(), 1u);
        EXPECT_EQ(launcher.fired[0].weapon, "hit");
        EXPECT_EQ(launcher.fired[0].direction, V(-1, 0, 0));
        EXPECT_FLOAT_EQ(launcher.fired[0].value, -1.0f);
        if (kind.push == V(0, 0, 0)) {
            EXPECT_TRUE(pushes.Impulses().empty());
        } else {
            ASSERT_EQ(pushes.Impulses().size(), 1u);
            EXPECT_EQ(pushes.Impulses()[0].body, pushes.BodyOf(target));
            EXPECT_EQ(pushes.Impulses()[0].impulse, kind.push);
            EXPECT_NEAR(Distance(pushes.Impulses()[0].point, V(120, 0, 0)), 0.0f, 1e-4f);
        }
        // The tail catches up at its share of the speed.
        const float seconds = 120.0f * (1.0f - kind.tailShare) / (400.0f * kind.tailShare);
        const int frames = Run(*beam, 0.01f, 100000);
        EXPECT_NEAR(static_cast<float>(frames) * 0.01f, seconds, 0.02f);
    }
}

TEST_F(ProjectileTest, ABeamThatMissesFiresUpwardAfterOneHundredFiftyUnits) {
    const CPRef<CPTrasserShot> tracer = Template<CPTrasserShot>(Beam("enemy"));
    CPRef<CPTrasserShot> shot = Launched(tracer, V(0, 0, 0), V(0, 1, 0));
    EXPECT_EQ(Run(*shot, 0.1f, 4), 4);
    EXPECT_EQ(race.interfaceRays, 4);
    EXPECT_TRUE(shot->IsFading());
    ASSERT_EQ(launcher.fired.size(), 1u);
    EXPECT_EQ(launcher.fired[0].direction, V(0, 0, 1));
    EXPECT_NEAR(launcher.fired[0].position.y, 160.0f, 1e-3f);
}

TEST_F(ProjectileTest, ABeamHitInItsFirstStepFadesFromItsLengthAtTheHit) {
    const CPRef<CPTrasserShot> tracer = Template<CPTrasserShot>(Beam("player"));
    CPRef<CPTrasserShot> shot = Launched(tracer, V(0, 0, 0), V(1, 0, 0));
    race.hits.push_back({10.0f, nullptr});
    EXPECT_EQ(Run(*shot, 0.1f, 1), 1);
    EXPECT_FLOAT_EQ(shot->GetReferenceLength(), 8.0f);
    Run(*shot, 0.01f, 1);   // the tail moves 0.8
    const float u = shot->GetVisual()->GetVertices()[1].u;
    EXPECT_NEAR(u, 7.2f / 8.0f, 1e-5f);

    // Hit at distance 0: nothing to fade from, the head shows no texture.
    CPRef<CPTrasserShot> stuck = Launched(tracer, V(0, 0, 0), V(1, 0, 0));
    race.hits.push_back({0.0f, nullptr});
    Run(*stuck, 0.1f, 1);
    EXPECT_EQ(Run(*stuck, 0.1f, 1), 0);
    EXPECT_FLOAT_EQ(stuck->GetVisual()->GetVertices()[1].u, 0.0f);
}

TEST_F(ProjectileTest, APlasmaBoltHurtsWhatItHitsAndPassesItsValueToItsImpact) {
    const CPRef<CPSPlazmaShot> bolt = Template<CPSPlazmaShot>(
        {"player", "100", "12", "0.5", "t.dds", "f.fx", "100", "1", "0.5", "0", "10", "0.1", "zap", "none"});
    CPushRecorder pushes;
    STarget target = pushes.Crate(V(5, 0, 0));
    CPRef<CPSPlazmaShot> shot = Launched(bolt, V(0, 0, 0), V(1, 0, 0), 3.0f);
    race.hits.push_back({5.0f, target.object, V(-1, 0, 0)});
    EXPECT_EQ(Run(*shot, 0.1f, 5), 0);
    ASSERT_EQ(target.recorder->damages.size(), 1u);
    EXPECT_FLOAT_EQ(target.recorder->damages[0].amount, 12.0f);
    // The body hit is pushed along the flight by 50 at the hit point.
    ASSERT_EQ(pushes.Impulses().size(), 1u);
    EXPECT_EQ(pushes.Impulses()[0].body, pushes.BodyOf(target));
    EXPECT_EQ(pushes.Impulses()[0].impulse, V(50, 0, 0));
    EXPECT_EQ(pushes.Impulses()[0].point, V(5, 0, 0));
    ASSERT_EQ(launcher.fired.size(), 1u);
    EXPECT_EQ(launcher.fired[0].position, V(5, 0, 0));
    EXPECT_FLOAT_EQ(launcher.fired[0].value, 3.0f);
}

TEST_F(ProjectileTest, LightningGrowsToTwentyAndStrikesCars) {
    CPRef<CPLightningShot> bolt = new CPLightningShot("lightning");
    ASSERT_TRUE(bolt->Init({"enemy", "10", "1.5", "1.5", "razlom.dds", "light_nofog.fx", "103", "sparks",
                            "korrin.wav,3d"}));
    EXPECT_EQ(bolt->GetSoundFileName(), "korrin.wav");
    EXPECT_FALSE(bolt->Clone());
    bolt->Launch(V(0, 0, 0), V(2, 0, 0), 10.0f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(bolt->GetDamage(), 10.0f);
    CPRef<CPGameObject> hit;
    EXPECT_EQ(bolt->Strike(1.0f, hit), 1);
    EXPECT_EQ(bolt->Strike(1.0f, hit), 1);   // exactly 20 still grows
    EXPECT_EQ(bolt->GetLaunchPosition(), V(40, 0, 0));
    EXPECT_EQ(race.carRays, 2);
    EXPECT_EQ(bolt->Strike(1.0f, hit), -1);
    EXPECT_EQ(race.carRays, 2);
    EXPECT_FALSE(hit);
    EXPECT_EQ(bolt->GetTailPosition(), V(0, 0, 0));

    CPRef<CPLightningShot> strike = new CPLightningShot("lightning");
    strike->Init({"enemy", "10", "1.5", "1.5", "razlom.dds", "light_nofog.fx", "103", "sparks", "korrin.wav,3d"});
    strike->Launch(V(0, 0, 0), V(1, 0, 0), 10.0f, nullptr, nullptr);
    STarget car = MakeTarget(V(5, 0, 0));
    race.hits.push_back({5.0f, car.object, V(-1, 0, 0)});
    EXPECT_EQ(strike->Strike(1.0f, hit), 0);
    EXPECT_EQ(hit, car.object);
    EXPECT_EQ(strike->GetLaunchPosition(), V(0, 0, 0));
    ASSERT_EQ(launcher.fired.size(), 1u);
    EXPECT_EQ(launcher.fired[0].weapon, "sparks");
    EXPECT_EQ(launcher.fired[0].position, V(0, 0, 0));
    EXPECT_EQ(launcher.fired[0].direction, V(-1, 0, 0));
}

}  // namespace
