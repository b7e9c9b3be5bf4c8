#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "AI/AI_Task.h"
#include "AI/AI_Vehicle.h"
#include "AiTestSupport.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Core/GameObject/PPhysicData.h"

using aitest::CFakeRace;
using aitest::CRecordingCar;
using aitest::SolidCar;

namespace {

constexpr float SCALE = 1.4285715f;
// 300 nodes along +x.
const D3DXVECTOR3 TRACK_END(3150.0f, 0.0f, 0.0f);
const D3DXVECTOR3 CAR_AT(500.0f, 0.0f, 0.0f);

D3DXVECTOR3 Heading(float angle) { return D3DXVECTOR3(std::cos(angle), std::sin(angle), 0.0f); }

// The error a steering came from: steering = |e| e x SCALE.
float ErrorOf(float steering) { return std::copysign(std::sqrt(std::fabs(steering) / SCALE), steering); }

class AI_VehicleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_race.path = aitest::Polyline({D3DXVECTOR3(0.0f, 0.0f, 0.0f), TRACK_END});
        m_task = new AI_Task();
        m_car = SolidCar(CAR_AT);
        Driver().SetRoutes(0, m_race.path->GetFirstNode());
    }
    void TearDown() override {
        m_task = nullptr;
        CollectGarbage();
    }

    AI_Vehicle& Driver(int index = 0) { return *m_task->GetDriver(index); }

    // Binds the driver to the car as the level's frame does, then one step.
    void Step(float angle, float speed, int nearLimit = 10, int farLimit = 30) {
        Driver().Bind(m_car.Get(), Heading(angle) * 3.0f, speed, m_car, nearLimit, farLimit);
        Driver().Step(AI_Vehicle::STEP);
    }

    CFakeRace m_race;
    CPRef<AI_Task> m_task;
    CPRef<CRecordingCar> m_car;
};

TEST_F(AI_VehicleTest, BindTakesTheCarsStateAndKeepsTheReversedFlag) {
    CPRef<CPPhysicData> physics = new CPPhysicData(m_car.Get());
    physics->SetBoxBody(2.0f, 1.0f, 4.0f, 1200.0f);
    m_car->SetPhysicData(physics);

    m_race.isReversed = true;
    Driver().Bind(m_car.Get(), D3DXVECTOR3(0.0f, 3.0f, 4.0f), -12.5f, m_car, 7, 40);
    EXPECT_EQ(Driver().GetCar(), m_car.Get());
    EXPECT_EQ(Driver().GetPosition(), CAR_AT);
    EXPECT_EQ(Driver().GetForward(), D3DXVECTOR3(0.0f, 1.0f, 0.0f)) << "flattened, then normalised";
    EXPECT_EQ(Driver().GetSpeed(), 12.5f);
    EXPECT_EQ(Driver().GetMass(), 1200.0f);
    EXPECT_EQ(Driver().GetNearLimit(), 7);
    EXPECT_EQ(Driver().GetFarLimit(), 40);
    EXPECT_TRUE(Driver().IsReversed());

    m_race.isReversed = false;
    Driver().Bind(m_car.Get(), D3DXVECTOR3(1.0f, 0.0f, 0.0f), 1.0f, m_car, 7, 40);
    EXPECT_TRUE(Driver().IsReversed()) << "nothing clears the flag";
}

