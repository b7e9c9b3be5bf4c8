#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <cmath>
#include <string>
#include <type_traits>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Level/Data/PGameData.h"
#include "Level/Race/PLevel.h"
#include "Render/PParticlesManager.h"
#include "Script/Host/PScriptArguments.h"
#include "Script/Host/PScriptManager.h"
#include "ScriptApi/PGameScriptConventions.h"

// The level's life cycle, the rules of the coming race, the career counters of the game data and
// the frame clock. Numbers stored as integers are truncated toward zero. A function that needs
// the level or the game data does nothing (and returns nothing) without it.

namespace {

// Stops the level as the scripts stop it: live particles and flying shots go first, so nothing
// is left pointing into the level while it stops.
void StopLevel(CPLevel& level) {
    if (CPParticlesManager* particles = CPParticlesManager::GetInstance())
        particles->Reset();
    level.Stop();
}

// A new level replaces the one that exists, which is stopped and deleted first (its updater
// would otherwise run on with nobody owning it).
CPLevel* NewLevel() {
    if (CPLevel* old = CPLevel::GetInstance()) {
        if (old->IsLoaded() && !old->IsStopped())
            StopLevel(*old);
        delete old;
    }
    ForgetRememberedTrackNode();
    ReleaseLightnings();
    return new CPLevel();
}

// InitLevel(name, single race, time mode): the time-mode flag is read only when a third argument
// is given.
int ScriptInitLevel(lua_State* state) {
    const bool isSingleRace = ScriptArgBool(state, 2);
    const bool isTimeMode = lua_gettop(state) >= 3 && ScriptArgBool(state, 3);
    const std::string name = ScriptArgString(state, 1);
    NewLevel()->Load(name, isSingleRace, isTimeMode);
    return 0;
}

// InitLevelNoPlayer(name): a single race without a player car.
int ScriptInitLevelNoPlayer(lua_State* state) {
    const std::string name = ScriptArgString(state, 1);
    CPLevel* level = NewLevel();
    level->SetNoPlayer(true);
    level->Load(name, true, false);
    return 0;
}

int ScriptStartLevel(lua_State*) {
    if (CPLevel* level = CPLevel::GetInstance())
        level->Start();
    return 0;
}

int ScriptStopLevel(lua_State*) {
    if (CPLevel* level = CPLevel::GetInstance())
        StopLevel(*level);
    return 0;
}

// DeleteLevel(): the destructor stops a level still running and clears the instance.
int ScriptDeleteLevel(lua_State*) {
    delete CPLevel::GetInstance();
    ForgetRememberedTrackNode();
    ReleaseLightnings();
    return 0;
}

int ScriptLoadMissionInfo(lua_State* state) {
    if (CPGameData* data = CPGameData::GetInstance())
        data->LoadMissionInfo(ScriptArgString(state, 1));
    return 0;
}

int ScriptClearGameData(lua_State*) {
    if (CPGameData* data = CPGameData::GetInstance())
        data->Clear();
    return 0;
}

// --- Game data values: a setter stores its argument, a getter returns it.

template <void (CPGameData::*Set)(int)>
int SetDataInt(lua_State* state) {
    const int value = ScriptArgInt(state, 1);
    if (CPGameData* data = CPGameData::GetInstance())
        (data->*Set)(value);
    return 0;
}

template <class T, T (CPGameData::*Get)() const>
int GetDataValue(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    if constexpr (std::is_same_v<T, bool>)
        lua_pushboolean(state, (data->*Get)());
    else
        lua_pushnumber(state, (data->*Get)());
    return 1;
}

// SetRoundTime(seconds): the computer cars' round times start from it, so a time that is not a
// finite number is refused with one line and the stored one kept; so is a value that is no number
// at all (nil, a text that reads as none), which would otherwise read as 0.
int ScriptSetRoundTime(lua_State* state) {
    const float seconds = ScriptArgFloat(state, 1);
    CPGameData* data = CPGameData::GetInstance();
    if (!data || !ScriptArgIsNumberOrTell(state, 1, "SetRoundTime", "round time", data->GetRoundTime()))
        return 0;
    if (!std::isfinite(seconds)) {
        LogWarning("Script", "SetRoundTime(%g): a round time is a finite number; %g kept",
                   static_cast<double>(lua_tonumber(state, 1)), static_cast<double>(data->GetRoundTime()));
        return 0;
    }
    data->SetRoundTime(seconds);
    return 0;
}

// SetPlayerType(flag): 10 for true, 9 for false.
int ScriptSetPlayerType(lua_State* state) {
    const bool isTrue = ScriptArgBool(state, 1);
    if (CPGameData* data = CPGameData::GetInstance())
        data->SetPlayerType(isTrue ? 10 : 9);
    return 0;
}

int ScriptSetLevelStarted(lua_State* state) {
    const bool isStarted = ScriptArgBool(state, 1);
    if (CPGameData* data = CPGameData::GetInstance())
        data->SetLevelStarted(isStarted);
    return 0;
}

int ScriptIsWeather(lua_State* state) {
    lua_pushboolean(state, g_weather != 0);
    return 1;
}

// --- Rules of the race on the level

int ScriptSetPlaceToFinish(lua_State* state) {
    const int place = ScriptArgInt(state, 1);
    if (CPLevel* level = CPLevel::GetInstance())
        level->SetPlaceToFinish(place);
    return 0;
}

int ScriptSetReversed(lua_State* state) {
    const bool isReversed = ScriptArgBool(state, 1);
    if (CPLevel* level = CPLevel::GetInstance())
        level->SetReversed(isReversed);
    return 0;
}

// SetLevelTime(seconds): scaled by the difficulty's level-time factor. The level counts the time
// down and the race display shows it: a time that is not finite once scaled (NaN, an infinity,
// or a product beyond the float range) is refused with one line and the level's time kept, and
// so is a value that is no number at all, which would otherwise read as 0: no time left.
int ScriptSetLevelTime(lua_State* state) {
    const float seconds = ScriptArgFloat(state, 1);
    CPLevel* level = CPLevel::GetInstance();
    CPGameData* data = CPGameData::GetInstance();
    if (!level || !data || !ScriptArgIsNumberOrTell(state, 1, "SetLevelTime", "level time", level->GetLevelTime()))
        return 0;
    const float scaled = seconds * data->GetCoefficients().c4;
    if (!std::isfinite(scaled)) {
        LogWarning("Script", "SetLevelTime(%g): a level time is a finite number (x %g); %g kept",
                   static_cast<double>(lua_tonumber(state, 1)), static_cast<double>(data->GetCoefficients().c4),
                   static_cast<double>(level->GetLevelTime()));
        return 0;
    }
    level->SetLevelTime(scaled);
    return 0;
}

// SetEliminationTimeMax(seconds): whole seconds only.
int ScriptSetEliminationTimeMax(lua_State* state) {
    const int seconds = ScriptArgInt(state, 1);
    if (CPLevel* level = CPLevel::GetInstance())
        level->SetEliminationInterval(static_cast<float>(seconds));
    return 0;
}

int ScriptSetUpdateTime(lua_State* state) {
    const bool isRunning = ScriptArgBool(state, 1);
    if (CPLevel* level = CPLevel::GetInstance())
        level->SetRaceRunning(isRunning);
    return 0;
}

// IsRaceStarted(): nothing at all (not false) without a level.
int ScriptIsRaceStarted(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    lua_pushboolean(state, level->IsRaceRunning());
    return 1;
}

int ScriptSetCrash(lua_State* state) {
    const bool isCrash = ScriptArgBool(state, 1);
    if (CPLevel* level = CPLevel::GetInstance())
        level->SetCrashSequence(isCrash);
    return 0;
}

int ScriptIsCrash(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    lua_pushboolean(state, level->IsCrashSequence());
    return 1;
}

int ScriptClearLevelTimers(lua_State*) {
    CPGameData* data = CPGameData::GetInstance();
    if (CPLevel::GetInstance() && data)
        data->ClearLevelTime();
    return 0;
}

// ShowCheckPoint(): the level's current numbered object is shown and the "main" scripts are
// told. The level has no checkpoint indicator to hand it to.
int ScriptShowCheckPoint(lua_State*) {
    CPLevel* level = CPLevel::GetInstance();
    if (level && level->ShowCheckPoint())
        if (CPScriptManager* scripts = CPScriptManager::GetInstance())
            scripts->SendCommandByCategory("main", "say_show", "");
    return 0;
}

// --- Frame clock

int ScriptClearTimer(lua_State*) {
    g_deltaTime = 0.0f;
    return 0;
}

int ScriptStopGlobalTimer(lua_State*) {
    if (g_globalTimer)
        g_globalTimer->Stop();
    g_deltaTime = 0.0f;
    return 0;
}

int ScriptStartGlobalTimer(lua_State*) {
    if (g_globalTimer && g_taskKernel)
        g_taskKernel->AddTask(CPRef<CPTask>(g_globalTimer));
    return 0;
}

// SetTemp(factor): 0 pauses the game. A factor that is not a finite number from 0 up (as the
// float the scale is: 1e39 is not) is refused with one line and the scale kept, rather than left
// for the timer to make a frame of nothing or of an hour of. So is a value that is no number at
// all (nil, a table, a text that does not read as a number), which would otherwise read as 0: a
// silent pause from a typo. A numeric text reads as its number, as everywhere in the scripts.
int ScriptSetTemp(lua_State* state) {
    if (!ScriptArgIsNumberOrTell(state, 1, "SetTemp", "time scale", g_timeScale))
        return 0;
    const float factor = ScriptArgFloat(state, 1);
    if (!std::isfinite(factor) || factor < 0.0f) {
        LogWarning("Script", "SetTemp(%g): a time scale is a finite number from 0 up; %g kept",
                   static_cast<double>(lua_tonumber(state, 1)), static_cast<double>(g_timeScale));
        return 0;
    }
    g_timeScale = factor;
    return 0;
}

int ScriptGetTemp(lua_State* state) {
    lua_pushnumber(state, g_timeScale);
    return 1;
}

int ScriptGetFullTime(lua_State* state) {
    lua_pushnumber(state, g_totalTime);
    return 1;
}

}

