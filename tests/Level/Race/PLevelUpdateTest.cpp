// The level's frame: fixed steps of the player's car, the computer cars and their drivers,
// crash follow-up and elimination at restart, the wake window of movable objects, the ray
// tests, the clocks, demo cuts, camera modes and the fly-over. Cars record their calls; the
// render queue records what is queued.
#include "Level/Race/PLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Core/GameObject/PRayQuery.h"
#include "Level/LevelTestSupport.h"
#include "Level/Race/PCamera.h"
#include "Level/Race/PCinemaCamera.h"
#include "Platform/System/Rand.h"
#include "Platform/System/Rand.h"
#include "Render/PDisplayAdapter.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Support/FrameClock.h"

namespace {

using leveltest::CRecordingCar;

// The player faces +x at (100, -50, 0) on the bottom side of a 1000 x 100 rectangle that both
// splines run round anticlockwise; three computer cars stand behind; the start posts stand across
// the bottom side at x = 100.
const char* const TRACK = R"(
object player 100 -50 -6 0 0 0.7071068 0.7071068
object enemy1 60 -40 0 0 0 0 1
object enemy2 70 -40 0 0 0 0 1
object enemy3 80 -40 0 0 0 0 1
object stolb_start_left 100 -44 0 0 0 0 1
object stolb_start_right 100 -56 0 0 0 0 1
spline path 0
point 0 -50 0
point 1000 -50 0
point 1000 50 0
point 0 50 0
spline c_path 0
point 0 -50 0
point 1000 -50 0
point 1000 50 0
point 0 50 0
)";

const char* const CAMERA_DESCRIPTION =
    "<camera distance='6.5' height='2.5' angle='30' angle_div='3' distance_div='4' blur='0.2'/>"
    "<camera2 distance='9' height='3' angle='20' angle_div='5' distance_div='0' blur='-0.5'/>"
    "<camera3 distance='4' height='1' blur='0.4'/>";

class PLevelUpdateTest : public leveltest::LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        UseRecordingCars();
        UseRecordingQueue();
        m_gameData->SetPlayerName("buggy");
        CarModel("buggy.rdf", CAMERA_DESCRIPTION);
        WriteLevel("track", TRACK);
    }
    void LoadAndStart(bool isTimeMode = false) {
        ASSERT_TRUE(Load("track", false, isTimeMode));
        m_player = static_cast<CRecordingCar*>(m_level->GetPlayerCarRef().Get());
        m_level->Start();
        // The opening shot would hold the view; these tests watch the race's own camera.
        m_level->GetCinemaCamera()->Reset();
        m_level->GetCamera()->SetLookAtMode(m_level->GetCameraMode() == 2);
    }
    CRecordingCar* Computer(std::size_t i) const {
        return static_cast<CRecordingCar*>(m_level->GetComputerCars().at(i).Get());
    }

    CRecordingCar* m_player = nullptr;
};

TEST_F(PLevelUpdateTest, ThePlayerCarStepsInSixtiethsAndComputerCarsOncePerFrame) {
    LoadAndStart();
    ASSERT_EQ(m_level->GetComputerCars().size(), 3u);
    Frame(0.05f);
    EXPECT_EQ(m_player->updateCalls, 2);
    EXPECT_EQ(m_player->lastStep, CPLevel::PLAYER_STEP);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Computer(i)->updateCalls, 1);
        EXPECT_EQ(Computer(i)->lastStep, 0.05f);
        EXPECT_EQ(Computer(i)->drawCalls, 1);
        // Bound to driver i with the car's heading and its description's limits.
        const AI_Vehicle* driver = m_drivers->GetDriver(static_cast<int>(i));
        EXPECT_EQ(driver->GetCar(), Computer(i));
        EXPECT_EQ(driver->GetForward(), D3DXVECTOR3(0, -1, 0));
        EXPECT_EQ(driver->GetPosition(), Computer(i)->GetPosition());
    }
    // The remainder, just under 1/60, waits: a frame of 0 steps nothing, one of 0.01 steps once.
    Frame(0.0f);
    EXPECT_EQ(m_player->updateCalls, 2);
    Frame(0.01f);
    EXPECT_EQ(m_player->updateCalls, 3);
    EXPECT_EQ(m_player->drawCalls, 3);
    // Queued each frame: the computer cars (named after their models), the land, the player's car.
    const std::vector<std::string> frame = {Computer(0)->GetName(), Computer(1)->GetName(), Computer(2)->GetName(),
                                            "land.rdf", "PLAYER"};
    EXPECT_EQ(std::vector<std::string>(m_queue->queued.end() - 5, m_queue->queued.end()), frame);
    // The first five computer cars leave their x and y in the game data.
    EXPECT_EQ(m_gameData->GetAIPositions().size(), 3u);
    EXPECT_EQ(m_gameData->GetAIPositions().at("2").x, 80.0f);

    // A huge, infinite or undefined frame time (a script's time scale) holds no frame: the
    // world moves at most 0.05 s in it (none for one that is not finite), and the steps cover
    // that.
    for (const float frameTime :
         {1.0e7f, 1.0e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(frameTime);
        const int before = m_player->updateCalls;
        const int want = std::isfinite(frameTime) ? 3 : 0;
        Frame(frameTime);
        EXPECT_EQ(m_player->updateCalls - before, want);
        Frame(0.05f);
        EXPECT_EQ(m_player->updateCalls - before, want + 3);
    }
}