TEST_F(AI_VehicleTest, HeadingErrorSetsSteeringThrottleAndBrake) {
    struct Case {
        float angle;
        float speed;
        float error;   // after the limit
        bool isBraking;
        float nitro;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, false, 1.0f},    // aligned, on the line
        {0.5f, 0.0f, 0.5f, false, 1.0f},
        {-0.5f, 0.0f, -0.5f, false, 1.0f},
        {1.0f, 6.0f, 0.7f, true, 0.0f},     // limited, and hard steering at speed brakes
        {1.0f, 5.0f, 0.7f, false, 1.0f},    // not above 5
        {-1.2f, 8.0f, -0.7f, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        m_car->controls.clear(), m_car->brakes.clear(), m_car->nitro.clear();
        Step(c.angle, c.speed);
        ASSERT_EQ(m_car->controls.size(), 1u);
        const float s = std::fabs(c.error);
        const float steering = s > 0.02f ? s * c.error * SCALE : 0.0f;
        const float throttle = s > 0.02f ? 1.0f / (s * SCALE * 1.5f + 1.0f) : 1.0f;
        EXPECT_NEAR(m_car->controls[0].steering, steering, 2e-6f);
        EXPECT_NEAR(m_car->controls[0].throttle, throttle, 2e-6f);
        EXPECT_EQ(m_car->brakes, std::vector<bool>{c.isBraking});
        EXPECT_EQ(m_car->nitro, std::vector<float>{c.nitro}) << "set before the controls, every step";
    }
}

TEST_F(AI_VehicleTest, AlignedCarDrivesAtTheLevelFactor) {
    for (int level : {3, 13, 14}) {
        m_race.levelNumber = level;
        m_car->controls.clear();
        Step(0.0f, 0.0f);
        ASSERT_EQ(m_car->controls.size(), 1u);
        EXPECT_EQ(m_car->controls[0].steering, 0.0f);
        EXPECT_EQ(m_car->controls[0].throttle, AI_Vehicle::GetLevelFactor(level));
    }
}

TEST(AI_VehicleLevelFactor, ByLevelNumber) {
    const std::pair<int, float> cases[] = {
        {-4, 1.0f * 0.9f},   {0, 1.0f * 0.9f},   {1, 1.0f * 0.9f},   {2, 1.1f * 0.9f},    {3, 0.95f * 0.9f},
        {4, 1.0f * 0.9f},    {5, 0.95f * 0.9f},  {6, 1.0f * 0.9f},   {7, 1.0f * 0.95f},   {8, 1.1f * 0.95f},
        {9, 0.95f * 0.95f},  {10, 1.0f * 0.95f}, {11, 0.95f * 0.95f}, {12, 1.0f * 0.95f}, {13, 1.0f},
        {14, 1.1f},          {15, 0.95f},        {16, 1.0f},         {17, 0.95f},         {18, 1.0f},
    };
    for (const auto& [level, factor] : cases)
        EXPECT_EQ(AI_Vehicle::GetLevelFactor(level), factor) << level;
}

// A right-angled corner 110 units past the car: above 10 the nodes 8 to 11 ahead of the
// look-ahead node turn away, which brakes and takes the nitro; the hard-steering rule then lets
// the brake off again (the car itself points along the road), the nitro stays off.
TEST_F(AI_VehicleTest, BendAheadBrakesAtSpeed) {
    m_race.path = aitest::Polyline({D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(210.0f, 0.0f, 0.0f),
                                    D3DXVECTOR3(210.0f, 600.0f, 0.0f), D3DXVECTOR3(0.0f, 600.0f, 0.0f)});
    Driver().SetRoutes(0, m_race.path->GetFirstNode());
    m_car->SetPosition(D3DXVECTOR3(100.0f, 0.0f, 0.0f));
    for (const auto& [speed, brakes, nitro] : {std::tuple{12.0f, std::vector<bool>{true, false}, 0.0f},
                                               std::tuple{10.0f, std::vector<bool>{false}, 1.0f}}) {
        SCOPED_TRACE(speed);
        m_car->brakes.clear(), m_car->nitro.clear(), m_car->controls.clear();
        Step(0.0f, speed);
        EXPECT_EQ(m_car->brakes, brakes);
        EXPECT_EQ(m_car->nitro, std::vector<float>{nitro});
        ASSERT_EQ(m_car->controls.size(), 1u);
        EXPECT_EQ(m_car->controls[0].steering, 0.0f);
    }
}

