#pragma once
#include <array>
#include <vector>

#include "Core/Base/PRef.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/Math/D3DXTypes.h"

class CPGameObject;
class CPLine;
class CPPlayerCar;

// A checkpoint of the level file: its (hidden) object and the number after the first comma of
// its name.
struct CPCheckpoint {
    CPRef<CPGameObject> object;
    float value = 0.0f;
};

// The race as the track sees it: how far every car has come round, when laps end, who took
// the three finisher places, and the checkpoints of the checkpoint modes. The level owns one
// and drives it from its frame; the figures themselves live in the game data (the player's
// round counter, round times and progress total, and the computer cars' per-car records filed
// under their index "0" to "4"), so that scripts and the record rules read them.
//
// Progress is measured on the track points, the nodes of the path spline's ring in link order.
// A car's nearest point is the one whose centre is nearest in x and y, within a squared
// distance of FAR_SQUARED. The points run in the race direction (the links the computer drivers
// follow), so a car advances when its nearest index increases. A lap ends at the finish point,
// the point nearest the start-line centre, once the car is at least 20 points (a computer car
// 50) into the lap; the followed car must also be within 2 units of the line through the start
// posts.
//
// Computer cars are counted by their position in the level's vector: slot i is the car at
// position i, at most CAR_SLOTS of them.
class CPRaceProgress {
public:
    static constexpr int CAR_SLOTS = 5;
    // A finisher slot's value for the player; 0 to 4 name a computer car, EMPTY_SLOT none.
    static constexpr int PLAYER = 10;
    static constexpr int EMPTY_SLOT = -1;
    static constexpr float FAR_SQUARED = 100000.0f;
    // A jump of this many points or more across the list's end counts as no progress.
    static constexpr int WRAP_STEP = 15;
    static constexpr float LAP_LINE_DISTANCE = 2.0f;
    static constexpr int PLAYER_LAP_MARGIN = 20;
    static constexpr int COMPUTER_LAP_MARGIN = 50;
    // A car standing at or behind the line in round 1 with less progress counts from zero.
    static constexpr int START_PROGRESS_LIMIT = 70;

    // Empties the track points and the per-car figures (the level's stop).
    void Clear();

    // Fills the track points from the ring's first node, following next links (previous links
    // when reversed) until the first node comes round again; then the followed car's previous
    // point, the finish point and the computer cars' previous points, each the nearest point
    // (the followed car's is -1 without one). A car whose side bits hold the traffic bit keeps
    // its slot untouched. Lap progress starts at 0. Meant once per race.
    void BuildLineList(CPLine* first, bool isReversed, const CPPlayerCar* followed, const D3DXVECTOR3& startLineCentre,
                       const std::vector<CPRef<CPPlayerCar>>& computerCars);

    // One frame of progress and laps: the followed car's (into the player's figures of the game
    // data), then computer cars 0 to 4 in vector order, skipping cars with the player bit. A
    // completed lap of the followed car sends "krug_proiden!" or, when the last round begins,
    // "posledniy_krug!" to "game_interface" as "show_message"; a car past its last round takes
    // the first free finisher slot. startLine is the vector between the posts (z ignored).
    void UpdateLaps(const CPPlayerCar* followed, const std::vector<CPRef<CPPlayerCar>>& computerCars,
                    const D3DXVECTOR3& startLineCentre, const D3DXVECTOR3& startLine);

    // The checkpoint test of the checkpoint modes (game modes 1 and 3), once a frame: the first
    // checkpoint whose object's box strictly contains the position and that is not the current
    // one is passed (none while isGameOver). It sends "checkpoint" "checkpoint!,<1 when one was
    // current before, else 0>,<time left in time mode, else 0, "%f">" to "game_interface" and
    // adds the checkpoint's value to the time left (time mode), or sets the time left to
    // passed x 2 + value + 10; neither for the final checkpoint of the last round. True when a
    // checkpoint was passed.
    bool TestCheckpoints(const D3DXVECTOR3& position, const std::vector<CPCheckpoint>& checkpoints, bool isTimeMode,
                         bool isGameOver);

    // The nearest track point to the position in x and y; the later index wins a tie; -1 when
    // none lies within FAR_SQUARED.
    int FindNearestPoint(const D3DXVECTOR3& position) const;
    // Progress from one nearest index to the next: next - previous, with a jump across the
    // list's end (WRAP_STEP points or more) taken as the short way round.
    int GetStep(int previous, int next) const;

    // ---- Finisher slots
    // All empty (the level's start).
    void ClearFinisherSlots() { m_finisherSlots = {EMPTY_SLOT, EMPTY_SLOT, EMPTY_SLOT}; }
    // The first empty slot takes who, unless a slot holds who already; nothing when all three
    // are taken.
    void TakeFinisherSlot(int who);
    const std::array<int, 3>& GetFinisherSlots() const { return m_finisherSlots; }
    void SetFinisherSlot(int slot, int who) { m_finisherSlots[static_cast<std::size_t>(slot)] = who; }

    // ---- Figures the scripts read
    const std::vector<CPLine*>& GetTrackPoints() const { return m_trackPoints; }
    int GetPointCount() const { return static_cast<int>(m_trackPoints.size()); }
    // The followed car's nearest index at its last change; -1 before one.
    int GetPlayerPreviousPoint() const { return m_playerPrevious; }
    // Points advanced in the current lap (negative when driving backwards).
    int GetPlayerLapProgress() const { return m_playerLapProgress; }
    int GetFinishPoint() const { return m_finishPoint; }
    int GetComputerPreviousPoint(int slot) const { return m_computerPrevious[static_cast<std::size_t>(slot)]; }
    int GetComputerLapProgress(int slot) const { return m_computerLapProgress[static_cast<std::size_t>(slot)]; }

    // ---- Checkpoints
    // Seconds left in the checkpoint modes; counted down by the race rules.
    float GetCheckpointTimeLeft() const { return m_checkpointTimeLeft; }
    void SetCheckpointTimeLeft(float seconds) { m_checkpointTimeLeft = seconds; }
    // Index of the checkpoint passed last; -1 before the first.
    int GetCurrentCheckpoint() const { return m_currentCheckpoint; }
    // Checkpoints passed in the current lap.
    int GetCheckpointsPassed() const { return m_checkpointsPassed; }
    // No checkpoint passed, no time left (every object the level's load places resets this).
    void ResetCheckpoints();

private:
    // A car far from every point (-1) is not at the finish, even when no point is near the
    // start line either: without that, a level without track points would end a lap in every
    // frame.
    bool IsAtFinish(int nearest) const { return nearest != -1 && nearest == m_finishPoint; }
    void UpdatePlayerLaps(const CPPlayerCar& followed, const D3DXVECTOR3& startLineCentre, const D3DXVECTOR3& startLine);
    void UpdateComputerLaps(const std::vector<CPRef<CPPlayerCar>>& computerCars);

    std::vector<CPLine*> m_trackPoints;
    int m_playerPrevious = -1;
    int m_playerLapProgress = 0;
    int m_finishPoint = -1;
    std::array<int, CAR_SLOTS> m_computerPrevious = {-1, -1, -1, -1, -1};
    std::array<int, CAR_SLOTS> m_computerLapProgress = {0, 0, 0, 0, 0};
    std::array<int, 3> m_finisherSlots = {EMPTY_SLOT, EMPTY_SLOT, EMPTY_SLOT};
    float m_checkpointTimeLeft = 0.0f;
    int m_currentCheckpoint = -1;
    int m_checkpointsPassed = 0;
};