// After a frame at a time scale that is no time, measured by the timer, the player's car steps
// sixty times in each second of frames again, and a crashed computer car comes back once its
// dead time is up.
TEST_F(PLevelUpdateTest, AFrameAtABadTimeScaleLeavesTheCarsStepping) {
    for (const frameclock::SBadScale& bad : frameclock::BAD_SCALES) {
        SCOPED_TRACE(bad.name);
        LoadAndStart();
        CRecordingCar* crashed = Computer(0);
        crashed->SetHealth(0.0f);
        frameclock::CFrameClock clock;
        clock.Frame(1.0, bad.scale);
        m_level->Update();
        const int before = m_player->updateCalls;
        for (int frame = 0; frame < 120; ++frame) {
            clock.Frame(1.0 / 60.0);
            m_level->Update();
        }
        EXPECT_NEAR(m_player->updateCalls - before, 120, 1);
        for (int frame = 0; frame < 200 && crashed->respawnCalls == 0; ++frame) {
            clock.Frame(1.0 / 60.0);
            m_level->Update();
        }
        EXPECT_EQ(crashed->respawnCalls, 1) << "dead timer " << crashed->GetDeadTimer();
        EXPECT_EQ(crashed->GetHealth(), 100.0f);
    }
}

TEST_F(PLevelUpdateTest, InDemoModeThePlayerCarRunsAsAComputerCar) {
    g_rolling = 1;
    LoadAndStart();
    ASSERT_EQ(m_level->GetComputerCars().size(), 4u);
    EXPECT_EQ(m_level->GetComputerCars()[3].Get(), m_player);
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.05f);
    EXPECT_EQ(m_player->updateCalls, 3) << "once a frame with the frame time, not in fixed steps";
    EXPECT_EQ(m_player->lastStep, 0.05f);
    EXPECT_EQ(m_player->drawCalls, 3);
    EXPECT_EQ(m_drivers->GetDriver(3)->GetCar(), m_player);
}

TEST_F(PLevelUpdateTest, WithoutTheExtraCarsOnlyTheFirstFiveAreDriven) {
    WriteLevel("track", std::string(TRACK) + "object enemy4 90 -40 0 0 0 0 1\nobject enemy5 50 -40 0 0 0 0 1\n");
    g_rolling = 1;
    LoadAndStart();
    ASSERT_EQ(m_level->GetComputerCars().size(), 6u);
    m_level->ClearEventFlag();
    Frame(0.05f);
    EXPECT_EQ(Computer(4)->updateCalls, 1);
    EXPECT_EQ(m_player->updateCalls, 0) << "the sixth";
    EXPECT_EQ(m_player->drawCalls, 1) << "drawn all the same";
    EXPECT_EQ(m_gameData->GetAIPositions().count("5"), 0u);
    m_level->SpawnExtraCars();
    Frame(0.05f);
    EXPECT_EQ(m_player->updateCalls, 1);
}

