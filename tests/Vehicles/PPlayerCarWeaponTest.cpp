// The car's weapons: firing kinds, ammunition and countdown, spreads, aiming and elevation,
// flames and their damage ticks.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Render/PParticleEmission.h"
#include "Support/FrameClock.h"
#include "Vehicles/CarRulesTestSupport.h"

namespace {

using namespace cartest;

constexpr float PI = 3.14159265f;

class PPlayerCarWeaponTest : public CarRulesFixture {
protected:
    void SetUp() override {
        CarRulesFixture::SetUp();
        StartLevel(nullptr);
        // A shot needs the countdown below 0: frames must pass.
        g_deltaTime = 0.01f;
    }

    // A car at the origin carrying the weapon in slot 0, with its four flares; the catalogue
    // record (when given) has the second, fifth, seventh and eighth numbers.
    CPRef<CPPlayerCar> Armed(const std::string& weapon, bool hasRecord, double pellets = 1, double damage = 7,
                             double magazine = 4, double rate = 10) {
        const std::string flare = "flare_" + weapon;
        CPRef<CPPlayerCar> car = MakeCar(false, {}, D3DXVECTOR3(0, 0, 0));
        CPRef<CPGameObject> part = new CPGameObject(weapon);
        part->SetPosition({0, 0, 1});
        for (const std::string& name : {flare, flare + "_01", flare + "_02", flare + "_03"})
            part->AddChild(CPRef<CPGameObject>(new CPGameObject(name)));
        car->AddChild(part);
        car->UpdateTransforms();
        CPCarSetup setup;
        setup.weapon1 = weapon;
        m_gameData->SetShopCarSetup(setup);
        m_gameData->CommitCarSetup();
        if (hasRecord) {
            CPWeaponInfo record;
            record.name = weapon;
            record.stats[0] = pellets;
            record.stats[3] = damage;
            record.stats[5] = magazine;
            record.stats[6] = rate;
            m_gameData->GetWeapons().Add(record);
        }
        car->SelectWeapon();
        return car;
    }

    // A barrel at (5, 0, 1) among the level's objects that flames can touch; a scripted one
    // (the script "main") is sent the flames' damage.
    CPRef<CPGameObject> Barrel(bool isScripted) {
        CPRef<CPGameObject> barrel = new CPGameObject("barrel");
        if (isScripted)
            barrel->SetScript(m_scripts->GetScript("main"));
        barrel->SetPosition({5, 0, 1});
        barrel->UpdateTransforms();
        m_level->GetThirdObjects().push_back(barrel);
        return barrel;
    }
    // The car's flame particle of size 1 reaching the barrel.
    static void TouchBarrel(CPPlayerCar* car) {
        CPParticleEmission request;
        request.position = D3DXVECTOR3(5, 0, 1);
        request.startSize = 1.0f;
        SPParticle particle(request);
        CPPlayerCar::OnFlameParticle(car, &particle);
    }