// A car 2 units to the side of the line, driving at 5, with another car 15 units straight
// ahead: the hit adds k x speed x d x dt x 1.05 to the error, the side alone d x speed x dt x
// 0.22, so the hit changes the error by k x 1.05 / 0.22 times the side's part (k = -1 when the
// level runs reversed). The other cars are the other main drivers' and the player's.
TEST_F(AI_VehicleTest, CarsStraightAheadPushTheAimAside) {
    for (bool isReversed : {false, true}) {
        SCOPED_TRACE(isReversed);
        m_race.isReversed = isReversed;
        const float angle = isReversed ? 3.1415927f : 0.0f;
        const D3DXVECTOR3 ahead = D3DXVECTOR3(isReversed ? 485.0f : 515.0f, 2.0f, 0.0f);
        m_car->SetPosition(D3DXVECTOR3(500.0f, 2.0f, 0.0f));

        Step(angle, 5.0f);
        const float sideOnly = ErrorOf(m_car->controls.back().steering);
        ASSERT_GT(std::fabs(sideOnly), 0.02f);

        // Another driver's car ahead, then the player's.
        CPRef<CRecordingCar> other = SolidCar(ahead);
        Driver(2).Bind(other.Get(), D3DXVECTOR3(1.0f, 0.0f, 0.0f), 0.0f, other, 0, 0);
        Step(angle, 5.0f);
        const float k = isReversed ? -1.0f : 1.0f;
        EXPECT_NEAR(ErrorOf(m_car->controls.back().steering), sideOnly * (1.0f + k * 1.05f / 0.22f), 1e-4f);

        Driver(2).Bind(nullptr, D3DXVECTOR3(1.0f, 0.0f, 0.0f), 0.0f, CPRef<CPPlayerCar>(), 0, 0);
        m_race.playerCar = other;
        Step(angle, 5.0f);
        EXPECT_NEAR(ErrorOf(m_car->controls.back().steering), sideOnly * (1.0f + k * 1.05f / 0.22f), 1e-4f);
        m_race.playerCar = nullptr;
    }
}

// On a bend at 20 units/s (faster than the ring lap drives): a car off the line and heading along
// the bend aims as a car on the line does, plus side x speed x dt x 0.22, with the side signed so
// that the sum turns it back toward the line: inward from the outside of the bend, outward from
// its inside.
TEST_F(AI_VehicleTest, SideDistanceSteersBackToTheLineOnABend) {
    // An anticlockwise bend of radius 150 about the origin.
    std::vector<D3DXVECTOR3> corners;
    for (int i = 0; i <= 12; ++i)
        corners.push_back(Heading(0.1308997f * float(i)) * 150.0f);
    m_race.path = aitest::Polyline(corners);
    const float at = 0.4f;   // the car's angle about the centre; it heads along the bend
    const float speed = 20.0f;
    float onLine = 0.0f;
    int driver = 0;
    for (float outward : {0.0f, 3.0f, -3.0f}) {
        SCOPED_TRACE(outward);
        // A fresh driver each time: the look-ahead follows the last step's throttle.
        AI_Vehicle& fresh = Driver(driver++);
        fresh.SetRoutes(0, m_race.path->GetFirstNode());
        m_car->SetPosition(Heading(at) * (150.0f + outward));
        fresh.Bind(m_car.Get(), Heading(at + 1.5707964f), speed, m_car, 10, 30);
        fresh.Step(AI_Vehicle::STEP);
        fresh.Bind(nullptr, Heading(0.0f), 0.0f, CPRef<CPPlayerCar>(), 0, 0);
        const float error = ErrorOf(m_car->controls.back().steering);
        if (outward == 0.0f) {
            onLine = error;
            continue;
        }
        // A positive error turns the car clockwise (see the heading rows): outward on this bend.
        // The side is measured from the chord of the node aimed at, a little off the radius.
        EXPECT_NEAR(error - onLine, -outward * speed * AI_Vehicle::STEP * 0.22f, 0.05f);
    }
}

