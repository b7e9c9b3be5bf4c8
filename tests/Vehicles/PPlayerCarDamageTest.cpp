// The car's damage, crash, respawn and reset to the track.
#include <gtest/gtest.h>

#include <cmath>

#include "Level/Data/PLevelFile.h"
#include "Vehicles/CarRulesTestSupport.h"

namespace {

using namespace cartest;

// Fixed list of the child objects that a crash hides and a respawn shows again; DamageTable and
// the respawn test check each one by name.
constexpr float PI = 3.14159265f;
const std::vector<std::string> CRASH_PARTS = {"w0", "w1", "w2", "w3", "glass"};

// A straight path spline along +x of length 30: nodes from 0, 10.5 and 21.
CPLevelFileData PathFile() {
    // The inner control points lie a third and two thirds of the way from a to b, so the cubic
    // segment runs as a straight line from (0,0,0) to (30,0,0).
    CPLevelSplineRecord record;
    record.name = "path";
    const D3DXVECTOR3 a(0, 0, 0), b(30, 0, 0);
    record.segments.push_back({a, a + (b - a) / 3.0f, b - (b - a) / 3.0f, b});
    CPLevelFileData file;
    file.splines.push_back(record);
    return file;
}

// Each test starts with m_car, a car holding a "glass" child, and a level started with no followed
// car; the tests that need ground and a path call UseTrack first.
class PPlayerCarDamageTest : public CarRulesFixture {
protected:
    void SetUp() override {
        CarRulesFixture::SetUp();
        // The crash looks up "crash2" among the existing sounds; CrashWithoutItsSoundStillCrashes
        // empties this list after SetUp to run a crash without it.
        m_existingSounds = {"crash2"};
        m_car = MakeCar(false, {"glass"});
        StartLevel(nullptr);
    }

    // Flat terrain at height 1.5 from -3 to 3; the path spline of PathFile.
    void UseTrack() {
        // The reset heights below sit 2.0 above whatever lies under the spot: 1.5 + 2 = 3.5 over
        // the terrain, and the node's own 0 + 2 = 2.0 where no terrain cell lies under it.
        m_physics->BuildTerrainGrid(vehicletest::FlatRoad(3.0f, 3.0f, 1.5f));
        m_level->BuildSplines(PathFile());
    }

    // A car whose hierarchy box is the given one, standing where the box is.
    CPRef<CPPlayerCar> Blocker(const D3DXVECTOR3& centre, const D3DXVECTOR3& half) {
        // The box is centred on the car's origin, so after SetPosition and UpdateTransforms it
        // spans centre - half to centre + half; the car is also kept in m_cars.
        CPRef<CPPlayerCar> car = new CPPlayerCar();
        car->CopyBoundingBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), half));
        car->SetPosition(centre);
        car->UpdateTransforms();
        m_cars.push_back(car);
        return car;
    }

    // Rotates the car's local -y axis by its orientation and returns that direction's angle in the
    // x-y plane, so a cosine of 1 means the car faces +x.
    float Heading(const CPPlayerCar& car) const {
        D3DXMATRIX rotation;
        D3DXMatrixRotationQuaternion(&rotation, &car.GetOrientation());
        D3DXVECTOR3 forward;
        const D3DXVECTOR3 back(0, -1, 0);
        D3DXVec3TransformNormal(&forward, &back, &rotation);
        return std::atan2(forward.y, forward.x);
    }

    CPRef<CPPlayerCar> m_car;
};

