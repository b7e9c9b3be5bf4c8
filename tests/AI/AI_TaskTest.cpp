#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "AI/AI_Task.h"
#include "AI/AI_Vehicle.h"
#include "AiTestSupport.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"

using aitest::CFakeRace;
using aitest::CRecordingCar;
using aitest::SolidCar;

namespace {

class AI_TaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_race.path = aitest::Polyline({D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(3150.0f, 0.0f, 0.0f)});
        m_task = new AI_Task();
        m_car = SolidCar(D3DXVECTOR3(500.0f, 0.0f, 0.0f));
    }
    void TearDown() override {
        m_task = nullptr;
        CollectGarbage();
    }

    AI_Vehicle& Driver(int index) { return *m_task->GetDriver(index); }

    CFakeRace m_race;
    CPRef<AI_Task> m_task;
    CPRef<CRecordingCar> m_car;
};

// Each frame one main driver in turn steps as often as its accumulator holds 1/60 s: a 0.1 s
// frame gives six steps, the next driver, missed in the first frame, twelve. Three frames of
// 0.1 s add up in single precision to a hair less than 18 steps: the remainder waits for the
// driver's next turn. The first driver's next turn catches up the five frames since its last.
TEST_F(AI_TaskTest, TaskStepsOneDriverAFrameInTurn) {
    std::vector<CPRef<CRecordingCar>> cars;
    for (int i = 0; i < AI_Task::MAIN_DRIVER_COUNT; ++i) {
        cars.push_back(SolidCar(D3DXVECTOR3(100.0f + 100.0f * float(i), 0.0f, 0.0f)));
        Driver(i).SetRoutes(0, m_race.path->GetFirstNode());
        Driver(i).Bind(cars[i].Get(), D3DXVECTOR3(1.0f, 0.0f, 0.0f), 0.0f, cars[i], 0, 0);
    }
    const float saved = g_deltaTime;
    g_deltaTime = 0.1f;
    const std::size_t want[][5] = {{6, 0, 0, 0, 0}, {6, 12, 0, 0, 0}, {6, 12, 17, 0, 0},
                                   {6, 12, 17, 23, 0}, {6, 12, 17, 23, 29}, {35, 12, 17, 23, 29}};
    for (const auto& counts : want) {
        m_task->Update();
        for (int i = 0; i < AI_Task::MAIN_DRIVER_COUNT; ++i)
            EXPECT_EQ(cars[i]->controls.size(), counts[i]) << i;
    }
    EXPECT_EQ(m_task->GetTurnIndex(), 1);
    g_deltaTime = saved;
}

// A huge, infinite or undefined frame time (a script's time scale) holds no frame: a turn takes
// at most MAX_STEPS_PER_TURN steps and drops the rest, and the driver's next turn, five frames
// of 0.1 s later, takes the 29 steps of those frames.
TEST_F(AI_TaskTest, ATurnTakesABoundedNumberOfSteps) {
    const float saved = g_deltaTime;
    const struct {
        float frameTime;
        std::size_t steps;
    } cases[] = {{1.0e7f, AI_Task::MAX_STEPS_PER_TURN},
                 {1.0e9f, AI_Task::MAX_STEPS_PER_TURN},
                 {std::numeric_limits<float>::infinity(), AI_Task::MAX_STEPS_PER_TURN},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameTime);
        m_task = new AI_Task();
        Driver(0).SetRoutes(0, m_race.path->GetFirstNode());
        Driver(0).Bind(m_car.Get(), D3DXVECTOR3(1.0f, 0.0f, 0.0f), 0.0f, m_car, 0, 0);
        m_car->controls.clear();
        g_deltaTime = c.frameTime;
        m_task->Update();
        EXPECT_EQ(m_car->controls.size(), c.steps);
        g_deltaTime = 0.1f;
        for (int frame = 0; frame < AI_Task::MAIN_DRIVER_COUNT; ++frame)
            m_task->Update();
        EXPECT_EQ(m_car->controls.size(), c.steps + 29);
    }
    g_deltaTime = saved;
}

// The level binds every computer car by its index; a car past the extra list (the player's in
// demo mode, with no transports) has no driver.
TEST_F(AI_TaskTest, BindDriverPastTheListsDoesNothing) {
    m_task->ClearDrivers();
    for (int i = 0; i < AI_Task::MAIN_DRIVER_COUNT; ++i)
        m_task->AddMainDriver(new AI_Vehicle());
    const D3DXVECTOR3 heading(1.0f, 0.0f, 0.0f);
    m_task->BindDriver(5, m_car, &heading, 1.0f, m_car, 0, 0);
    m_task->SetRoutes(5, 0, m_race.path->GetFirstNode());
    for (const CPRef<AI_Vehicle>& driver : m_task->GetMainDrivers())
        EXPECT_EQ(driver->GetCar(), nullptr);

    m_task->AddExtraDriver(new AI_Vehicle());
    m_task->BindDriver(5, m_car, &heading, 1.0f, m_car, 0, 0);
    EXPECT_EQ(m_task->GetExtraDrivers()[0]->GetCar(), m_car.Get());
    m_task->BindDriver(4, m_car, &heading, 1.0f, m_car, 0, 0);
    EXPECT_EQ(m_task->GetMainDrivers()[4]->GetCar(), m_car.Get());
}

}  // namespace