TEST_F(PLevelUpdateTest, ACrashedPlayerCarIsPutOutOfPlayThenRestarted) {
    const struct { const char* name; float deadTime; bool isRemoved, isDecided, isDeactivated, isRespawned; } cases[] = {
        {"1.9 s", 1.9f, false, false, false, false},
        {"2 s", 2.0f, false, false, true, false},
        {"4 s", 4.0f, false, false, true, true},
        {"4 s, eliminated", 4.0f, true, false, true, false},
        {"4 s, race decided", 4.0f, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadAndStart();
        m_player->SetHealth(0.0f);
        m_player->SetDeadTimer(c.deadTime);
        m_player->SetRemoved(c.isRemoved);
        m_level->SetRaceDecided(c.isDecided);
        Frame(0.0f);
        EXPECT_EQ(m_player->deactivateCalls, c.isDeactivated ? 1 : 0);
        EXPECT_EQ(m_player->respawnCalls, c.isRespawned ? 1 : 0);
        EXPECT_EQ(m_player->IsActive(), !c.isDeactivated || c.isRespawned);
        EXPECT_EQ(m_player->GetHealth(), c.isRespawned ? 100.0f : 0.0f);
    }
}

TEST_F(PLevelUpdateTest, AnEliminatedComputerCarLeavesAndTheCarsBehindMoveUp) {
    LoadAndStart();
    CRecordingCar* cars[3] = {Computer(0), Computer(1), Computer(2)};
    Frame(0.0f);
    Frame(0.0f);
    EXPECT_EQ(m_level->GetEnemyIndex(), 2);
    // Car 0 crashed and comes back at its restart; car 1 was eliminated and leaves.
    for (CRecordingCar* car : {cars[0], cars[1]}) {
        car->SetHealth(0.0f);
        car->SetDeadTimer(5.0f);
    }
    cars[1]->SetRemoved(true);
    cars[2]->SetPosition(D3DXVECTOR3(77, -33, 0));
    Frame(0.0f);
    ASSERT_EQ(m_level->GetComputerCars().size(), 2u);
    EXPECT_EQ(Computer(0), cars[0]);
    EXPECT_EQ(Computer(1), cars[2]);
    EXPECT_EQ(cars[0]->GetHealth(), 100.0f);
    EXPECT_EQ(cars[1]->respawnCalls, 1);
    EXPECT_FALSE(cars[1]->IsActive());
    // In this frame the car behind kept its old index: driver 2, position key "2".
    EXPECT_EQ(m_drivers->GetDriver(2)->GetCar(), cars[2]);
    EXPECT_EQ(m_gameData->GetAIPositions().at("2").x, 77.0f);
    // The enemy index was 2 and steps past the new count: back to 0.
    EXPECT_EQ(m_level->GetEnemyIndex(), 0);

    // From the next frame on, the index is the position.
    cars[2]->SetPosition(D3DXVECTOR3(66, -33, 0));
    Frame(0.0f);
    EXPECT_EQ(m_drivers->GetDriver(1)->GetCar(), cars[2]);
    EXPECT_EQ(m_gameData->GetAIPositions().at("1").x, 66.0f);
    EXPECT_EQ(m_level->GetEnemyIndex(), 1);
    Frame(0.0f);
    EXPECT_EQ(m_level->GetEnemyIndex(), 0);
}

// Movable objects for the wake window: each level-file record "crate<n>", "barrel", ... makes
// a box of mass 10 of that name.
class PLevelWakeTest : public PLevelUpdateTest {
protected:
    void SetUp() override {
        PLevelUpdateTest::SetUp();
        for (const char* name : {"crate", "barrel", "wreck", "tunnel"})
            m_models[std::string(name) + ".rdf"] = [name] {
                return vehicletest::Box(name, D3DXVECTOR3(1, 1, 1), 10.0f);
            };
    }
    // The sleeping or awake object at the position, or null.
    CPGameObject* FindAt(const std::list<CPRef<CPGameObject>>& list, const D3DXVECTOR3& position) const {
        for (const CPRef<CPGameObject>& object : list)
            if (object->GetPosition() == position)
                return object.Get();
        return nullptr;
    }
    static int MaterialOf(const CPGameObject& object) {
        const CPPhysicData* physics = object.GetPhysicData().Get();
        if (!physics || !physics->HasBody())
            return -1;
        return physics->GetGeometries().at(0).kitGeometry->GetMaterialIndex();
    }
};

TEST_F(PLevelWakeTest, MovableObjectsWakeInAWindowAroundThePlayerCar) {
    // The player's car stands at (100, -50, 0).
    const struct { const char* name; D3DXVECTOR3 position; bool isWoken; int material; } cases[] = {
        {"crate", D3DXVECTOR3(80.1f, -50, 0), true, 4},
        {"crate", D3DXVECTOR3(80.0f, -50, 0), false, -1},
        {"crate", D3DXVECTOR3(149.9f, -50, 0), true, 4},
        {"crate", D3DXVECTOR3(150.0f, -50, 0), false, -1},
        {"crate", D3DXVECTOR3(100.0f, -40, 0), false, -1},
        {"crate", D3DXVECTOR3(110.0f, -50, 19.9f), true, 4},
        {"crate", D3DXVECTOR3(110.0f, -50, -20.0f), false, -1},
        {"crate", D3DXVECTOR3(110.0f, 400, 0), true, 4},
        {"barrel", D3DXVECTOR3(105.0f, -50, 0), true, 2},
        {"wreck", D3DXVECTOR3(106.0f, -50, 0), true, 5},
        {"tunnel", D3DXVECTOR3(107.0f, -50, 0), true, -1},
    };
    std::string source = TRACK;
    int number = 0;
    for (const auto& c : cases)
        source += "object " + std::string(c.name) + std::to_string(++number) + " " + std::to_string(c.position.x) +
                  " " + std::to_string(c.position.y) + " " + std::to_string(c.position.z) + " 0 0 0 1\n";
    WriteLevel("track", source);
    LoadAndStart();
    ASSERT_EQ(m_level->GetSleepingObjects().size(), std::size(cases));
    ASSERT_EQ(m_player->GetPosition(), D3DXVECTOR3(100, -50, 0));

    m_level->UpdateDynamicObjects(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.position.x) + ", " +
                     std::to_string(c.position.y) + ", " + std::to_string(c.position.z));
        CPGameObject* awake = FindAt(m_level->GetAwakeObjects(), c.position);
        ASSERT_EQ(awake != nullptr, c.isWoken);
        if (!awake)
            continue;
        EXPECT_EQ(awake->GetName(), c.name);
        EXPECT_TRUE(awake->IsActive());
        EXPECT_EQ(MaterialOf(*awake), c.material);
    }

    // A sleep pass with the car where it stands keeps them all; a blown-up one sleeps, hidden.
    CPGameObject* barrel = FindAt(m_level->GetAwakeObjects(), D3DXVECTOR3(105, -50, 0));
    barrel->SetExploded(true);
    m_level->UpdateDynamicObjects(-1);
    EXPECT_EQ(m_level->GetAwakeObjects().size(), 6u);
    EXPECT_FALSE(barrel->IsVisible());
    EXPECT_FALSE(barrel->GetPhysicData()->HasBody());
    EXPECT_FALSE(barrel->IsActive());
    m_level->UpdateDynamicObjects(1);
    EXPECT_FALSE(FindAt(m_level->GetAwakeObjects(), D3DXVECTOR3(105, -50, 0))) << "blown up, never woken";

    // The car moves to the wreck's x: the wreck stays awake at equal x, the crate 20 behind
    // the old place sleeps.
    m_player->SetPosition(D3DXVECTOR3(106, -50, 0));
    m_level->UpdateDynamicObjects(-1);
    EXPECT_TRUE(FindAt(m_level->GetAwakeObjects(), D3DXVECTOR3(106, -50, 0)));
    EXPECT_FALSE(FindAt(m_level->GetAwakeObjects(), D3DXVECTOR3(80.1f, -50, 0)));
    EXPECT_TRUE(FindAt(m_level->GetSleepingObjects(), D3DXVECTOR3(80.1f, -50, 0)));
}

