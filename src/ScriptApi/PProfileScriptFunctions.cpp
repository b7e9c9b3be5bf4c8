#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <array>
#include <string>

#include "Core/Base/PRef.h"
#include "Core/Base/PSettings.h"
#include "Level/Data/PGameData.h"
#include "Level/Race/PLevel.h"
#include "Script/Host/PScriptArguments.h"
#include "ScriptApi/PGameScriptConventions.h"
#include "Vehicles/PPlayerCar.h"

// The player's and the profile's names, medals per level, the race's medal times and goals,
// translated strings, the difficulty and the kill count. Career values live in the game data,
// race values in the level: the level's functions return nothing (or do nothing) while no level
// exists. Level numbers outside 1 to 18 and medal-time indices outside 0 to 2 name nothing: the
// call is ignored and returns nothing.

namespace {

constexpr int MEDAL_TIME_COUNT = 3;
// Medals 0 gold, 1 silver, 2 bronze; 4 none. Lower is better.
constexpr int WORST_COUNTED_MEDAL = 2;

int ScriptSetPlayerName(lua_State* state) {
    const std::string name = ScriptArgString(state, 1);
    if (CPGameData* data = CPGameData::GetInstance())
        data->SetPlayerName(name);
    return 0;
}

// GetPlayerName(car): without arguments the player's name; with one, the model name of the car
// it names, or the empty text when it names none.
int ScriptGetPlayerName(lua_State* state) {
    if (lua_gettop(state) == 0) {
        CPGameData* data = CPGameData::GetInstance();
        if (!data)
            return 0;
        lua_pushlstring(state, data->GetPlayerName().data(), data->GetPlayerName().size());
        return 1;
    }
    // Held while the name is read.
    const CPRef<CPPlayerCar> car(ScriptArgObject<CPPlayerCar>(state, 1));
    const std::string name = car ? car->GetModelName() : std::string();
    lua_pushlstring(state, name.data(), name.size());
    return 1;
}

// SetProfileName(name): a fresh profile of that name (no save slot, mission 1, no medals).
int ScriptSetProfileName(lua_State* state) {
    const std::string name = ScriptArgString(state, 1);
    if (CPGameData* data = CPGameData::GetInstance())
        data->ResetProfile(name);
    return 0;
}

int ScriptGetProfileName(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    lua_pushlstring(state, data->GetProfileName().data(), data->GetProfileName().size());
    return 1;
}

int ScriptIsSingleMode(lua_State* state) {
    const CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    lua_pushboolean(state, level->IsSingleRace());
    return 1;
}

int ScriptIsTimeMode(lua_State* state) {
    const CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    lua_pushboolean(state, level->IsTimeMode());
    return 1;
}

int ScriptInitPlayer(lua_State*) {
    if (CPGameData* data = CPGameData::GetInstance())
        data->InitPlayer();
    return 0;
}

bool IsCareerLevel(int level) {
    return level >= 1 && level <= CPGameData::LEVEL_COUNT;
}

// SetLevelMedal(level, medal): a medal only ever improves.
int ScriptSetLevelMedal(lua_State* state) {
    const int level = ScriptArgInt(state, 1);
    const int medal = ScriptArgInt(state, 2);
    CPGameData* data = CPGameData::GetInstance();
    if (data && IsCareerLevel(level) && medal < data->GetLevelMedal(level))
        data->SetLevelMedal(level, medal);
    return 0;
}

int ScriptGetLevelMedal(lua_State* state) {
    const int level = ScriptArgInt(state, 1);
    CPGameData* data = CPGameData::GetInstance();
    if (!data || !IsCareerLevel(level))
        return 0;
    lua_pushnumber(state, data->GetLevelMedal(level));
    return 1;
}

// GetMedalsCount(kind): the levels holding exactly that medal; GetMedalsCount2(kind): those
// holding it or a better one. Kinds other than 0 to 2 count nothing.
template <bool IS_AT_MOST>
int ScriptGetMedalsCount(lua_State* state) {
    const int kind = ScriptArgInt(state, 1);
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    int count = 0;
    if (kind >= 0 && kind <= WORST_COUNTED_MEDAL) {
        for (int level = 1; level <= CPGameData::LEVEL_COUNT; ++level) {
            const int medal = data->GetLevelMedal(level);
            if (IS_AT_MOST ? medal <= kind : medal == kind)
                ++count;
        }
    }
    lua_pushnumber(state, count);
    return 1;
}

int ScriptSetMedalTimes(lua_State* state) {
    const std::array<float, MEDAL_TIME_COUNT> times = {ScriptArgFloat(state, 1), ScriptArgFloat(state, 2),
                                                       ScriptArgFloat(state, 3)};
    if (CPLevel* level = CPLevel::GetInstance())
        level->SetMedalTimes(times);
    return 0;
}

int ScriptGetMedalTime(lua_State* state) {
    const int index = ScriptArgInt(state, 1);
    const CPLevel* level = CPLevel::GetInstance();
    if (!level || index < 0 || index >= MEDAL_TIME_COUNT)
        return 0;
    lua_pushnumber(state, level->GetMedalTimes()[static_cast<std::size_t>(index)]);
    return 1;
}

int ScriptSetGoals(lua_State* state) {
    const int target = ScriptArgInt(state, 1);
    if (CPLevel* level = CPLevel::GetInstance())
        level->SetGoals(target);
    return 0;
}

// GetGoals(): the goals reached and the target.
int ScriptGetGoals(lua_State* state) {
    const CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    lua_pushnumber(state, level->GetGoalsReached());
    lua_pushnumber(state, level->GetGoalTarget());
    return 2;
}

// GetBestTimeAttack(): the stored best time-attack time of the current level as minutes,
// seconds and hundredths; nothing on a level outside the career (it has no record).
int ScriptGetBestTimeAttack(lua_State* state) {
    const CPLevel* level = CPLevel::GetInstance();
    CPGameData* data = CPGameData::GetInstance();
    const CPLevelRecord* record = level && data ? data->GetLevelRecord(level->GetLevelNumber()) : nullptr;
    if (!record)
        return 0;
    return ScriptPushRaceTime(state, record->bestTime);
}

// GetString(key): the strings table's text; a key it lacks is entered with the empty text.
int ScriptGetString(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    std::size_t length = 0;
    const char* key = ScriptArgText(state, 1, &length);
    const std::string& text = data->GetString(key ? std::string_view(key, length) : std::string_view());
    lua_pushlstring(state, text.data(), text.size());
    return 1;
}

// SetDifficulty(number): the setting cam_speed, truncated (0.9 is 0).
int ScriptSetDifficulty(lua_State* state) {
    g_camSpeed = ScriptArgInt(state, 1);
    return 0;
}

int ScriptGetDifficulty(lua_State* state) {
    lua_pushboolean(state, g_camSpeed != 0);
    return 1;
}

// SetDifficult(on): the game data's difficulty flag, then its coefficients reloaded.
int ScriptSetDifficult(lua_State* state) {
    const bool isDifficult = ScriptArgBool(state, 1);
    if (CPGameData* data = CPGameData::GetInstance()) {
        data->SetDifficultFlag(isDifficult);
        data->SetDifficult();
    }
    return 0;
}

// GetDifficult(): 1 or 0, as a number.
int ScriptGetDifficult(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    lua_pushnumber(state, data->IsDifficult() ? 1 : 0);
    return 1;
}

int ScriptSetKills(lua_State* state) {
    const int count = ScriptArgInt(state, 1);
    if (CPGameData* data = CPGameData::GetInstance())
        data->SetKillCount(count);
    return 0;
}

// GetScore(): the kill count.
int ScriptGetScore(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    lua_pushnumber(state, data->GetKillCount());
    return 1;
}

}

