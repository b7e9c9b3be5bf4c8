// How races end: the outcome by finisher slots and mode, the time-mode medal and record, the
// checkpoint time-out, the elimination, and the record run with its ghost, on a loaded level
// whose cars record the damage they take.
#include "Level/Race/PRaceOutcome.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Level/LevelTestSupport.h"
#include "Level/Race/PCinemaCamera.h"

namespace {

using leveltest::CRecordingCar;

// Level 3 (medal thresholds 6 and 3) with the player and three computer-car starts.
const char* const LEVEL = "object player 0 0 0 0 0 0 1\nobject enemy1 10 0 0 0 0 0 1\n"
                          "object enemy2 20 0 0 0 0 0 1\nobject enemy3 30 0 0 0 0 0 1\n";

// Fixture whose cars are recording cars, so the tests can count and read the damage each car
// takes. The same four-start level is written as "level3" and as "track"; the second name carries
// no level number.
class PRaceOutcomeTest : public leveltest::LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        // Must come before any Load, because LoadLevel and Computer static_cast the loaded cars to
        // CRecordingCar.
        UseRecordingCars();
        WriteLevel("level3", LEVEL);
        WriteLevel("track", LEVEL);
    }
    void LoadLevel(const char* name = "level3", bool isTimeMode = false) {
        // ASSERT_TRUE in a void helper only leaves the helper on failure, so the calling test
        // keeps running with m_player unset.
        ASSERT_TRUE(Load(name, false, isTimeMode));
        m_player = static_cast<CRecordingCar*>(m_level->GetPlayerCarRef().Get());
        // Drops whatever the load itself sent, so each test sees only the messages its own steps
        // cause.
        ClearMessages();
    }
    CRecordingCar* Computer(int i) const {
        // at() throws on an index past the end; time-mode loads have no computer cars, so this is
        // only called on race loads.
        return static_cast<CRecordingCar*>(m_level->GetComputerCars().at(static_cast<std::size_t>(i)).Get());
    }
    void ClearMessages() {
        // Sent hands back and drains what a script was told, so calling it and ignoring the result
        // discards it.
        Sent("game_interface");
        Sent("jeep");
    }
    // What the two scripts were told since the last call, "jeep" lines marked; the direction
    // arrow the player's car sends every step is left out.
    std::vector<std::string> Messages() {
        std::vector<std::string> all = Sent("game_interface");
        // rfind with position 0 matches only at the start, so this drops every line beginning with
        // "update_arrows".
        std::erase_if(all, [](const std::string& line) { return line.rfind("update_arrows", 0) == 0; });
        // All "jeep" lines come after all interface lines, whatever order they were sent in, which
        // is why every expected list ends with "jeep game_over".
        for (const std::string& line : Sent("jeep"))
            all.push_back("jeep " + line);
        return all;
    }

    CRecordingCar* m_player = nullptr;
    // Kept across loop cases: each test resets these or overwrites every field it reads.
    CPRaceOutcome m_outcome;
    CPRaceProgress m_progress;
};

constexpr int P = CPRaceProgress::PLAYER;