TEST_F(PLevelWakeTest, WakeAndSleepPassesAlternateEveryThirdFrame) {
    WriteLevel("track", std::string(TRACK) + "object crate1 90 -50 0 0 0 0 1\n");
    LoadAndStart();
    int wokenAt = -1;
    for (int frame = 0; frame < 6 && wokenAt < 0; ++frame) {
        Frame(0.0f);
        if (!m_level->GetAwakeObjects().empty())
            wokenAt = frame;
    }
    ASSERT_GE(wokenAt, 0);
    // Away: the next pass, three frames on, puts it to sleep; back: three more to wake it.
    m_player->SetPosition(D3DXVECTOR3(300, -50, 0));
    Frame(0.0f);
    Frame(0.0f);
    EXPECT_EQ(m_level->GetAwakeObjects().size(), 1u);
    Frame(0.0f);
    EXPECT_TRUE(m_level->GetAwakeObjects().empty());
    m_player->SetPosition(D3DXVECTOR3(100, -50, 0));
    Frame(0.0f);
    Frame(0.0f);
    EXPECT_TRUE(m_level->GetAwakeObjects().empty());
    Frame(0.0f);
    EXPECT_EQ(m_level->GetAwakeObjects().size(), 1u);
}

// A box-shaped object with a collision box of half size 1.
CPRef<CPGameObject> Boxed(const std::string& name, const D3DXVECTOR3& position) {
    CPRef<CPGameObject> object = new CPGameObject(name);
    object->AddCollisionBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1)));
    object->SetPosition(position);
    object->UpdateTransforms();
    return object;
}

TEST_F(PLevelUpdateTest, RayTestsVisitTheMovableObjectsOnlyNearThePlayerCar) {
    LoadAndStart();
    m_player->AddCollisionBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1)));
    m_player->SetPosition(D3DXVECTOR3(100, -50, 0));
    m_player->UpdateTransforms();
    // A crate 10 beyond the car along +x, and the same crate far off the car's area.
    m_level->GetAwakeObjects().push_back(Boxed("near crate", D3DXVECTOR3(110, -50, 0)));
    m_level->GetThirdObjects().push_back(Boxed("far crate", D3DXVECTOR3(500, -50, 0)));

    const struct { const char* name; D3DXVECTOR3 origin; bool isInterface; const char* hit; float distance; } cases[] = {
        {"through the car to the crate", D3DXVECTOR3(90, -50, 0), false, "near crate", 19.0f},
        {"the car itself", D3DXVECTOR3(90, -50, 0), true, "PLAYER", 9.0f},
        {"far from the car: not tested", D3DXVECTOR3(480, -50, 0), false, nullptr, 30.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPRayQuery query;
        query.origin = c.origin;
        query.direction = D3DXVECTOR3(1, 0, 0);
        query.distance = 30.0f;
        const bool isHit = c.isInterface ? m_level->CrossInterfaceRay(query) : m_level->CrossPlayerRay(query);
        EXPECT_EQ(isHit, c.hit != nullptr);
        EXPECT_EQ(query.hitObject ? query.hitObject->GetName() : std::string(), c.hit ? c.hit : "");
        EXPECT_NEAR(query.distance, c.distance, 1e-4f);
        EXPECT_NEAR(query.hitPoint.x, c.origin.x + c.distance, 1e-3f);
    }

    // The car hit test: computer cars first, then the followed car.
    Computer(1)->AddCollisionBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1)));
    Computer(1)->SetPosition(Computer(1)->GetPosition());
    Computer(1)->UpdateTransforms();
    CPRayQuery query;
    query.origin = D3DXVECTOR3(70, -30, 2);
    query.direction = D3DXVECTOR3(0, -1, 0);
    query.distance = 30.0f;
    EXPECT_TRUE(m_level->RayHitsCar(query));
    EXPECT_EQ(query.hitObject.Get(), Computer(1));
    query = CPRayQuery();
    query.origin = D3DXVECTOR3(100, -30, 0);
    query.direction = D3DXVECTOR3(0, -1, 0);
    query.distance = 30.0f;
    EXPECT_TRUE(m_level->RayHitsCar(query));
    EXPECT_EQ(query.hitObject.Get(), m_player);
}

