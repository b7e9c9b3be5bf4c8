/*
 * Turns race state into outcomes: Decide reads the three finisher slots,
 * UpdateTimeOutAndElimination counts down either the checkpoint timer or the elimination timer,
 * and UpdateRecordRun samples the player car and moves the ghost along the stored record path.
 * Outcomes go out as queued script commands through ToInterface and EndGame, and each one that
 * ends the race sets m_isRaceDecided. Medals pass through KeepBetterMedal, so a stored medal only
 * moves to a smaller value. The samples gathered in m_recordPath become the level record's path in
 * DecideTimeRun, and m_ghostCursor is reset there and in ResetRecordPlayback so that playback
 * starts again from the first sample.
 */
#include "Level/Race/PRaceOutcome.h"

#include <array>
#include <utility>
#include <vector>

#include "Level/Data/PGameData.h"
#include "Level/Race/PLevel.h"
#include "Level/Race/PRaceProgress.h"
#include "Render/PRenderBlock.h"
#include "Script/Host/PScriptManager.h"
#include "Vehicles/PPlayerCar.h"

namespace {

// Medal indices where a smaller value is a better medal; KeepBetterMedal relies on this order.
constexpr int GOLD = 0;
constexpr int SILVER = 1;
constexpr int BRONZE = 2;

void ToInterface(const char* command, const char* params) {
    CPScriptManager::Send("game_interface", command, params);
}

// The stored medal of the level improves to medal; nothing for a level without medals.
void KeepBetterMedal(int level, int medal) {
    CPGameData* gameData = CPGameData::GetInstance();
    if (gameData && medal < gameData->GetLevelMedal(level))
        gameData->SetLevelMedal(level, medal);
}

// Progress measure for elimination: a round counter of 3 and a progress total of 10 give 30, and
// the car with the smallest value goes first.
int RaceValue(const CPRoundTimes& rounds) { return rounds.roundCounter * rounds.progressTotal; }

}  // namespace

void CPRaceOutcome::ResetRecordPlayback() {
    m_lastSampleTime = 0.0f;
    m_ghostCursor = 0;
}

// Callers set m_isRaceDecided themselves; this only sends game_over to "jeep" and marks
// m_isGameOver.
void CPRaceOutcome::EndGame() {
    CPScriptManager::Send("jeep", "game_over", "");
    m_isGameOver = true;
}

// Commands are queued in this order: place, "finish!", game_over, then the medal name. The stored
// medal is updated last.
void CPRaceOutcome::FinishInPlace(int level, const char* place, const char* medalName, int medal) {
    ToInterface("place", place);
    m_isRaceDecided = true;
    ToInterface("show_message", "finish!");
    EndGame();
    ToInterface("medals", medalName);
    KeepBetterMedal(level, medal);
}

void CPRaceOutcome::Decide(const CPLevel& level, CPRaceProgress& progress) {
    const std::array<int, 3>& slots = progress.GetFinisherSlots();
    // Slot 0 is first place. Outside time mode the player gets gold. In time mode DecideTimeRun
    // picks the medal or record and sends its own message before the game over.
    if (slots[0] == CPRaceProgress::PLAYER) {
        if (!level.IsTimeMode()) {
            FinishInPlace(level.GetLevelNumber(), "1st", "gold", GOLD);
        } else {
            DecideTimeRun(level, progress);
            EndGame();
            m_isRaceDecided = true;
        }
    } else if (slots[1] == CPRaceProgress::PLAYER) {
        FinishInPlace(level.GetLevelNumber(), "2nd", "silver", SILVER);
    } else if (slots[2] == CPRaceProgress::PLAYER) {
        FinishInPlace(level.GetLevelNumber(), "3rd", "bronze", BRONZE);
    }
    // A loss needs all three slots to hold computer cars: an empty slot or the player in any slot
    // keeps this false. So after a place was given above, this check cannot pass.
    bool isTakenByComputers = true;
    for (int slot : slots)
        isTakenByComputers = isTakenByComputers && slot != CPRaceProgress::EMPTY_SLOT && slot != CPRaceProgress::PLAYER;
    if (isTakenByComputers) {
        m_isRaceDecided = true;
        ToInterface("show_message", "lost!");
        EndGame();
    }
}