// Reading the rows: a hit whose source is the car itself changes nothing and returns true; a hit
// that empties health returns false and runs the crash, unless the game is over, in which case
// health goes below zero (5 - 10 = -5) with no crash. A followed car gets a different message from
// a computer car, a hit of exactly 100 on a full followed car sends its own message, and a hit
// over 100 (101 on 100) eliminates either car and sends none.
TEST_F(PPlayerCarDamageTest, DamageTable) {
    struct Case {
        const char* name;
        float health;
        float amount;
        bool isSourceSelf;
        bool isGameOver;
        bool isFollowed;
        bool result;
        float healthAfter;
        std::vector<std::string> messages;
        bool isRemoved;
        bool isCrash;
    };
    const Case cases[] = {
        {"own damage", 100, 10, true, false, false, true, 100, {}, false, false},
        {"survives", 100, 30, false, false, false, true, 70, {}, false, false},
        {"computer car crashes", 5, 5, false, false, false, false, 0, {"checkpoint crashed! 1"}, false, true},
        {"already empty", 0, 5, false, false, false, true, 0, {}, false, false},
        {"game over", 5, 10, false, true, false, true, -5, {}, false, false},
        {"followed car crashes", 50, 60, false, false, true, false, 0, {"checkpoint youcrashed! 1"}, false, true},
        {"overheat", 100, 100, false, false, true, false, 0, {"show_message overheat!"}, false, true},
        {"followed car eliminated", 100, 101, false, false, true, false, 0, {}, true, true},
        {"computer car eliminated", 100, 101, false, false, false, false, 0, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPRef<CPPlayerCar> car = MakeCar(false, {"glass"});
        // Heat starts at 50 so that a crash shows up as the heat dropping to 0.
        car->GetCar()->SetEngineHeat(50.0f);
        car->SetHealth(c.health);
        m_level->SetGameOver(c.isGameOver);
        m_level->SetPlayerCar(c.isFollowed ? car.Get() : nullptr);
        m_particles.clear();
        m_sounds.clear();

        // The return value is false only in the rows where the crash runs.
        EXPECT_EQ(car->Damage(c.amount, c.isSourceSelf ? car.Get() : nullptr), c.result);
        EXPECT_EQ(car->GetHealth(), c.healthAfter);
        EXPECT_EQ(Sent("game_interface"), c.messages);
        EXPECT_EQ(car->IsRemoved(), c.isRemoved);
        EXPECT_EQ(car->IsCrashed(), c.isCrash);
        // A crash sets crashed, dead and both locks together, so one flag is checked against all
        // four.
        EXPECT_EQ(car->IsDead(), c.isCrash);
        EXPECT_EQ(car->IsLocked(), c.isCrash);
        EXPECT_EQ(car->GetCar()->IsLocked(), c.isCrash);
        EXPECT_EQ(car->GetCar()->GetEngineHeat(), c.isCrash ? 0.0f : 50.0f);
        EXPECT_EQ(CountSounds("crash2"), c.isCrash ? 1 : 0);
        EXPECT_EQ(CountParticles("derbis"), c.isCrash ? 30 : 0);
        EXPECT_EQ(CountParticles("pil_"), c.isCrash ? 15 : 0);
        for (const std::string& part : CRASH_PARTS)
            EXPECT_EQ(car->FindObject(part)->IsVisible(), !c.isCrash) << part;
        // The crash's effects count against a per-frame cap (see
        // CrashDebrisKeepsToFortyEffectsAFrame); without clearing the count, later rows would get
        // fewer particles.
        g_frameEffectCount = 0;
    }
}

TEST_F(PPlayerCarDamageTest, CrashRunsOnceUntilRespawn) {
    // The first hit empties health and crashes (false); a second hit on zero health is refused and
    // returns true.
    EXPECT_FALSE(m_car->Damage(100.0f, nullptr));
    EXPECT_TRUE(m_car->Damage(5.0f, nullptr)) << "no health left: refused";
    // Health given back without a respawn: emptying it again reports the crash but runs none.
    m_car->SetHealth(5.0f);
    // The effect count is cleared so that a second crash could not be capped; the sound, debris
    // and message counts staying at one crash's worth show that none ran.
    g_frameEffectCount = 0;
    EXPECT_FALSE(m_car->Damage(5.0f, nullptr));
    EXPECT_EQ(CountSounds("crash2"), 1);
    EXPECT_EQ(CountParticles("derbis"), 30);
    EXPECT_EQ(Sent("game_interface"), std::vector<std::string>({"checkpoint crashed! 1"}));
}

TEST_F(PPlayerCarDamageTest, CrashWithoutItsSoundStillCrashes) {
    // Emptied after SetUp, so the crash sound can no longer be found.
    m_existingSounds.clear();
    EXPECT_FALSE(m_car->Damage(100.0f, nullptr));
    EXPECT_TRUE(m_car->IsCrashed());
    EXPECT_EQ(CountParticles("derbis"), 30);
}

TEST_F(PPlayerCarDamageTest, CrashDebrisKeepsToFortyEffectsAFrame) {
    // With 35 of the 40 effects already used, only 5 debris particles fit, and the count ends
    // exactly at the cap.
    g_frameEffectCount = 35;
    m_car->Damage(100.0f, nullptr);
    EXPECT_EQ(CountParticles("derbis"), 5);
    EXPECT_EQ(CountParticles("pil_"), 2) << "pieces 1 and 3";
    EXPECT_EQ(g_frameEffectCount, 40);
}

// Per the damage table, 100 crashes a full car and 101 eliminates it. Respawn returns true only
// for the eliminated car: that car is repaired but deactivated, loses its body and its driving,
// and keeps its place. The crashed car stays active and is moved onto the track.
TEST_F(PPlayerCarDamageTest, RespawnRepairsOrTakesAnEliminatedCarOut) {
    UseTrack();
    for (bool isRemoved : {false, true}) {
        SCOPED_TRACE(isRemoved ? "eliminated" : "crashed");
        CPRef<CPPlayerCar> car = MakeCar(false, {"glass"}, D3DXVECTOR3(1, 1, 30));
        car->SetPlayerDriven(true);
        car->Damage(isRemoved ? 101.0f : 100.0f, nullptr);
        // A dead timer and damage value are set by hand to check that Respawn clears both.
        car->SetDeadTimer(4.5f);
        car->SetDamageValue(40.0f);
        // Clears the messages sent so far, so that only Respawn's "respawn" to "jeep" is checked.
        ForgetSent();

        EXPECT_EQ(car->Respawn(), isRemoved);
        EXPECT_EQ(car->GetHealth(), 100.0f);
        EXPECT_EQ(car->GetDeadTimer(), 0.0f);
        EXPECT_EQ(car->GetDamageValue(), 0.0f);
        EXPECT_FALSE(car->IsCrashed());
        EXPECT_FALSE(car->IsDead());
        EXPECT_FALSE(car->IsLocked());
        EXPECT_FALSE(car->GetCar()->IsLocked());
        for (const std::string& part : CRASH_PARTS)
            EXPECT_TRUE(car->FindObject(part)->IsVisible()) << part;
        EXPECT_EQ(car->IsActive(), !isRemoved);
        EXPECT_EQ(car->GetPhysicData()->HasBody(), !isRemoved);
        EXPECT_EQ(m_physics->IsDriven(car.Get()), !isRemoved);
        // Only a car that stays is put back on the track (the first node's start, over terrain).
        EXPECT_EQ(car->GetPosition(), isRemoved ? D3DXVECTOR3(1, 1, 30) : D3DXVECTOR3(0, 0, 3.5f));
        EXPECT_EQ(Sent("jeep"), isRemoved ? std::vector<std::string>() : std::vector<std::string>({"respawn"}));
    }
}

TEST_F(PPlayerCarDamageTest, ResetTakesTheFirstFreeCandidateOfTheNode) {
    UseTrack();
    m_car->SetPlayerDriven(true);
    struct Case {
        const char* name;
        D3DXVECTOR3 blockerCentre;
        D3DXVECTOR3 blockerHalf;
        D3DXVECTOR3 expected;
    };
    const Case cases[] = {
        {"start free", {0, 40, 0}, {1, 1, 1}, {0, 0, 3.5f}},
        {"start taken", {-2, 3, 0}, {1, 1, 1}, {5.25f, 0, 3.5f}},
        // The end stands over no terrain: the node's own height, not the empty cell's.
        {"all taken", {5, 3, 0}, {7, 1, 1}, {10.5f, 0, 2.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row's blocker becomes the level's followed car.
        m_level->SetPlayerCar(Blocker(c.blockerCentre, c.blockerHalf).Get());
        m_car->SetPosition({1, 1, 30});
        m_car->UpdateTransforms();
        m_car->ResetToTrack(true, false);
        EXPECT_NEAR(m_car->GetPosition().x, c.expected.x, 1e-4f);
        EXPECT_NEAR(m_car->GetPosition().y, c.expected.y, 1e-4f);
        EXPECT_NEAR(m_car->GetPosition().z, c.expected.z, 1e-4f);
        // Each forced reset starts a one-second cooldown; the Update below lets it run out so the
        // next row's reset is not refused.
        EXPECT_EQ(m_car->GetResetCooldown(), 1.0f);
        m_car->Update(1.0f);   // the cooldown runs out
    }
}

TEST_F(PPlayerCarDamageTest, ResetOfACarTouchingAnotherTakesTheEnd) {
    UseTrack();
    m_car->SetPlayerDriven(true);
    m_car->CopyBoundingBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1)));
    m_car->SetPosition({1, 20, 30});
    m_car->UpdateTransforms();
    m_level->SetPlayerCar(Blocker({2, 20, 30}, {1, 1, 1}).Get());
    m_car->ResetToTrack(true, false);
    EXPECT_NEAR(m_car->GetPosition().x, 10.5f, 1e-4f);
}

