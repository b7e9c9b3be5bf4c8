#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Interface/PInterface.h"
#include "Level/Data/PGameData.h"
#include "Level/Race/PLevel.h"
#include "Platform/Math/D3DXMath.h"
#include "Script/Host/PScriptArguments.h"
#include "ScriptApi/PGameScriptConventions.h"
#include "Vehicles/PPlayerCar.h"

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

// --- The time, heat and kills, and the weapon panel

// The weapon windows, each also in its unlit form (name + "_off").
const char* const WEAPON_WINDOWS[] = {
    "lgun", "lgun2x", "gauss", "shotgun", "mgun", "mgun2x", "hmgun", "rlauncher", "ssrlauncher", "plasma", "firethrower",
    "autoshotgun",
};
// The other windows the display hides before showing what applies.
const char* const STATUS_WINDOWS[] = {
    "contact", "emcontact", "timer",  "nocontact", "emnocontact", "cassette", "no_mina", "mines", "slot1",
    "slot2",   "slot3",     "nosuper1", "nosuper2", "nosuper3",  "super1",   "super2",  "super3",
};
constexpr int HEAT_WINDOWS = 12;
constexpr int AMMUNITION_WINDOWS = 17;
constexpr float MINUTES_PER_SECOND = 0.016666668f;

// v truncated, plus 1 when the remainder is at least a half.
int RoundHalfUp(float v) {
    const int whole = ScriptTruncateToInt(v);
    return v - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole;
}

// Windows name1 ... nameN lit up to the count.
void LightRow(CPInterface& screen, const char* format, int windows, int lit) {
    for (int i = 1; i <= windows; ++i)
        ScreenShowWindow(screen, Format(format, i), i <= lit);
}

// UpdateTime(screen): time left, engine heat and kills; nothing without a level.
int ScriptUpdateTime(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    CPLevel* level = CPLevel::GetInstance();
    if (!screen || !level)
        return 0;
    const float t = level->GetLevelTime();
    const int minutes = ScriptTruncateToInt(t * MINUTES_PER_SECOND);
    const int seconds = ScriptTruncateToInt(t - 60.0f * static_cast<float>(minutes));
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d", minutes, seconds);
    ScreenSetText(*screen, "time", time);
    const CPPlayerCar* car = level->GetPlayerCar();
    LightRow(*screen, "overheat%d", HEAT_WINDOWS,
             car ? RoundHalfUp(car->GetEngineTemperature() * static_cast<float>(HEAT_WINDOWS)) : 0);
    if (CPGameData* data = CPGameData::GetInstance())
        ScreenSetText(*screen, "kills", Format("%05d", data->GetKillCount()));
    screen->RebuildQuads();
    return 0;
}

// The offset of the named window; (0, 0) when the screen lacks it.
D3DXVECTOR2 OffsetOf(const CPInterface& screen, const std::string& name) {
    const CPWindow* window = screen.FindControl(name);
    return window ? D3DXVECTOR2(window->GetX(), window->GetY()) : D3DXVECTOR2(0.0f, 0.0f);
}

// The named window moved to the offset and shown.
void ShowAt(CPInterface& screen, const std::string& name, const D3DXVECTOR2& offset) {
    if (CPWindow* window = screen.FindControl(name)) {
        window->SetPosition(offset.x, offset.y);
        window->SetVisible(true);
    }
}

// The cursor of each weapon kind; null leaves the cursor as it is.
const char* CursorOfKind(int kind) {
    switch (kind) {
    case 0: case 1: case 2: case 6:
        return "bullet";
    case 3: case 4:
        return "rocket";
    case 5: case 7:
        return "plazma";
    case 8:
        return "shotgun";
    default:
        return nullptr;
    }
}

// UpdateGameInterface(screen): weapon slots, super-weapon charges, life, mines, ammunition and
// the cursor of the player car; nothing without a level or car.
int ScriptUpdateGameInterface(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    CPLevel* level = CPLevel::GetInstance();
    CPPlayerCar* car = level ? level->GetPlayerCar() : nullptr;
    CPGameData* data = CPGameData::GetInstance();
    if (!screen || !car || !data)
        return 0;
    for (const char* name : WEAPON_WINDOWS)
        ScreenShowWindow(*screen, name, false);
    for (const char* name : WEAPON_WINDOWS)
        ScreenShowWindow(*screen, std::string(name) + "_off", false);
    for (const char* name : STATUS_WINDOWS)
        ScreenShowWindow(*screen, name, false);
    const CPCarSetup& setup = data->GetBoughtCarSetup();
    for (int i = 1; i <= 3; ++i)
        ScreenShowWindow(*screen, Format(setup.superWeaponCount >= i ? "super%d" : "nosuper%d", i), true);
    ScreenSetText(*screen, "life", Format("%03d", ScriptTruncateToInt(car->GetHealth())));
    const std::string* weapons[] = {&setup.weapon1, &setup.weapon2, &setup.weapon3};
    for (int k = 0; k < 3; ++k) {
        const std::string slot = Format("slot%d", k + 1);
        if (weapons[k]->empty()) {
            ScreenShowWindow(*screen, slot, true);
            continue;
        }
        ShowAt(*screen, car->GetWeaponIndex() == k ? *weapons[k] : *weapons[k] + "_off", OffsetOf(*screen, slot));
    }
    // No car carries mines in this game: the empty mine slot.
    ScreenShowWindow(*screen, "no_mina", true);
    ScreenSetText(*screen, "mines", "00");
    const int slot = car->GetWeaponIndex();
    const float ammunition = slot >= 0 && slot < 3 ? car->GetAmmunition(slot) : 0.0f;
    LightRow(*screen, "bullet%d", AMMUNITION_WINDOWS, RoundHalfUp(ammunition * static_cast<float>(AMMUNITION_WINDOWS)));
    if (const char* cursor = CursorOfKind(car->GetFiringKind()))
        screen->SetCursor(cursor);
    screen->RebuildQuads();
    return 0;
}

}

const SPScriptFunction g_displayScriptFunctions[] = {
    {"UpdateScore", ScriptUpdateScore},
    {"UpdateTime", ScriptUpdateTime},
    {"InitGameInterface", ScriptInitGameInterface},
    {"UpdateGameInterface", ScriptUpdateGameInterface},
    {"EngineState", ScriptEngineState},
    {"GetFov1", ScriptGetFov1},
    {"GetFov2", ScriptGetFov2},
    {"SetPlayersPanel", ScriptSetPlayersPanel},
    {nullptr, nullptr},
};