TEST_F(PLevelUpdateTest, ClocksRunOnTheWorldsTimeAndRealTimeFromTheClock) {
    LoadAndStart();
    // Every reading of the clock is 7 ms after the one before, and it wraps on the way.
    DWORD clock = 0xFFFFFFF0u;
    CPLevel::SetClock([&clock] { return clock += 7; });
    Frame(0.0f);
    m_level->SetRealTimeSeconds(0.0f);
    const float levelTime = m_level->GetLevelTime();
    for (int frame = 0; frame < 10; ++frame)
        Frame(0.25f);
    // Two readings a frame: the time since the stamp, and the stamp itself from the second.
    EXPECT_NEAR(m_level->GetRealTimeSeconds(), 10 * 0.007f, 1e-5f);
    // The world moved 0.05 s a frame.
    EXPECT_FLOAT_EQ(m_level->GetRaceClock(), 0.5f);
    EXPECT_FLOAT_EQ(m_level->GetLevelTime(), levelTime - 0.5f);
    EXPECT_FLOAT_EQ(m_level->GetResetClock(), 0.5f);
}

TEST_F(PLevelUpdateTest, LapTimersRunOnlyWhileTheRaceRuns) {
    LoadAndStart();
    Frame(0.04f);
    EXPECT_EQ(m_gameData->GetRoundTimes().roundTimes[0], 0.0f);
    EXPECT_EQ(m_gameData->GetLevelTime(), 0.0f);
    m_level->SetRaceRunning(true);
    Frame(0.04f);
    Frame(0.01f);
    EXPECT_FLOAT_EQ(m_gameData->GetRoundTimes().roundTimes[0], 0.05f);
    EXPECT_FLOAT_EQ(m_gameData->GetLevelTime(), 0.05f);
}

// The race's clocks (the race clock, the level time, the lap timers, the checkpoint clock and
// the reset clock) count the time the world moved: the frame time as the physics takes it, at
// most 0.05 s a frame. So do the cars: the player's car takes its fixed steps over that time and
// each computer car its one update a frame. A slow machine gives a slower race, not a lost one:
// at 200 ms frames the cars move a quarter of their pace, and so do the clocks and the cars'
// timers.
TEST_F(PLevelUpdateTest, TheRacesClocksCountTheTimeTheWorldMoved) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float frame, world;
    } cases[] = {{1.0f / 60.0f, 1.0f / 60.0f}, {0.05f, 0.05f}, {0.2f, 0.05f}, {0.4f, 0.05f},
                 {-0.1f, 0.0f}, {nan, 0.0f}, {infinity, 0.0f}};
    m_gameData->SetGameMode(1);
    LoadAndStart();
    m_gameData->SetLevelStarted(true);
    m_level->SetRaceRunning(true);
    // A checkpoint passed: its clock runs.
    const std::vector<CPCheckpoint> checkpoints = {{new CPGameObject("checkpoint"), 100.0f}};
    checkpoints[0].object->GetOwnBox().SetHalfSize(D3DXVECTOR3(2, 2, 2));
    checkpoints[0].object->UpdateTransforms();
    m_level->GetProgress().TestCheckpoints(D3DXVECTOR3(0, 0, 0), checkpoints, true, false);
    ASSERT_NE(m_level->GetCurrentCheckpoint(), -1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const float raceClock = m_level->GetRaceClock(), levelTime = m_level->GetLevelTime();
        const float lap = m_gameData->GetRoundTimes().roundTimes[0], dataTime = m_gameData->GetLevelTime();
        const float checkpoint = m_level->GetCheckpointTimeLeft();
        const float resetClock = m_level->GetResetClock();
        const int steps = m_player->updateCalls;
        for (int frame = 0; frame < 10; ++frame)
            Frame(c.frame);
        EXPECT_NEAR(m_level->GetRaceClock() - raceClock, 10 * c.world, 1e-3f);
        EXPECT_NEAR(levelTime - m_level->GetLevelTime(), 10 * c.world, 1e-3f);
        EXPECT_NEAR(m_gameData->GetRoundTimes().roundTimes[0] - lap, 10 * c.world, 1e-3f);
        EXPECT_NEAR(m_gameData->GetLevelTime() - dataTime, 10 * c.world, 1e-3f);
        EXPECT_NEAR(checkpoint - m_level->GetCheckpointTimeLeft(), 10 * c.world, 1e-3f);
        EXPECT_NEAR(m_level->GetResetClock() - resetClock, 10 * c.world, 1e-3f);
        // The steps' remainder carries over from frame to frame.
        EXPECT_NEAR(float(m_player->updateCalls - steps), 10 * c.world / CPLevel::PLAYER_STEP, 1.0f);
        for (std::size_t i = 0; i < m_level->GetComputerCars().size(); ++i)
            EXPECT_EQ(Computer(i)->lastStep, c.world) << "computer car " << i;
    }
}