TEST_F(PPlayerCarDamageTest, ResetFacesAlongTheTrackOrAgainstItWhenReversed) {
    UseTrack();
    m_car->SetPlayerDriven(true);
    m_level->SetPlayerCar(m_car.Get());
    // Set to 3 to show that resetting the followed car sets the level's reset clock back to 0.
    m_level->SetResetClock(3.0f);
    for (bool isReversed : {false, true}) {
        SCOPED_TRACE(isReversed);
        m_level->SetReversed(isReversed);
        m_car->SetPosition({1, 1, 30});
        m_car->ResetToTrack(true, false);
        // Travel along +x; a reversed level turns the car by pi less.
        EXPECT_NEAR(std::cos(Heading(*m_car)), isReversed ? -1.0f : 1.0f, 1e-4f);
        EXPECT_EQ(m_level->GetResetClock(), 0.0f);
        m_car->Update(1.0f);
    }
    // The reset leaves the body at rest.
    const D3DXVECTOR3 velocity = m_car->GetPhysicData()->GetRigidBody()->GetVelocity();
    EXPECT_EQ(velocity, D3DXVECTOR3(0, 0, 0));
}

// Reading the rows: the stuck test needs a stuck timer over 2.0 (2.1 passes, 2.0 does not) and a
// level reset clock over 0.2 (0.3 passes, 0.2 does not). A player-driven car is never judged
// stuck. With the car at height 30 and the road at 50, a fall at -20 that is more down than
// forward resets the car (20 below); a road at 40 (10 below), rising, a slow -7 drop, or (20, 0,
// -20) do not.
TEST_F(PPlayerCarDamageTest, ResetHappensOnlyWhenAskedOrStuckAndAllowed) {
    UseTrack();
    // What the body's terrain queries found below it.
    enum class Ground { FOUND, NONE, NOT_QUERIED };
    struct Case {
        const char* name;
        bool isForced;
        bool isLocked;
        bool isCoolingDown;
        float health;
        bool isPlayerDriven;
        float stuckTimer;
        float resetClock;
        bool isReset;
        Ground ground = Ground::FOUND;
        // The vehicle's velocity, and the road height under the player (the car is at 30).
        D3DXVECTOR3 velocity = {0, 0, 0};
        float roadHeight = 0.0f;
    };
    const Case cases[] = {
        {"forced", true, false, 0, 100, false, 0, 0, true},
        {"not asked", false, false, 0, 100, false, 0, 5, false},
        {"locked", true, true, 0, 100, false, 0, 5, false},
        {"cooling down", true, false, true, 100, false, 0, 5, false},
        {"no health", true, false, 0, 0, false, 0, 5, false},
        {"stuck", false, false, 0, 100, false, 2.1f, 0.3f, true},
        {"stuck test not due", false, false, 0, 100, false, 2.0f, 0.3f, false},
        {"stuck right after a reset", false, false, 0, 100, false, 2.1f, 0.2f, false},
        {"player-driven is never stuck", false, false, 0, 100, true, 2.1f, 5, false},
        {"no ground under the car", false, false, 0, 100, false, 0, 5, true, Ground::NONE},
        {"no terrain query yet", false, false, 0, 100, false, 0, 5, false, Ground::NOT_QUERIED},
        {"falling below the road", false, false, 0, 100, false, 0, 5, true, Ground::FOUND, {3, 0, -20}, 50},
        {"falling, under 10 below the road", false, false, 0, 100, false, 0, 5, false, Ground::FOUND, {3, 0, -20}, 40},
        {"rising below the road", false, false, 0, 100, false, 0, 5, false, Ground::FOUND, {3, 0, 20}, 50},
        {"dropping slowly", false, false, 0, 100, false, 0, 5, false, Ground::FOUND, {0, 0, -7}, 50},
        {"flying more forward than down", false, false, 0, 100, false, 0, 5, false, Ground::FOUND, {20, 0, -20}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPRef<CPPlayerCar> car = MakeCar(false, {}, D3DXVECTOR3(2, 1, 30));
        // The last check found the car where it stands.
        car->SetStuckTimer(2.1f);
        // A stuck check with the timer over 2 records the car's place and clears the timer; the
        // row's own timer is set right after it.
        car->ResetToTrack(false, false);
        car->SetStuckTimer(c.stuckTimer);
        car->SetLocked(c.isLocked);
        car->SetHealth(c.health);
        car->SetPlayerDriven(c.isPlayerDriven);
        if (c.isCoolingDown) {
            // A forced reset starts the cooldown; the car is put back at its spot so that only the
            // cooldown can block the next reset.
            car->ResetToTrack(true, false);
            car->SetPosition({2, 1, 30});
        }
        CPPhysicData& physics = *car->GetPhysicData();
        if (c.velocity != D3DXVECTOR3(0, 0, 0)) {
            // The vehicle takes its velocity from its body in a physics step.
            physics.GetRigidBody()->SetVelocity(c.velocity);
            Frame(CPPhysics::STEP);
            // The step may move the car, so the spot and the single ground candidate are restored
            // and only the velocity differs from the plain rows.
            car->SetPosition({2, 1, 30});
            physics.SetCandidateCount(1);
        }
        g_playerTerrainHeight = c.roadHeight;
        if (c.ground == Ground::NONE)
            physics.SetCandidateCount(0);
        if (c.ground == Ground::NOT_QUERIED)   // as the physics manager hands over a new body
            physics.AttachBodies(physics.GetRigidBody(), physics.GetAnimatedBody());
        m_level->SetResetClock(c.resetClock);
        car->ResetToTrack(c.isForced, false);
        // Any reset moves the car off (2, 1, 30), so a changed position means a reset happened.
        EXPECT_EQ(car->GetPosition() != D3DXVECTOR3(2, 1, 30), c.isReset);
        // Whenever the stuck test runs, it clears the timer, whether or not it resets the car.
        if (c.stuckTimer > 2.0f && c.health > 0.0f) {
            EXPECT_EQ(car->GetStuckTimer(), 0.0f) << "the stuck test ran";
        }
    }
}

}  // namespace
