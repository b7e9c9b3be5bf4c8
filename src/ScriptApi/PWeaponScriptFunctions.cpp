#include "ScriptApi/PGameScriptFunctionGroups.h"

#include "ScriptApi/PGameScriptConventions.h"

// Weapon, shot and bonus functions. Not written yet: every name is registered with the stand-in.

const SPScriptFunction g_weaponScriptFunctions[] = {
    {"Shot", ScriptNotBuiltYet},
    {"Explosion", ScriptNotBuiltYet},
    {"DirectionalExplosion", ScriptNotBuiltYet},
    {"PlayerShot", ScriptNotBuiltYet},
    {"SmartBomb", ScriptNotBuiltYet},
    {"SetBonus", ScriptNotBuiltYet},
    {"StartLighting", ScriptNotBuiltYet},
    {"UpdateTrasser", ScriptNotBuiltYet},
    {"DrawLine", ScriptNotBuiltYet},
    {"SetWeaponPos", ScriptNotBuiltYet},
    {"SetCurrentWeapon", ScriptNotBuiltYet},
    {"SetPrevWeapon", ScriptNotBuiltYet},
    {"SetNextWeapon", ScriptNotBuiltYet},
    {"SetShot", ScriptNotBuiltYet},
    {"SetMineShot", ScriptNotBuiltYet},
    {"AddBonus", ScriptNotBuiltYet},
    {"EraseBonus", ScriptNotBuiltYet},
    {"GetBonusesCount", ScriptNotBuiltYet},
    {"ClearBonuses", ScriptNotBuiltYet},
    {"GetBonusList", ScriptNotBuiltYet},
    {nullptr, nullptr},
};
