#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <list>

#include "Core/PGameObject.h"
#include "Level/PGameData.h"
#include "Level/PLevel.h"
#include "Render/PRender.h"
#include "Script/PScriptArguments.h"
#include "ScriptApi/PGameScriptConventions.h"

// Weapons, shots and bonuses: firing by weapon name, the player car's weapon selection and
// requests, random bonus drops, the game data's list of bonus objects, the smart bomb, the
// lightning strike and the debug line.

namespace {

// Opaque red.
constexpr D3DCOLOR DEBUG_LINE_COLOUR = 0xFFFF0000;

// DrawLine(x1, y1, z1, x2, y2, z2): a debug line in this frame.
int ScriptDrawLine(lua_State* state) {
    const D3DXVECTOR3 from(ScriptArgFloat(state, 1), ScriptArgFloat(state, 2), ScriptArgFloat(state, 3));
    const D3DXVECTOR3 to(ScriptArgFloat(state, 4), ScriptArgFloat(state, 5), ScriptArgFloat(state, 6));
    if (CPRender* render = CPRender::GetInstance())
        render->DrawLine(DEBUG_LINE_COLOUR, from, to);
    return 0;
}

// SetWeaponPos(x, y, z, target): the player's own car aims at the point and target.
int ScriptSetWeaponPos(lua_State* state) {
    const D3DXVECTOR3 aim(ScriptArgFloat(state, 1), ScriptArgFloat(state, 2), ScriptArgFloat(state, 3));
    CPGameObject* target = ScriptArgObject<CPGameObject>(state, 4);
    if (CPLevel* level = CPLevel::GetInstance())
        level->SetWeaponPos(aim, CPRef<CPGameObject>(target));
    return 0;
}

// --- The game data's bonus list

// AddBonus(object, number): appended, and counted.
int ScriptAddBonus(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    const int number = ScriptArgInt(state, 2);
    CPGameData* data = CPGameData::GetInstance();
    if (object && data)
        data->AddBonus(CPRef<CPGameObject>(object), number);
    return 0;
}

// EraseBonus(object): the first entry of it goes; the counter falls whether or not one did.
int ScriptEraseBonus(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    if (CPGameData* data = CPGameData::GetInstance())
        data->EraseBonus(object);
    return 0;
}

// GetBonusesCount(): the entries of the list, not the counter.
int ScriptGetBonusesCount(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    lua_pushnumber(state, static_cast<lua_Number>(data->GetBonusList().size()));
    return 1;
}

// ClearBonuses(): the counter stays.
int ScriptClearBonuses(lua_State*) {
    if (CPGameData* data = CPGameData::GetInstance())
        data->ClearBonusList();
    return 0;
}

// GetBonusList(): {{object, number}, ...} in list order.
int ScriptGetBonusList(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    lua_newtable(state);
    int index = 1;
    for (const CPBonusEntry& entry : data->GetBonusList()) {
        lua_pushnumber(state, index++);
        lua_newtable(state);
        lua_pushnumber(state, 1);
        ScriptPushObject(state, entry.object.Get());
        lua_settable(state, -3);
        lua_pushnumber(state, 2);
        lua_pushnumber(state, entry.number);
        lua_settable(state, -3);
        lua_settable(state, -3);
    }
    return 1;
}

}

const SPScriptFunction g_weaponScriptFunctions[] = {
    {"Shot", ScriptNotBuiltYet},
    {"Explosion", ScriptNotBuiltYet},
    {"DirectionalExplosion", ScriptNotBuiltYet},
    // Has no effect on the game.
    {"PlayerShot", ScriptDoNothing},
    {"SmartBomb", ScriptNotBuiltYet},
    {"SetBonus", ScriptNotBuiltYet},
    {"StartLighting", ScriptNotBuiltYet},
    {"UpdateTrasser", ScriptNotBuiltYet},
    {"DrawLine", ScriptDrawLine},
    {"SetWeaponPos", ScriptSetWeaponPos},
    {"SetCurrentWeapon", ScriptNotBuiltYet},
    {"SetPrevWeapon", ScriptNotBuiltYet},
    {"SetNextWeapon", ScriptNotBuiltYet},
    {"SetShot", ScriptNotBuiltYet},
    {"SetMineShot", ScriptNotBuiltYet},
    {"AddBonus", ScriptAddBonus},
    {"EraseBonus", ScriptEraseBonus},
    {"GetBonusesCount", ScriptGetBonusesCount},
    {"ClearBonuses", ScriptClearBonuses},
    {"GetBonusList", ScriptGetBonusList},
    {nullptr, nullptr},
};