// A lower medal number is better, and Decide replaces the stored medal only with a lower one. For
// example, stored 2 and second place give 1, while stored 0 and second place keep 0. A loss leaves
// the stored medal as it was, and two finishers decide nothing.
TEST_F(PRaceOutcomeTest, FinisherSlotsGivePlacesMedalsAndLosses) {
    const struct {
        const char* name;
        std::array<int, 3> slots;
        int storedMedal;
        std::vector<std::string> messages;
        int medal;
        bool isDecided;
    } cases[] = {
        {"first", {P, -1, -1}, 4, {"place 1st", "show_message finish!", "medals gold"}, 0, true},
        {"second behind a computer car, gold kept", {0, P, -1}, 0, {"place 2nd", "show_message finish!", "medals silver"}, 0, true},
        {"second improves bronze", {0, P, -1}, 2, {"place 2nd", "show_message finish!", "medals silver"}, 1, true},
        {"third", {0, 1, P}, 4, {"place 3rd", "show_message finish!", "medals bronze"}, 2, true},
        {"three computer cars first", {0, 1, 2}, 1, {"show_message lost!"}, 1, true},
        {"two computer cars so far", {0, 1, -1}, 4, {}, 4, false},
    };
    LoadLevel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh outcome per case, so a decision from the previous case does not carry over; all
        // three slots are rewritten below for the same reason.
        m_outcome = CPRaceOutcome();
        m_gameData->SetLevelMedal(3, c.storedMedal);
        for (int slot = 0; slot < 3; ++slot)
            m_progress.SetFinisherSlot(slot, c.slots[static_cast<std::size_t>(slot)]);
        m_outcome.Decide(*m_level, m_progress);
        std::vector<std::string> want = Sent("game_interface");
        EXPECT_EQ(want, c.messages);
        // game_over goes to the "jeep" script exactly when the race is decided.
        EXPECT_EQ(Sent("jeep"), c.isDecided ? std::vector<std::string>{"game_over"} : std::vector<std::string>{});
        EXPECT_EQ(m_gameData->GetLevelMedal(3), c.medal);
        EXPECT_EQ(m_outcome.IsRaceDecided(), c.isDecided);
        EXPECT_EQ(m_outcome.IsGameOver(), c.isDecided);
    }
}

TEST_F(PRaceOutcomeTest, ALevelWithoutANumberKeepsNoMedalOrRecord) {
    LoadLevel("track");
    // The number-less level still reports place and medal, but the loop at the end shows nothing
    // was stored.
    m_progress.SetFinisherSlot(0, P);
    m_outcome.Decide(*m_level, m_progress);
    EXPECT_EQ(Sent("game_interface"), (std::vector<std::string>{"place 1st", "show_message finish!", "medals gold"}));
    // A timed single lap finishes without a record to compare with or to keep.
    m_gameData->SetSingleRace(1);
    m_gameData->GetRoundTimes().roundCounter = 2;
    m_gameData->GetRoundTimes().roundTimes[0] = 30.0f;
    // Reloading in time mode keeps m_progress, whose slot 0 still holds the player.
    LoadLevel("track", true);
    CPRaceOutcome timed;
    timed.Decide(*m_level, m_progress);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"show_message finish!", "jeep game_over"}));
    // Every level's medal and record is checked, so a write to any numbered slot would show.
    for (int level = 1; level <= CPGameData::LEVEL_COUNT; ++level) {
        EXPECT_EQ(m_gameData->GetLevelMedal(level), CPGameData::NO_MEDAL);
        EXPECT_EQ(m_gameData->GetLevelRecord(level)->bestTime, 0.0f);
    }
}

// With the medal thresholds 6 and 3, a time left of at least 6 gives gold, at least 3 gives
// silver, and anything lower gives bronze. The cases sit exactly on and just below each bound.
TEST_F(PRaceOutcomeTest, ATimedRunEarnsItsMedalByTheTimeLeft) {
    m_gameData->SetSingleRace(0);
    const struct { float timeLeft; const char* medalName; int medal; } cases[] = {
        {6.0f, "gold", 0}, {5.9f, "silver", 1}, {3.0f, "silver", 1}, {2.9f, "bronze", 2}};
    LoadLevel("level3", true);
    // A time-mode load places no computer cars, so the player is the only finisher.
    EXPECT_TRUE(m_level->GetComputerCars().empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeLeft);
        m_outcome = CPRaceOutcome();
        m_gameData->SetLevelMedal(3, CPGameData::NO_MEDAL);
        m_progress.SetFinisherSlot(0, P);
        // In time mode the checkpoint time left is what the medal is judged by.
        m_progress.SetCheckpointTimeLeft(c.timeLeft);
        m_outcome.Decide(*m_level, m_progress);
        EXPECT_EQ(Messages(), (std::vector<std::string>{"show_message finish!", std::string("medals ") + c.medalName,
                                                        "jeep game_over"}));
        EXPECT_EQ(m_gameData->GetLevelMedal(3), c.medal);
        EXPECT_TRUE(m_outcome.IsRaceDecided());
    }
}