// The player's car takes its timers in the world's time as the race's clocks do: the speed-up
// pick-up holds it (its throttle cut) for 2 s of the world at 60 frames a second as at 200 and
// 400 ms a frame, where the car's fixed steps took the whole frame and let it go after a
// quarter or an eighth of that.
TEST_F(PLevelUpdateTest, APickUpHoldsThePlayersCarForTheWorldsSeconds) {
    // The race has no sound device: the pick-up's sound counts as there.
    CPPlayerCar::SetSoundPlayer([](const char*, CPPlayerCar::ESoundAction, const D3DXVECTOR3&) { return true; });
    for (const float frameTime : {1.0f / 60.0f, 0.2f, 0.4f}) {
        SCOPED_TRACE(frameTime);
        LoadAndStart();
        m_level->SetRaceRunning(true);
        Frame(frameTime);
        // The speed-up, known by its part "glow3", where the car stands.
        CPRef<CPGameObject> pickup = new CPGameObject("bonus_fast");
        pickup->AddChild(CPRef<CPGameObject>(new CPGameObject("glow3")));
        pickup->GetOwnBox().SetHalfSize(D3DXVECTOR3(1, 1, 1));
        pickup->SetPosition(m_player->GetPosition());
        pickup->UpdateTransforms();
        m_gameData->AddBonus(pickup, 1);
        Frame(frameTime);
        ASSERT_TRUE(m_player->IsHeld());
        float held = 0.0f;
        for (; m_player->IsHeld() && held < 10.0f; held += CPPhysics::GetWorldFrameTime())
            Frame(frameTime);
        EXPECT_NEAR(held, 2.0f, 0.06f);
        EXPECT_FALSE(m_player->IsThrottleCut());
        m_gameData->ClearBonusList();
    }
    CPPlayerCar::SetSoundPlayer(nullptr);
}

// The MSVC sequence QrRand follows, for the draws the test expects.
struct ExpectedRand {
    std::uint32_t state;
    int Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }
};

TEST_F(PLevelUpdateTest, DemoModeCutsTheCameraEveryOneAndAHalfSeconds) {
    g_rolling = 1;
    // One seed whose first draw is odd (an orbit cut) and one whose first is even (a camera cut),
    // each changing the mode it sets.
    for (bool isOrbitCut : {true, false}) {
        SCOPED_TRACE(isOrbitCut ? "orbit cut" : "camera cut");
        unsigned seed = 1;
        for (;; ++seed) {
            ExpectedRand draws{seed};
            const int first = draws.Next(), second = draws.Next();
            if ((first % 2 == 1) == isOrbitCut && (isOrbitCut ? second % 3 != 0 : second % 2 == 1))
                break;
        }
        ExpectedRand draws{seed};
        const bool isOdd = draws.Next() % 2 == 1;
        const int mode = isOdd ? draws.Next() % 3 : draws.Next() % 2;
        LoadAndStart();
        QrSrand(seed);
        for (int frame = 0; frame < 3; ++frame)
            Frame(0.5f);
        EXPECT_EQ(m_level->GetOrbitMode(), 0) << "1.5 s is not past the cut time";
        EXPECT_EQ(m_level->GetCameraMode(), 0);
        Frame(0.5f);
        EXPECT_EQ(isOrbitCut ? m_level->GetOrbitMode() : m_level->GetCameraMode(), mode);
        EXPECT_EQ(isOrbitCut ? m_level->GetCameraMode() : m_level->GetOrbitMode(), 0);
        // The timer restarted from 0: three frames more make no cut (and no draw).
        QrSrand(seed);
        for (int frame = 0; frame < 3; ++frame)
            Frame(0.5f);
        EXPECT_EQ(QrRand(), ExpectedRand{seed}.Next());
    }
}

class PLevelCameraModeTest : public PLevelUpdateTest {
protected:
    void SetUp() override {
        PLevelUpdateTest::SetUp();
        m_render = new CPRender([] { return std::unique_ptr<CPDisplayAdapter>(); });
    }
    void TearDown() override {
        m_level.reset();
        m_render = nullptr;
        PLevelUpdateTest::TearDown();
    }
    CPRef<CPRender> m_render;
};