void CPRaceOutcome::DecideTimeRun(const CPLevel& level, const CPRaceProgress& progress) {
    CPGameData* gameData = CPGameData::GetInstance();
    if (!gameData) {
        ToInterface("show_message", "finish!");
        return;
    }
    if (gameData->GetSingleRace() != 0) {
        const CPRoundTimes& rounds = gameData->GetRoundTimes();
        // The finished lap is read at roundCounter - 2, so a counter of 4 reads roundTimes[2]. An
        // index outside the vector gives a lap time of 0.
        const int lastRound = rounds.roundCounter - 2;
        const float last = lastRound >= 0 && static_cast<std::size_t>(lastRound) < rounds.roundTimes.size()
                               ? rounds.roundTimes[static_cast<std::size_t>(lastRound)]
                               : 0.0f;
        CPLevelRecord* record = gameData->GetLevelRecord(level.GetLevelNumber());
        // A best time of 0 is treated as no record, so any lap takes it; otherwise a lap equal to
        // or slower than the record loses.
        if (record && record->bestTime != 0.0f && last >= record->bestTime) {
            ToInterface("show_message", "lost!");
            return;
        }
        if (record) {
            // "record!" is sent only when an earlier record is beaten, not for the first record of
            // the level.
            if (record->bestTime != 0.0f)
                ToInterface("checkpoint", "record!,1");
            record->bestTime = last;
            record->carName = level.GetRecordCarName();
            // The current run's samples become the record path the ghost plays.
            record->path = m_recordPath;
            // The ghost replays the new path from its start.
            m_ghostCursor = 0;
        }
        ToInterface("show_message", "finish!");
        return;
    }
    ToInterface("show_message", "finish!");
    // Outside a single race the medal follows the checkpoint time left. With thresholds 20 and 10,
    // 15 seconds left gives silver and 5 gives bronze. thresholds[2] is not read; anything below
    // thresholds[1] is bronze.
    const float timeLeft = progress.GetCheckpointTimeLeft();
    const std::array<float, 3>& thresholds = level.GetMedalThresholds();
    if (timeLeft >= thresholds[0]) {
        ToInterface("medals", "gold");
        KeepBetterMedal(level.GetLevelNumber(), GOLD);
    } else if (timeLeft >= thresholds[1]) {
        ToInterface("medals", "silver");
        KeepBetterMedal(level.GetLevelNumber(), SILVER);
    } else {
        ToInterface("medals", "bronze");
        KeepBetterMedal(level.GetLevelNumber(), BRONZE);
    }
}

void CPRaceOutcome::UpdateTimeOutAndElimination(const CPLevel& level, CPRaceProgress& progress, float dt) {
    const CPGameData* gameData = CPGameData::GetInstance();
    if (!gameData)
        return;
    const int mode = gameData->GetGameMode();
    // Modes 1 and 3 count down only after the level starts, and not while the current checkpoint
    // is -1.
    if (mode == 1 || mode == 3) {
        if (!gameData->IsLevelStarted() || progress.GetCurrentCheckpoint() == -1)
            return;
        progress.SetCheckpointTimeLeft(progress.GetCheckpointTimeLeft() - dt);
        if (progress.GetCheckpointTimeLeft() <= 0.0f) {
            ToInterface("checkpoint", "timeout!,1");
            ToInterface("show_message", "lost!");
            EndGame();
            // Clamped so the remaining time does not stay negative after the time-out.
            progress.SetCheckpointTimeLeft(0.0f);
            m_isRaceDecided = true;
        }
    } else if (mode == 2) {
        if (level.IsRaceRunning())
            m_eliminationTimer -= dt;
        // The elimination falls due even while the race is not running.
        if (m_eliminationTimer <= 0.0f)
            Eliminate(level, progress);
    }
}

