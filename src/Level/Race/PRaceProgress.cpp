/*
 * Tracks each car's progress round the track and the checkpoint passes of a race, writing the
 * figures into the game data. BuildLineList must run first: it fills the track points and the
 * starting nearest indices that UpdateLaps then advances each frame through FindNearestPoint and
 * GetStep. A lap ends when a car has advanced far enough and is nearest the finish point; a car
 * past the last round takes a finisher slot. TestCheckpoints runs apart from the laps and keeps
 * its own current checkpoint, pass count and time left.
 */
#include "Level/Race/PRaceProgress.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "Level/Data/PGameData.h"
#include "Level/Data/PLine.h"
#include "Platform/Math/D3DXMath.h"
#include "Script/Host/PScriptManager.h"
#include "Vehicles/PPlayerCar.h"

namespace {

// The key of a computer car's record: its slot printed with "%d" (one digit for slots 0 to 4).
const std::string& SlotKey(int slot) {
    // One static key per slot, so no string is built each frame; slot must lie in 0 to 4.
    static const std::string keys[CPRaceProgress::CAR_SLOTS] = {"0", "1", "2", "3", "4"};
    return keys[slot];
}

// Looks the record up without adding one; null when the slot has none yet.
CPRoundTimes* FindCarRecord(CPGameData& gameData, int slot) {
    auto& records = gameData.GetAllCarRoundTimes();
    const auto found = records.find(SlotKey(slot));
    return found == records.end() ? nullptr : &found->second;
}

// "checkpoint!,<flag>,<seconds as %f>", with a decimal point whatever the process locale.
std::string CheckpointText(bool wasCurrent, float seconds) {
    // The flag character sits two places before the end of the prefix, between the last two
    // commas.
    char text[96] = "checkpoint!,0,";
    constexpr std::size_t PREFIX = sizeof("checkpoint!,0,") - 1;
    if (wasCurrent)
        text[PREFIX - 2] = '1';
    const std::to_chars_result written =
        std::to_chars(text + PREFIX, text + sizeof(text), static_cast<double>(seconds), std::chars_format::fixed, 6);
    return std::string(text, written.ptr);
}

}  // namespace

// Leaves the checkpoint figures and finisher slots as they are; those have ResetCheckpoints and
// ClearFinisherSlots.
void CPRaceProgress::Clear() {
    m_trackPoints.clear();
    m_playerPrevious = -1;
    m_playerLapProgress = 0;
    m_finishPoint = -1;
    m_computerPrevious.fill(-1);
    m_computerLapProgress.fill(0);
}

void CPRaceProgress::ResetCheckpoints() {
    m_currentCheckpoint = -1;
    m_checkpointTimeLeft = 0.0f;
    m_checkpointsPassed = 0;
}

// Appends to m_trackPoints, so Clear must come before a second build.
void CPRaceProgress::BuildLineList(CPLine* first, bool isReversed, const CPPlayerCar* followed,
                                   const D3DXVECTOR3& startLineCentre,
                                   const std::vector<CPRef<CPPlayerCar>>& computerCars) {
    m_playerLapProgress = 0;
    // A lone node (a spline without a ring) has no links: it is the only point.
    for (CPLine* node = first; node; node = isReversed ? node->previous : node->next) {
        m_trackPoints.push_back(node);
        if ((isReversed ? node->previous : node->next) == first)
            break;
    }
    m_playerPrevious = followed ? FindNearestPoint(followed->GetPosition()) : -1;
    m_finishPoint = FindNearestPoint(startLineCentre);
    for (std::size_t i = 0; i < computerCars.size() && i < CAR_SLOTS; ++i) {
        const CPPlayerCar* car = computerCars[i].Get();
        // A traffic car's slot keeps its previous point, -1 after Clear.
        if (car && !(car->GetCarKind() & CPPlayerCar::KIND_TRAFFIC))
            m_computerPrevious[i] = FindNearestPoint(car->GetPosition());
    }
}

