#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "Level/Data/PGameData.h"
#include "Level/Race/PLevel.h"
#include "Platform/Math/D3DXMath.h"
#include "Script/Host/PScriptArguments.h"
#include "ScriptApi/PGameScriptConventions.h"
#include "Vehicles/PPlayerCar.h"

// The running race and the career records as the scripts read them: the player's round times
// (game data), the level's race timers and counters, and the record tables. Round times are
// read by round number, and a round the list does not hold reads as 0 seconds; a record table
// outside 1 to 6 is read as an empty one and never written.

namespace {

// UpdateRoundsTime reports this many rounds.
constexpr int REPORTED_ROUNDS = 10;
// GetTimeBest's start: no real round is this slow.
constexpr float NO_BEST_TIME = 100000.0f;
// "...2" timers report a timer at exactly 0 as this.
constexpr float EXPIRED_TIMER = 100.0f;
constexpr float ENEMY_NEAR_DISTANCE = 100.0f;

// Seconds of the round at that index (round - 1) of the list; 0 outside it.
float RoundTime(const CPRoundTimes& times, long long index) {
    if (index < 0 || index >= static_cast<long long>(times.roundTimes.size()))
        return 0.0f;
    return times.roundTimes[static_cast<std::size_t>(index)];
}

// The round being driven: entry round counter - 1.
float CurrentRoundTime(const CPRoundTimes& times) {
    return RoundTime(times, static_cast<long long>(times.roundCounter) - 1);
}

int ScriptGetTime(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    return ScriptPushRaceTime(state, CurrentRoundTime(data->GetRoundTimes()));
}

int ScriptGetTime2(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    lua_pushnumber(state, CurrentRoundTime(data->GetRoundTimes()));
    return 1;
}

// GetTimeAttack(): the first round's time.
int ScriptGetTimeAttack(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    return ScriptPushRaceTime(state, RoundTime(data->GetRoundTimes(), 0));
}

// GetTimeBest(): the fastest completed round (the rounds before the one being driven) with a
// time above 0; 0, 0, 0 before one.
int ScriptGetTimeBest(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    const CPRoundTimes& times = data->GetRoundTimes();
    float best = NO_BEST_TIME;
    const long long completed = std::min(static_cast<long long>(times.roundCounter) - 1,
                                         static_cast<long long>(times.roundTimes.size()));
    for (long long i = 0; i < completed; ++i) {
        const float time = times.roundTimes[static_cast<std::size_t>(i)];
        if (time < best && time > 0.0f)
            best = time;
    }
    return ScriptPushRaceTime(state, best == NO_BEST_TIME ? 0.0f : best);
}

int ScriptGetCurrentRound(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    lua_pushnumber(state, data->GetRoundTimes().roundCounter);
    return 1;
}

// GetRoundsNumber() and GetNumRounds(): the number of rounds of the race.
int ScriptGetRoundsNumber(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    lua_pushnumber(state, data->GetRoundCount());
    return 1;
}

void SetTableNumber(lua_State* state, int key, lua_Number value) {
    lua_pushnumber(state, key);
    lua_pushnumber(state, value);
    lua_settable(state, -3);
}

// UpdateRoundsTime(): 40 and a flat table: for rounds 1 to 10, four entries each: minutes,
// seconds and hundredths of its time, and whether the race has reached it.
int ScriptUpdateRoundsTime(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    const CPRoundTimes& times = data->GetRoundTimes();
    lua_pushnumber(state, REPORTED_ROUNDS * 4);
    lua_newtable(state);
    for (int round = 1; round <= REPORTED_ROUNDS; ++round) {
        const SPRaceTime time = SplitRaceTime(RoundTime(times, round - 1));
        SetTableNumber(state, 4 * round - 3, time.minutes);
        SetTableNumber(state, 4 * round - 2, time.seconds);
        SetTableNumber(state, 4 * round - 1, time.hundredths);
        lua_pushnumber(state, 4 * round);
        lua_pushboolean(state, round <= times.roundCounter);
        lua_settable(state, -3);
    }
    return 2;
}

int ScriptGetFormattedTime(lua_State* state) {
    return ScriptPushRaceTime(state, ScriptArgFloat(state, 1));
}

// A race timer of the level: as minutes, seconds and hundredths, or ("...2") in seconds with a
// timer at exactly 0 reported as 100. Nothing without a level.
template <float (CPLevel::*Timer)() const, bool IS_SECONDS>
int ScriptGetLevelTimer(lua_State* state) {
    const CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    const float seconds = (level->*Timer)();
    if (!IS_SECONDS)
        return ScriptPushRaceTime(state, seconds);
    lua_pushnumber(state, seconds == 0.0f ? EXPIRED_TIMER : seconds);
    return 1;
}

// GetCPMedalTimes(): the level's medal thresholds, third first.
int ScriptGetCPMedalTimes(lua_State* state) {
    const CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    const std::array<float, 3>& thresholds = level->GetMedalThresholds();
    lua_pushnumber(state, thresholds[2]);
    lua_pushnumber(state, thresholds[1]);
    lua_pushnumber(state, thresholds[0]);
    return 3;
}

// GetRecords(table number): a table of {name, "mm:ss:hh"} per record, two empty texts for an
// unset record (one with an empty name).
int ScriptGetRecords(lua_State* state) {
    const int table = ScriptArgInt(state, 1);
    CPGameData* data = CPGameData::GetInstance();
    const std::vector<CPScoreRecord>* records = data ? data->GetRecordTable(table) : nullptr;
    lua_newtable(state);
    if (!records)
        return 1;
    for (std::size_t i = 0; i < records->size(); ++i) {
        const CPScoreRecord& record = (*records)[i];
        char time[48] = "";
        if (!record.name.empty())
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", record.minutes, record.seconds, record.hundredths);
        lua_pushnumber(state, static_cast<lua_Number>(i + 1));
        lua_newtable(state);
        lua_pushnumber(state, 1);
        lua_pushlstring(state, record.name.data(), record.name.size());
        lua_settable(state, -3);
        lua_pushnumber(state, 2);
        lua_pushstring(state, time);
        lua_settable(state, -3);
        lua_settable(state, -3);
    }
    return 1;
}

// CheckPlayerRecords(table number): offers the profile's best round of the race to the record
// table; true when it entered. The best round is the first round unless a later one of the
// race's rounds is strictly faster by minutes, then seconds, then hundredths.
int ScriptCheckPlayerRecords(lua_State* state) {
    const int table = ScriptArgInt(state, 1);
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    const CPRoundTimes& times = data->GetRoundTimes();
    const auto tripleOf = [](const SPRaceTime& t) { return std::make_tuple(t.minutes, t.seconds, t.hundredths); };
    SPRaceTime best = SplitRaceTime(RoundTime(times, 0));
    // Only rounds the list holds: the number of rounds is the scripts' and may exceed it.
    const long long rounds = std::min<long long>(data->GetRoundCount(), static_cast<long long>(times.roundTimes.size()));
    for (long long i = 1; i < rounds; ++i) {
        const SPRaceTime time = SplitRaceTime(times.roundTimes[static_cast<std::size_t>(i)]);
        if (tripleOf(time) < tripleOf(best))
            best = time;
    }
    const CPScoreRecord record{data->GetProfileName(), best.minutes, best.seconds, best.hundredths};
    lua_pushboolean(state, data->CheckPlayerRecords(table, record));
    return 1;
}

// SaveScore(): the record tables written to the records file.
int ScriptSaveScore(lua_State*) {
    if (CPGameData* data = CPGameData::GetInstance())
        data->SaveScores();
    return 0;
}

int ScriptGetEnemiesCount(lua_State* state) {
    const CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    lua_pushnumber(state, static_cast<lua_Number>(level->GetComputerCars().size()));
    return 1;
}

// IsEnemyDistance(): whether the first computer car is more than 100 units from the player's
// car; false without a level, computer cars or player car.
int ScriptIsEnemyDistance(lua_State* state) {
    const CPLevel* level = CPLevel::GetInstance();
    const CPPlayerCar* player = level ? level->GetPlayerCar() : nullptr;
    bool isFar = false;
    if (player && !level->GetComputerCars().empty()) {
        const D3DXVECTOR3 offset = level->GetComputerCars().front()->GetPosition() - player->GetPosition();
        isFar = D3DXVec3Length(&offset) > ENEMY_NEAR_DISTANCE;
    }
    lua_pushboolean(state, isFar);
    return 1;
}

// GetLinesInfo(): the player's track points advanced in this lap and the number of track
// points; 0, 0 without a level.
int ScriptGetLinesInfo(lua_State* state) {
    const CPLevel* level = CPLevel::GetInstance();
    lua_pushnumber(state, level ? level->GetProgress().GetPlayerLapProgress() : 0);
    lua_pushnumber(state, level ? level->GetProgress().GetPointCount() : 0);
    return 2;
}

// GetPlayerLinesInfo(): the track point the player was nearest at the last change and the one
// nearest the start line; 0, 0 without a level.
int ScriptGetPlayerLinesInfo(lua_State* state) {
    const CPLevel* level = CPLevel::GetInstance();
    lua_pushnumber(state, level ? level->GetProgress().GetPlayerPreviousPoint() : 0);
    lua_pushnumber(state, level ? level->GetProgress().GetFinishPoint() : 0);
    return 2;
}

int ScriptGetCPCount(lua_State* state) {
    const CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    lua_pushnumber(state, static_cast<lua_Number>(level->GetCheckpoints().size()));
    return 1;
}

}