TEST_F(PLevelCameraModeTest, EachModeTakesItsValues) {
    g_blur = 1;
    g_screenWidth = 640;
    g_screenHeight = 480;
    LoadAndStart();
    const struct { int mode; float distance, height, angle, distanceDivisor, blur; bool isLookAt; } cases[] = {
        {1, 9.0f, 3.0f, 20.0f, 0.0f, -0.5f, false},
        {2, 6.5f, 2.5f, 30.0f, 4.0f, 0.4f, true},
        {0, 6.5f, 2.5f, 30.0f, 4.0f, 0.2f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        m_level->SetPlayerCar(nullptr);
        m_level->SetCameraMode(c.mode);
        EXPECT_EQ(m_level->GetPlayerCar(), m_player);
        EXPECT_EQ(m_level->GetCameraDistance(), c.distance);
        EXPECT_EQ(m_level->GetCameraHeight(), c.height);
        EXPECT_EQ(m_level->GetActiveAngle(), c.angle) << "degrees, handed on as they are";
        EXPECT_EQ(m_level->GetActiveDistanceDivisor(), c.distanceDivisor);
        EXPECT_EQ(m_level->GetCamera()->IsLookAtMode(), c.isLookAt);
        // The blur field points away from (320, (blur + 1) x 240); the grid is not laid out here,
        // so every point sits at the origin.
        D3DXVECTOR2 want(-320.0f, -(c.blur + 1.0f) * 240.0f);
        D3DXVec2Normalize(&want, &want);
        const D3DXVECTOR2 got = m_render->GetRadialBlurGrid().GetDirections()[0];
        EXPECT_NEAR(got.x, want.x, 1e-6f);
        EXPECT_NEAR(got.y, want.y, 1e-6f);
    }
    // Another mode is only stored.
    m_level->SetCameraMode(5);
    EXPECT_EQ(m_level->GetCameraMode(), 5);
    EXPECT_EQ(m_level->GetCameraDistance(), 6.5f);
}

TEST_F(PLevelCameraModeTest, TheCameraStepFeedsTheChaseCameraOrPlacesTheFixedView) {
    LoadAndStart();
    CPCamera& camera = *m_level->GetCamera();
    m_player->SetPosition(D3DXVECTOR3(100, -50, 1));
    Frame(0.02f);
    // Mode 0: the car's height above it, the "camera" distance, the angle as the description
    // gives it; the car faces +x.
    EXPECT_EQ(camera.GetTargetPoint(), D3DXVECTOR3(100, -50, 3.5f));
    EXPECT_EQ(camera.GetTargetDistance(), 6.5f);
    EXPECT_EQ(camera.GetDistanceDivisor(), 4.0f);
    EXPECT_EQ(camera.GetAngle(), 30.0f);
    EXPECT_NEAR(m_level->GetFollowedForward().x, 1.0f, 1e-6f);
    EXPECT_NEAR(m_level->GetFollowedHeading(), 0.0f, 1e-3f);
    EXPECT_FALSE(m_level->IsPlayerMovingBackwards());

    // Orbit 1: lower, and speed widens the distance (no vehicle here: speed 0).
    m_level->SetRealTimeSeconds(3.0f);
    m_level->SetOrbitMode(0);
    EXPECT_EQ(m_level->GetRealTimeSeconds(), 3.0f) << "the same sub-mode changes nothing";
    m_level->SetOrbitMode(1);
    EXPECT_EQ(m_level->GetRealTimeSeconds(), 0.0f);
    Frame(0.02f);
    EXPECT_NEAR(camera.GetTargetPoint().z, 1.0f + 2.5f * 0.6666667f, 1e-6f);
    m_level->SetOrbitMode(0);

    // Mode 2: the fixed view from "camera3" distance ahead and height above, along the car.
    m_level->SetCameraMode(2);
    Frame(0.02f);
    EXPECT_NEAR(camera.GetEye().x, 104.0f, 1e-4f);
    EXPECT_NEAR(camera.GetEye().z, 2.0f, 1e-4f);
    EXPECT_NEAR(camera.GetRenderCamera()->GetLookAt().x, 105.0f, 1e-4f);

    // Turned round, the car drives against the track; on a reversed level with it.
    m_player->SetRotation(D3DXQUATERNION(0, 0, -0.7071068f, 0.7071068f));
    Frame(0.02f);
    EXPECT_NEAR(std::fabs(m_level->GetFollowedHeading()), 3.1415927f, 1e-3f);
    EXPECT_TRUE(m_level->IsPlayerMovingBackwards());
    m_level->SetReversed(true);
    EXPECT_FALSE(m_level->IsPlayerMovingBackwards());

    // A quaternion a little too long turns (0, -1, 0) into a forward of x just above 1: the
    // heading and the pitch stay numbers.
    m_level->SetCameraMode(0);
    m_player->SetRotation(D3DXQUATERNION(0, 0, 0.70710683f, 0.70710683f));
    Frame(0.02f);
    EXPECT_GT(m_level->GetFollowedForward().x, 1.0f);
    EXPECT_EQ(m_level->GetFollowedHeading(), 0.0f);
    EXPECT_TRUE(std::isfinite(camera.GetPitchTarget()) && std::isfinite(camera.GetEye().x));
}

TEST_F(PLevelUpdateTest, AFlyOverGoesRoundTheCentreLineForEver) {
    WriteLevel("tour", "spline c_path 0\npoint 0 0 0\npoint 30 0 0\npoint 30 20 0\npoint 0 20 0\n");
    ASSERT_TRUE(Load("tour", true, false, true));
    m_level->Start();
    const CPCamera& camera = *m_level->GetCamera();
    // The first frame, with no time gone by, already looks along the line from 3 above its start.
    Frame(0.0f);
    EXPECT_NEAR(camera.GetEye().x, 0.0f, 0.01f);
    EXPECT_NEAR(camera.GetEye().y, 0.0f, 0.01f);
    EXPECT_NEAR(camera.GetEye().z, 3.0f, 0.01f);
    const D3DXVECTOR3 look = camera.GetRenderCamera()->GetLookAt() - camera.GetEye();
    EXPECT_GT(look.x, 0.0f);
    EXPECT_NEAR(look.y, 0.0f, 1e-3f);
    // 100 round at 10 a second: after 40 s the flight is past four lengths and still moving.
    std::vector<D3DXVECTOR3> eyes;
    for (int frame = 0; frame < 400; ++frame) {
        Frame(0.1f);
        eyes.push_back(camera.GetEye());
    }
    EXPECT_TRUE(camera.IsLookAtMode());
    EXPECT_NEAR(eyes.back().z, 3.0f, 0.1f);
    const D3DXVECTOR3 moved = eyes[399] - eyes[390];
    EXPECT_GT(D3DXVec3Length(&moved), 5.0f);
    // Drawn and counted as ever: the land, no cars, the enemy index at 0.
    EXPECT_EQ(m_level->GetEnemyIndex(), 0);
}

}  // namespace

