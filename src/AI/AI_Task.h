#pragma once
#include <string>
#include <vector>

#include "AI/AI_Vehicle.h"
#include "Core/Base/PRef.h"
#include "Core/Base/PTask.h"
#include "Platform/Math/D3DXTypes.h"

class CPLine;
class CPPlayerCar;

// The task of the computer drivers: one AI_Vehicle per computer car, five in the main list and
// the cars beyond the fifth in the extra list. The application creates it at start-up and holds
// it without adding it; the level fills the lists at each load, gives each driver its route,
// adds the task at priority 100 when the race starts and empties and stops it when the race
// stops.
//
// Each frame every main driver's accumulator gains the time the world moved in it (the frame
// time as the physics caps it, CPPhysics::GetWorldFrameTime), and the main drivers take turns
// (0 to 4, round robin): one turn for every 1/60 s of that time, rounded, at least one a frame.
// In its turn a driver takes as many fixed 1/60 s steps as its accumulator holds. At 60 frames a
// second one driver a frame takes its turn: the closest-point searches and ray tests of the five
// drivers are spread over five frames; on a slow machine the drivers still take their turns as
// often in the world's time, so the race stays as fair as at 60. A turn takes at most
// MAX_STEPS_PER_TURN steps and drops the time beyond them. The extra drivers are bound by the
// level every frame but never stepped.
//
// One instance: the constructor stores it in g_aiTask, the destructor clears it; GetInstance is
// null before and after.
class AI_Task : public CPTask {
public:
    static constexpr int MAIN_DRIVER_COUNT = 5;
    // Two seconds of driving, far more than the world moves between two turns of a driver: a
    // backstop, so that no frame time can hold the frame.
    static constexpr int MAX_STEPS_PER_TURN = 120;

    // Priority 5000; five main and five extra drivers; extra driver count 5.
    AI_Task();
    ~AI_Task() override;
    AI_Task(const AI_Task&) = delete;
    AI_Task& operator=(const AI_Task&) = delete;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "AI_Task"; }
    int GetCategory() const override { return TASK_CATEGORY_LEVEL; }
    // The frame: see the class comment. A main driver the list lacks is not stepped (its
    // accumulator still runs down), so a frame without drivers does nothing.
    void Update() override;

    static AI_Task* GetInstance();

    // Empties both lists, releasing the drivers.
    void ClearDrivers();
    void AddMainDriver(const CPRef<AI_Vehicle>& driver) { m_mainDrivers.push_back(driver); }
    void AddExtraDriver(const CPRef<AI_Vehicle>& driver) { m_extraDrivers.push_back(driver); }
    const std::vector<CPRef<AI_Vehicle>>& GetMainDrivers() const { return m_mainDrivers; }
    const std::vector<CPRef<AI_Vehicle>>& GetExtraDrivers() const { return m_extraDrivers; }
    // Driver i of the main list when i < 5, else driver i - 5 of the extra list; null when the
    // list has no such driver.
    AI_Vehicle* GetDriver(int index) const;
    // AI_Vehicle::SetRoutes on driver index; nothing when there is no such driver.
    void SetRoutes(int index, int route, CPLine* node);
    // AI_Vehicle::Bind on driver index with the other arguments (the level's frame, for every
    // computer car it drives); nothing when there is no such driver or no heading. A car past
    // the lists (the player's in demo mode, where the extra list may be empty) has none.
    void BindDriver(int index, const CPRef<CPPlayerCar>& car, const D3DXVECTOR3* heading, float speed,
                    const CPRef<CPPlayerCar>& reference, int nearLimit, int farLimit);
    // The main driver whose turn comes next.
    int GetTurnIndex() const { return m_turnIndex; }

    int GetExtraDriverCount() const { return m_extraDriverCount; }
    void SetExtraDriverCount(int count) { m_extraDriverCount = count; }
    bool IsSecondGroup() const { return m_isSecondGroup; }
    void SetSecondGroup(bool isSecondGroup) { m_isSecondGroup = isSecondGroup; }

private:
    // The turn of main driver m_turnIndex, then the next driver's index.
    void TakeTurn();

    std::vector<CPRef<AI_Vehicle>> m_mainDrivers;
    std::vector<CPRef<AI_Vehicle>> m_extraDrivers;
    int m_turnIndex = 0;
    bool m_isSecondGroup = false;
    int m_extraDriverCount = 5;
    // Seconds not yet stepped, one per main driver.
    float m_accumulators[MAIN_DRIVER_COUNT] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

extern AI_Task* g_aiTask;