int CPRaceProgress::FindNearestPoint(const D3DXVECTOR3& position) const {
    // Starting at FAR_SQUARED means a point exactly that far away still counts, and anything
    // farther leaves -1.
    float best = FAR_SQUARED;
    int nearest = -1;
    for (std::size_t i = 0; i < m_trackPoints.size(); ++i) {
        const float dx = m_trackPoints[i]->centre.x - position.x;
        const float dy = m_trackPoints[i]->centre.y - position.y;
        const float distance = dx * dx + dy * dy;
        // With <= an equal distance replaces the earlier one, so the later index wins a tie.
        if (distance <= best) {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

int CPRaceProgress::GetStep(int previous, int next) const {
    // The track points run in the race direction (the way the computer drivers follow the links
    // and a reset car faces), so a car advances when its nearest index grows.
    const int wrap = GetPointCount() - 1;
    int step = next - previous;
    // Example with 100 points: previous 98, next 1 gives -97, which is at most -15, so 99 is added
    // and the step is 2. Previous 1, next 98 gives 97, which becomes -2.
    if (step <= -WRAP_STEP)
        step += wrap;
    if (step >= WRAP_STEP)
        step -= wrap;
    return step;
}

void CPRaceProgress::TakeFinisherSlot(int who) {
    // A car already placed is not placed again, even though its round counter stays above the
    // round count in later frames.
    if (std::find(m_finisherSlots.begin(), m_finisherSlots.end(), who) != m_finisherSlots.end())
        return;
    const auto empty = std::find(m_finisherSlots.begin(), m_finisherSlots.end(), EMPTY_SLOT);
    if (empty != m_finisherSlots.end())
        *empty = who;
}

void CPRaceProgress::UpdateLaps(const CPPlayerCar* followed, const std::vector<CPRef<CPPlayerCar>>& computerCars,
                                const D3DXVECTOR3& startLineCentre, const D3DXVECTOR3& startLine) {
    // Without a followed car only the computer cars advance.
    if (followed)
        UpdatePlayerLaps(*followed, startLineCentre, startLine);
    UpdateComputerLaps(computerCars);
}

void CPRaceProgress::UpdatePlayerLaps(const CPPlayerCar& followed, const D3DXVECTOR3& startLineCentre,
                                      const D3DXVECTOR3& startLine) {
    CPGameData* gameData = CPGameData::GetInstance();
    if (!gameData)
        return;
    CPRoundTimes& rounds = gameData->GetRoundTimes();
    const int count = GetPointCount();
    const D3DXVECTOR3& position = followed.GetPosition();

    const int nearest = FindNearestPoint(position);
    // Progress changes only when the nearest point changes; a car off the track (-1) keeps its
    // last index.
    if (nearest != -1 && nearest != m_playerPrevious) {
        const int step = GetStep(m_playerPrevious, nearest);
        m_playerLapProgress += step;
        rounds.progressTotal += step;
        m_playerPrevious = nearest;
    }

    // Example with 200 points: the lap can end once lap progress reaches 180.
    if (m_playerLapProgress + PLAYER_LAP_MARGIN >= count && IsAtFinish(nearest)) {
        D3DXVECTOR3 line(startLine.x, startLine.y, 0.0f);
        D3DXVec3Normalize(&line, &line);
        const D3DXVECTOR3 toCentre(startLineCentre.x - position.x, startLineCentre.y - position.y, 0.0f);
        D3DXVECTOR3 cross;
        // The length of the cross product of the unit line direction with the vector to the centre
        // is the car's distance in x and y from the line through the start-line centre.
        D3DXVec3Cross(&cross, &line, &toCentre);
        if (D3DXVec3Length(&cross) <= LAP_LINE_DISTANCE) {
            ++rounds.roundCounter;
            // max keeps the index at least 1, so roundTimes[round - 1] stays in range even if the
            // counter was below 1.
            const std::size_t round = static_cast<std::size_t>(std::max(rounds.roundCounter, 1));
            if (rounds.roundTimes.size() < round)
                rounds.roundTimes.resize(round, 0.0f);
            rounds.roundTimes[round - 1] = 0.0f;
            m_playerLapProgress = 0;
            // Progress total restarts at whole laps done: with 200 points and roundCounter 3 it
            // becomes 398.
            rounds.progressTotal = (count - 1) * (rounds.roundCounter - 1);
            const int roundCount = gameData->GetRoundCount();
            if (rounds.roundCounter > roundCount)
                TakeFinisherSlot(PLAYER);
            else if (rounds.roundCounter == roundCount)
                CPScriptManager::Send("game_interface", "show_message", "posledniy_krug!");
            else
                CPScriptManager::Send("game_interface", "show_message", "krug_proiden!");
        }
    }

    // In round 1 a car standing at the finish point with less than 70 points of lap progress
    // counts from zero, so the start grid never shows negative progress.
    if (IsAtFinish(nearest) && m_playerLapProgress < START_PROGRESS_LIMIT && rounds.roundCounter == 1)
        rounds.progressTotal = 0;
}

void CPRaceProgress::UpdateComputerLaps(const std::vector<CPRef<CPPlayerCar>>& computerCars) {
    CPGameData* gameData = CPGameData::GetInstance();
    if (!gameData)
        return;
    const int count = GetPointCount();
    const int roundCount = gameData->GetRoundCount();
    for (std::size_t i = 0; i < computerCars.size() && i < CAR_SLOTS; ++i) {
        const CPPlayerCar* car = computerCars[i].Get();
        // Unlike BuildLineList, this skips cars with the player bit, not the traffic bit.
        if (!car || (car->GetCarKind() & CPPlayerCar::KIND_PLAYER))
            continue;
        const int slot = static_cast<int>(i);
        const int nearest = FindNearestPoint(car->GetPosition());
        if (nearest != -1 && nearest != m_computerPrevious[i]) {
            const int step = GetStep(m_computerPrevious[i], nearest);
            // Progress goes into the car's record under its slot key; the lap test below uses the
            // lookup that does not add a record.
            gameData->GetCarRoundTimes(SlotKey(slot)).progressTotal += step;
            m_computerLapProgress[i] += step;
            m_computerPrevious[i] = nearest;
        }
        CPRoundTimes* record = FindCarRecord(*gameData, slot);
        // Example with 200 points: a computer car's lap ends from 150 points of lap progress.
        if (m_computerLapProgress[i] >= count - COMPUTER_LAP_MARGIN && IsAtFinish(nearest)) {
            if (record) {
                ++record->roundCounter;
                record->progressTotal = (count - 1) * (record->roundCounter - 1);
                if (record->roundCounter > roundCount)
                    TakeFinisherSlot(slot);
            }
            // The lap progress is reset even when the car has no record.
            m_computerLapProgress[i] = 0;
        }
        if (record && IsAtFinish(nearest) && record->roundCounter == 1 &&
            record->progressTotal < START_PROGRESS_LIMIT)
            record->progressTotal = 0;
    }
}

bool CPRaceProgress::TestCheckpoints(const D3DXVECTOR3& position, const std::vector<CPCheckpoint>& checkpoints,
                                     bool isTimeMode, bool isGameOver) {
    if (isGameOver)
        return false;
    for (std::size_t k = 0; k < checkpoints.size(); ++k) {
        const CPCheckpoint& checkpoint = checkpoints[k];
        // The current checkpoint is skipped, so standing inside it passes nothing again; a
        // checkpoint without an object is never passed.
        if (static_cast<int>(k) == m_currentCheckpoint || !checkpoint.object ||
            !checkpoint.object->GetVisibilityBox().Contains(position))
            continue;
        ++m_checkpointsPassed;
        const int checkpointCount = static_cast<int>(checkpoints.size());
        CPGameData* gameData = CPGameData::GetInstance();
        // The final pass of the last round is the one that makes the count exceed the checkpoint
        // count, read against the player's round counter.
        const bool isFinalOfLastRound = gameData &&
                                        gameData->GetRoundTimes().roundCounter == gameData->GetRoundCount() &&
                                        m_checkpointsPassed == checkpointCount + 1;
        if (!isFinalOfLastRound) {
            CPScriptManager::Send("game_interface", "checkpoint",
                                  CheckpointText(m_currentCheckpoint != -1, isTimeMode ? m_checkpointTimeLeft : 0.0f));
            if (isTimeMode)
                m_checkpointTimeLeft += checkpoint.value;
            else
                m_checkpointTimeLeft = static_cast<float>(m_checkpointsPassed) * 2.0f + checkpoint.value + 10.0f;
        }
        m_currentCheckpoint = static_cast<int>(k);
        // Example with 4 checkpoints: the fifth pass gives 5 > 4, so the count starts again at 1
        // for the next lap.
        if (m_checkpointsPassed > checkpointCount)
            m_checkpointsPassed = 1;
        // Only the first matching checkpoint is passed in one call.
        return true;
    }
    return false;
}