const SPScriptFunction g_raceStateScriptFunctions[] = {
    {"GetTime", ScriptGetTime},
    {"GetTime2", ScriptGetTime2},
    {"GetTimeAttack", ScriptGetTimeAttack},
    {"GetTimeBest", ScriptGetTimeBest},
    {"GetCurrentRound", ScriptGetCurrentRound},
    {"GetRoundsNumber", ScriptGetRoundsNumber},
    {"GetNumRounds", ScriptGetRoundsNumber},
    {"UpdateRoundsTime", ScriptUpdateRoundsTime},
    {"GetFormattedTime", ScriptGetFormattedTime},
    {"GetCheckpointTime", ScriptGetLevelTimer<&CPLevel::GetCheckpointTimeLeft, false>},
    {"GetCheckpointTime2", ScriptGetLevelTimer<&CPLevel::GetCheckpointTimeLeft, true>},
    {"GetEliminationTime", ScriptGetLevelTimer<&CPLevel::GetEliminationTimer, false>},
    {"GetEliminationTime2", ScriptGetLevelTimer<&CPLevel::GetEliminationTimer, true>},
    {"GetCPMedalTimes", ScriptGetCPMedalTimes},
    {"GetRecords", ScriptGetRecords},
    {"CheckPlayerRecords", ScriptCheckPlayerRecords},
    {"SaveScore", ScriptSaveScore},
    {"GetEnemiesCount", ScriptGetEnemiesCount},
    {"IsEnemyDistance", ScriptIsEnemyDistance},
    {"GetLinesInfo", ScriptGetLinesInfo},
    {"GetPlayerLinesInfo", ScriptGetPlayerLinesInfo},
    {"GetCPCount", ScriptGetCPCount},
    {nullptr, nullptr},
};