void CPRaceOutcome::Eliminate(const CPLevel& level, CPRaceProgress& progress) {
    // The timer restarts before anything else, so even a return for no candidates waits a full
    // interval before the next try.
    m_eliminationTimer = m_eliminationInterval;
    CPGameData* gameData = CPGameData::GetInstance();

    struct Candidate {
        CPPlayerCar* car;
        int value;
    };
    // Room for every computer slot plus the player.
    std::array<Candidate, CPRaceProgress::CAR_SLOTS + 1> candidates{};
    int count = 0;
    const std::vector<CPRef<CPPlayerCar>>& cars = level.GetComputerCars();
    // Each key picks a computer car's round times by its index in the level's car list; cars past
    // CAR_SLOTS are ignored.
    static const char* const keys[CPRaceProgress::CAR_SLOTS] = {"0", "1", "2", "3", "4"};
    for (std::size_t i = 0; i < cars.size() && i < CPRaceProgress::CAR_SLOTS; ++i)
        if (cars[i] && cars[i]->GetHealth() > 0.0f)
            candidates[static_cast<std::size_t>(count++)] = {cars[i].Get(), RaceValue(gameData->GetCarRoundTimes(keys[i]))};
    CPPlayerCar* player = level.GetPlayerCarRef().Get();
    if (player)
        candidates[static_cast<std::size_t>(count++)] = {player, RaceValue(gameData->GetRoundTimes())};
    if (count == 0)
        return;
    // Ascending by value; an insertion sort keeps equal values in candidate order.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && candidates[static_cast<std::size_t>(j)].value < candidates[static_cast<std::size_t>(j - 1)].value; --j)
            std::swap(candidates[static_cast<std::size_t>(j)], candidates[static_cast<std::size_t>(j - 1)]);

    // The lowest value loses, and on a tie the earlier candidate, so computer cars go before the
    // player. The damage is max health plus one.
    CPPlayerCar* victim = candidates[0].car;
    victim->Damage(victim->GetMaxHealth() + 1.0f, nullptr);
    // count includes the victim: with 3 left the player takes slot 2 (third), with 2 left slot 1
    // (second). A player with no rivals left loses the race.
    if (victim == player) {
        if (count == 3) {
            progress.SetFinisherSlot(2, CPRaceProgress::PLAYER);
        } else if (count == 2) {
            progress.SetFinisherSlot(1, CPRaceProgress::PLAYER);
        } else {
            ToInterface("checkpoint", "youeliminated!,1");
            ToInterface("show_message", "lost!");
            EndGame();
            progress.SetCheckpointTimeLeft(0.0f);
            m_isRaceDecided = true;
        }
    } else if (count == 2) {
        progress.SetFinisherSlot(0, CPRaceProgress::PLAYER);
    } else {
        ToInterface("checkpoint", "eliminated!,1");
    }
}

void CPRaceOutcome::UpdateRecordRun(const CPLevel& level, CPRenderBlock* queue, float raceClock) {
    if (const CPPlayerCar* player = level.GetPlayerCarRef().Get()) {
        // Samples at most once per SAMPLE_INTERVAL: after a sample at 0.97, a clock of 1.02 waits
        // and 1.03 samples.
        if (raceClock > m_lastSampleTime + SAMPLE_INTERVAL) {
            m_lastSampleTime = raceClock;
            m_recordPath.push_back({player->GetPosition(), player->GetOrientation(), raceClock});
        }
    }
    const CPRef<CPGameObject> ghost = level.GetRecordCarModel();
    CPGameData* gameData = CPGameData::GetInstance();
    const CPLevelRecord* record = gameData ? gameData->GetLevelRecord(level.GetLevelNumber()) : nullptr;
    // A record car exists only for a record with a name, which comes with its path; a path
    // without samples (from a damaged save) shows no ghost.
    if (!ghost || !record || record->path.empty())
        return;
    const std::vector<CPRecordSample>& path = record->path;
    const int last = static_cast<int>(path.size()) - 1;
    // Clamps a stale cursor, for example one from a longer earlier path, to the last sample.
    if (m_ghostCursor > last || m_ghostCursor < 0)
        m_ghostCursor = last;
    // The cursor only moves forward, to the first sample at or after the clock, or to the last
    // sample.
    if (path[static_cast<std::size_t>(m_ghostCursor)].time < raceClock) {
        while (m_ghostCursor < last) {
            ++m_ghostCursor;
            if (path[static_cast<std::size_t>(m_ghostCursor)].time >= raceClock)
                break;
        }
    }
    const CPRecordSample& b = path[static_cast<std::size_t>(m_ghostCursor)];
    // Interpolates only when b is at or ahead of the clock and has a predecessor. Past the path's
    // end, or at the first sample, the ghost keeps its last transform. With a at 1.0, b at 1.05
    // and the clock at 1.02, f is 0.4.
    if (b.time >= raceClock && m_ghostCursor != 0) {
        const CPRecordSample& a = path[static_cast<std::size_t>(m_ghostCursor - 1)];
        const float span = b.time - a.time;
        // Samples of one time (only a damaged save has them) give the later one.
        const float f = span > 0.0f ? (raceClock - a.time) / span : 1.0f;
        ghost->SetPosition(a.position + (b.position - a.position) * f);
        ghost->SetRotation(b.orientation);
        ghost->UpdateTransforms();
    }
    // The ghost is queued even in frames where its transform was not updated.
    if (queue)
        queue->AddObjectTree(ghost);
}