    int CountShots(const std::string& weapon) const {
        int count = 0;
        for (const SShot& shot : m_launcher.shots)
            count += shot.weapon == weapon ? 1 : 0;
        return count;
    }
};

TEST(PPlayerCarWeapon, FiringKindByExactName) {
    const struct {
        const char* name;
        int kind;
    } cases[] = {
        {"lgun", 0},    {"mgun", 0},        {"mgun2x", 0},      {"lgun2x", 1},      {"hmgun", 2},
        {"ssrlauncher", 3}, {"rlauncher", 4}, {"plasma", 5},    {"shotgun", 6},     {"autoshotgun", 6},
        {"gauss", 7},   {"firethrower", 8}, {"plazma", 9},      {"LGUN", 9},        {"", 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPPlayerCar::FiringKindOf(c.name), c.kind) << c.name;
}

TEST_F(PPlayerCarWeaponTest, FourShotsOfAQuarterThenBlocked) {
    CPRef<CPPlayerCar> car = Armed("mgun", true, 1, 7, 4, 40);
    EXPECT_EQ(car->GetFiringKind(), 0);
    car->SetFireRequest(true);
    g_deltaTime = 0.05f;   // each call lets the countdown of 0.025 s run out
    const float left[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
    const bool blocked[] = {false, false, false, true, true};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        car->UpdateWeapon({10, 0, 1}, nullptr);
        EXPECT_FLOAT_EQ(car->GetAmmunition(0), left[i]);
        EXPECT_EQ(car->IsFireBlocked(), blocked[i]);
    }
    EXPECT_EQ(CountShots("trasser11"), 4);
    EXPECT_EQ(CountParticles("gilze"), 4);
    EXPECT_EQ(Sent("gamemenu").size(), 4u) << "update_game_interface with every attempt";
    for (const SShot& shot : m_launcher.shots) {
        EXPECT_EQ(shot.value, 7.0f);
        EXPECT_EQ(shot.owner, car->FindObject("mgun").Get());
        EXPECT_NEAR(shot.direction.x, 1.0f, 1e-5f);
    }
}

// The countdown sets the rate in the world's time: a longer frame counts the 0.05 s the world
// moves in it, so a slow machine fires no more shots in a second of the race.
TEST_F(PPlayerCarWeaponTest, CountdownSetsTheRate) {
    const struct {
        double rate;
        float frameTime;
        int calls, shots;
    } cases[] = {
        // A shot, then 0.25 s between shots: at calls 1, 8 (0.25 - 0.28 < 0), 15 and 22.
        {4, 0.04f, 22, 4},
        // A shot, then a third of a second: at calls 1, 8 (1/3 - 0.35 < 0) and 15.
        {3, 0.05f, 15, 3},
        {3, 0.2f, 15, 3},
        {3, 0.4f, 15, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " a second in frames of " + std::to_string(c.frameTime));
        m_launcher.shots.clear();
        CPRef<CPPlayerCar> car = Armed("mgun", true, 1, 7, 100, c.rate);
        car->SetFireRequest(true);
        g_deltaTime = c.frameTime;
        for (int i = 0; i < c.calls; ++i)
            car->UpdateWeapon({10, 0, 1}, nullptr);
        EXPECT_EQ(CountShots("trasser11"), c.shots);
    }
}

TEST_F(PPlayerCarWeaponTest, FlaresTakeTurns) {
    CPRef<CPPlayerCar> car = Armed("lgun", true, 1, 7, 100, 40);
    car->SetFireRequest(true);
    g_deltaTime = 0.05f;
    const char* shown[] = {"flare_lgun", "flare_lgun_01", "flare_lgun_02", "flare_lgun_03", "flare_lgun"};
    for (const char* name : shown) {
        car->UpdateWeapon({10, 0, 1}, nullptr);
        EXPECT_TRUE(car->FindObject(name)->IsVisible()) << name;
    }
    EXPECT_FALSE(car->FindObject("flare_lgun_03")->IsVisible());
}

TEST_F(PPlayerCarWeaponTest, ShotgunFiresEveryPelletForOneCost) {
    CPRef<CPPlayerCar> car = Armed("shotgun", true, 8, 7, 16, 2);
    car->SetFireRequest(true);
    g_deltaTime = 0.01f;
    car->UpdateWeapon({10, 0, 1}, nullptr);
    EXPECT_EQ(CountShots("trasser13"), 8);
    EXPECT_EQ(CountParticles("gilze"), 8);
    EXPECT_FLOAT_EQ(car->GetAmmunition(0), 0.5f);
    EXPECT_FLOAT_EQ(car->GetFireCountdown(), 0.5f);
    // Every pellet within 0.4 rad of the lowered aim.
    D3DXVECTOR3 lowered(1, 0, -0.2f);
    D3DXVec3Normalize(&lowered, &lowered);
    for (const SShot& shot : m_launcher.shots) {
        EXPECT_NEAR(D3DXVec3Length(&shot.direction), 1.0f, 1e-4f);
        EXPECT_LE(std::acos(std::min(1.0f, D3DXVec3Dot(&shot.direction, &lowered))), 0.4f + 1e-4f);
    }
}

TEST_F(PPlayerCarWeaponTest, RocketElevationFollowsTheRange) {
    const struct {
        float distance;
        float elevation;
    } cases[] = {{0.0f, PI / 2}, {289.0f / 9.8f, PI / 4}, {60.0f, PI / 4}, {289.0f / 9.8f / 2, PI / 2 - PI / 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        m_launcher.shots.clear();
        CPRef<CPPlayerCar> car = Armed("rlauncher", true, 1, 7, 100, 10);
        car->SetFireRequest(true);
        g_deltaTime = 0.01f;
        car->UpdateWeapon(D3DXVECTOR3(c.distance, 0, 1), nullptr);
        ASSERT_EQ(CountShots("rocket1"), 1);
        EXPECT_NEAR(m_launcher.shots[0].direction.z, c.elevation, 1e-5f) << "the angle rides in z";
    }
}

TEST_F(PPlayerCarWeaponTest, ShotsFlyLevelUnlessTheTargetHasABody) {
    CPRef<CPPlayerCar> target = MakeCar(false, {}, D3DXVECTOR3(10, 0, 6));
    CPRef<CPGameObject> bodiless = new CPGameObject("post");
    bodiless->SetPosition({10, 0, 6});
    bodiless->UpdateTransforms();
    const struct {
        const char* name;
        CPRef<CPGameObject> target;
        float z;
    } cases[] = {
        {"no target", nullptr, 0.0f},
        {"target without body", bodiless, 0.0f},
        {"climbing to the target's centre", CPRef<CPGameObject>(target), 5.0f / std::sqrt(125.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_launcher.shots.clear();
        CPRef<CPPlayerCar> car = Armed("gauss", true, 1, 7, 100, 10);
        car->SetFireRequest(true);
        car->UpdateWeapon({10, 0, 30}, c.target);
        ASSERT_EQ(CountShots("gauss1"), 1);
        EXPECT_NEAR(m_launcher.shots[0].direction.z, c.z, 1e-5f);
    }
}

TEST_F(PPlayerCarWeaponTest, PlasmaStartsAtTheShownFlare) {
    CPRef<CPPlayerCar> car = Armed("plasma", true, 1, 7, 100, 10);
    car->SetFireRequest(true);
    car->UpdateWeapon({10, 0, 1}, nullptr);
    ASSERT_EQ(CountShots("plazma"), 1);
    EXPECT_EQ(m_launcher.shots[0].position, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(m_launcher.shots[0].direction, D3DXVECTOR3(0, -1, 0));
    EXPECT_EQ(m_launcher.shots[0].owner, car->FindObject("flare_plasma").Get());
}

TEST_F(PPlayerCarWeaponTest, RecordWithoutMagazineOrRateNeverFires) {
    const struct {
        const char* name;
        bool hasRecord;
        double magazine;
        double rate;
    } cases[] = {{"no record", false, 0, 0}, {"no magazine", true, 0, 10}, {"no rate", true, 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_launcher.shots.clear();
        m_gameData->GetWeapons() = CPCatalogue<CPWeaponInfo>();
        CPRef<CPPlayerCar> car = Armed("mgun", c.hasRecord, 1, 7, c.magazine, c.rate);
        car->SetFireRequest(true);
        for (int i = 0; i < 3; ++i)
            car->UpdateWeapon({10, 0, 1}, nullptr);
        EXPECT_TRUE(m_launcher.shots.empty());
        EXPECT_EQ(car->GetAmmunition(0), 1.0f);
        EXPECT_FALSE(car->IsFireBlocked());
        EXPECT_TRUE(std::isfinite(car->GetFireCountdown()));
        EXPECT_EQ(Sent("gamemenu").size(), 3u);
    }
}

TEST_F(PPlayerCarWeaponTest, UnknownWeaponSpendsNothing) {
    CPRef<CPPlayerCar> car = Armed("catapult", true, 1, 7, 4, 10);
    EXPECT_EQ(car->GetFiringKind(), 9);
    car->SetFireRequest(true);
    car->UpdateWeapon({10, 0, 1}, nullptr);
    EXPECT_TRUE(m_launcher.shots.empty());
    EXPECT_EQ(car->GetAmmunition(0), 1.0f);
    EXPECT_EQ(Sent("gamemenu"), std::vector<std::string>({"update_game_interface"}));
}

TEST_F(PPlayerCarWeaponTest, FlamesHitWhatTheyTouchAndDie) {
    CPRef<CPPlayerCar> car = Armed("firethrower", true, 1, 7, 100, 10);
    car->SetFireRequest(true);
    car->UpdateWeapon({10, 0, 1}, nullptr);
    ASSERT_EQ(CountParticles("firethrower"), 1);
    const SParticle& emitted = m_particles.back();
    EXPECT_EQ(emitted.callback, &CPPlayerCar::OnFlameParticle);
    EXPECT_EQ(emitted.owner, car.Get());
    EXPECT_NEAR(D3DXVec3Length(&emitted.velocity), 14.0f, 1e-3f);

    CPRef<CPGameObject> barrel = Barrel(false);
    CPParticleEmission request;
    request.position = D3DXVECTOR3(0, 0, 1);
    request.lifetime = 1.0f;
    request.startSize = 1.0f;
    for (const D3DXVECTOR3& at : {D3DXVECTOR3(2, 0, 1), D3DXVECTOR3(5, 0.5f, 1)}) {
        SPParticle particle(request);
        particle.position = at;
        CPPlayerCar::OnFlameParticle(car.Get(), &particle);
        const bool isTouching = at.x == 5.0f;
        EXPECT_EQ(particle.age, isTouching ? 1000.0f : 0.0f);
        EXPECT_EQ(car->GetFlameHitSet().count(barrel), isTouching ? 1u : 0u);
    }
}

TEST_F(PPlayerCarWeaponTest, FlameDamageGoesOutInTicksOfAFifth) {
    CPRef<CPPlayerCar> car = Armed("firethrower", true, 1, 7, 100, 10);
    Barrel(true);
    // The selection's own call took the first tick (nothing touched then): the next falls due
    // 0.2 s later, then every 0.2 s; what flames touched is forgotten with each call.
    const struct {
        float dt;
        bool isTouched;
        int damages;
    } calls[] = {{0.05f, true, 0}, {0.05f, true, 0}, {0.05f, true, 0}, {0.05f, false, 0},
                 {0.05f, true, 0}, {0.05f, true, 0}, {0.05f, true, 0}, {0.05f, true, 1},
                 {0.05f, true, 0}};
    for (const auto& call : calls) {
        if (call.isTouched) {
            TouchBarrel(car.Get());
            ASSERT_EQ(car->GetFlameHitSet().size(), 1u);
        }
        g_deltaTime = call.dt;
        car->UpdateWeapon({10, 0, 1}, nullptr);
        EXPECT_EQ(Sent("main").size(), size_t(call.damages));
        EXPECT_TRUE(car->GetFlameHitSet().empty());
    }
}

// The ticks fall due in the world's time: a long frame, however long (a script's time scale),
// counts the 0.05 s the world moves in it, and one that is infinite or undefined counts none, so
// no frame pays out more than one tick (it paid 4 for 0.9 s, and MAX_FLAME_TICKS for 1e9 s).
TEST_F(PPlayerCarWeaponTest, AFrameTakesABoundedNumberOfFlameTicks) {
    CPRef<CPPlayerCar> car = Armed("firethrower", true, 1, 7, 100, 10);
    Barrel(true);
    auto burn = [&](float dt) {
        TouchBarrel(car.Get());
        g_deltaTime = dt;
        car->UpdateWeapon({10, 0, 1}, nullptr);
        return Sent("main").size();
    };
    // The selection's own call left the next tick 0.19 s away: 0.04 s after three frames.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float frameTime;
        std::size_t ticks;
    } frames[] = {{0.05f, 0}, {0.05f, 0}, {0.05f, 0}, {0.9f, 1},    {1.0e9f, 0}, {infinity, 0},
                  {nan, 0},   {1.0e9f, 0}, {0.4f, 0},  {1.0e9f, 1}, {infinity, 0}};
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(std::to_string(i) + ": " + std::to_string(frames[i].frameTime));
        EXPECT_EQ(burn(frames[i].frameTime), frames[i].ticks);
    }
}

// After a frame at a time scale that is no time, measured by the timer, two seconds of frames
// (each within the world's frame, which the guns count) see the machine gun fire at its rate of four, the flames tick every fifth of a second and the
// heavy gun's barrel turn in every frame. A huge finite scale too: the barrel's angle must stay
// small enough for a frame's turn to change it.
TEST_F(PPlayerCarWeaponTest, AFrameAtABadTimeScaleLeavesTheGunsFiring) {
    Barrel(true);
    std::vector<frameclock::SBadScale> scales(std::begin(frameclock::BAD_SCALES), std::end(frameclock::BAD_SCALES));
    scales.push_back({"1e30", 1.0e30f});
    for (const frameclock::SBadScale& bad : scales) {
        SCOPED_TRACE(bad.name);
        CPRef<CPPlayerCar> gun = Armed("mgun", true, 1, 7, 1000, 4);
        CPRef<CPPlayerCar> flames = Armed("firethrower", true, 1, 7, 1000, 10);
        CPRef<CPPlayerCar> heavy = Armed("hmgun", true, 1, 7, 1000, 4);
        const CPRef<CPGameObject> barrel = new CPGameObject("stvol");
        heavy->FindObject("hmgun")->AddChild(barrel);
        gun->SetFireRequest(true);
        heavy->SetFireRequest(true);
        frameclock::CFrameClock clock;
        auto frame = [&](double seconds, float scale) {
            clock.Frame(seconds, scale);
            TouchBarrel(flames.Get());
            for (CPPlayerCar* car : {gun.Get(), flames.Get(), heavy.Get()})
                car->UpdateWeapon({10, 0, 1}, nullptr);
        };
        frame(1.0, bad.scale);
        m_launcher.shots.clear();
        Sent("main");
        int turns = 0;
        for (int i = 0; i < 40; ++i) {
            const D3DXQUATERNION before = barrel->GetOrientation();
            frame(0.05, 1.0f);
            const D3DXQUATERNION& after = barrel->GetOrientation();
            const bool isTurned = after.y != before.y || after.w != before.w;
            turns += std::isfinite(after.y) && std::isfinite(after.w) && isTurned ? 1 : 0;
        }
        int gunShots = 0;
        for (const SShot& shot : m_launcher.shots)
            gunShots += shot.owner == gun->FindObject("mgun").Get() ? 1 : 0;
        // A shot about every 0.25 s: the countdown runs out in the fifth or sixth frame of 0.05 s.
        EXPECT_GE(gunShots, 6);
        EXPECT_GE(Sent("main").size(), 9u) << "flame ticks";
        EXPECT_EQ(turns, 40);
    }
}

}  // namespace
