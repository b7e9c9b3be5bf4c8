// Races on the sample's built levels, in this process, with Bullet under the cars: the computer
// drivers at their wheels and the player's car driven through its own script ("jeep") by keys
// held as a new player holds them, accelerate throughout and a steering key at the bends. The
// frames run the race's tasks (the drivers, the cars and their scripts, the physics, the level)
// in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Core/Base/PAxisBox.h"
#include "Input/NInput.h"
#include "Interface/PFontManager.h"
#include "Interface/PInterface.h"
#include "Level/Data/PLine.h"
#include "Level/Data/PSpline.h"
#include "Level/Race/PCinemaCamera.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Sample/NewPlayer.h"
#include "Sample/SampleTestSupport.h"
#include "Script/Functions/PEngineScriptFunctions.h"
#include "Script/Host/PScriptFunctions.h"
#include "ScriptApi/PGameScriptFunctions.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPlayerCar.h"
#include "Weapons/PShot.h"
#include "Weapons/PWeaponsSystem.h"

namespace {

using namespace sampletest;

constexpr float ROAD = 9.0f;          // half width of the asphalt (sample/make_track.py)
constexpr float FRAME = 1.0f / 60.0f;
// The frame times of a slow machine's rows: 60 frames a second, then 5 and 2.5.
constexpr float SLOW_FRAME_TIMES[] = {FRAME, 0.2f, 0.4f};

// One timer's seconds of the world, measured at each of SLOW_FRAME_TIMES (column `column` of
// each row), printed; at 60 frames a second within `near` of `want`, and at the longer frames
// within a few percent of that, and the world's 50 ms a frame that a long frame counts in.
template <std::size_t N>
void ExpectTheWorldsSeconds(const char* name, const std::vector<std::array<float, N>>& measured, std::size_t column,
                            float want, float near) {
    SCOPED_TRACE(name);
    std::printf("%s:", name);
    for (std::size_t f = 0; f < measured.size(); ++f)
        std::printf(" %.2f s at %.0f ms frames", measured[f][column], SLOW_FRAME_TIMES[f] * 1000.0f);
    std::printf("\n");
    EXPECT_NEAR(measured[0][column], want, near);
    for (std::size_t f = 1; f < measured.size(); ++f)
        EXPECT_NEAR(measured[f][column], measured[0][column], 0.03f * measured[0][column] + 0.05f)
            << SLOW_FRAME_TIMES[f] * 1000.0f << " ms frames";
}

// One car's race as the test sees it: its laps over the start line, and how often it was off
// the asphalt.
struct SCarRecord {
    std::vector<float> lapTimes;
    float lapStart = -1.0f;
    float previousX = 0.0f;
    bool isPastHalf = false;
    int frames = 0;
    int offRoadFrames = 0;
    float topSpeed = 0.0f;
    CPLine* node = nullptr;

    float OffRoadShare() const { return float(offRoadFrames) / float(std::max(frames, 1)); }
};

// The scripts' trace, into a file of the test's own while the object lives. The scripts look
// for it when they start: make it before the race.
class CScriptTrace {
public:
    CScriptTrace() {
        std::remove(m_path.c_str());
        setenv("QUELLRUN_TRACE", m_path.c_str(), 1);
    }
    ~CScriptTrace() {
        unsetenv("QUELLRUN_TRACE");
        std::remove(m_path.c_str());
    }
    CScriptTrace(const CScriptTrace&) = delete;
    CScriptTrace& operator=(const CScriptTrace&) = delete;