const SPScriptFunction g_profileScriptFunctions[] = {
    {"SetPlayerName", ScriptSetPlayerName},
    {"GetPlayerName", ScriptGetPlayerName},
    {"SetProfileName", ScriptSetProfileName},
    {"GetProfileName", ScriptGetProfileName},
    {"IsSingleMode", ScriptIsSingleMode},
    {"IsTimeMode", ScriptIsTimeMode},
    {"InitPlayer", ScriptInitPlayer},
    {"SetLevelMedal", ScriptSetLevelMedal},
    {"GetLevelMedal", ScriptGetLevelMedal},
    {"GetMedalsCount", ScriptGetMedalsCount<false>},
    {"GetMedalsCount2", ScriptGetMedalsCount<true>},
    {"SetMedalTimes", ScriptSetMedalTimes},
    {"GetMedalTime", ScriptGetMedalTime},
    {"SetGoals", ScriptSetGoals},
    {"GetGoals", ScriptGetGoals},
    {"GetBestTimeAttack", ScriptGetBestTimeAttack},
    {"GetString", ScriptGetString},
    {"SetDifficulty", ScriptSetDifficulty},
    {"GetDifficulty", ScriptGetDifficulty},
    {"SetDifficult", ScriptSetDifficult},
    {"GetDifficult", ScriptGetDifficult},
    {"SetKills", ScriptSetKills},
    {"GetScore", ScriptGetScore},
    {nullptr, nullptr},
};