// The lap must be strictly below the best time: an equal lap loses and changes nothing. With no
// record yet (best 0), any lap is stored, but no "checkpoint record!" line is sent.
TEST_F(PRaceOutcomeTest, ASingleTimedLapBeatsTheRecordOrLoses) {
    const struct { const char* name; float best; float lap; std::vector<std::string> messages; float newBest; } cases[] = {
        {"equal to the record", 45.2f, 45.2f, {"show_message lost!", "jeep game_over"}, 45.2f},
        {"better than the record", 45.2f, 45.1f, {"checkpoint record! 1", "show_message finish!", "jeep game_over"}, 45.1f},
        {"no record yet", 0.0f, 50.0f, {"show_message finish!", "jeep game_over"}, 50.0f},
    };
    m_gameData->SetSingleRace(1);
    m_gameData->SetPlayerName("buggy");
    LoadLevel("level3", true);
    // The run so far: two samples.
    m_player->SetPosition(D3DXVECTOR3(1, 2, 3));
    m_outcome.UpdateRecordRun(*m_level, nullptr, 0.1f);
    m_outcome.UpdateRecordRun(*m_level, nullptr, 0.2f);
    ASSERT_EQ(m_outcome.GetRecordPath().size(), 2u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPLevelRecord& record = *m_gameData->GetLevelRecord(3);
        record = CPLevelRecord();
        record.bestTime = c.best;
        m_gameData->GetRoundTimes().roundCounter = 2;
        m_gameData->GetRoundTimes().roundTimes[0] = c.lap;
        // Each case decides on a copy, so every case starts from the same two-sample run.
        CPRaceOutcome outcome = m_outcome;
        m_progress.SetFinisherSlot(0, P);
        outcome.Decide(*m_level, m_progress);
        EXPECT_EQ(Messages(), c.messages);
        // record refers into the game data, so it shows what Decide wrote there.
        EXPECT_EQ(record.bestTime, c.newBest);
        const bool isNewRecord = c.newBest != c.best;
        // A new record copies this run's path and the player's name; otherwise the reset record
        // keeps its empty path and name.
        EXPECT_EQ(record.path.size(), isNewRecord ? 2u : 0u);
        EXPECT_EQ(record.carName, isNewRecord ? "buggy" : "");
        EXPECT_TRUE(outcome.IsRaceDecided());
    }
}

// Three samples a second apart, turning a quarter about z at each.
std::vector<CPRecordSample> ThreeSamples() {
    // Sample i sits at x = 10i, z = 1, with time 1 + i.
    std::vector<CPRecordSample> path(3);
    for (int i = 0; i < 3; ++i) {
        path[static_cast<std::size_t>(i)].position = D3DXVECTOR3(10.0f * static_cast<float>(i), 0.0f, 1.0f);
        const D3DXVECTOR3 z(0, 0, 1);
        D3DXQuaternionRotationAxis(&path[static_cast<std::size_t>(i)].orientation, &z, 1.5707964f * static_cast<float>(i));
        path[static_cast<std::size_t>(i)].time = 1.0f + static_cast<float>(i);
    }
    return path;
}

