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

// Each frame the drivers take turns (0 to 4, round robin), one for every 1/60 s the world
// moved in it, and in its turn a driver steps as often as its accumulator holds 1/60 s. At 60
// frames a second one driver a frame takes its turn and catches up the frames since its last:
// the first driver one step, the next, missed in the first frame, two, and so on; the first
// driver's next turn catches up the five frames since its last.
TEST_F(AI_TaskTest, TaskStepsOneDriverAFrameInTurn) {
    std::vector<CPRef<CRecordingCar>> cars;
    for (int i = 0; i < AI_Task::MAIN_DRIVER_COUNT; ++i) {
        cars.push_back(SolidCar(D3DXVECTOR3(100.0f + 100.0f * float(i), 0.0f, 0.0f)));
        Driver(i).SetRoutes(0, m_race.path->GetFirstNode());
        Driver(i).Bind(cars[i].Get(), D3DXVECTOR3(1.0f, 0.0f, 0.0f), 0.0f, cars[i], 0, 0);
    }
    const float saved = g_deltaTime;
    g_deltaTime = AI_Vehicle::STEP;
    const std::size_t want[][5] = {{1, 0, 0, 0, 0}, {1, 2, 0, 0, 0}, {1, 2, 3, 0, 0},
                                   {1, 2, 3, 4, 0}, {1, 2, 3, 4, 5}, {6, 2, 3, 4, 5}};
    for (const auto& counts : want) {
        m_task->Update();
        for (int i = 0; i < AI_Task::MAIN_DRIVER_COUNT; ++i)
            EXPECT_EQ(cars[i]->controls.size(), counts[i]) << i;
    }
    EXPECT_EQ(m_task->GetTurnIndex(), 1);
    g_deltaTime = saved;
}

// On a slow machine the drivers take their turns as often in the world's time as at 60 frames
// a second, and step the time the world moved, not the time the frame took: the world moves at
// most 0.05 s in a frame (three turns), a frame of 30 ms moves it 30 ms (two turns), and an
// infinite or undefined frame time moves it not at all (one turn, no step). Every driver has
// then stepped the world's time, all but the few steps that wait for its next turn.
TEST_F(AI_TaskTest, DriversStepTheTimeTheWorldMoved) {
    const float saved = g_deltaTime;
    const struct {
        float frameTime;
        int turns;
        int frames;
        float worldSeconds;
    } cases[] = {{0.2f, 3, 20, 1.0f}, {0.4f, 3, 20, 1.0f}, {1.0e7f, 3, 20, 1.0f}, {1.0e9f, 3, 20, 1.0f},
                 {0.03f, 2, 33, 0.99f},
                 {std::numeric_limits<float>::infinity(), 1, 5, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 1, 5, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameTime);
        m_task = new AI_Task();
        std::vector<CPRef<CRecordingCar>> cars;
        for (int i = 0; i < AI_Task::MAIN_DRIVER_COUNT; ++i) {
            cars.push_back(SolidCar(D3DXVECTOR3(100.0f + 100.0f * float(i), 0.0f, 0.0f)));
            Driver(i).SetRoutes(0, m_race.path->GetFirstNode());
            Driver(i).Bind(cars[i].Get(), D3DXVECTOR3(1.0f, 0.0f, 0.0f), 0.0f, cars[i], 0, 0);
        }
        g_deltaTime = c.frameTime;
        m_task->Update();
        EXPECT_EQ(m_task->GetTurnIndex(), c.turns);
        for (int frame = 1; frame < c.frames; ++frame)
            m_task->Update();
        // A driver's turn comes at least every two frames, which move the world at most 0.1 s.
        const float steps = c.worldSeconds / AI_Vehicle::STEP;
        for (int i = 0; i < AI_Task::MAIN_DRIVER_COUNT; ++i) {
            EXPECT_LE(static_cast<float>(cars[i]->controls.size()), steps + 0.5f) << i;
            EXPECT_GE(static_cast<float>(cars[i]->controls.size()), steps - 6.5f) << i;
        }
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