    // How many times the text stands in it.
    int Count(const std::string& text) const {
        const std::string lines = Text();
        int count = 0;
        for (std::size_t at = lines.find(text); at != std::string::npos; at = lines.find(text, at + 1))
            ++count;
        return count;
    }
    // The numbers that follow the text where it stands after the offset, in their order; the
    // offset moves on to the trace's end.
    std::vector<float> NumbersSince(const std::string& text, std::size_t* offset) const {
        std::ifstream file(m_path, std::ios::binary);
        file.seekg(static_cast<std::streamoff>(*offset));
        const std::string lines((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        *offset += lines.size();
        std::vector<float> numbers;
        for (std::size_t at = lines.find(text); at != std::string::npos; at = lines.find(text, at + 1))
            numbers.push_back(std::strtof(lines.c_str() + at + text.size(), nullptr));
        return numbers;
    }

private:
    std::string Text() const {
        std::ifstream file(m_path);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    std::string m_path = ::testing::TempDir() + "quellrun-lying-trace-" + std::to_string(getpid()) + ".txt";
};

// A car tipped over or tilted as it may come to rest: on either side, on its roof, and leaning
// 50 degrees (as against a bank), which is no reason to put it back. The car's right is +x, its
// front -y; turning it about y brings its right side down for a positive angle.
struct SAttitude {
    const char* name;
    D3DXQUATERNION rotation;
    bool isLying;
};
const SAttitude ATTITUDES[] = {
    {"on its right side", D3DXQUATERNION(0.0f, 0.70710677f, 0.0f, 0.70710677f), true},
    {"on its left side", D3DXQUATERNION(0.0f, -0.70710677f, 0.0f, 0.70710677f), true},
    {"on its roof", D3DXQUATERNION(0.0f, 1.0f, 0.0f, 0.0f), true},
    {"leaning 50 degrees on its left", D3DXQUATERNION(0.0f, -0.42261826f, 0.0f, 0.90630779f), false},
};

// The ground as low as given, as the parts' boxes see it: each box takes in its shadow on the
// plane z = 0.5 (the level's light falls straight down), which is the only height the boxes
// know, so ground lower by d stands to them as that plane d higher over the sample's ground
// (z = 0 beside the road). The level's plane comes back with the object.
class CGroundHeight {
public:
    explicit CGroundHeight(float ground) : m_saved(g_shadowMatrix) {
        const D3DXVECTOR4 light(0.0f, 0.0f, -1.0f, 0.0f);
        const D3DXPLANE plane(0.0f, 0.0f, -1.0f, 0.5f - ground);
        D3DXMatrixShadow(&g_shadowMatrix, &light, &plane);
    }
    ~CGroundHeight() { g_shadowMatrix = m_saved; }
    CGroundHeight(const CGroundHeight&) = delete;
    CGroundHeight& operator=(const CGroundHeight&) = delete;

private:
    D3DXMATRIX m_saved;
};
const float GROUND_HEIGHTS[] = {0.0f, -1.0f, -2.0f};

class SampleRace : public SampleLevel {
protected:
    // The scripts reach the game through its function tables, as at the game's start-up.
    // The physics task is the fixture's: a race's kernel, which lets go of it when the race
    // ends, must not be the last to hold it.
    void SetUp() override {
        SetScriptFunctionTable(ScriptFunctionTable::ENGINE, g_engineScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME, g_gameScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME2, g_gameScriptFunctions2);
        SampleLevel::SetUp();
        m_physicsHeld = m_physics;
    }
    void TearDown() override {
        EndRace();
        m_physicsHeld = nullptr;
        SampleLevel::TearDown();
        for (ScriptFunctionTable table : {ScriptFunctionTable::ENGINE, ScriptFunctionTable::GAME, ScriptFunctionTable::GAME2})
            SetScriptFunctionTable(table, nullptr);
    }

    // The level loaded and started with the race's own task list (the cars' scripts join it at
    // the load), every car unlocked as at "go"; laps enough that nobody finishes. With
    // isSameTasks, in the task list of the race before, which still runs the scripts it started,
    // as the game's one list does from race to race.
    void StartRace(const char* level, bool isSameTasks = false) {
        if (!isSameTasks || !m_tasks)
            m_tasks = std::make_unique<CPTaskKernel>();
        Load(level);
        m_gameData->SetRoundCount(99);
        m_level->Start();
        m_level->GetCinemaCamera()->Reset();
        m_cars = {m_level->GetPlayerCar()};
        for (const auto& car : m_level->GetComputerCars())
            m_cars.push_back(car.Get());
        for (CPPlayerCar* car : m_cars)
            car->SetLocked(false);
        m_records.assign(m_cars.size(), SCarRecord());
        for (SCarRecord& record : m_records)
            record.node = m_level->GetCPathSpline()->GetFirstNode();
        m_clock = 0.0f;
    }
    void EndRace() {
        if (m_level && m_tasks)
            m_level->Stop();
        m_level.reset();
        m_tasks.reset();
        g_taskKernel = &m_kernel;
    }
    // Fresh scripts for the next race: a script stopped and started again would go on where it
    // was, with what it held (the keys of the player's car). What the scripts held goes first.
    void RenewScripts() {
        delete m_scripts;
        CollectGarbage();
        m_scripts = new CPScriptManager();
        EXPECT_TRUE(m_scripts->LoadList());
    }

    // One frame: the race's tasks in their order, as the kernel walks them; then each car's
    // record. The test's clock counts the time the world moved.
    void Frame(float frameTime = FRAME) {
        g_deltaTime = frameTime;
        g_totalTime += frameTime;
        const std::vector<CPRef<CPTask>> tasks(m_tasks->GetActiveTasks().begin(), m_tasks->GetActiveTasks().end());
        for (const CPRef<CPTask>& task : tasks)
            if (task->IsRunning() && !task->IsStopRequested())
                task->Update();
        ++g_frameCount;
        m_clock += CPPhysics::GetWorldFrameTime();
        for (std::size_t i = 0; i < m_cars.size(); ++i)
            Record(*m_cars[i], m_records[i]);
    }

    // How far the car is from the track's centre line, across it.
    float DistanceFromRoad(const CPPlayerCar& car) const {
        CPLine* node = m_level->GetCPathSpline()->GetFirstNode();
        float side = 40.0f;
        m_level->GetCPathSpline()->GetClosestPoint(car.GetPosition(), side, 0, node);
        return std::fabs(side);
    }

    // Laps are counted where the car crosses the start line (x = 0 on the lower straight) after
    // it has been round the far side.
    void Record(const CPPlayerCar& car, SCarRecord& r) {
        const D3DXVECTOR3 at = car.GetPosition();
        float side = 40.0f;
        m_level->GetCPathSpline()->GetClosestPoint(at, side, 0, r.node);
        ++r.frames;
        r.offRoadFrames += std::fabs(side) > ROAD ? 1 : 0;
        r.topSpeed = std::max(r.topSpeed, car.GetCar()->GetSpeed());
        r.isPastHalf = r.isPastHalf || at.y > 0.0f;
        if (at.y < 0.0f && r.previousX < 0.0f && at.x >= 0.0f && (r.isPastHalf || r.lapStart < 0.0f)) {
            if (r.lapStart >= 0.0f)
                r.lapTimes.push_back(m_clock - r.lapStart);
            r.lapStart = m_clock;
            r.isPastHalf = false;
        }
        r.previousX = at.x;
    }

    // The race run for the seconds given (of the world's time), the player's car in a new
    // player's hands, in frames of frameTime.
    void Race(const char* level, float seconds, float frameTime = FRAME) {
        StartRace(level);
        CNewPlayer player;
        player.Press("accelerate", true);
        while (m_clock < seconds) {
            player.Steer(*m_level, *m_level->GetPlayerCar(), m_clock);
            Frame(frameTime);
        }
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            const SCarRecord& r = m_records[i];
            std::printf("%s, %.0f ms frames, %s: off the road %.1f %% of the time, top speed %.1f, laps", level,
                        frameTime * 1000.0f,
                        i == 0 ? "player" : ("computer car " + std::to_string(i - 1)).c_str(), 100.0f * r.OffRoadShare(),
                        r.topSpeed);
            for (float lap : r.lapTimes)
                std::printf(" %.1f", lap);
            std::printf(" s\n");
        }
    }

    // The car put down at the place given in the attitude given, still; the seconds (of the
    // world's time) until its script's trace says it put the car back after lying, up to the
    // limit, in frames of frameTime. A leaning car is held so, still and locked (its driver and
    // the level's stuck rule leave it be), as a car resting against a bank would stay. Put a
    // car down a few units from where it lay the time before.
    float SecondsUntilPutBack(CPPlayerCar& car, const D3DXVECTOR3& place, const SAttitude& attitude,
                              const CScriptTrace& trace, float limit, float frameTime = FRAME) {
        // The car's own script: the player's car's, or the computer cars'.
        const std::string putBack = std::string(car.IsPlayerDriven() ? "jeep" : "enemy") + ": put back after lying";
        const int before = trace.Count(putBack);
        CPhysBody* body = car.GetPhysicData()->GetRigidBody();
        const auto put = [&] {
            car.SetPosition(place);
            car.SetRotation(attitude.rotation);
            body->SetVelocity(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
            body->SetAngularMomentum(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        };
        put();
        car.SetLocked(!attitude.isLying);
        // A computer car lying still would also meet the level's stuck rule at its second check
        // after the car was put down, which falls anywhere from 2 to 4 s later: from a check of
        // its own, that is 4 s, after the script's 3 s. (Put down where it lay the time before,
        // the first check, 2 s later, would already find it stuck.)
        car.SetStuckTimer(0.0f);
        const float start = m_clock;
        while (m_clock - start < limit && trace.Count(putBack) == before) {
            if (!attitude.isLying)
                put();
            Frame(frameTime);
        }
        car.SetLocked(false);
        return m_clock - start;
    }

    // The seconds of the world's time, in frames of frameTime (one at least), until isDone
    // holds (asked after every frame), up to the limit; eachFrame runs before every frame.
    float SecondsUntil(float frameTime, float limit, const std::function<bool()>& isDone,
                       const std::function<void()>& eachFrame = nullptr) {
        const float start = m_clock;
        do {
            if (eachFrame)
                eachFrame();
            Frame(frameTime);
        } while (m_clock - start < limit && !isDone());
        return m_clock - start;
    }

    // The in-race display's script started on its screen and shown for a race as the game shows
    // it, a race frame and a slice of the display after each command; null when it will not start.
    CPRef<CPLuaScript> ShowDisplay(const CPRef<CPInterface>& screen) {
        screen->Load("game_interface", 2);
        CPRef<CPLuaScript> display = m_scripts->GetScript("game_interface");
        if (!display || !display->Start())
            return nullptr;
        for (const auto& [command, params] : {std::pair<const char*, std::string>{"set_screen", ScriptAddressText(screen.Get())},
                                              {"race_start", "race,1"}, {"init_game_interface", ""}, {"set_active", "true"}}) {
            m_scripts->SendCommandByName("game_interface", command, params);
            DisplayFrame(*display);
        }
        return display;
    }
    void DisplayFrame(CPLuaScript& display, float frameTime = FRAME) {
        Frame(frameTime);
        display.Update();
    }

    CPRef<CPTask> m_physicsHeld;
    std::unique_ptr<CPTaskKernel> m_tasks;
    std::vector<CPPlayerCar*> m_cars;
    std::vector<SCarRecord> m_records;
    float m_clock = 0.0f;
};

// The player's weapons against the computer cars: the game tells a hit car's script ("shot" for a
// rocket, "damage" for a tracer or an explosion) and each computer car's own script answers with
// DamagePlayer, so the car that was hit, and only that one, loses health.
TEST_F(SampleRace, ThePlayersShotsDamageTheComputerCarTheyHit) {
    StartRace("level1");
    CPRef<CPWeaponsSystem> weapons = new CPWeaponsSystem();
    // Started by the kernel, as the game starts it.
    ASSERT_TRUE(m_tasks->AddTask(weapons));
    // Held on the grid, as in the countdown.
    for (const auto& car : m_level->GetComputerCars())
        car->SetLocked(true);
    for (int i = 0; i < 60; ++i)
        Frame();
    ASSERT_EQ(m_cars.size(), 3u);
    struct Case {
        const char* weapon;
        std::size_t target;
        float distance, climb;
    } cases[] = {{"rocket1", 1, 28.0f, 0.785f}, {"trasser11", 1, 8.0f, 0.0f}, {"srocket1", 2, 8.0f, 0.0f},
                 {"trasser11", 2, 8.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.weapon) + " at computer car " + std::to_string(c.target - 1));
        std::vector<float> before;
        for (const CPPlayerCar* car : m_cars)
            before.push_back(car->GetHealth());
        // Back along the car's lane from ahead of it, as the jeep's script fires (no owner): the
        // tracers and the small rocket level with the body from 8 units, the rocket launcher's
        // rocket lobbed from where it comes down on the car.
        const D3DXVECTOR3 at = m_cars[c.target]->GetPosition() + D3DXVECTOR3(c.distance, 0.0f, 0.5f);
        weapons->Fire(c.weapon, at, D3DXVECTOR3(-1.0f, 0.0f, c.climb), -1.0f, nullptr, nullptr);
        // The shot's flight, its explosion and the scripts' answers.
        for (int i = 0; i < 240; ++i)
            Frame();
        for (std::size_t i = 0; i < m_cars.size(); ++i) {
            if (i == c.target)
                EXPECT_LT(m_cars[i]->GetHealth(), before[i]);
            else
                EXPECT_EQ(m_cars[i]->GetHealth(), before[i]) << "car " << i;
        }
    }
    weapons->ReleaseShots();
    weapons->Stop();
}

// The player's car back on the road: at once from the reset key, and by its script alone once it
// has lain on either side or on its roof for a few seconds (the level's stuck rule spares the car
// the player drives), on the sample's ground and on ground 1 and 2 lower, below the plane that
// every part's box took its shadow on. A car lying for less is left as it is, and so is one
// leaning on a bank.
TEST_F(SampleRace, ThePlayersCarIsPutBackByTheResetKeyAndAfterLyingAFewSeconds) {
    CScriptTrace trace;
    StartRace("level1");
    CPPlayerCar& car = *m_level->GetPlayerCar();
    CNewPlayer player;
    for (int i = 0; i < 60; ++i)
        Frame();
    const auto distanceFromRoad = [&] { return DistanceFromRoad(car); };
    const auto up = [&] { return car.GetWorldMatrix()._33; };

    // Reset key: from 30 units out on the grass back onto the asphalt, upright.
    car.SetPosition(car.GetPosition() + D3DXVECTOR3(0.0f, -30.0f, 0.0f));
    for (int i = 0; i < 30; ++i)
        Frame();
    ASSERT_GT(distanceFromRoad(), ROAD);
    player.Press("reset", true);
    Frame();
    player.Press("reset", false);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_LT(distanceFromRoad(), ROAD);
    EXPECT_GT(up(), 0.9f);

    // On the grass beside the road, so that the put-back shows as a move onto it too; on the
    // sample's ground and on ground lower down.
    const D3DXVECTOR3 beside = car.GetPosition() + D3DXVECTOR3(0.0f, -20.0f, 1.0f);
    for (const float ground : GROUND_HEIGHTS) {
        const CGroundHeight plane(ground);
        for (const SAttitude& attitude : ATTITUDES) {
            SCOPED_TRACE(std::string(attitude.name) + " on ground at " + std::to_string(ground));
            const float lying = SecondsUntilPutBack(car, beside, attitude, trace, 6.0f);
            if (!attitude.isLying) {
                EXPECT_GE(lying, 6.0f) << "put back";
                continue;
            }
            EXPECT_GT(lying, 2.0f) << "left lying a moment first";
            EXPECT_LT(lying, 5.0f);
            for (int i = 0; i < 30; ++i)
                Frame();
            EXPECT_GT(up(), 0.9f);
            EXPECT_LT(distanceFromRoad(), ROAD);
        }
    }
}

// The wreck of the player's car stays on the ground until its return. The game leaves a wreck to
// roll on freely and puts it back only at its return, 4 s later; the sample's ground ends 30 from
// the centre line, where the land plane beyond it is drawn but holds nothing up. Burnt at speed
// heading off the road, straight out over the outer verge and straight in over the inner one, the
// wreck must not run over that edge: fallen through the land, it takes the cameras after it, and
// the picture shows the sky over a black underside of the world until the return.
TEST_F(SampleRace, ThePlayersWreckStaysOnTheGroundUntilItsReturn) {
    constexpr float GROUND_EDGE = 30.0f;   // sample/make_track.py
    constexpr float LAND = -0.6f;
    const struct {
        const char* name;
        float across;   // the side of the centre line the car starts on and heads for: -y is out
    } cases[] = {{"out over the outer verge", -1.0f}, {"in over the inner verge", 1.0f}};
    bool isFirst = true;
    for (const float frameTime : {FRAME, 0.2f}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(frameTime * 1000.0f) + " ms frames");
            if (!isFirst) {
                EndRace();
                RenewScripts();
            }
            isFirst = false;
            StartRace("level1");
            CPPlayerCar& car = *m_level->GetPlayerCar();
            SecondsUntil(frameTime, 0.5f, [] { return false; });
            // 6 off the centre line of the lower straight (y = -90), heading straight for the edge
            // 24 further on at 40 a second, near the sample car's top speed on nitro. The car's
            // front is its -y: turned half round about z for the inner verge.
            D3DXVECTOR3 place = car.GetPosition();
            place.y = -90.0f + 6.0f * c.across;
            car.SetPosition(place);
            car.SetRotation(c.across < 0.0f ? D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f)
                                            : D3DXQUATERNION(0.0f, 0.0f, 1.0f, 0.0f));
            car.UpdateTransforms();
            CPhysBody* body = car.GetPhysicData()->GetRigidBody();
            body->SetVelocity(D3DXVECTOR3(0.0f, 40.0f * c.across, 0.0f));
            body->SetAngularMomentum(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
            Frame(frameTime);
            car.Damage(car.GetMaxHealth(), nullptr);
            ASSERT_LE(car.GetHealth(), 0.0f);

            float lowest = car.GetPosition().z, farthest = DistanceFromRoad(car);
            const float back = SecondsUntil(frameTime, 6.0f, [&] {
                if (car.GetHealth() > 0.0f)
                    return true;
                lowest = std::min(lowest, car.GetPosition().z);
                farthest = std::max(farthest, DistanceFromRoad(car));
                return false;
            });
            EXPECT_NEAR(back, 4.0f, 0.1f) << "the wreck's return";
            EXPECT_LT(farthest, GROUND_EDGE) << "the wreck ran over the ground's edge";
            EXPECT_GT(lowest, LAND) << "the wreck fell through the land";
            std::printf("%s, %.0f ms frames: the wreck went %.1f from the centre line, down to %.2f\n", c.name,
                        frameTime * 1000.0f, farthest, lowest);
        }
    }
}

// A computer car held fast beside the road (as if wedged against something) cannot drive out by
// itself: the level's stuck rule (a car that moved less than a unit between two of its checks,
// 2 s apart) puts it back on the road, and its driver takes it on along the track.
TEST_F(SampleRace, AStuckComputerCarIsPutBackOnTheTrackAndDrivesOn) {
    StartRace("level1");
    // Under way along the lower straight.
    for (int i = 0; i < 120; ++i)
        Frame();
    ASSERT_EQ(m_cars.size(), 3u);
    CPPlayerCar& car = *m_cars[1];
    const auto distanceFromRoad = [&] { return DistanceFromRoad(car); };

    // On the grass inside the oval, held there until the game moves it.
    const D3DXVECTOR3 held = car.GetPosition() + D3DXVECTOR3(0.0f, 20.0f, 0.5f);
    float stuck = 0.0f;
    for (; stuck < 8.0f; stuck += FRAME) {
        car.SetPosition(held);
        car.GetPhysicData()->GetRigidBody()->SetVelocity(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        Frame();
        if (distanceFromRoad() < ROAD)
            break;
    }
    // The first check after the car was moved sees it far from where the last one left it.
    EXPECT_GT(stuck, 1.9f) << "put back by the stuck rule, not at once";
    EXPECT_LT(stuck, 4.2f);

    const D3DXVECTOR3 putBack = car.GetPosition();
    for (int i = 0; i < 300; ++i)
        Frame();
    const D3DXVECTOR3 driven = car.GetPosition() - putBack;
    EXPECT_GT(D3DXVec3Length(&driven), 40.0f);
    EXPECT_LT(distanceFromRoad(), ROAD);
    EXPECT_GT(car.GetWorldMatrix()._33, 0.9f);
}

// A computer car on either side or on its roof beside the road is put back on it by its script
// after lying a few seconds, on the sample's ground and on lower ground; one leaning on a bank is
// left as it is. (The level's stuck rule puts a car that lies still back as well, at its second
// check, 2 to 4 s after the car came to rest: each time is taken from a check of its own, so that
// the script is seen doing it.)
TEST_F(SampleRace, AComputerCarOnItsSideOrRoofIsPutBackOnTheTrack) {
    CScriptTrace trace;
    StartRace("level1");
    for (int i = 0; i < 120; ++i)
        Frame();
    ASSERT_EQ(m_cars.size(), 3u);
    CPPlayerCar& car = *m_cars[1];
    // On the grass inside the oval, beside the lower straight, each time 4 units along from the
    // time before; on the sample's ground and on ground lower down.
    const D3DXVECTOR3 beside = car.GetPosition() + D3DXVECTOR3(0.0f, 20.0f, 1.0f);
    int row = 0;
    for (const float ground : GROUND_HEIGHTS) {
        const CGroundHeight plane(ground);
        for (const SAttitude& attitude : ATTITUDES) {
            SCOPED_TRACE(std::string(attitude.name) + " on ground at " + std::to_string(ground));
            const D3DXVECTOR3 along(float(row++ % 3) * 4.0f - 4.0f, 0.0f, 0.0f);
            const float lying = SecondsUntilPutBack(car, beside + along, attitude, trace, 8.0f);
            if (!attitude.isLying) {
                EXPECT_GE(lying, 8.0f) << "put back";
                continue;
            }
            EXPECT_GT(lying, 2.0f) << "left lying a moment first";
            EXPECT_LT(lying, 5.0f);
            for (int i = 0; i < 30; ++i)
                Frame();
            EXPECT_GT(car.GetWorldMatrix()._33, 0.9f);
            EXPECT_LT(DistanceFromRoad(car), ROAD);
        }
    }
}

// The in-race display's script starts each race clean: the last race's final place and medal are
// gone when the next race is first shown (its trace tells what the display then shows).
TEST_F(SampleRace, EachRaceIsShownWithACleanDisplay) {
    const std::string trace = ::testing::TempDir() + "quellrun-display-trace-" + std::to_string(getpid()) + ".txt";
    std::remove(trace.c_str());
    setenv("QUELLRUN_TRACE", trace.c_str(), 1);
    CPRef<CPInterface> screen = new CPInterface;
    screen->Load("game_interface", 2);
    CPRef<CPLuaScript> display = m_scripts->GetScript("game_interface");
    ASSERT_TRUE(display && display->Start());
    const auto send = [&](const char* command, const std::string& params) {
        m_scripts->SendCommandByName("game_interface", command, params);
        for (int i = 0; i < 3; ++i)
            display->Update();
    };
    send("set_screen", ScriptAddressText(screen.Get()));
    for (int race = 0; race < 2; ++race) {
        send("race_start", "race,1");
        send("set_active", "true");
        send("place", "1st");
        send("medals", "gold");
    }
    unsetenv("QUELLRUN_TRACE");
    display->Stop();
    std::ifstream file(trace);
    const std::string lines((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(trace.c_str());
    std::vector<std::string> shown;
    for (std::size_t at = lines.find("game_interface: race shown "); at != std::string::npos;
         at = lines.find("game_interface: race shown ", at + 1))
        shown.push_back(lines.substr(at, lines.find('\n', at) - at));
    ASSERT_EQ(shown.size(), 2u) << lines;
    EXPECT_EQ(shown[1], "game_interface: race shown place |message ") << lines;
}

// The health on the race's panel follows the damage the car takes within a second, though a hit
// sends the display nothing (only weapon and pick-up events refresh the panel).
TEST_F(SampleRace, ThePanelsHealthFollowsTheDamageTakenWithinASecond) {
    StartRace("level1");
    CPRef<CPInterface> screen = new CPInterface;
    const CPRef<CPLuaScript> display = ShowDisplay(screen);
    ASSERT_TRUE(display);
    const auto frame = [&] { DisplayFrame(*display); };
    const auto life = [&] {
        const SPTextEntry* text = screen->FindText("life");
        return text ? text->text : std::string("(none)");
    };
    ASSERT_EQ(life(), "100");

    m_level->GetPlayerCar()->Damage(37.0f, nullptr);
    float waited = 0.0f;
    for (; waited < 3.0f && life() != "063"; waited += FRAME)
        frame();
    EXPECT_EQ(life(), "063");
    EXPECT_LE(waited, 1.05f);
    display->Stop();
}

// The panel names its rows: each label shows the strings' text for the key the display's file
// gives it. Beside the nitro bar the display shows "ON" while the car has nitro, and otherwise the
// key that gives it in brackets, as the bindings have it now (the options screen may bind another).
TEST_F(SampleRace, ThePanelNamesItsRowsAndTheNitroBarShowsOnOrItsKey) {
    StartRace("level1");
    CPFontManager fonts;
    fonts.LoadFonts();
    CPRef<CNInput> input = new CNInput();
    ASSERT_EQ(input->LoadActions("Actions.cfg"), 0);
    CPRef<CPInterface> screen = new CPInterface;
    const CPRef<CPLuaScript> display = ShowDisplay(screen);
    ASSERT_TRUE(display);
    const auto frame = [&] { DisplayFrame(*display); };
    // A label keeps no text of its own, only its glyphs: they are those of the text wanted, in its
    // font at its place.
    const auto glyphs = [](const CPGameObject& object) {
        return static_cast<CPRenderObject*>(object.GetRepresentation())->GetVertices();
    };
    const std::pair<const char*, const char*> labels[] = {
        {"weapons_label", "Weapons"}, {"life_label", "Health"}, {"mines_label", "Mines"}, {"super_label", "Super"},
        {"kills_label", "Kills"},     {"ammo_label", "Ammo"},   {"heat_label", "Heat"},   {"nitro_label", "Nitro"}};
    for (const auto& [name, label] : labels) {
        SCOPED_TRACE(name);
        const SPTextEntry* entry = screen->FindText(name);
        ASSERT_NE(entry, nullptr);
        CPRef<CPGameObject> wanted = new CPGameObject("text");
        wanted->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(new CPRenderObject(wanted.Get())));
        BuildText(wanted, entry->x, entry->y, entry->fontName, label);
        const std::vector<CPVertex> shown = glyphs(*entry->object), built = glyphs(*wanted);
        ASSERT_EQ(shown.size(), built.size()) << "4 a letter";
        EXPECT_EQ(std::memcmp(shown.data(), built.data(), shown.size() * sizeof(CPVertex)), 0);
    }

    // The nitro key held, let go; then the same with the key bound anew.
    const auto text = [&](const char* name) {
        const SPTextEntry* entry = screen->FindText(name);
        return entry ? entry->text : std::string("(none)");
    };
    const auto litCells = [&] {
        int lit = 0;
        for (int i = 1; i <= 10; ++i)
            lit += screen->FindControl("nitro" + std::to_string(i))->IsVisible() ? 1 : 0;
        return lit;
    };
    CNewPlayer player;
    struct Case {
        const char* key;
        const char* shown;
    } cases[] = {{"Space", "(Space)"}, {"N", "(N)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        input->SetAction("Nitro", c.key, false);
        player.Press("nitro", true);
        for (int i = 0; i < 3; ++i)
            frame();
        EXPECT_EQ(text("nitro_state"), "ON");
        EXPECT_EQ(litCells(), 10);
        player.Press("nitro", false);
        for (int i = 0; i < 3; ++i)
            frame();
        EXPECT_EQ(text("nitro_state"), c.shown);
        EXPECT_EQ(litCells(), 0);
    }
    display->Stop();
}

// What the race's panel shows of a window or a text, as the player sees it.
bool IsShown(const CPInterface& screen, const std::string& window) {
    const CPWindow* control = screen.FindControl(window);
    return control && control->IsVisible();
}
std::string TextOf(CPInterface& screen, const std::string& name) {
    const SPTextEntry* entry = screen.FindText(name);
    return entry ? entry->text : std::string("(none)");
}
// The mine window and count ("02 lit", "00 empty"), and the Super cells, lit S or dark -.
std::string MinesShown(CPInterface& screen) {
    return TextOf(screen, "mines") + (IsShown(screen, "mines") ? " lit" : "") +
           (IsShown(screen, "no_mina") ? " empty" : "");
}
std::string SuperCells(const CPInterface& screen) {
    std::string shown;
    for (int i = 1; i <= 3; ++i) {
        const std::string cell = std::to_string(i);
        shown += IsShown(screen, "super" + cell) ? "S" : IsShown(screen, "nosuper" + cell) ? "-" : "?";
    }
    return shown;
}
int LitAmmoCells(const CPInterface& screen) {
    int lit = 0;
    for (int i = 1; i <= 17; ++i)
        lit += IsShown(screen, "bullet" + std::to_string(i)) ? 1 : 0;
    return lit;
}
// The flying shots of one weapon.
std::vector<CPRef<CPShot>> ShotsOf(const CPWeaponsSystem& weapons, const std::string& name) {
    std::vector<CPRef<CPShot>> shots;
    for (const CPRef<CPShot>& shot : weapons.GetActiveShots())
        if (shot->GetWeaponName() == name)
            shots.push_back(shot);
    return shots;
}

// Over the start of every race the letterbox shows the keys the game answers to, each with what it
// does, as the key bindings give them: among them "LAlt: Super weapon" and "M: Drop mine", the
// super weapon's and the mine's keys.
TEST_F(SampleRace, TheStartShotsCaptionListsTheKeysWithWhatEachDoes) {
    CPRef<CNInput> input = new CNInput();
    ASSERT_EQ(input->LoadActions("Actions.cfg"), 0);
    CPRef<CPInterface> screen = new CPInterface;
    screen->Load("stripes", 3);
    const CPRef<CPLuaScript> stripes = m_scripts->GetScript("stripes");
    ASSERT_TRUE(stripes && stripes->Start());
    m_scripts->SendCommandByName("stripes", "set_screen", ScriptAddressText(screen.Get()));
    // The level started as a race starts: its start shot runs, with its caption.
    m_tasks = std::make_unique<CPTaskKernel>();
    Load("level1");
    m_level->Start();
    const CPCinemaCamera& cinema = *m_level->GetCinemaCamera();
    ASSERT_TRUE(cinema.IsActive());
    for (int i = 0; i < 30 && TextOf(*screen, "caption").empty(); ++i) {
        Frame();
        stripes->Update();
    }
    EXPECT_TRUE(cinema.IsActive()) << "the start shot is over";
    const std::string caption = TextOf(*screen, "caption");
    for (const char* item : {"Up: Accelerate", "LCtrl: Fire", "LAlt: Super weapon", "M: Drop mine", "Space: Nitro"})
        EXPECT_NE(caption.find(item), std::string::npos) << item << " in\n" << caption;
    stripes->Stop();
}

// A race with the weapons system running and the in-race display on, every car held on the grid
// and the race not yet started, as through the countdown; keys pressed as a player presses them.
// The scripts' trace is the test's.
class SampleRaceSupply : public SampleRace {
protected:
    void SetUp() override {
        SampleRace::SetUp();
        m_trace = std::make_unique<CScriptTrace>();
        StartRace("level1");
        m_weapons = new CPWeaponsSystem();
        ASSERT_TRUE(m_tasks->AddTask(m_weapons));
        m_screen = new CPInterface;
        m_display = ShowDisplay(m_screen);
        ASSERT_TRUE(m_display);
        for (CPPlayerCar* car : m_cars)
            car->SetLocked(true);
        m_level->SetRaceRunning(false);
    }
    // The next race of a career, on level1 again: the level and its weapons made anew, the scripts
    // kept, so that the car's script goes on with what it held (as between a career's races); the
    // display told of the race as the game tells it, every car held on the grid until Go.
    void NextRace() {
        m_weapons->ReleaseShots();
        m_weapons->Stop();
        m_level->Stop();
        m_level.reset();
        StartRace("level1", true);
        m_weapons = new CPWeaponsSystem();
        ASSERT_TRUE(m_tasks->AddTask(m_weapons));
        for (const auto& [command, params] : {std::pair<const char*, const char*>{"race_start", "race,1"},
                                              {"init_game_interface", ""}, {"set_active", "true"}}) {
            m_scripts->SendCommandByName("game_interface", command, params);
            DisplayFrame(*m_display);
        }
        for (CPPlayerCar* car : m_cars)
            car->SetLocked(true);
        m_level->SetRaceRunning(false);
    }
    void TearDown() override {
        if (m_display)
            m_display->Stop();
        m_display = nullptr;
        if (m_weapons) {
            m_weapons->ReleaseShots();
            m_weapons->Stop();
        }
        m_weapons = nullptr;
        SampleRace::TearDown();
        m_trace.reset();
    }
    void Frames(float seconds) {
        for (const float start = m_clock; m_clock - start < seconds;)
            DisplayFrame(*m_display);
    }
    // Down for a frame, then up, and a few frames for the scripts to answer.
    void Tap(const char* action) {
        m_keys.Press(action, true);
        DisplayFrame(*m_display);
        m_keys.Press(action, false);
        Frames(0.1f);
    }
    // "GO!": the race's clocks run and the cars are let go.
    void Go() {
        m_level->SetRaceRunning(true);
        for (CPPlayerCar* car : m_cars)
            car->SetLocked(false);
    }

    std::unique_ptr<CScriptTrace> m_trace;
    CPRef<CPWeaponsSystem> m_weapons;
    CPRef<CPInterface> m_screen;
    CPRef<CPLuaScript> m_display;
    CNewPlayer m_keys;
};

// M lays one of the set-up's mines (the weapon table's mina1, which goes off by its timer) a few
// units behind the car, once the race has started and while the car is not wrecked, three a race:
// the panel's mine count falls from 03 to 00, its window lit while any are left.
TEST_F(SampleRaceSupply, TheMineKeyLaysTheSetUpsMinesBehindTheCarThreeARace) {
    CPPlayerCar& car = *m_level->GetPlayerCar();
    const auto mines = [&] { return ShotsOf(*m_weapons, "mina1").size(); };
    const auto panel = [&] { return MinesShown(*m_screen); };
    EXPECT_EQ(panel(), "03 lit");
    Tap("mine");
    EXPECT_EQ(mines(), 0u) << "before GO";
    EXPECT_EQ(panel(), "03 lit");

    Go();
    Tap("mine");
    ASSERT_EQ(mines(), 1u);
    EXPECT_EQ(panel(), "02 lit");
    // Behind the car along its heading (its front is -y in its own frame), on its line.
    const D3DXVECTOR3 offset = ShotsOf(*m_weapons, "mina1")[0]->GetPosition() - car.GetPosition();
    const D3DXMATRIX& world = car.GetWorldMatrix();
    const float along = -world._21 * offset.x - world._22 * offset.y;
    const float across = world._11 * offset.x + world._12 * offset.y;
    EXPECT_LT(along, -3.0f);
    EXPECT_GT(along, -7.0f);
    EXPECT_LT(std::fabs(across), 1.0f);

    // Wrecked: none until the car is back.
    car.Damage(1000.0f, nullptr);
    Tap("mine");
    EXPECT_EQ(mines(), 1u) << "from the wreck";
    EXPECT_EQ(panel(), "02 lit");
    for (const float start = m_clock; car.GetHealth() <= 0.0f && m_clock - start < 8.0f;)
        DisplayFrame(*m_display);
    ASSERT_GT(car.GetHealth(), 0.0f);

    // The other two, then no more (the first still lies on its 12 s timer).
    for (const char* left : {"01 lit", "00 empty", "00 empty"}) {
        Tap("mine");
        EXPECT_EQ(panel(), left);
    }
    EXPECT_EQ(mines(), 3u);
}

// LAlt fires the set-up's super weapon (player.dat gives one) once the race has started: the weapon
// table's full-screen flash, once a race; the panel's Super cell goes dark; the computer car within
// its reach takes a blast that damages it and throws it up, the one held far away nothing.
TEST_F(SampleRaceSupply, TheSuperWeaponKeyFiresTheFlashOnceAndBlastsTheComputerCarsInReach) {
    ASSERT_EQ(m_cars.size(), 3u);
    CPPlayerCar &nearCar = *m_cars[1], &farCar = *m_cars[2];
    // The far car on the upper straight, some 200 units away, held there.
    const D3DXVECTOR3 far(120.0f, 85.0f, farCar.GetPosition().z + 0.5f);
    const auto holdFar = [&] {
        farCar.SetPosition(far);
        farCar.GetPhysicData()->GetRigidBody()->SetVelocity(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    };
    const auto cells = [&] { return SuperCells(*m_screen); };
    const auto flashes = [&] { return ShotsOf(*m_weapons, "super").size(); };
    holdFar();
    Frames(0.5f);
    EXPECT_EQ(cells(), "S--");
    Tap("fire2");
    EXPECT_EQ(flashes(), 0u) << "before GO";
    EXPECT_EQ(cells(), "S--");

    Go();
    // Both computer cars stay where they are: the near one beside the player on the grid.
    nearCar.SetLocked(true);
    farCar.SetLocked(true);
    const float nearHeight = nearCar.GetPosition().z;
    Tap("fire2");
    EXPECT_EQ(flashes(), 1u);
    EXPECT_EQ(cells(), "---");
    float highest = nearHeight;
    for (const float start = m_clock; m_clock - start < 2.5f;) {
        holdFar();
        DisplayFrame(*m_display);
        highest = std::max(highest, nearCar.GetPosition().z);
    }
    EXPECT_LT(nearCar.GetHealth(), nearCar.GetMaxHealth());
    EXPECT_GT(highest, nearHeight + 0.5f) << "thrown up";
    EXPECT_EQ(farCar.GetHealth(), farCar.GetMaxHealth());
    EXPECT_EQ(flashes(), 0u) << "the flash is over";
    Tap("fire2");
    EXPECT_EQ(flashes(), 0u) << "one a race";
    EXPECT_EQ(cells(), "---");
}

// Each weapon slot has its rounds for a race, which the car's firing spends: the panel's Ammo row
// shows the current slot's share on its 17 cells (rounded as the display functions round) and falls
// as the machine gun fires; the rocket launcher's 20 rockets go, and then the fire key held fires
// nothing; changing weapons shows the other slot's share.
TEST_F(SampleRaceSupply, TheAmmoRowFallsWithFiringAndAnEmptySlotFiresNothing) {
    const CScriptTrace& trace = *m_trace;
    const auto expected = [](int fired, int rounds) {
        return int(std::floor(float(rounds - fired) / float(rounds) * 17.0f + 0.5f));
    };
    EXPECT_EQ(LitAmmoCells(*m_screen), 17);
    const auto hold = [&](float seconds) {
        m_keys.Press("fire", true);
        Frames(seconds);
        m_keys.Press("fire", false);
        Frames(0.1f);
    };

    hold(5.0f);
    const int bullets = trace.Count("jeep: shot trasser11 ");
    EXPECT_GT(bullets, 40);
    EXPECT_LT(bullets, 60);
    EXPECT_EQ(LitAmmoCells(*m_screen), expected(bullets, 300));
    EXPECT_LT(LitAmmoCells(*m_screen), 17);

    Tap("next_weapon");
    EXPECT_EQ(LitAmmoCells(*m_screen), 17) << "the rocket launcher's";
    hold(13.0f);
    EXPECT_EQ(trace.Count("jeep: shot rocket1 "), 20);
    EXPECT_EQ(LitAmmoCells(*m_screen), 0);
    hold(1.5f);
    EXPECT_EQ(trace.Count("jeep: shot rocket1 "), 20) << "from an empty slot";

    Tap("prev_weapon");
    EXPECT_EQ(LitAmmoCells(*m_screen), expected(bullets, 300)) << "the machine gun's";
    EXPECT_EQ(trace.Count("jeep: shot trasser11 "), bullets);
}

// A second race brings full supplies before its "GO!": the mines, the super weapon and each
// slot's rounds the first race spent are filled again, neither carried over nor added to what was
// left. The panel shows them full on the grid; then exactly 3 mines, 1 flash and 20 rockets go.
TEST_F(SampleRaceSupply, TheNextRaceStartsWithFullSupplies) {
    const CScriptTrace& trace = *m_trace;
    const auto mines = [&] { return MinesShown(*m_screen); };
    const auto supers = [&] { return SuperCells(*m_screen); };
    const auto hold = [&](float seconds) {
        m_keys.Press("fire", true);
        Frames(seconds);
        m_keys.Press("fire", false);
        Frames(0.1f);
    };
    // The first race spends some of everything: two mines, the flash, bullets and rockets.
    Go();
    Tap("mine");
    Tap("mine");
    Tap("fire2");
    hold(3.0f);
    Tap("next_weapon");
    hold(3.0f);
    ASSERT_EQ(mines(), "01 lit");
    ASSERT_EQ(supers(), "---");
    ASSERT_LT(LitAmmoCells(*m_screen), 17) << "the rockets'";
    Tap("prev_weapon");
    ASSERT_LT(LitAmmoCells(*m_screen), 17) << "the machine gun's";

    ASSERT_NO_FATAL_FAILURE(NextRace());
    Frames(0.5f);
    EXPECT_EQ(mines(), "03 lit") << "on the grid";
    EXPECT_EQ(supers(), "S--") << "on the grid";
    EXPECT_EQ(LitAmmoCells(*m_screen), 17) << "the machine gun's, on the grid";
    Tap("next_weapon");
    EXPECT_EQ(LitAmmoCells(*m_screen), 17) << "the rockets', on the grid";

    Go();
    const int minesBefore = trace.Count("jeep: mine "), flashesBefore = trace.Count("jeep: super ");
    const int rocketsBefore = trace.Count("jeep: shot rocket1 ");
    for (const char* left : {"02 lit", "01 lit", "00 empty", "00 empty"}) {
        Tap("mine");
        EXPECT_EQ(mines(), left);
    }
    Tap("fire2");
    Tap("fire2");
    EXPECT_EQ(supers(), "---");
    hold(11.5f);
    EXPECT_EQ(trace.Count("jeep: mine ") - minesBefore, 3);
    EXPECT_EQ(trace.Count("jeep: super ") - flashesBefore, 1);
    EXPECT_EQ(trace.Count("jeep: shot rocket1 ") - rocketsBefore, 20);
    EXPECT_EQ(LitAmmoCells(*m_screen), 0);
}

// The standing ("Place n of 3") shows once it means something. Through the countdown every car's
// score is level (nobody's progress is counted yet) and the panel then lists the player first; so
// it is in the first moments after "GO!", before the cars reach the track point whose passing
// counts them (held here for longer than the display takes to look again). A player slow off the
// line sees "Place 3 of 3" first, with both computer cars away ahead.
TEST_F(SampleRaceSupply, TheStandingShowsOnceTheCarsProgressIsCounted) {
    std::set<std::string> shown;
    for (const float start = m_clock; m_clock - start < 3.0f;) {
        DisplayFrame(*m_display);
        shown.insert(TextOf(*m_screen, "place"));
    }
    EXPECT_EQ(shown, std::set<std::string>{""}) << "the countdown";
    Go();
    for (CPPlayerCar* car : m_cars)
        car->SetLocked(true);
    for (const float start = m_clock; m_clock - start < 1.5f;) {
        DisplayFrame(*m_display);
        shown.insert(TextOf(*m_screen, "place"));
    }
    EXPECT_EQ(shown, std::set<std::string>{""}) << "the first moments after GO";

    Go();
    std::string first;
    for (const float start = m_clock; first.empty() && m_clock - start < 6.0f;) {
        DisplayFrame(*m_display);
        first = TextOf(*m_screen, "place");
    }
    EXPECT_EQ(first, "Place 3 of 3");
    // Then the player drives, and the place follows.
    m_keys.Press("accelerate", true);
    Frames(1.0f);
    EXPECT_NE(TextOf(*m_screen, "place"), "");
}

// The standing counts the computer cars ahead of the player, not those behind. The player waits
// on the grid (at its front) while both computer cars drive off, then drives on while each of them
// in turn stops beside the road, the second some seconds after the first: passed by the player,
// each falls behind, and the place follows, "Place 2 of 3" and then "Place 1 of 3". Each place
// shown is the one the cars' scores give in the frame it is shown.
TEST_F(SampleRaceSupply, TheStandingCountsOnlyTheCarsAheadOfThePlayer) {
    ASSERT_EQ(m_cars.size(), 3u);
    CPPlayerCar& player = *m_cars[0];
    const auto score = [](const CPRoundTimes& record) { return record.progressTotal * record.roundCounter; };
    // The player's place by the scores the panel sorts; a computer car level with the player is
    // listed after the player.
    const auto place = [&] {
        int ahead = 0;
        for (const char* key : {"0", "1"})
            ahead += score(m_gameData->GetCarRoundTimes(key)) > score(m_gameData->GetRoundTimes()) ? 1 : 0;
        return "Place " + std::to_string(ahead + 1) + " of 3";
    };
    // Where each stopped car is held: beside the road, 16 to the car's right of where it stopped.
    std::vector<std::pair<CPPlayerCar*, D3DXVECTOR3>> held;
    const auto stop = [&](CPPlayerCar& car) {
        const D3DXMATRIX& world = car.GetWorldMatrix();
        held.emplace_back(&car, car.GetPosition() + D3DXVECTOR3(world._11, world._12, 0.0f) * 16.0f);
        car.SetLocked(true);
    };
    // The places shown in their order, and those the scores did not give.
    std::string shown, last, wrong;
    const auto drive = [&](float seconds) {
        for (const float start = m_clock; m_clock - start < seconds;) {
            for (const auto& [car, at] : held) {
                car->SetPosition(at);
                car->GetPhysicData()->GetRigidBody()->SetVelocity(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
            }
            m_keys.Steer(*m_level, player, m_clock);
            DisplayFrame(*m_display);
            const std::string text = TextOf(*m_screen, "place");
            if (text.empty() || text == last)
                continue;
            last = text;
            shown += text + "; ";
            if (text != place())
                wrong += "\"" + text + "\" shown, " + place() + " by the scores\n";
        }
    };
    Go();
    drive(2.0f);
    m_keys.Press("accelerate", true);
    stop(*m_cars[1]);
    drive(3.0f);
    stop(*m_cars[2]);
    drive(12.0f);
    std::printf("shown: %s\n", shown.c_str());
    EXPECT_EQ(wrong, "");
    EXPECT_TRUE(shown.find("Place 2 of 3; Place 1 of 3; ") != std::string::npos) << shown;
    EXPECT_EQ(last, "Place 1 of 3");
    EXPECT_EQ(place(), "Place 1 of 3");
}

// The burn's reason: "Engine overheated" comes as the wreck shot switches the race display off. It
// shows when the display comes back, for the message's 3 seconds; an opponent's crash told during
// the shot shows with it.
TEST_F(SampleRaceSupply, TheBurnsReasonShowsWhenTheDisplayComesBack) {
    Go();
    Frames(0.5f);
    CPPlayerCar& car = *m_level->GetPlayerCar();
    const CPCinemaCamera& cinema = *m_level->GetCinemaCamera();
    // What the engine does when nitro burns it out.
    car.Damage(car.GetMaxHealth(), nullptr);
    Frames(0.1f);
    ASSERT_TRUE(cinema.IsActive());
    Frames(1.0f);
    m_cars[1]->Damage(1000.0f, nullptr);
    while (cinema.IsActive() && m_clock < 30.0f)
        DisplayFrame(*m_display);
    // The display's "set_active" is taken in its next slice.
    DisplayFrame(*m_display);
    const float back = m_clock;
    std::string message = TextOf(*m_screen, "message");
    EXPECT_EQ(message, "Engine overheated^An opponent crashed");
    while (TextOf(*m_screen, "message") == message && m_clock - back < 6.0f)
        DisplayFrame(*m_display);
    EXPECT_GT(m_clock - back, 2.9f);
    EXPECT_LT(m_clock - back, 3.2f);
    EXPECT_EQ(TextOf(*m_screen, "message"), "");
}

// The panel's Health cell shows the car's health in every frame the display is on: the wreck
// shot switches the display off as the car is wrecked; it comes back while the wreck still stands
// there, with no health ("000"), and the car put back 4 s after the crash has its 100 at once.
// Each way to a wreck: nitro's burn, and a hit on a car that a hit had dented first.
TEST_F(SampleRaceSupply, ThePanelsHealthIsTheCarsThroughTheWreckAndThePutBack) {
    Go();
    Frames(0.5f);
    CPPlayerCar& car = *m_level->GetPlayerCar();
    const CPCinemaCamera& cinema = *m_level->GetCinemaCamera();
    const struct {
        const char* name;
        float dent, blow;
    } cases[] = {{"burnt out", 0.0f, car.GetMaxHealth()}, {"wrecked by a hit", 37.0f, 1000.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dent > 0.0f) {
            car.Damage(c.dent, nullptr);
            Frames(1.5f);
            ASSERT_EQ(TextOf(*m_screen, "life"), "063");
        }
        car.Damage(c.blow, nullptr);
        const float crash = m_clock;
        // Each span of frames in which the display was on and showed what the car did not have,
        // in seconds after the crash.
        std::string wrong, span;
        float spanStart = 0.0f, spanEnd = 0.0f;
        const auto closeSpan = [&] {
            if (!span.empty()) {
                char times[48];
                std::snprintf(times, sizeof times, " from %.2f to %.2f s\n", spanStart, spanEnd);
                wrong += span + times;
            }
            span.clear();
        };
        int wreckFrames = 0, backFrames = 0;
        while (m_clock - crash < 6.0f) {
            DisplayFrame(*m_display);
            if (cinema.IsActive())
                continue;
            char health[8];
            std::snprintf(health, sizeof health, "%03d", static_cast<int>(car.GetHealth()));
            const std::string shown = TextOf(*m_screen, "life");
            (car.GetHealth() > 0.0f ? backFrames : wreckFrames) += 1;
            const std::string now = shown == health ? "" : "\"" + shown + "\" shown, health " + health;
            if (now != span) {
                closeSpan();
                span = now;
                spanStart = m_clock - crash;
            }
            spanEnd = m_clock - crash;
        }
        closeSpan();
        EXPECT_EQ(wrong, "");
        EXPECT_GT(wreckFrames, 30) << "the wreck on screen";
        EXPECT_GT(backFrames, 30) << "the car put back";
        EXPECT_EQ(TextOf(*m_screen, "life"), "100");
    }
}

// The engine's nitro heat burns the player's car out when the nitro is held for about 12 s of the
// world; the panel's heat row shows the display's own count of it (no function reads the heat),
// and from 70 % of the burn on, seconds before it, a warning stands in the middle and the row
// blinks, until the heat falls back. The count keeps with the engine's heat (which the display
// traces once a second) on a fast machine, whose frames the physics does not step every time, at
// 60 frames a second and on slow machines, through the burn and the wreck's return.
TEST_F(SampleRace, TheHeatRowCountsTheNitrosHeatAndWarnsSecondsBeforeTheBurn) {
    CScriptTrace trace;
    constexpr float BURN = 119.0f, WARN = 0.7f * BURN;
    for (const float frameTime : {0.005f, FRAME, 0.1f, 0.2f}) {
        SCOPED_TRACE(std::to_string(frameTime * 1000.0f) + " ms frames");
        if (frameTime != 0.005f) {
            EndRace();
            RenewScripts();
        }
        StartRace("level1");
        m_gameData->SetLevelStarted(true);
        CPRef<CPInterface> screen = new CPInterface;
        const CPRef<CPLuaScript> display = ShowDisplay(screen);
        ASSERT_TRUE(display);
        CPPlayerCar& player = *m_level->GetPlayerCar();
        const CPCar& engine = *player.GetCar();
        // Held still on the grass beside the road, where the nitro cannot take it anywhere.
        const D3DXVECTOR3 spot = player.GetPosition() + D3DXVECTOR3(0.0f, -20.0f, 0.2f);
        const D3DXQUATERNION upright = player.GetOrientation();
        const auto hold = [&] {
            player.SetPosition(spot);
            player.SetRotation(upright);
            player.GetPhysicData()->GetRigidBody()->SetVelocity(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        };
        const auto warning = [&] {
            const SPTextEntry* text = screen->FindText("heat_warning");
            return text ? text->text : std::string("(none)");
        };
        const auto litCells = [&] {
            int lit = 0;
            for (int i = 1; i <= 12; ++i)
                lit += screen->FindControl("overheat" + std::to_string(i))->IsVisible() ? 1 : 0;
            return lit;
        };
        // Each heat the display traced against the engine's heat in that frame.
        std::size_t offset = 0;
        trace.NumbersSince("", &offset);
        std::size_t traced = 0;
        float worst = 0.0f;
        std::set<int> litWhileWarned;
        const auto frame = [&] {
            hold();
            DisplayFrame(*display, frameTime);
            for (const float heat : trace.NumbersSince("game_interface: heat ", &offset)) {
                worst = std::max(worst, std::fabs(heat - engine.GetEngineHeat()));
                ++traced;
            }
            if (!warning().empty())
                litWhileWarned.insert(litCells());
        };
        const auto secondsUntil = [&](float limit, const std::function<bool()>& isDone) {
            const float start = m_clock;
            do
                frame();
            while (m_clock - start < limit && !isDone());
            return m_clock - start;
        };
        CNewPlayer keys;

        // Held from cold: the warning, then the burn.
        keys.Press("nitro", true);
        EXPECT_EQ(warning(), "");
        float heatAtHalf = 0.0f;
        int litAtHalf = -1;
        const float warned = secondsUntil(30.0f, [&] {
            if (litAtHalf < 0 && engine.GetEngineHeat() >= 0.5f * BURN)
                heatAtHalf = engine.GetEngineHeat(), litAtHalf = litCells();
            return !warning().empty();
        });
        ASSERT_EQ(warning(), "Engine hot: let go of nitro!");
        const float heatAtWarning = engine.GetEngineHeat();
        EXPECT_EQ(litAtHalf, int(std::floor(heatAtHalf / BURN * 12.0f + 0.5f))) << "heat " << heatAtHalf;
        EXPECT_GE(heatAtWarning, WARN - 0.1f);
        EXPECT_LT(heatAtWarning, WARN + 10.0f * CPPhysics::MAX_FRAME_TIME + 0.1f);
        const float burnt = secondsUntil(30.0f, [&] { return player.GetHealth() <= 0.0f; });
        EXPECT_GE(burnt, 3.0f) << "seconds from the warning to the burn";
        EXPECT_EQ(warning(), "") << "the wreck's engine is cold";
        EXPECT_TRUE(litWhileWarned.count(0) && litWhileWarned.size() > 1) << "the row blinks";

        // Let go in the wreck; back on the road, held again until the warning, let go: the warning
        // goes as the heat falls below its mark.
        keys.Press("nitro", false);
        secondsUntil(10.0f, [&] { return player.GetHealth() > 0.0f; });
        keys.Press("nitro", true);
        secondsUntil(30.0f, [&] { return !warning().empty(); });
        keys.Press("nitro", false);
        secondsUntil(5.0f, [&] { return warning().empty(); });
        EXPECT_EQ(warning(), "");
        EXPECT_LT(engine.GetEngineHeat(), WARN + 0.1f);
        EXPECT_GT(engine.GetEngineHeat(), WARN - 10.0f * CPPhysics::MAX_FRAME_TIME - 0.1f);
        secondsUntil(30.0f, [&] { return engine.GetEngineHeat() <= 0.0f; });
        secondsUntil(2.0f, [] { return false; });
        EXPECT_EQ(litCells(), 0);

        std::printf("%.0f ms frames: warned after %.2f s at heat %.2f, burnt %.2f s later, the display's count "
                    "off the engine's heat by %.3f at most over %zu traced seconds\n",
                    frameTime * 1000.0f, warned, heatAtWarning, burnt, worst, traced);
        EXPECT_GT(traced, 20u);
        EXPECT_LT(worst, 0.1f);
        display->Stop();
    }
}

// On a slow machine the world moves at most 50 ms a frame, and the cars' own timers count the
// world's time as the race's clocks do. Driven at 60 frames a second and at 200 and 400 ms a
// frame, each of these takes as many seconds of the world's time, within a few percent: a
// computer car held fast off the road until the stuck rule puts it back (from a stuck check of
// its own), a computer car and the player's car on its side until its script puts it back, the
// nitro held down until the engine burns the player's car out, and the return of the wrecked
// player's car and of a wrecked computer car.
TEST_F(SampleRace, TheCarsTimersCountTheWorldsTimeOnASlowMachine) {
    CScriptTrace trace;
    const struct {
        const char* name;
        float seconds;   // what the rules give at 60 frames a second
    } timers[] = {{"stuck computer car put back", 4.0f}, {"lying computer car put back", 3.0f},
                  {"lying player's car put back", 3.0f}, {"nitro to the engine's end", 11.9f},
                  {"player's wreck back", 4.0f},      {"computer car's wreck back", 5.0f}};
    constexpr std::size_t TIMERS = std::size(timers);
    std::vector<std::array<float, TIMERS>> measured;
    for (const float frameTime : SLOW_FRAME_TIMES) {
        SCOPED_TRACE(std::to_string(frameTime * 1000.0f) + " ms frames");
        if (!measured.empty())
            RenewScripts();
        StartRace("level1");
        // As the main script has it for a race.
        m_gameData->SetLevelStarted(true);
        ASSERT_EQ(m_cars.size(), 3u);
        CPPlayerCar& player = *m_cars[0];
        CPPlayerCar& computer = *m_cars[1];
        CNewPlayer keys;
        // Under way along the lower straight; the player's car waits on the grid.
        SecondsUntil(frameTime, 2.0f, [] { return false; });
        std::array<float, TIMERS> row{};

        // The player's car held still and upright on the grass beside the road, where nothing
        // else drives.
        const D3DXVECTOR3 spot = player.GetPosition() + D3DXVECTOR3(0.0f, -20.0f, 0.2f);
        const D3DXQUATERNION upright = player.GetOrientation();
        const auto hold = [&] {
            player.SetPosition(spot);
            player.SetRotation(upright);
            CPhysBody* body = player.GetPhysicData()->GetRigidBody();
            body->SetVelocity(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
            body->SetAngularMomentum(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        };

        // A computer car held fast on the grass inside the oval.
        const D3DXVECTOR3 held = computer.GetPosition() + D3DXVECTOR3(0.0f, 20.0f, 0.5f);
        computer.SetStuckTimer(0.0f);
        row[0] = SecondsUntil(frameTime, 10.0f, [&] { return DistanceFromRoad(computer) < ROAD; }, [&] {
            hold();
            computer.SetPosition(held);
            computer.GetPhysicData()->GetRigidBody()->SetVelocity(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        });

        // Each car's script puts it back after lying on its side.
        row[1] = SecondsUntilPutBack(computer, held + D3DXVECTOR3(4.0f, 0.0f, 0.5f), ATTITUDES[0], trace, 10.0f,
                                     frameTime);
        row[2] = SecondsUntilPutBack(player, spot + D3DXVECTOR3(0.0f, 0.0f, 0.8f), ATTITUDES[0], trace, 10.0f,
                                     frameTime);

        // Burnt out: wrecked, or (when the wreck's return came in the same frame) back already.
        const int returns = trace.Count("jeep: got respawn");
        keys.Press("nitro", true);
        row[3] = SecondsUntil(
            frameTime, 30.0f, [&] { return player.GetHealth() <= 0.0f || trace.Count("jeep: got respawn") > returns; },
            hold);
        keys.Press("nitro", false);
        row[4] = SecondsUntil(frameTime, 10.0f, [&] { return player.GetHealth() > 0.0f; });

        computer.Damage(1000.0f, nullptr);
        row[5] = SecondsUntil(frameTime, 10.0f, [&] { return computer.GetHealth() > 0.0f; });
        EndRace();
        measured.push_back(row);
    }

    for (std::size_t t = 0; t < TIMERS; ++t)
        ExpectTheWorldsSeconds(timers[t].name, measured, t, timers[t].seconds, 0.1f);
}

// What a weapon puts into the world counts the world's time as the cars do: driven at 60 frames a
// second and at 200 and 400 ms a frame, each of the sample's shots lasts as many seconds of the
// world's time, within a few percent. All six are fired at once on level1, inside the oval and
// away from the cars and from each other, and each is timed until it has left the flying shots:
// the rocket launcher's rocket lobbed at 45 degrees until it comes down, the homing rocket to its
// range (nothing to home on), the machine gun's tracer flown to its range and faded, the plasma
// charge on the player's car, a mine on its timer on the grass beside the lower straight, and a
// money pick-up left lying.
TEST_F(SampleRace, ShotsMinesAndPickUpsCountTheWorldsTimeOnASlowMachine) {
    const struct {
        const char* weapon;
        D3DXVECTOR3 position, direction;
        bool isOnThePlayersCar;
        float seconds;   // at 60 frames a second
    } shots[] = {
        {"rocket1", D3DXVECTOR3(-40.0f, 30.0f, 1.0f), D3DXVECTOR3(1.0f, 0.0f, 0.785f), false, 1.23f},
        {"srocket1", D3DXVECTOR3(-50.0f, -20.0f, 2.0f), D3DXVECTOR3(1.0f, 0.0f, 0.0f), false, 1.02f},
        {"trasser11", D3DXVECTOR3(-75.0f, 45.0f, 2.0f), D3DXVECTOR3(1.0f, 0.0f, 0.0f), false, 5.43f},
        {"plazma", D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, -1.0f, 0.0f), true, 1.23f},
        {"mina1", D3DXVECTOR3(60.0f, -70.0f, 0.5f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), false, 12.02f},
        {"bonus_money", D3DXVECTOR3(0.0f, 0.0f, 0.5f), D3DXVECTOR3(0.0f, 0.0f, 1.0f), false, 25.02f},
    };
    constexpr std::size_t SHOTS = std::size(shots);
    std::vector<std::array<float, SHOTS>> measured;
    for (const float frameTime : SLOW_FRAME_TIMES) {
        SCOPED_TRACE(std::to_string(frameTime * 1000.0f) + " ms frames");
        if (!measured.empty())
            RenewScripts();
        StartRace("level1");
        CPRef<CPWeaponsSystem> weapons = new CPWeaponsSystem();
        ASSERT_TRUE(m_tasks->AddTask(weapons));
        // Under way, the player's car waiting on the grid.
        SecondsUntil(frameTime, 1.0f, [] { return false; });

        std::array<CPRef<CPShot>, SHOTS> flying;
        for (std::size_t s = 0; s < SHOTS; ++s) {
            const CPRef<CPGameObject> owner = shots[s].isOnThePlayersCar ? m_level->GetPlayerCar() : nullptr;
            weapons->Fire(shots[s].weapon, shots[s].position, shots[s].direction, -1.0f, owner, nullptr);
            ASSERT_FALSE(weapons->GetActiveShots().empty()) << shots[s].weapon;
            // A shot joins the flying ones after whatever its launch fired.
            flying[s] = weapons->GetActiveShots().back();
        }
        std::array<float, SHOTS> row;
        row.fill(-1.0f);
        const auto isFlying = [&](const CPRef<CPShot>& shot) {
            const auto& active = weapons->GetActiveShots();
            return std::find(active.begin(), active.end(), shot) != active.end();
        };
        const float start = m_clock;
        SecondsUntil(frameTime, 30.0f, [&] {
            bool isDone = true;
            for (std::size_t s = 0; s < SHOTS; ++s) {
                if (row[s] < 0.0f && !isFlying(flying[s]))
                    row[s] = m_clock - start;
                isDone = isDone && row[s] >= 0.0f;
            }
            return isDone;
        });
        weapons->ReleaseShots();
        weapons->Stop();
        weapons = nullptr;
        EndRace();
        measured.push_back(row);
    }

    for (std::size_t s = 0; s < SHOTS; ++s)
        ExpectTheWorldsSeconds(shots[s].weapon, measured, s, shots[s].seconds, 0.05f);
}

// A steering key turns the wheels as a driver turns a wheel: from straight ahead to the full lock
// over 0.3 s while it is held, and back over 0.15 s once it is let go, in the world's time at 60
// frames a second as on a slow machine. The car stands still, so the lock is the whole steering
// limit.
TEST_F(SampleRace, ASteeringKeyTurnsTheWheelsOverAFractionOfASecond) {
    for (const float frameTime : {FRAME, 0.2f, 0.4f}) {
        SCOPED_TRACE(std::to_string(frameTime * 1000.0f) + " ms frames");
        if (frameTime != FRAME) {
            EndRace();
            RenewScripts();
        }
        StartRace("level1");
        CPPlayerCar& car = *m_level->GetPlayerCar();
        CNewPlayer player;
        for (int i = 0; i < 30; ++i)
            Frame();
        // The seconds of the world until the steering settles, and the steering it settles at.
        const auto settle = [&](const char* key, bool isDown, float* settled) {
            player.Press(key, isDown);
            std::vector<float> steering, times;
            for (const float start = m_clock; m_clock - start < 1.0f;) {
                Frame(frameTime);
                steering.push_back(car.GetSteering());
                times.push_back(m_clock - start);
            }
            *settled = steering.back();
            std::size_t frames = steering.size();
            while (frames > 0 && std::fabs(steering[frames - 1] - *settled) < 1e-4f)
                --frames;
            return times[std::min(frames, times.size() - 1)];
        };
        for (const char* key : {"left", "right"}) {
            SCOPED_TRACE(key);
            float lock = 0.0f, straight = 1.0f;
            const float turning = settle(key, true, &lock);
            EXPECT_GT(std::fabs(lock), 0.3f);
            EXPECT_GT(turning, 0.27f);
            EXPECT_LT(turning, 0.34f);
            const float returning = settle(key, false, &straight);
            EXPECT_EQ(straight, 0.0f);
            EXPECT_GT(returning, 0.12f);
            EXPECT_LT(returning, 0.19f);
        }
    }
}

// The jeep at its top speed at full lock turns without rolling: it rides low (jeep.xml,
// sample/make_track.py), so the tyres' sideways pull has too short a lever to tip it over its
// wheels. The car is set going at its top speed on the inside verge of level2's lower straight,
// full throttle, and turned towards the outside until it runs off the flat ground there, about
// 2 s later: a turn at that speed needs more room than the ground beside the road gives.
TEST_F(SampleRace, TheJeepAtTopSpeedAtFullLockDoesNotRoll) {
    StartRace("level2");
    CPPlayerCar& car = *m_level->GetPlayerCar();
    for (int i = 0; i < 30; ++i)
        Frame();
    // 24 units inside the centre line (y = -60), pointing along the straight as on the grid.
    const float top = 26.0f;   // 8 x the front pull (jeep.xml)
    car.SetPosition(D3DXVECTOR3(-150.0f, -36.0f, car.GetPosition().z));
    car.GetPhysicData()->GetRigidBody()->SetVelocity(D3DXVECTOR3(top, 0.0f, 0.0f));
    CNewPlayer player;
    player.Press("accelerate", true);
    for (int i = 0; i < 30; ++i)
        Frame();
    const float speed = car.GetCar()->GetSpeed();
    EXPECT_GT(speed, 0.9f * top);
    ASSERT_LT(DistanceFromRoad(car), 26.0f);
    // The Left key turns the car towards the outside of the lower straight.
    player.Press("left", true);
    float turned = 0.0f, lowestUp = 1.0f;
    for (; turned < 6.0f && DistanceFromRoad(car) < 26.0f; turned += FRAME) {
        Frame();
        lowestUp = std::min(lowestUp, car.GetWorldMatrix()._33);
    }
    std::printf("at %.1f units a second: %.1f s at full lock, the up vector at %.3f at its lowest\n", speed, turned,
                lowestUp);
    EXPECT_GT(turned, 1.5f);
    EXPECT_GT(lowestUp, 0.9f);
}

class SampleRaceOnEachLevel : public SampleRace, public ::testing::WithParamInterface<const char*> {};

// Both computer cars lap the level on the road, each lap within 15 % of the other car's and
// their flying laps within 15 % of each other; the new player racing them is the quickest of
// the three (its laps are the fastest).
TEST_P(SampleRaceOnEachLevel, BothComputerCarsFinishEveryLapOnTheRoadAndTheNewPlayerKeepsUp) {
    Race(GetParam(), 150.0f);
    ASSERT_EQ(m_records.size(), 3u);
    const SCarRecord &player = m_records[0], &first = m_records[1], &second = m_records[2];
    std::vector<float> flying;
    for (const SCarRecord* r : {&first, &second}) {
        SCOPED_TRACE(r == &first ? "computer car 0" : "computer car 1");
        EXPECT_GE(r->lapTimes.size(), 4u);
        EXPECT_LT(r->OffRoadShare(), 0.05f);
        flying.insert(flying.end(), r->lapTimes.begin() + std::min<std::size_t>(1, r->lapTimes.size()), r->lapTimes.end());
    }
    for (std::size_t lap = 0; lap < std::min(first.lapTimes.size(), second.lapTimes.size()); ++lap) {
        const auto [quick, slow] = std::minmax(first.lapTimes[lap], second.lapTimes[lap]);
        EXPECT_LE(slow, 1.15f * quick) << "lap " << lap + 1;
    }
    ASSERT_FALSE(flying.empty());
    const auto [quickest, slowest] = std::minmax_element(flying.begin(), flying.end());
    EXPECT_LE(*slowest, 1.15f * *quickest);
    ASSERT_GE(player.lapTimes.size(), 4u);
    EXPECT_LT(*std::min_element(player.lapTimes.begin() + 1, player.lapTimes.end()), *quickest);
}

// On a slow machine the world moves at most 50 ms a frame, and the computer drivers still take
// their turns at the wheel as often in the world's time as at 60 frames a second: driven in
// frames of 200 ms, their flying laps (in the world's time) are those of 60 frames a second,
// not a sixth slower, which would hand the race to the player.
TEST_P(SampleRaceOnEachLevel, TheComputerCarsKeepTheirPaceOnASlowMachine) {
    float meanLap[2] = {0.0f, 0.0f};
    const float frameTimes[2] = {FRAME, 0.2f};
    for (int run = 0; run < 2; ++run) {
        if (run > 0)
            RenewScripts();
        Race(GetParam(), 100.0f, frameTimes[run]);
        ASSERT_EQ(m_records.size(), 3u);
        std::vector<float> flying;
        for (std::size_t car = 1; car < 3; ++car)
            flying.insert(flying.end(), m_records[car].lapTimes.begin() + std::min<std::size_t>(1, m_records[car].lapTimes.size()),
                          m_records[car].lapTimes.end());
        ASSERT_GE(flying.size(), 4u);
        for (float lap : flying)
            meanLap[run] += lap / static_cast<float>(flying.size());
        EndRace();
    }
    EXPECT_NEAR(meanLap[1], meanLap[0], 0.08f * meanLap[0]);
}

INSTANTIATE_TEST_SUITE_P(Sample, SampleRaceOnEachLevel, ::testing::Values("level1", "level2"));

// ---- The time run's checkpoints ------------------------------------------------------------------

// The time run on level2 as the career starts it (the checkpoint mode, one lap, no computer
// cars), the player's car unlocked as at "GO!"; the car carried by hand where a test needs it.
class SampleTimeRun : public SampleRace {
protected:
    // The sample car's top speed (units a second of the simulation, jeep.xml).
    static constexpr float TOP_SPEED = 26.0f;

    // Where a checkpoint stands, which way the road runs through it and its outward side (the
    // right of the way the road runs).
    struct SCrossing {
        D3DXVECTOR3 centre;
        D3DXVECTOR3 along;
        D3DXVECTOR3 outward;
    };

    void StartTimeRun() {
        m_tasks = std::make_unique<CPTaskKernel>();
        m_gameData->SetGameMode(1);
        m_gameData->SetLevelStarted(true);
        m_level = std::make_unique<CPLevel>();
        ASSERT_TRUE(m_level->Load("level2", false, true));
        m_gameData->SetRoundCount(1);
        m_level->Start();
        m_level->SetRaceRunning(true);
        m_level->GetCinemaCamera()->Reset();
        m_level->GetPlayerCar()->SetLocked(false);
        m_cars = {m_level->GetPlayerCar()};
        m_records.assign(1, SCarRecord());
        m_records[0].node = m_level->GetCPathSpline()->GetFirstNode();
        m_clock = 0.0f;
    }

    SCrossing CrossingOf(const CPLevel::Checkpoint& checkpoint) const {
        CPLine* node = m_level->GetCPathSpline()->GetFirstNode();
        float side = 40.0f;
        m_level->GetCPathSpline()->GetClosestPoint(checkpoint.object->GetPosition(), side, 0, node);
        D3DXVECTOR3 along = node->end - node->start;
        along.z = 0.0f;
        D3DXVec3Normalize(&along, &along);
        return {checkpoint.object->GetPosition(), along, D3DXVECTOR3(along.y, -along.x, 0.0f)};
    }

    // The car put down on the ground at the place, pointing along heading and moving that way at
    // speed (units a second of the simulation).
    void Place(CPPlayerCar& car, const D3DXVECTOR3& place, const D3DXVECTOR3& heading, float speed) {
        D3DXVECTOR3 at = place;
        at.z = m_physics->GetTerrainHeight(place) + 0.5f;
        car.SetPosition(at);
        // The car's front is its -y, turned about z onto the heading.
        D3DXQUATERNION rotation;
        const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
        D3DXQuaternionRotationAxis(&rotation, &up, std::atan2(heading.x, -heading.y));
        car.SetRotation(rotation);
        car.UpdateTransforms();
        CPhysBody* body = car.GetPhysicData()->GetRigidBody();
        body->SetVelocity(heading * speed);
        body->SetAngularMomentum(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    }

    // The car carried straight through the crossing at top speed, `across` units outward of its
    // centre, from `from` to `to` units along the road from its line (negative before it), in
    // frames of frameTime.
    void Carry(CPPlayerCar& car, const SCrossing& crossing, float across, float from, float to,
               float frameTime = FRAME) {
        const float step = 2.0f * TOP_SPEED * std::min(frameTime, 0.05f);
        for (float s = from; s < to; s += step) {
            Place(car, crossing.centre + crossing.outward * across + crossing.along * s, crossing.along, TOP_SPEED);
            Frame(frameTime);
        }
    }

    // The car carried at top speed along the road, `across` units outward of its centre line,
    // from one distance along the centre line to another, at 60 frames a second.
    void CarryAlongRoad(CPPlayerCar& car, float across, float from, float to) {
        const CPRef<CPSpline> centre = m_level->GetCPathSpline();
        for (float d = from; d < to; d += 2.0f * TOP_SPEED * FRAME) {
            D3DXVECTOR3 point, direction;
            centre->GetPointAtDistance(d, point, direction);
            direction.z = 0.0f;
            D3DXVec3Normalize(&direction, &direction);
            Place(car, point + D3DXVECTOR3(direction.y, -direction.x, 0.0f) * across, direction, TOP_SPEED);
            Frame();
        }
    }

    // The car held still on the road's centre line at the crossing, well before its line, for a
    // second and more: the game puts a car back at most once a second.
    void Rest(CPPlayerCar& car, const SCrossing& crossing) {
        for (int i = 0; i < 75; ++i) {
            Place(car, crossing.centre - crossing.along * 40.0f, crossing.along, 0.0f);
            Frame();
        }
    }
};

// Each checkpoint of the time run counts a car that crosses it anywhere on the ground, not only
// on the asphalt: carried past it at the sample car's top speed on lines from the inner slope,
// over the inner verge, the asphalt and the outer verge, to the outer slope (the ground ends 30
// from the centre line), at 60 frames a second and at 5 (the world's 50 ms a frame).
TEST_F(SampleTimeRun, EachCheckpointCountsACarCrossingItAnywhereOnTheGround) {
    ASSERT_NO_FATAL_FAILURE(StartTimeRun());
    CPPlayerCar& car = *m_level->GetPlayerCar();
    const std::vector<CPLevel::Checkpoint>& checkpoints = m_level->GetCheckpoints();
    ASSERT_EQ(checkpoints.size(), 3u);
    // Outward positive: the slope, the grass, the kerb and the asphalt on either side.
    const float lines[] = {-29.0f, -24.0f, -18.0f, -11.0f, -5.0f, 0.0f, 5.0f, 11.0f, 18.0f, 24.0f, 29.0f};
    for (const float frameTime : {FRAME, 0.2f}) {
        for (std::size_t k = 0; k < checkpoints.size(); ++k) {
            const SCrossing crossing = CrossingOf(checkpoints[k]);
            std::printf("%.0f ms frames, checkpoint %zu at (%.0f, %.0f): counted on the lines", frameTime * 1000.0f, k + 1,
                        crossing.centre.x, crossing.centre.y);
            for (const float line : lines) {
                SCOPED_TRACE(testing::Message() << "checkpoint " << k + 1 << ", " << line << " units outward, "
                                                << frameTime * 1000.0f << " ms frames");
                m_level->GetProgress().ResetCheckpoints();
                Carry(car, crossing, line, -15.0f, 15.0f, frameTime);
                EXPECT_EQ(m_level->GetCurrentCheckpoint(), int(k)) << "passed uncounted";
                if (m_level->GetCurrentCheckpoint() == int(k))
                    std::printf(" %g", line);
            }
            std::printf("\n");
        }
    }
}

// A car that runs wide over the ground's outer edge (past it the land holds nothing up) is put
// back on the road by the game, and never past a checkpoint it had not counted. It heads off the
// outer grass at the car's top speed, at 15, 35 and 60 degrees to the road 20, 12 and 6 units
// (along the road) before each checkpoint, and at 10 degrees 80 units before it. Heading off at
// 35 degrees or more it is put back as soon as it is clear of the edge, on every side of the
// track alike; at a flatter angle it slides along below the edge, falling, for a second or two
// first. Once the game has put it back, it is carried on along the road where it was put down,
// and the checkpoint has counted once it is past.
TEST_F(SampleTimeRun, ACarPutBackByTheGameAfterRunningOffTheGroundSkipsNoCheckpoint) {
    ASSERT_NO_FATAL_FAILURE(StartTimeRun());
    CPPlayerCar& car = *m_level->GetPlayerCar();
    const CPRef<CPSpline> centre = m_level->GetCPathSpline();
    const std::vector<CPLevel::Checkpoint>& checkpoints = m_level->GetCheckpoints();
    ASSERT_EQ(checkpoints.size(), 3u);
    const struct {
        float degrees;
        float before;
    } runs[] = {{15, 20}, {15, 12}, {15, 6}, {35, 20}, {35, 12}, {35, 6}, {60, 20}, {60, 12}, {60, 6}, {10, 80}};
    for (std::size_t k = 0; k < checkpoints.size(); ++k) {
        const SCrossing crossing = CrossingOf(checkpoints[k]);
        float distance = 0.0f;
        ASSERT_TRUE(centre->FindDistance(crossing.centre, distance, 15.0f));
        const auto outward = [&](const D3DXVECTOR3& at) {
            const D3DXVECTOR3 off = at - crossing.centre;
            return D3DXVec3Dot(&off, &crossing.outward);
        };
        const auto along = [&](const D3DXVECTOR3& at) {
            const D3DXVECTOR3 off = at - crossing.centre;
            return D3DXVec3Dot(&off, &crossing.along);
        };
        for (const auto& run : runs) {
            SCOPED_TRACE(testing::Message() << "checkpoint " << k + 1 << ", off the ground at " << run.degrees
                                            << " degrees " << run.before << " units before it");
            Rest(car, crossing);
            m_level->GetProgress().ResetCheckpoints();
            // The road where the car sets off: its centre line's point and direction there.
            D3DXVECTOR3 point, direction;
            centre->GetPointAtDistance(distance - run.before, point, direction);
            direction.z = 0.0f;
            D3DXVec3Normalize(&direction, &direction);
            const D3DXVECTOR3 right(direction.y, -direction.x, 0.0f);
            const float angle = run.degrees * 0.017453292f;
            Place(car, point + right * 22.0f, direction * std::cos(angle) + right * std::sin(angle), TOP_SPEED);
            // Where the car went farthest out before the game put it back (it jumps back).
            D3DXVECTOR3 last = car.GetPosition(), farthest = last;
            const float putBack = SecondsUntil(FRAME, 5.0f, [&] {
                const D3DXVECTOR3 at = car.GetPosition(), moved = at - last;
                if (D3DXVec3Length(&moved) > 10.0f)
                    return true;
                if (outward(at) > outward(farthest))
                    farthest = at;
                last = at;
                return false;
            });
            ASSERT_LT(putBack, 5.0f) << "never put back";
            // Heading straight off, the car is put back as soon as it is clear of the edge.
            if (run.degrees >= 35.0f) {
                EXPECT_LT(putBack, 0.7f) << "left falling beside the ground";
            }
            const D3DXVECTOR3 at = car.GetPosition();
            std::printf("checkpoint %zu, %2.0f degrees, %2.0f before: out to %.1f at %+.1f along, %.1f down; put back "
                        "after %.2f s at %+.1f along; %s\n",
                        k + 1, run.degrees, run.before, outward(farthest), along(farthest), -farthest.z, putBack, along(at),
                        m_level->GetCurrentCheckpoint() == int(k) ? "counted" : "not yet counted");
            float side = 40.0f, from = 0.0f;
            CPLine* node = centre->GetFirstNode();
            centre->GetClosestPoint(at, side, 0, node);
            EXPECT_LT(std::fabs(side), ROAD) << "not put back on the road";
            ASSERT_TRUE(centre->FindDistance(at, from, 15.0f));
            EXPECT_LT(std::fabs(from - distance), 100.0f) << "put back elsewhere on the track";
            CarryAlongRoad(car, side, from, distance + 15.0f);
            EXPECT_EQ(m_level->GetCurrentCheckpoint(), int(k)) << "passed uncounted";
        }
    }
}

// The game puts a car back at the path's node nearest to it, searching from the car's place on
// the path that the car's script keeps: the reset key pressed on the far straight's outer verge,
// checkpoint 2's straight, puts the car back on the road beside it (the search started from the
// path's start would keep to the near straight, within its reach, and put the car back there,
// beside the start line, half a lap away).
TEST_F(SampleTimeRun, TheResetKeyOnTheFarStraightPutsTheCarBackBesideIt) {
    ASSERT_NO_FATAL_FAILURE(StartTimeRun());
    CPPlayerCar& car = *m_level->GetPlayerCar();
    const std::vector<CPLevel::Checkpoint>& checkpoints = m_level->GetCheckpoints();
    ASSERT_EQ(checkpoints.size(), 3u);
    const SCrossing straight = CrossingOf(checkpoints[1]);
    CNewPlayer keys;
    for (const float at : {-150.0f, -60.0f, 0.0f, 60.0f, 150.0f}) {
        SCOPED_TRACE(testing::Message() << at << " units along the far straight from checkpoint 2");
        Rest(car, straight);
        // Driven along the road to the place, then out onto the grass there.
        Carry(car, straight, 0.0f, at - 30.0f, at);
        for (float out = 0.0f; out < 20.0f; out += 0.5f) {
            Place(car, straight.centre + straight.along * at + straight.outward * out, straight.along, 0.0f);
            Frame();
        }
        const D3DXVECTOR3 before = car.GetPosition();
        keys.Press("reset", true);
        Frame();
        keys.Press("reset", false);
        for (int i = 0; i < 10; ++i)
            Frame();
        const D3DXVECTOR3 moved = car.GetPosition() - before;
        std::printf("reset key at (%.1f, %.1f): put back at (%.1f, %.1f)\n", before.x, before.y, car.GetPosition().x,
                    car.GetPosition().y);
        EXPECT_LT(D3DXVec3Length(&moved), 30.0f);
        EXPECT_LT(DistanceFromRoad(car), ROAD);
    }
}

// A new player who keeps to the outer verge through the time run, steering as the new player
// does for a line 20 units outside the centre line (the grass beyond the kerb), counts all three
// checkpoints, in their order, and has the run's gold in hand at the finish, without once leaving
// the ground.
TEST_F(SampleTimeRun, ACarDrivenOnTheOuterVergeCountsEveryCheckpoint) {
    constexpr float LINE = 20.0f;
    ASSERT_NO_FATAL_FAILURE(StartTimeRun());
    CPPlayerCar& car = *m_level->GetPlayerCar();
    CNewPlayer keys;
    keys.Press("accelerate", true);
    float farthest = 0.0f;
    std::vector<int> counted;
    std::vector<float> sides;
    while (m_clock < 90.0f && m_gameData->GetRoundTimes().roundCounter < 2) {
        keys.Steer(*m_level, car, m_clock, LINE);
        Frame();
        farthest = std::max(farthest, DistanceFromRoad(car));
        if (m_level->GetCurrentCheckpoint() != (counted.empty() ? -1 : counted.back())) {
            counted.push_back(m_level->GetCurrentCheckpoint());
            sides.push_back(DistanceFromRoad(car));
        }
    }
    std::printf("on the line %g outward: finished after %.1f s, %.1f s left, at most %.1f from the centre line; "
                "checkpoints counted",
                LINE, m_clock, m_level->GetCheckpointTimeLeft(), farthest);
    for (std::size_t i = 0; i < counted.size(); ++i)
        std::printf(" %d (%.1f out)", counted[i] + 1, sides[i]);
    std::printf("\n");
    EXPECT_EQ(m_gameData->GetRoundTimes().roundCounter, 2) << "the lap was not finished";
    EXPECT_EQ(counted, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(std::any_of(sides.begin(), sides.end(), [](float side) { return side > 12.0f; }))
        << "no checkpoint crossed beyond the kerb";
    EXPECT_LT(farthest, 30.0f) << "the car left the ground";
    EXPECT_GE(m_level->GetCheckpointTimeLeft(), m_level->GetMedalThresholds()[0]);
}

// ---- The career through the sample's main script ----------------------------------------------

// The frame clock and the player of a career, last in every frame: it reads the scripts' trace,
// plays as a new player ("New career" on the menu, accelerate at "GO!" and the steering keys, the
// next race from the results) and sets the next frame's time. Each race is played by its plan.
class CCareerPlayer : public CPTask {
public:
    enum class EPlan { DRIVE, STOP_AFTER_FIRST_CHECKPOINT };

    CCareerPlayer(float frameTime, std::vector<EPlan> plans, std::string tracePath)
        : m_frameTime(frameTime), m_plans(std::move(plans)), m_tracePath(std::move(tracePath)) {}

    void Update() override {
        ReadTrace();
        // The world moves at most the physics' cap a frame: the player looks and reacts in it.
        m_worldClock += CPPhysics::GetWorldFrameTime();
        if (++m_frames > MAX_FRAMES) {
            m_isTimedOut = true;
            g_taskKernel->KillAllTasks();
            return;
        }
        if (!m_isCareerStarted) {
            // "New career" as the menu comes up, handed to main as the menu's script hands on a
            // click, so that every case starts its race after the same frames. (Enter would wait
            // until the menu takes keys, 0.4 s in each case's own frames, and a race started
            // from another state goes its own way.)
            if (m_trace.find("main: screen menu\n") != std::string::npos) {
                CPScriptManager::Send("main", "menu_new", "");
                m_isCareerStarted = true;
            }
        } else {
            Play();
        }
        g_deltaTime = m_frameTime;
        g_totalTime += m_frameTime;
        ++g_frameCount;
    }
    int GetCategory() const override { return TASK_CATEGORY_SYSTEM; }
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CCareerPlayer"; }

    const std::string& Trace() const { return m_trace; }
    // For each race, the engine's lap (of a one-lap race: the finished lap, else the unfinished
    // one) in the frame the main script took the race's decision; -1 for a race ended by its
    // clock, which nothing the level sent decided.
    const std::vector<float>& DecidedLaps() const { return m_decidedLaps; }
    bool IsTimedOut() const { return m_isTimedOut; }

private:
    // Bounds a career of three races at the slowest frames the tests use.
    static constexpr int MAX_FRAMES = 40000;

    void ReadTrace() {
        std::ifstream in(m_tracePath, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(m_trace.size()));
        m_trace.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool SinceRaceStart(const char* text) const { return m_trace.find(text, m_raceStart) != std::string::npos; }

    void Play() {
        const std::size_t start = m_trace.rfind("main: start race ");
        if (start == std::string::npos)
            return;
        if (start != m_raceStart) {
            // A new race: a new player at its wheel.
            m_raceStart = start;
            m_player = CNewPlayer();
            m_isPressed = m_isStopped = m_isDecided = m_isResultsSeen = false;
        }
        if (!m_isDecided && SinceRaceStart("main: race decided ")) {
            m_isDecided = true;
            m_decidedLaps.push_back(CPGameData::GetInstance()->GetRoundTimes().roundTimes[0]);
            // Hands off: the car script keeps the keys from one race to the next.
            for (const char* key : {"accelerate", "brake", "left", "right"})
                m_player.Press(key, false);
        }
        if (!m_isResultsSeen && SinceRaceStart("main: results place ")) {
            m_isResultsSeen = true;
            if (!m_isDecided)
                m_decidedLaps.push_back(-1.0f);
            if (++m_racesPlayed >= m_plans.size())
                g_taskKernel->KillAllTasks();
            else
                CPScriptManager::Send("main", "results_next", "");
            return;
        }
        CPLevel* level = CPLevel::GetInstance();
        CPPlayerCar* car = level && !level->IsNoPlayer() ? level->GetPlayerCar() : nullptr;
        if (!car || m_isDecided)
            return;
        if (!m_isPressed && !car->IsLocked()) {
            m_player.Press("accelerate", true);
            m_isPressed = true;
        }
        const EPlan plan = m_plans[std::min(m_racesPlayed, m_plans.size() - 1)];
        if (plan == EPlan::STOP_AFTER_FIRST_CHECKPOINT && !m_isStopped && SinceRaceStart("main: got race_checkpoint checkpoint!")) {
            m_player.Press("accelerate", false);
            m_player.Press("brake", true);
            m_isStopped = true;
        }
        if (m_isPressed)
            m_player.Steer(*level, *car, m_worldClock);
    }

    float m_frameTime;
    std::vector<EPlan> m_plans;
    std::string m_tracePath;
    std::string m_trace;
    float m_worldClock = 0.0f;
    int m_frames = 0;
    bool m_isTimedOut = false;
    bool m_isCareerStarted = false;
    std::size_t m_raceStart = std::string::npos;
    std::size_t m_racesPlayed = 0;
    CNewPlayer m_player;
    bool m_isPressed = false;
    bool m_isStopped = false;
    bool m_isDecided = false;
    bool m_isResultsSeen = false;
    std::vector<float> m_decidedLaps;
};

// One race of the career as the scripts' trace tells it.
struct SRaceReport {
    std::string level;
    std::string trace;        // its lines, from "main: start race" to the next race's
    float lap = -1.0f;        // the lap the results show, in seconds
    float decidedLap = -1.0f; // CCareerPlayer::DecidedLaps

    bool Has(const std::string& text) const { return trace.find(text) != std::string::npos; }
    std::size_t At(const std::string& text) const { return trace.find(text); }
    // The main script's own lines, for a failure's message.
    std::string Main() const {
        std::istringstream in(trace);
        std::string lines;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("main: ", 0) == 0 && line.rfind("main: got ", 0) != 0)
                lines += line + "\n";
        return lines;
    }
};

class SampleCareer : public SampleRace {
protected:
    void TearDown() override {
        unsetenv("QUELLRUN_TRACE");
        SampleRace::TearDown();
        std::remove(m_tracePath.c_str());
    }

    // The career from the menu through the races of the plans, every frame of frameTime
    // seconds: the main script, the level's tasks and the scripts they start run in a kernel of
    // their own, in their order, as in the game.
    std::vector<SRaceReport> Play(float frameTime, const std::vector<CCareerPlayer::EPlan>& plans) {
        std::remove(m_tracePath.c_str());
        setenv("QUELLRUN_TRACE", m_tracePath.c_str(), 1);
        if (m_hasPlayed)
            RenewScripts();
        m_hasPlayed = true;
        m_tasks = std::make_unique<CPTaskKernel>();
        CPRef<CPLuaScript> main = m_scripts->GetScript("main");
        main->SetPriority(20);
        m_tasks->AddTask(CPRef<CPTask>(main));
        CPRef<CCareerPlayer> player = new CCareerPlayer(frameTime, plans, m_tracePath);
        player->SetPriority(10000);
        m_tasks->AddTask(CPRef<CPTask>(player));
        g_deltaTime = frameTime;
        m_tasks->Execute();
        delete CPLevel::GetInstance();
        m_tasks.reset();
        g_taskKernel = &m_kernel;
        EXPECT_FALSE(player->IsTimedOut());

        std::vector<SRaceReport> races;
        const std::string& trace = player->Trace();
        for (std::size_t at = trace.find("main: start race "); at != std::string::npos;) {
            const std::size_t next = trace.find("main: start race ", at + 1);
            SRaceReport race;
            race.trace = trace.substr(at, next == std::string::npos ? std::string::npos : next - at);
            race.level = race.trace.substr(17, race.trace.find_first_of(" \n", 17) - 17);
            int m = 0, s = 0, h = 0;
            const std::size_t lap = race.trace.find(" lap ", race.trace.find("main: results place "));
            if (lap != std::string::npos && std::sscanf(race.trace.c_str() + lap, " lap %d:%d.%d", &m, &s, &h) == 3)
                race.lap = 60.0f * m + s + h / 100.0f;
            if (races.size() < player->DecidedLaps().size())
                race.decidedLap = player->DecidedLaps()[races.size()];
            const std::size_t results = race.trace.find("main: results place ");
            const std::string place = results == std::string::npos ? "none" : race.trace.substr(results + 20, race.trace.find(' ', results + 20) - results - 20);
            std::printf("%.0f ms frames, %s: lap %.2f s, place %s%s\n", frameTime * 1000.0f, race.level.c_str(), race.lap,
                        place.c_str(), race.Has("main: race decided finish!") ? "" : " (not finished)");
            races.push_back(race);
            at = next;
        }
        return races;
    }

    bool m_hasPlayed = false;
    std::string m_tracePath = ::testing::TempDir() + "quellrun-career-trace-" + std::to_string(getpid()) + ".txt";
};

// On a slow machine the world moves at most 50 ms a frame: the race, its countdown and its
// clocks slow down with it. Driven at 60 frames a second and at 200 and 400 ms a frame, the
// race and the time run are finished within their clocks and read their laps alike; "GO!" never
// comes before the start shot is over (which is paced at 0.1 s a frame); and the clock stops
// when the race is decided (it does not read on through the pause before the results).
TEST_F(SampleCareer, ASlowMachineGivesASlowerRaceNotALostOne) {
    using EPlan = CCareerPlayer::EPlan;
    struct Case {
        float frameTime;
        int races;
    } cases[] = {{1.0f / 60.0f, 2}, {0.2f, 2}, {0.4f, 1}};
    std::map<std::string, float> lapAt60;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frameTime * 1000.0f) + " ms frames");
        const std::vector<SRaceReport> races = Play(c.frameTime, std::vector<EPlan>(c.races, EPlan::DRIVE));
        ASSERT_EQ(races.size(), static_cast<std::size_t>(c.races));
        for (const SRaceReport& race : races) {
            SCOPED_TRACE(race.level);
            EXPECT_TRUE(race.Has("main: race decided finish!")) << race.Main();
            EXPECT_FALSE(race.Has("main: time limit")) << race.Main();
            const std::size_t shown = race.At("main: got race_shown"), go = race.At("main: count go");
            ASSERT_NE(go, std::string::npos) << race.Main();
            EXPECT_LT(shown, go) << "\"GO!\" during the start shot\n" << race.Main();
            const std::size_t decided = race.At("main: race decided ");
            ASSERT_NE(decided, std::string::npos) << race.Main();
            EXPECT_EQ(race.trace.find("main: clock ", decided), std::string::npos) << race.Main();
            ASSERT_GT(race.lap, 0.0f);
            if (race.level == "level1") {
                // The race's clock (the main script's) and the lap (the level's) count alike:
                // from "GO!" to the finish the clock lost the lap, rounded up to its second.
                const std::size_t clock = race.trace.rfind("main: clock ", decided);
                int m = 0, s = 0;
                ASSERT_EQ(std::sscanf(race.trace.c_str() + clock, "main: clock %d:%d", &m, &s), 2);
                EXPECT_NEAR(120.0f - race.lap, 60.0f * m + s, 1.1f) << race.Main();
            }
            if (c.frameTime < 0.02f)
                lapAt60[race.level] = race.lap;
            else
                EXPECT_NEAR(race.lap, lapAt60[race.level], 0.15f * lapAt60[race.level]);
        }
    }
}

// The results show the lap as it stood when the race was decided: a time run lost on its
// checkpoint clock (the player stops after the first checkpoint) shows its unfinished lap as it
// was at the loss, not after the pause before the results.
TEST_F(SampleCareer, TheResultsShowTheLapAsItStoodWhenTheRaceWasDecided) {
    using EPlan = CCareerPlayer::EPlan;
    const std::vector<SRaceReport> races = Play(0.2f, {EPlan::DRIVE, EPlan::STOP_AFTER_FIRST_CHECKPOINT});
    ASSERT_EQ(races.size(), 2u);
    const SRaceReport& run = races[1];
    ASSERT_EQ(run.level, "level2");
    EXPECT_TRUE(run.Has("main: race decided lost!")) << run.Main();
    EXPECT_TRUE(run.Has(" unfinished")) << run.Main();
    ASSERT_GT(run.decidedLap, 0.0f);
    // The engine's lap was read one frame (of the world's 50 ms) after the main script read it.
    EXPECT_NEAR(run.lap, run.decidedLap, 0.1f);
}

}  // namespace