// The ghost model is named from the record's car name. For a clock between two sample times, its
// position is interpolated linearly, and its orientation is taken whole from the later sample. It
// is queued for drawing on every update, even when it is not moved.
TEST_F(PRaceOutcomeTest, TheGhostFollowsTheRecordPathAndTheRunIsSampled) {
    CPLevelRecord& record = *m_gameData->GetLevelRecord(3);
    record.carName = "buggy";
    record.bestTime = 30.0f;
    record.path = ThreeSamples();
    LoadLevel("level3", true);
    const CPRef<CPGameObject> ghost = m_level->GetRecordCarModel();
    ASSERT_TRUE(ghost);
    EXPECT_EQ(ghost->GetName(), "buggy_.rdf");
    // Swaps in a queue that records the names of what is queued, checked at the end of each case.
    UseRecordingQueue();
    ghost->SetPosition(D3DXVECTOR3(-5, -5, -5));

    // At 1.5 the clock is halfway from sample 0 (x 0) to sample 1 (x 10), giving 5. At 2.75 it is
    // three quarters from 10 to 20, giving 17.5. At 9 the ghost is left where the previous case
    // put it, not moved to the last sample.
    const struct { float clock; D3DXVECTOR3 position; int orientationOf; } cases[] = {
        {0.5f, D3DXVECTOR3(-5, -5, -5), -1},   // before the path: not moved
        {1.5f, D3DXVECTOR3(5, 0, 1), 1},
        {2.75f, D3DXVECTOR3(17.5f, 0, 1), 2},
        {9.0f, D3DXVECTOR3(17.5f, 0, 1), 2},   // past its end: stays
    };
    const std::vector<CPRecordSample> path = ThreeSamples();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        m_queue->queued.clear();
        m_outcome.UpdateRecordRun(*m_level, m_queue.Get(), c.clock);
        EXPECT_NEAR(ghost->GetPosition().x, c.position.x, 1e-4f);
        // Exact comparison is fine, because every sample has z = 1.
        EXPECT_EQ(ghost->GetPosition().z, c.position.z);
        if (c.orientationOf >= 0) {
            EXPECT_EQ(ghost->GetOrientation(), path[static_cast<std::size_t>(c.orientationOf)].orientation);
        }
        EXPECT_EQ(m_queue->queued, (std::vector<std::string>{"buggy_.rdf"}));
    }
    // Samples of the player's car: one each time the clock is more than 0.05 past the last.
    CPRaceOutcome run;
    // 0.04 is not more than 0.05 past 0, so it is skipped. 0.06 is taken, 0.10 is skipped (0.04
    // after 0.06), 0.12 is taken, and 0.2 is taken (0.08 after 0.12), which gives three samples.
    for (float clock : {0.04f, 0.06f, 0.10f, 0.12f, 0.2f})
        run.UpdateRecordRun(*m_level, nullptr, clock);
    ASSERT_EQ(run.GetRecordPath().size(), 3u);
    EXPECT_EQ(run.GetRecordPath()[0].time, 0.06f);
    EXPECT_EQ(run.GetRecordPath()[1].time, 0.12f);
    EXPECT_EQ(run.GetRecordPath()[2].position, m_player->GetPosition());
}

// At clock 2.5, between samples 1 and 2, the cursor stands at 2. A 20 s lap beats 30, so the
// record path becomes this run's one sample, taken at 2.5, and the cursor returns to 0. A later
// clock cannot move it past the end of a one-sample path.
TEST_F(PRaceOutcomeTest, ANewRecordRestartsTheGhostOnTheNewPath) {
    m_gameData->SetSingleRace(1);
    CPLevelRecord& record = *m_gameData->GetLevelRecord(3);
    record.carName = "buggy";
    record.bestTime = 30.0f;
    record.path = ThreeSamples();
    LoadLevel("level3", true);
    m_outcome.UpdateRecordRun(*m_level, nullptr, 2.5f);
    EXPECT_EQ(m_outcome.GetGhostCursor(), 2);
    // A better lap replaces the path with this run's single sample.
    m_gameData->GetRoundTimes().roundCounter = 2;
    m_gameData->GetRoundTimes().roundTimes[0] = 20.0f;
    m_progress.SetFinisherSlot(0, P);
    m_outcome.Decide(*m_level, m_progress);
    ASSERT_EQ(record.path.size(), 1u);
    EXPECT_EQ(m_outcome.GetGhostCursor(), 0);
    m_outcome.UpdateRecordRun(*m_level, nullptr, 3.0f);
    EXPECT_EQ(m_outcome.GetGhostCursor(), 0);
}

