#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Interface/PInterface.h"
#include "Level/PGameData.h"
#include "Level/PLevel.h"
#include "Script/PScriptArguments.h"
#include "ScriptApi/PGameScriptConventions.h"

// The in-race display: the in-race screen's script keeps its windows and texts up to date with
// these functions. Window and text names are fixed; a name the screen's file lacks is skipped.

namespace {

// The equipment panel's windows, hidden in this order before the bought set-up's are shown.
const char* const EQUIPMENT_WINDOWS[] = {
    "krest",        "steel",       "steelfibre",   "titan",         "energy",  "engine1",
    "engine2",      "engine3",     "analyzer",     "repair",        "laser",   "bullets",
    "firerate",     "damage",      "regeneration", "analyzer2",     "repair2", "laser2",
    "bullets2",     "firerate2",   "damage2",      "regeneration2", "noequipment1", "noequipment2",
};

// The computer cars' keys of the race figures, then the player's.
const char* const COMPUTER_CAR_KEYS[] = {"0", "1", "2", "3", "4"};
const char* const PLAYER_KEY = "10";

std::string Format(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// UpdateScore(screen, score): "score" as at least five digits.
int ScriptUpdateScore(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    const int score = ScriptArgInt(state, 2);
    if (screen)
        ScreenSetText(*screen, "score", Format("%05d", score));
    return 0;
}

// InitGameInterface(screen): the equipment panel shows the bought armour (or the cross), engine
// and two pieces of equipment (or their empty windows). The quads are not rebuilt.
int ScriptInitGameInterface(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    CPGameData* data = CPGameData::GetInstance();
    if (!screen || !data)
        return 0;
    for (const char* name : EQUIPMENT_WINDOWS)
        ScreenShowWindow(*screen, name, false);
    const CPCarSetup& setup = data->GetBoughtCarSetup();
    ScreenShowWindow(*screen, setup.armour.empty() ? "krest" : setup.armour, true);
    if (!setup.engine.empty())
        ScreenShowWindow(*screen, setup.engine, true);
    ScreenShowWindow(*screen, setup.equipment1.empty() ? "noequipment1" : setup.equipment1, true);
    ScreenShowWindow(*screen, setup.equipment2.empty() ? "noequipment2" : setup.equipment2 + "2", true);
    return 0;
}

// EngineState(screen, on): the bought engine's window shown or hidden.
int ScriptEngineState(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    const bool isOn = ScriptArgBool(state, 2);
    CPGameData* data = CPGameData::GetInstance();
    if (screen && data && !data->GetBoughtCarSetup().engine.empty())
        ScreenShowWindow(*screen, data->GetBoughtCarSetup().engine, isOn);
    return 0;
}

// The level's stored field of view; nothing without a level.
int PushFieldOfView(lua_State* state, int index) {
    CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    lua_pushnumber(state, level->GetFieldOfView(index));
    return 1;
}

int ScriptGetFov1(lua_State* state) {
    return PushFieldOfView(state, 0);
}

int ScriptGetFov2(lua_State* state) {
    return PushFieldOfView(state, 1);
}

// SetPlayersPanel(): a table of the six keys ("0" to "4" for the computer cars, "10" for the
// player) from the highest score (progress total x round counter) down; among equal scores the
// later key first. All five computer keys are listed whatever the level holds; nothing without a
// level.
int ScriptSetPlayersPanel(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!CPLevel::GetInstance() || !data)
        return 0;
    auto scoreOf = [](const CPRoundTimes& record) { return record.progressTotal * record.roundCounter; };
    std::vector<std::pair<int, const char*>> order;
    for (const char* key : COMPUTER_CAR_KEYS)
        order.emplace_back(scoreOf(data->GetCarRoundTimes(key)), key);
    order.emplace_back(scoreOf(data->GetRoundTimes()), PLAYER_KEY);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> keys;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        keys.emplace_back(it->second);
    ScriptPushTextTable(state, keys);
    return 1;
}

}

const SPScriptFunction g_displayScriptFunctions[] = {
    {"UpdateScore", ScriptUpdateScore},
    {"UpdateTime", ScriptNotBuiltYet},
    {"InitGameInterface", ScriptInitGameInterface},
    {"UpdateGameInterface", ScriptNotBuiltYet},
    {"EngineState", ScriptEngineState},
    {"GetFov1", ScriptGetFov1},
    {"GetFov2", ScriptGetFov2},
    {"SetPlayersPanel", ScriptSetPlayersPanel},
    {nullptr, nullptr},
};