const SPScriptFunction g_raceControlScriptFunctions[] = {
    {"InitLevel", ScriptInitLevel},
    {"InitLevelNoPlayer", ScriptInitLevelNoPlayer},
    {"StartLevel", ScriptStartLevel},
    {"StopLevel", ScriptStopLevel},
    {"DeleteLevel", ScriptDeleteLevel},
    {"LoadMissionInfo", ScriptLoadMissionInfo},
    {"ClearGameData", ScriptClearGameData},
    {"SetLevelTransportCount", SetDataInt<&CPGameData::SetTransportCount>},
    {"SetNumRounds", SetDataInt<&CPGameData::SetRoundCount>},
    {"SetPlaceToFinish", ScriptSetPlaceToFinish},
    {"SetReversed", ScriptSetReversed},
    {"SetLevelTime", ScriptSetLevelTime},
    {"SetEliminationTimeMax", ScriptSetEliminationTimeMax},
    {"SetUpdateTime", ScriptSetUpdateTime},
    {"IsRaceStarted", ScriptIsRaceStarted},
    {"SetCrash", ScriptSetCrash},
    {"IsCrash", ScriptIsCrash},
    {"ClearLevelTimers", ScriptClearLevelTimers},
    {"ShowCheckPoint", ScriptShowCheckPoint},
    {"SetGameMode", SetDataInt<&CPGameData::SetGameMode>},
    {"GetGameMode", GetDataValue<int, &CPGameData::GetGameMode>},
    {"SetSingleRace", SetDataInt<&CPGameData::SetSingleRace>},
    {"GetSingleRace", GetDataValue<int, &CPGameData::GetSingleRace>},
    {"SetNumRacesPassed", SetDataInt<&CPGameData::SetRacesPassed>},
    {"GetNumRacesPassed", GetDataValue<int, &CPGameData::GetRacesPassed>},
    {"SetCurrentMission", SetDataInt<&CPGameData::SetCurrentMission>},
    {"SetCurrentRace", SetDataInt<&CPGameData::SetCurrentMission>},
    {"GetCurrentMission", GetDataValue<int, &CPGameData::GetCurrentMission>},
    {"GetCurrentRace", GetDataValue<int, &CPGameData::GetCurrentMission>},
    {"SetPoints", SetDataInt<&CPGameData::SetPoints>},
    {"GetPoints", GetDataValue<int, &CPGameData::GetPoints>},
    {"SetRoundTime", ScriptSetRoundTime},
    {"GetRoundTime", GetDataValue<float, &CPGameData::GetRoundTime>},
    {"SetPlayerType", ScriptSetPlayerType},
    {"SetLevelStarted", ScriptSetLevelStarted},
    {"IsLevelStarted", GetDataValue<bool, &CPGameData::IsLevelStarted>},
    {"IsWeather", ScriptIsWeather},
    {"ClearTimer", ScriptClearTimer},
    {"StopGlobalTimer", ScriptStopGlobalTimer},
    {"StartGlobalTimer", ScriptStartGlobalTimer},
    {"SetTemp", ScriptSetTemp},
    {"GetTemp", ScriptGetTemp},
    {"GetFullTime", ScriptGetFullTime},
    {nullptr, nullptr},
};

const SPScriptFunction g_raceControlScriptFunctions2[] = {
    {"ClearGlobalTimer", ScriptClearTimer},
    {nullptr, nullptr},
};