TEST_F(PRaceOutcomeTest, TheCheckpointTimeRunsOutOnlyOnceAStartedRacePassedOne) {
    m_gameData->SetGameMode(3);
    LoadLevel();
    // The box of half-size 2 around the origin contains the test point used below, so the player
    // passes it.
    const std::vector<CPCheckpoint> checkpoints = {{new CPGameObject("checkpoint"), 5.0f}};
    checkpoints[0].object->GetOwnBox().SetHalfSize(D3DXVECTOR3(2, 2, 2));
    checkpoints[0].object->UpdateTransforms();
    m_progress.SetCheckpointTimeLeft(1.0f);
    m_outcome.UpdateTimeOutAndElimination(*m_level, m_progress, 0.5f);
    // Before any checkpoint is passed, the time left is not counted down.
    EXPECT_EQ(m_progress.GetCheckpointTimeLeft(), 1.0f) << "no checkpoint passed yet";
    m_progress.TestCheckpoints(D3DXVECTOR3(0, 0, 0), checkpoints, false, false);
    m_gameData->SetLevelStarted(false);
    m_outcome.UpdateTimeOutAndElimination(*m_level, m_progress, 0.5f);
    // Passing the checkpoint set the time left, and an unstarted level does not count it down.
    EXPECT_EQ(m_progress.GetCheckpointTimeLeft(), 17.0f) << "the level has not started";
    m_gameData->SetLevelStarted(true);
    m_progress.SetCheckpointTimeLeft(0.75f);
    ClearMessages();
    // 0.75 minus 0.5 leaves 0.25 with no message; the next 0.5 step runs out. The time left is
    // then held at 0 rather than going negative, and the loss is sent.
    m_outcome.UpdateTimeOutAndElimination(*m_level, m_progress, 0.5f);
    EXPECT_EQ(m_progress.GetCheckpointTimeLeft(), 0.25f);
    EXPECT_TRUE(Messages().empty());
    m_outcome.UpdateTimeOutAndElimination(*m_level, m_progress, 0.5f);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"checkpoint timeout! 1", "show_message lost!", "jeep game_over"}));
    EXPECT_EQ(m_progress.GetCheckpointTimeLeft(), 0.0f);
    EXPECT_TRUE(m_outcome.IsRaceDecided());
}

// On each interval, the car with the lowest progress total among the living ones takes 101 damage.
// If the player is the one eliminated, it takes the last place among those still left (third of
// three, second of two). If a computer car is eliminated and only the player remains, the player
// takes first. Eliminating a computer car with three or more left only sends a message. On a tie,
// a computer car goes before the player.
TEST_F(PRaceOutcomeTest, TheLastCarIsEliminatedAtEachInterval) {
    struct Case {
        const char* name;
        int computerValues[3];   // round counter x progress total; -100 for a crashed car
        int playerValue;
        const char* victim;       // "player" or the computer car's index
        std::array<int, 3> slots;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"three left, the player last", {5, 7, -100}, 3, "player", {-1, -1, P}, {}},
        {"two left, the player last", {5, -100, -100}, 3, "player", {-1, P, -1}, {}},
        {"two left, the computer car last", {2, -100, -100}, 3, "0", {P, -1, -1}, {}},
        {"four left, a computer car last", {5, 2, 9}, 3, "1", {-1, -1, -1}, {"checkpoint eliminated! 1"}},
        {"a tie goes to the earlier candidate", {3, 7, 9}, 3, "0", {-1, -1, -1}, {"checkpoint eliminated! 1"}},
        {"only the player left", {-100, -100, -100}, 50, "player", {-1, -1, -1},
         {"checkpoint youeliminated! 1", "show_message lost!", "jeep game_over"}},
    };
    m_gameData->SetGameMode(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloaded per case, so the recording cars start with full health and zero damage calls.
        LoadLevel();
        m_level->SetRaceRunning(true);
        m_outcome = CPRaceOutcome();
        m_outcome.SetEliminationInterval(30.0f);
        m_outcome.SetEliminationTimer(0.5f);
        m_progress = CPRaceProgress();
        // Round times are keyed by the car's index as a string; clearing them keeps the previous
        // case's totals from counting.
        m_gameData->GetAllCarRoundTimes().clear();
        for (int i = 0; i < 3; ++i) {
            if (c.computerValues[i] == -100) {
                Computer(i)->SetHealth(0.0f);
                continue;
            }
            m_gameData->GetCarRoundTimes(std::to_string(i)).progressTotal = c.computerValues[i];
        }
        m_gameData->GetRoundTimes() = CPRoundTimes();
        m_gameData->GetRoundTimes().progressTotal = c.playerValue;
        // 0.5 minus 0.4 leaves 0.1; the next 0.4 step falls due, and the timer restarts at the
        // full interval, not at 30 minus the overshoot.
        m_outcome.UpdateTimeOutAndElimination(*m_level, m_progress, 0.4f);
        EXPECT_FLOAT_EQ(m_outcome.GetEliminationTimer(), 0.1f);
        m_outcome.UpdateTimeOutAndElimination(*m_level, m_progress, 0.4f);
        EXPECT_EQ(m_outcome.GetEliminationTimer(), 30.0f);

        CRecordingCar* victim = std::string(c.victim) == "player" ? m_player : Computer(std::stoi(c.victim));
        EXPECT_EQ(victim->damageCalls, 1);
        EXPECT_EQ(victim->lastDamage, 101.0f);
        int damaged = m_player->damageCalls;
        for (int i = 0; i < 3; ++i)
            damaged += Computer(i)->damageCalls;
        EXPECT_EQ(damaged, 1);
        EXPECT_EQ(m_progress.GetFinisherSlots(), c.slots);
        EXPECT_EQ(Messages(), c.messages);
        // Only the player's own elimination decides the race, and that case is the only one ending
        // in game_over.
        EXPECT_EQ(m_outcome.IsRaceDecided(), !c.messages.empty() && c.messages.back() == "jeep game_over");
    }
}

