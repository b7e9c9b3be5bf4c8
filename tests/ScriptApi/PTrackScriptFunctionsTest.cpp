#include <cmath>
#include <cstdio>
#include <string>

#include "LevelScriptTestSupport.h"
#include "Platform/System/Rand.h"

namespace {

using gamescripttest::LevelScriptFixture;

// A straight path along +x through the player at the origin, two checkpoints on it.
const char* const TRACK_LEVEL =
    "object player 0 0 0 0 0 0 1\n"
    "object \"checkpoint1,5\" 50 3 0 0 0 0 1\n"
    "object \"checkpoint2,5\" 90 0 0 0 0 0 1\n"
    "spline path 0\n"
    "point -200 0 0\n"
    "point 200 0 0\n";

class PTrackScriptFunctions : public LevelScriptFixture {
protected:
    void SetUp() override {
        LevelScriptFixture::SetUp();
        WriteLevel("track", TRACK_LEVEL);
    }
};

TEST_F(PTrackScriptFunctions, WithoutALevel) {
    EXPECT_EQ(RunLine("R(GetCPSplinePosition(0), GetFinishSplinePosition(), GetSplineLineCount(),\n"
                      "  select('#', GetSplineLinePoint(1)), select('#', GetPlayerSplineAngle()),\n"
                      "  select('#', GetClosestLineCenter(0, 0, 0, 0)), select('#', GetPositionForEnemy('a', 1, 1, 0, 0)),\n"
                      "  select('#', GetEnemyType(1, true)), select('#', IsEnemySourceNear(true, 'east')),\n"
                      "  GetCheckPointsCount(), select('#', GetCheckPointInfo(0)), select('#', GetEnemyData('x')))"),
              "0 0 1 0 0 0 0 0 0 0 0 0");
}

TEST_F(PTrackScriptFunctions, PositionsOnThePath) {
    RunLine("InitLevel('track', false)");
    ASSERT_TRUE(Level()->GetPathSpline());
    const struct {
        const char* chunk;
        const char* want;
    } cases[] = {
        {"local x, y, z = GetCPSplinePosition(0) R(math.abs(x - 50) <= 1, y, z)", "true 0 0"},
        {"R(GetCPSplinePosition(2), GetCPSplinePosition(-1))", "0 0 0 0"},
        {"R(GetSplineLineCount())", "1"},
        {"local x0 = GetSplineLinePoint(0) local x1 = GetSplineLinePoint(1) local xm = GetSplineLinePoint(-4)\n"
         "R(x1 - x0, xm == x0)",
         "10.5 true"},
        {"local x, y, half = GetClosestLineCenter(50, 0, 0, 0) local xb = GetClosestLineCenter(50, 0, 0, 2)\n"
         "R(math.abs(x - 50) < 20, y, half, string.format('%.2f', x - xb))",
         "true 0 0.5 21.00"},
        {"R(select('#', GetClosestLineCenter(50, 500, 0, 0)))", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(RunLine(c.chunk), c.want);
    }
}

// Spawn points: the near point shifted by 2 whatever the draws, the level's bounds included;
// around a standing player only the edge of the search square.
TEST_F(PTrackScriptFunctions, CarsOnThePathAndSides) {
    EXPECT_EQ(RunLine("R(GetPlayerSplinePosition(), GetEnemySplinePosition(0), IsDarkLeft(), IsLightLeft(),\n"
                      "  select('#', GetNearestSorvanePlayer(0, 0, 0, true)), select('#', GetNearestVelmoraPlayer(0, 0, 0)))"),
              "0 0 0 0 0 0");
    RunLine("InitLevel('track', false)");
    ASSERT_NE(Level()->GetPlayerCar(), nullptr);
    Level()->GetPlayerCar()->SetCarKind(1);
    const std::string nearest = "true " + ScriptAddressText(static_cast<CPObject*>(Level()->GetPlayerCar())) + " 5";
    const struct {
        const char* chunk;
        const char* want;
    } cases[] = {
        {"local px = GetPlayerPosition() local x, y, z = GetPlayerSplinePosition() R(math.abs(x - px) < 1, y, z)",
         "true 0 0"},
        {"R(GetEnemySplinePosition(0), GetEnemySplinePosition(-1))", "0 0 0 0"},
        {"local px, py, pz = GetPlayerPosition()\n"
         "local x, y, z, car, d = GetNearestSorvanePlayer(px + 3, py + 4, pz)\n"
         "R(x == px, PointerToString(car), d)",
         nearest.c_str()},
        {"R(select('#', GetNearestVelmoraPlayer(0, 0, 0)), IsDarkLeft(), IsLightLeft())", "0 0 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(RunLine(c.chunk), c.want);
    }
}

TEST_F(PTrackScriptFunctions, SpawnPoints) {
    RunLine("InitLevel('track', false)");
    const struct {
        const char* chunk;
        const char* want;
    } cases[] = {
        {"R(GetPositionForEnemy('a', 1, 'near', 10, -5))", "true 12 -3"},
        {"R(GetPositionForEnemy('a', 1, 0, 1478, -1482))", "true 1480 -1480"},
        {"R(GetPositionForEnemy('a', 1, 0, 1479, 0))", "false 1481 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(RunLine(c.chunk), c.want);
    }
    const D3DXVECTOR3 player = Level()->GetPlayerCar()->GetPosition();
    for (unsigned int seed = 1; seed <= 20; ++seed) {
        QrSrand(seed);
        const std::vector<std::string> lines = Run("local found, x, y = GetPositionForEnemy('a', 1) R(found) R(x) R(y)");
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "true");
        const float dx = std::stof(lines[1]) - player.x;
        const float dy = std::stof(lines[2]) - player.y;
        EXPECT_TRUE(std::fabs(std::fabs(dx) - 30.0f) < 1e-3f || std::fabs(std::fabs(dy) - 30.0f) < 1e-3f)
            << dx << " " << dy;
        EXPECT_LE(std::fabs(dx), 30.0f);
        EXPECT_LE(std::fabs(dy), 30.0f);
    }
}

// Sources count only strictly between 25 and 40 units from the player car; without one the
// mission item's list picks the type at the car.
TEST_F(PTrackScriptFunctions, EnemyTypesFromSourcesAndItems) {
    RunLine("InitLevel('track', false)");
    const D3DXVECTOR3 player = Level()->GetPlayerCar()->GetPosition();
    Level()->SetSourcePoint("at25", player + D3DXVECTOR3(25, 0, 0));
    Level()->SetSourcePoint("at40", player + D3DXVECTOR3(0, 40, 0));
    Level()->SetSourcePoint("at30", player + D3DXVECTOR3(0, -30, 0));
    WriteFile("Data/Levels/mission.txt",
              "1.5 1 2 3 item,100 25 money,100\n"
              "sources\n"
              "at25 1 1 1 edge,100\n"
              "at40 1 1 1 edge,100\n"
              "at30 2 1 1 inside,100\n"
              "at30 3 0 1 other,100\n");
    RunLine("LoadMissionInfo('mission.txt')");
    const struct {
        const char* chunk;
        const char* want;
    } cases[] = {
        {"local t, s = GetEnemyType(1, true) R(t, s)", "item false"},
        {"local t, s = GetEnemyType(2, true) R(t, s)", "inside true"},
        {"local t, s = GetEnemyType(3, false) R(t, s)", "other true"},
        {"local t, s = GetEnemyType(3, true) R(t, s)", " false"},
        {"local t, s = GetEnemyType(9, true) R(t, s)", " false"},
        {"R(IsEnemySourceNear(true, '1'), IsEnemySourceNear(true, '2'), IsEnemySourceNear(false, '2'))",
         "false true false"},
        {"R(GetCheckPointsCount(), GetCheckPointInfo(0))", "1 1 2 3 1.5"},
        {"R(select('#', GetCheckPointInfo(1)), select('#', GetCheckPointInfo(-1)))", "0 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(RunLine(c.chunk), c.want);
    }
}

// The node the heading search starts from belongs to its level: deleting the level, or making
// a new one, forgets it.
TEST_F(PTrackScriptFunctions, TheRememberedNodeGoesWithItsLevel) {
    const char* const angle =
        "local followed, heading = GetPlayerSplineAngle() R(heading >= 0 and heading <= 6.2831855)";
    RunLine("InitLevel('track', false)");
    EXPECT_EQ(RunLine(angle), "true");
    RunLine("DeleteLevel() InitLevel('track', false)");
    EXPECT_EQ(RunLine(angle), "true");
    RunLine("InitLevel('track', false)");
    EXPECT_EQ(RunLine(angle), "true");
    EXPECT_EQ(RunLine("local a, b = GetPlayerSplineAngle(true) R(a ~= nil, b ~= nil)"), "true true");
}

}

namespace {

// The track with its five computer cars (the most a level takes).
class PTrackComputerCars : public PTrackScriptFunctions {
protected:
    void SetUp() override {
        PTrackScriptFunctions::SetUp();
        std::string level = TRACK_LEVEL;
        for (int i = 1; i <= 5; ++i)
            level += "object enemy" + std::to_string(i) + " " + std::to_string(-10 * i) + " 5 0 0 0 0 1\n";
        WriteLevel("cars", level);
        RunLine("InitLevel('cars', false)");
        ASSERT_NE(Level(), nullptr);
        ASSERT_EQ(Level()->GetComputerCars().size(), 5u);
        // cars[1] to cars[5] for the scripts; Index(car) names one back: 0 to 4, or "player".
        m_prelude = "cars = {";
        for (const CPRef<CPPlayerCar>& car : Level()->GetComputerCars())
            m_prelude += "StringToPointer('" + ScriptAddressText(static_cast<CPObject*>(car.Get())) + "'),";
        m_prelude += "}\nlocal function Index(c) for i, v in ipairs(cars) do\n"
                     "  if PointerToString(v) == PointerToString(c) then return i - 1 end end return 'player' end\n";
    }
    CPPlayerCar& Car(int i) const { return *Level()->GetComputerCars()[static_cast<std::size_t>(i)]; }
    // Car i at x = 10 (i + 1) on the path, the player at the origin; sides and damages given.
    void Place(const int (&kinds)[5], const float (&damages)[5], int playerKind) {
        for (int i = 0; i < 5; ++i) {
            Car(i).SetPosition(D3DXVECTOR3(10.0f * static_cast<float>(i + 1), 0, 0));
            Car(i).SetCarKind(kinds[i]);
            Car(i).SetDamageValue(damages[i]);
        }
        Level()->GetPlayerCar()->SetPosition(D3DXVECTOR3(0, 0, 0));
        Level()->GetPlayerCar()->SetCarKind(playerKind);
    }
    std::string m_prelude;
};

// Which sides are still racing, and the nearest car of a side: a day-side car at 100 damage is
// out unless the wide flag takes it as a third-class car; night-side cars count whatever their
// damage; on equal distance the later car wins, and the player only when strictly nearer.
TEST_F(PTrackComputerCars, SidesAndNearestCars) {
    const struct {
        int kinds[5];
        float damages[5];
        int playerKind;
        const char* chunk;
        const char* want;
    } cases[] = {
        {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 3, "R(IsDarkLeft(), IsLightLeft())", "0 0"},
        {{2, 1, 0, 0, 0}, {100, 99.9f, 0, 0, 0}, 0, "R(IsDarkLeft(), IsLightLeft())", "0 1"},
        {{1, 0, 0, 0, 2}, {100, 0, 0, 0, 0}, 0, "R(IsDarkLeft(), IsLightLeft())", "1 0"},
        {{1, 0, 1, 0, 1}, {100, 0, 0, 0, 0}, 0,
         "local x, y, z, c, d = GetNearestSorvanePlayer(0, 0, 0) R(x, Index(c), d)", "30 2 30"},
        {{5, 0, 1, 0, 0}, {100, 0, 0, 0, 0}, 0,
         "local x, y, z, c, d = GetNearestSorvanePlayer(0, 0, 0, true) R(x, Index(c), d)", "10 0 10"},
        {{4, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, "R(select('#', GetNearestSorvanePlayer(0, 0, 0)))", "0"},
        {{0, 0, 0, 2, 0}, {0, 0, 0, 150, 0}, 0,
         "local x, y, z, c, d = GetNearestVelmoraPlayer(41, 0, 0) R(Index(c), d)", "3 1"},
        {{0, 2, 0, 2, 0}, {0, 0, 0, 0, 0}, 0,
         "local x, y, z, c, d = GetNearestVelmoraPlayer(30, 0, 0) R(Index(c), d)", "3 10"},
        {{2, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 2,
         "local a, b, c, car = GetNearestVelmoraPlayer(5, 0, 0) local e, f, g, near = GetNearestVelmoraPlayer(4, 0, 0)\n"
         "R(Index(car), Index(near))",
         "0 player"},
        {{1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, 0, "R(select('#', GetNearestVelmoraPlayer(0, 0, 0)))", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        Place(c.kinds, c.damages, c.playerKind);
        EXPECT_EQ(RunLine(m_prelude + c.chunk), c.want);
    }
}

// A computer car's spline position is measured afresh only on its turn of the level's enemy
// index; the others answer from their stored distance.
TEST_F(PTrackComputerCars, SplinePositions) {
    const int turn = Level()->GetEnemyIndex();
    ASSERT_GE(turn, 0);
    ASSERT_LT(turn, 5);
    const int other = (turn + 1) % 5;
    Car(turn).SetPosition(D3DXVECTOR3(-120, 2, 0));
    Car(turn).SetSplineDistance(0.0f);
    Car(other).SetPosition(D3DXVECTOR3(-120, 2, 0));
    Car(other).SetSplineDistance(250.0f);   // 50 units along x from the path's start at -200
    // The search is as fine as the spline's own (a unit or so).
    const std::string chunk = "local x, y, z = GetEnemySplinePosition(%d) R(math.abs(x - (%d)) < 1.5, y, z)";
    char line[200];
    std::snprintf(line, sizeof line, chunk.c_str(), turn, -120);
    EXPECT_EQ(RunLine(m_prelude + line), "true 0 0");
    EXPECT_NEAR(Car(turn).GetSplineDistance(), 80.0f, 1.5f);
    std::snprintf(line, sizeof line, chunk.c_str(), other, 50);
    EXPECT_EQ(RunLine(m_prelude + line), "true 0 0");
    EXPECT_EQ(Car(other).GetSplineDistance(), 250.0f);
}

// A computer car thrown off the track, beyond the square its position is searched in, keeps
// the distance and segment where it was last found; the reset then puts it back there, not at
// the start of the path.
TEST_F(PTrackComputerCars, ACarOffTheTrackIsResetWhereItWasLastFound) {
    // Eight 50-unit segments out along +x, one back: the segment index tells where a car is.
    std::string level = "object player 0 0 0 0 0 0 1\n";
    for (int i = 1; i <= 5; ++i)
        level += "object enemy" + std::to_string(i) + " " + std::to_string(-10 * i) + " 5 0 0 0 0 1\n";
    level += "spline path 0\n";
    for (int x = -200; x <= 200; x += 50)
        level += "point " + std::to_string(x) + " 0 0\n";
    WriteLevel("segments", level);
    RunLine("InitLevel('segments', false)");
    ASSERT_EQ(Level()->GetComputerCars().size(), 5u);
    const int turn = Level()->GetEnemyIndex();
    CPPlayerCar& car = Car(turn);
    car.SetLocked(false);
    const std::string ask = "R(GetEnemySplinePosition(" + std::to_string(turn) + "))";

    car.SetPosition(D3DXVECTOR3(120, 2, 0));
    RunLine(ask);
    EXPECT_NEAR(car.GetSplineDistance(), 320.0f, 1.5f);
    EXPECT_EQ(car.GetCurrentLine(), 6);
    car.SetPosition(D3DXVECTOR3(120, 400, 0));
    std::string x;
    EXPECT_NEAR(std::stof(x = RunLine(ask)), 120.0f, 1.5f) << x;
    EXPECT_NEAR(car.GetSplineDistance(), 320.0f, 1.5f);
    EXPECT_EQ(car.GetCurrentLine(), 6);

    // On the path within the segment it was found in, or a node or two on (the reset searches
    // from the segment's node and steps one node ahead).
    car.ResetToTrack(true, false);
    EXPECT_GT(car.GetPosition().x, 100.0f);
    EXPECT_LT(car.GetPosition().x, 170.0f);
    EXPECT_NEAR(car.GetPosition().y, 0.0f, 1.0f);
}

// The first five computer cars reach the mini-map through the race logic, as "0" to "4".
TEST_F(PTrackComputerCars, MapPositionsOfTheRace) {
    RunLine("StartLevel() SetUpdateTime(true)");
    for (int frame = 0; frame < 3; ++frame) {
        g_deltaTime = 1.0f / 60.0f;
        Level()->Update();
    }
    const auto& positions = m_gameData->GetAIPositions();
    ASSERT_EQ(positions.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const CPAIPosition& stored = positions.at(std::to_string(i));
        EXPECT_EQ(stored.x, Car(i).GetPosition().x);
        EXPECT_EQ(stored.y, Car(i).GetPosition().y);
    }
    EXPECT_EQ(RunLine("local n, t = GetAIPositions() local flags = 0\n"
                      "for k = 3, table.getn(t), 3 do if t[k] then flags = flags + 1 end end R(n, table.getn(t), flags)"),
              "15 15 0");
}

}
