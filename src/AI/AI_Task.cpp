#include "AI/AI_Task.h"

#include <algorithm>

#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCar.h"

AI_Task* g_aiTask = nullptr;

AI_Task::AI_Task() {
    for (int i = 0; i < MAIN_DRIVER_COUNT; ++i) {
        m_mainDrivers.push_back(CPRef<AI_Vehicle>(new AI_Vehicle()));
        m_extraDrivers.push_back(CPRef<AI_Vehicle>(new AI_Vehicle()));
    }
    g_aiTask = this;
}

// The lists release their drivers with the task.
AI_Task::~AI_Task() {
    if (g_aiTask == this)
        g_aiTask = nullptr;
}

AI_Task* AI_Task::GetInstance() { return g_aiTask; }

void AI_Task::ClearDrivers() {
    m_mainDrivers.clear();
    m_extraDrivers.clear();
}

AI_Vehicle* AI_Task::GetDriver(int index) const {
    if (index < 0)
        return nullptr;
    const std::vector<CPRef<AI_Vehicle>>& list = index < MAIN_DRIVER_COUNT ? m_mainDrivers : m_extraDrivers;
    const std::size_t at = static_cast<std::size_t>(index < MAIN_DRIVER_COUNT ? index : index - MAIN_DRIVER_COUNT);
    return at < list.size() ? list[at].Get() : nullptr;
}

void AI_Task::SetRoutes(int index, int route, CPLine* node) {
    if (AI_Vehicle* driver = GetDriver(index))
        driver->SetRoutes(route, node);
}

void AI_Task::BindDriver(int index, const CPRef<CPPlayerCar>& car, const D3DXVECTOR3* heading, float speed,
                         const CPRef<CPPlayerCar>& reference, int nearLimit, int farLimit) {
    AI_Vehicle* driver = GetDriver(index);
    if (driver && heading)
        driver->Bind(car.Get(), *heading, speed, reference, nearLimit, farLimit);
}

void AI_Task::Update() {
    // The drivers drive in the world's time: on a slow machine they take their turns, and so
    // look at the road, as often in it as at 60 frames a second, where this is one a frame.
    const float worldTime = CPPhysics::GetWorldFrameTime();
    for (float& accumulator : m_accumulators)
        accumulator += worldTime;
    const int turns = std::max(1, static_cast<int>(worldTime / AI_Vehicle::STEP + 0.5f));
    for (int i = 0; i < turns; ++i)
        TakeTurn();
}

void AI_Task::TakeTurn() {
    const std::size_t turn = static_cast<std::size_t>(m_turnIndex);
    // The list may change under a step only through the level, which does not run inside one;
    // the driver is held all the same.
    const CPRef<AI_Vehicle> driver = turn < m_mainDrivers.size() ? m_mainDrivers[turn] : CPRef<AI_Vehicle>();
    float& accumulator = m_accumulators[turn];
    int steps = 0;
    while (accumulator >= AI_Vehicle::STEP && steps < MAX_STEPS_PER_TURN) {
        if (driver)
            driver->Step(AI_Vehicle::STEP);
        accumulator -= AI_Vehicle::STEP;
        ++steps;
    }
    // What is left beyond the bound, or not a number, is dropped.
    if (!(accumulator < AI_Vehicle::STEP))
        accumulator = 0.0f;
    m_turnIndex = m_turnIndex + 1 < MAIN_DRIVER_COUNT ? m_turnIndex + 1 : 0;
}
