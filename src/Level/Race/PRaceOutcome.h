#pragma once
#include <vector>

#include "Level/Data/PGameRecords.h"

class CPLevel;
class CPRaceProgress;
class CPRenderBlock;

// How a race ends and what the player wins: the player's place from the finisher slots, the
// loss when three computer cars finished first, the checkpoint countdown and the time-mode
// medal or lap record, the elimination of the last car at a fixed interval, the career medals,
// and the time-mode record run (recorded as the player drives, replayed as a ghost car). The
// level owns one and runs it from its frame; it talks to the scripts only through queued
// commands: to "game_interface" ("place", "show_message", "medals", "checkpoint") and "jeep"
// ("game_over", with every outcome for the player).
//
// Medals: 0 gold, 1 silver, 2 bronze, 4 none; the stored medal of the level only improves (a
// smaller value replaces it). A level outside "level1" to "level18" has no medal or record:
// those writes and reads are skipped.
class CPRaceOutcome {
public:
    // Seconds between record samples.
    static constexpr float SAMPLE_INTERVAL = 0.05f;

    // Set once the race has an outcome; nothing here runs again until the next start.
    bool IsRaceDecided() const { return m_isRaceDecided; }
    void SetRaceDecided(bool isDecided) { m_isRaceDecided = isDecided; }
    // Set with every outcome; also stops the checkpoint test, the time-out and the elimination.
    bool IsGameOver() const { return m_isGameOver; }
    void SetGameOver(bool isGameOver) { m_isGameOver = isGameOver; }

    // Seconds to the next elimination, and the interval it restarts from.
    float GetEliminationTimer() const { return m_eliminationTimer; }
    void SetEliminationTimer(float seconds) { m_eliminationTimer = seconds; }
    float GetEliminationInterval() const { return m_eliminationInterval; }
    void SetEliminationInterval(float seconds) { m_eliminationInterval = seconds; }

    // The outcome step, while the race is not decided: a finisher slot holding the player gives
    // the place, "finish!", the game over and the medal (in time mode the medal by the
    // checkpoint time left, or in a single race the comparison with the level's record, which a
    // better lap replaces together with its path); three computer finishers give "lost!".
    void Decide(const CPLevel& level, CPRaceProgress& progress);
    // The countdown of the checkpoint modes (game modes 1 and 3, once the level has started and
    // a checkpoint was passed: "timeout!,1" and "lost!" at 0) or the elimination of game mode 2
    // (the timer runs while the race runs; at 0 the car with the least round counter x progress
    // total is destroyed, the earlier candidate on a tie: computer cars 0 to 4 that are alive,
    // then the player). dt is the time the world moved this frame.
    void UpdateTimeOutAndElimination(const CPLevel& level, CPRaceProgress& progress, float dt);
    // Time mode: one sample of the player car every SAMPLE_INTERVAL of the race clock, and the
    // ghost (the level's record car model) placed on the level record's path at the race clock,
    // by linear position and the later sample's orientation, and queued.
    void UpdateRecordRun(const CPLevel& level, CPRenderBlock* queue, float raceClock);

    // No samples taken, ghost at the path's start (the level's load).
    void ResetRecordPlayback();
    const std::vector<CPRecordSample>& GetRecordPath() const { return m_recordPath; }
    float GetLastSampleTime() const { return m_lastSampleTime; }
    // Index into the level record's path; always within it while it has samples.
    int GetGhostCursor() const { return m_ghostCursor; }

private:
    void DecidePlayerFirst(const CPLevel& level);
    void DecideTimeRun(const CPLevel& level, const CPRaceProgress& progress);
    void FinishInPlace(int level, const char* place, const char* medalName, int medal);
    void EndGame();
    void Eliminate(const CPLevel& level, CPRaceProgress& progress);

    bool m_isRaceDecided = false;
    bool m_isGameOver = false;
    float m_eliminationTimer = 0.0f;
    float m_eliminationInterval = 0.0f;
    std::vector<CPRecordSample> m_recordPath;
    float m_lastSampleTime = 0.0f;
    int m_ghostCursor = 0;
};