namespace {

TEST_F(PLevelUpdateTest, CrashOfTheFollowedCarPlaysAWreckShot) {
    LoadAndStart();
    for (const char* script : SCRIPTS)
        Sent(script);
    // Seeds whose first draw is odd (one shot of 3 s) and even (two of 1.5 s).
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        QrSrand(seed);
        const bool isOneShot = QrRand() % 2 == 1;
        struct Expected {
            D3DXVECTOR3 eye;
            float spin;
        };
        std::vector<Expected> expected;
        for (int i = 0; i < (isOneShot ? 1 : 2); ++i) {
            const float h = 1.0f + float(QrRand()) * 0.00003051851f;
            const float side = QrRand() % 2 == 1 ? -1.0f : 1.0f;
            const float d = 6.0f + 5.0f * float(QrRand()) * 0.00003051851f;
            const float spin = QrRand() % 2 == 1 ? -1.0f : 1.0f;
            expected.push_back({D3DXVECTOR3(0.0f, side * d, 0.5f * d + h), spin});
        }
        QrSrand(seed);
        m_player->SetLocked(false);
        m_level->StartWreckShot();

        const CPCinemaCamera* cinema = m_level->GetCinemaCamera();
        ASSERT_EQ(cinema->GetShots().size(), expected.size());
        EXPECT_TRUE(cinema->IsActive());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const CPCinemaShot& shot = cinema->GetShots()[i];
            EXPECT_EQ(shot.duration, isOneShot ? 3.0f : 1.5f);
            EXPECT_EQ(shot.targetCar, m_player);
            EXPECT_EQ(shot.eyeOffset, expected[i].eye);
            EXPECT_EQ(shot.spinRate, expected[i].spin);
            EXPECT_EQ(shot.fieldOfView, 80.0f);
            EXPECT_EQ(shot.caption, "controls");
            EXPECT_TRUE(shot.isFixed);
            EXPECT_FALSE(shot.isHeldForCrash || shot.isHeldWhileFlag);
        }
        EXPECT_EQ(Sent("game_interface"), std::vector<std::string>({"set_active false"}));
        EXPECT_EQ(Sent("stripes"), std::vector<std::string>({"set_active true"}));
        EXPECT_TRUE(m_player->IsLocked());
    }
}

TEST_F(PLevelUpdateTest, CarsTurnAndShakeTheChaseCamera) {
    LoadAndStart();
    m_level->SetChaseHeading(1.25f);
    EXPECT_EQ(m_level->GetCamera()->GetHeading(), 1.25f);
    m_level->SetCameraShake(0.25f);
    EXPECT_EQ(m_level->GetCamera()->GetShakeTimer(), 0.25f);
}

}  // namespace