// Limits 10 and 30: the player far behind slows the car and takes its nitro, a little behind
// only the nitro, just ahead (under the near limit) it speeds up.
TEST_F(AI_VehicleTest, PaceFollowsThePlayersNode) {
    struct Case {
        int playerOffset;   // nodes along the race direction from the driver's node
        float throttle;
        float nitro;
    };
    const Case cases[] = {
        {-40, 0.4f, 0.0f}, {-31, 0.4f, 0.0f}, {-30, 1.0f, 0.0f}, {-11, 1.0f, 0.0f}, {-10, 1.0f, 1.0f},
        {-1, 1.0f, 1.0f},  {9, 1.2f, 1.0f},   {10, 1.0f, 1.0f},  {60, 1.0f, 1.0f},  {-101, 1.0f, 1.0f},
    };
    for (bool isReversed : {false, true}) {
        m_race.isReversed = isReversed;
        const float angle = isReversed ? 3.1415927f : 0.0f;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << isReversed << " " << c.playerOffset);
            // Two steps without the player: the second looks ahead as far as the next.
            m_race.playerLine = nullptr;
            Step(angle, 0.0f);
            Step(angle, 0.0f);
            CPLine* line = Driver().GetCurrentLine();
            m_race.playerLine = aitest::Walk(line, isReversed ? -c.playerOffset : c.playerOffset);
            m_car->controls.clear(), m_car->nitro.clear();
            Step(angle, 0.0f);
            ASSERT_EQ(Driver().GetCurrentLine(), line);
            EXPECT_EQ(m_car->controls.back().throttle, c.throttle);
            EXPECT_EQ(m_car->nitro.back(), c.nitro);
        }
    }
}

// Nothing in the game sets them, but both rules are kept: the cautious one steers only past
// 0.1 rad, at a third of the throttle and without nitro; the reverse phase backs the car up
// with the steering turned round for 2 s.
TEST_F(AI_VehicleTest, CautiousRuleAndReversePhase) {
    Driver().SetCautious(true);
    for (const auto& [angle, steering, throttle, nitro] :
         {std::tuple{0.05f, 0.0f, 1.0f, 1.0f}, std::tuple{0.5f, 0.5f * 0.5f * SCALE, 0.33333334f, 0.0f}}) {
        SCOPED_TRACE(angle);
        Step(angle, 0.0f);
        EXPECT_NEAR(m_car->controls.back().steering, steering, 2e-6f);
        EXPECT_EQ(m_car->controls.back().throttle, throttle);
        EXPECT_EQ(m_car->nitro.back(), nitro);
    }
    Driver().SetCautious(false);

    Driver().StartReversePhase();
    int steps = 0;
    for (; Driver().IsReversePhase() && steps < 1000; ++steps) {
        Step(0.5f, 0.0f);
        EXPECT_NEAR(m_car->controls.back().steering, -0.5f * 0.5f * SCALE, 2e-6f);
        EXPECT_LT(m_car->controls.back().throttle, 0.0f);
    }
    EXPECT_EQ(steps, 121) << "until the timer passes 2 s";
    Step(0.5f, 0.0f);
    EXPECT_GT(m_car->controls.back().throttle, 0.0f);
}

TEST_F(AI_VehicleTest, MissingOrLockedCarOnlyNotesTheTime) {
    g_totalTime = 42.0;
    Driver().Step(AI_Vehicle::STEP);
    EXPECT_EQ(Driver().GetStartTime(), 42.0f);

    m_car->SetLocked(true);
    g_totalTime = 43.0;
    Step(0.5f, 20.0f);
    EXPECT_EQ(Driver().GetStartTime(), 43.0f);
    EXPECT_EQ(Driver().GetRunTimer(), 0.0f);
    EXPECT_TRUE(m_car->controls.empty());
    EXPECT_TRUE(m_car->brakes.empty());
    EXPECT_TRUE(m_car->nitro.empty());

    m_car->SetLocked(false);
    Step(0.5f, 20.0f);
    EXPECT_EQ(m_car->controls.size(), 1u);
    EXPECT_EQ(Driver().GetRunTimer(), AI_Vehicle::STEP);
    g_totalTime = 0.0;
}

}  // namespace