TEST_F(PRaceOutcomeTest, TheEliminationClockRunsWithTheRaceButFallsDueRegardless) {
    m_gameData->SetGameMode(2);
    LoadLevel();
    m_outcome.SetEliminationInterval(30.0f);
    m_outcome.SetEliminationTimer(5.0f);
    // The race is not set running, so the 10 s step does not count the timer down.
    m_outcome.UpdateTimeOutAndElimination(*m_level, m_progress, 10.0f);
    EXPECT_EQ(m_outcome.GetEliminationTimer(), 5.0f) << "the race does not run";
    m_outcome.SetEliminationTimer(0.0f);
    // A timer already at 0 falls due even with the race stopped: it restarts, and either the
    // player or car 0 is damaged once.
    m_outcome.UpdateTimeOutAndElimination(*m_level, m_progress, 10.0f);
    EXPECT_EQ(m_outcome.GetEliminationTimer(), 30.0f);
    EXPECT_EQ(m_player->damageCalls + Computer(0)->damageCalls, 1);
}

// The elimination places the player; the next frame of the level gives the place.
TEST_F(PRaceOutcomeTest, APlaceByEliminationIsAnnouncedInTheNextFrame) {
    // Cars 1 and 2 are crashed, so each elimination check is between car 0 and the player. With
    // progress 1 against 50, car 0 is the one eliminated.
    m_gameData->SetGameMode(2);
    LoadLevel();
    m_level->Start();
    m_level->GetCinemaCamera()->Reset();
    m_level->SetRaceRunning(true);
    // Crashed for good: their restart would bring them back.
    for (int i = 1; i < 3; ++i) {
        Computer(i)->SetHealth(0.0f);
        Computer(i)->isUpdateKept = false;
    }
    Frame(0.0f);
    ClearMessages();
    // Past the interval (35 s on level 3) of the world's time, which moves 0.05 s in a frame of
    // 0.2 s: car 0 and the player are left, car 0 is last.
    int frames = 0;
    // At about 700 frames the interval falls due; the cap of 1000 ends the loop if no elimination
    // ever happens.
    for (; frames < 1000 && Computer(0)->damageCalls == 0; ++frames) {
        // Standing cars: the laps would count their progress from zero.
        m_gameData->GetCarRoundTimes("0").progressTotal = 1;
        m_gameData->GetRoundTimes().progressTotal = 50;
        Frame(0.2f);
    }
    EXPECT_NEAR(frames * 0.05f, 35.0f, 0.1f);
    EXPECT_EQ(Computer(0)->damageCalls, 1);
    // The player is the only car left, so the player holds first place as soon as the elimination
    // happens.
    EXPECT_EQ(m_level->GetFinisherSlots(), (std::array<int, 3>{P, -1, -1}));
    EXPECT_TRUE(Messages().empty()) << "not yet";
    // Any frame length, even 0.01, is enough for the level to announce the place and end the race.
    Frame(0.01f);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"place 1st", "show_message finish!", "medals gold", "jeep game_over"}));
    EXPECT_TRUE(m_level->IsRaceDecided());
}

}  // namespace
