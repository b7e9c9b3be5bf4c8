#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Level/Data/PGameData.h"
#include "Script/Host/PScriptArguments.h"
#include "ScriptApi/PGameScriptConventions.h"

// Money, the shop's seven catalogues and the car set-ups of the game data: the shop set-up the
// shop composes and the bought set-up the race uses. The game data exists for the whole main
// loop; in the script manager's last slice at shut-down it may be gone, and then every function
// does nothing and returns nothing.

namespace {

// Items up to this mission are offered from the first mission on; the difficulty flag opens
// every item up to it whatever the mission.
constexpr int DIFFICULT_ITEM_LIMIT = 15;

// The record's name and description as the strings table has them (entering missing keys),
// with the price and the record's other numbers between them and its last number after.
template <class T>
int PushItem(lua_State* state, CPGameData& data, const T& record) {
    const std::string& name = data.GetString(record.name);
    lua_pushlstring(state, name.data(), name.size());
    lua_pushnumber(state, record.price);
    for (double value : record.stats)
        lua_pushnumber(state, value);
    const std::string& description = data.GetString(record.descriptionKey);
    lua_pushlstring(state, description.data(), description.size());
    lua_pushnumber(state, record.extra);
    return static_cast<int>(T::STAT_COUNT) + 4;
}

// Get...Info(item name): the record's fields, or nothing for a name the catalogue lacks.
template <class T, CPCatalogue<T>& (CPGameData::*Catalogue)()>
int ScriptGetInfo(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    const T* record = (data->*Catalogue)().Find(ScriptArgString(state, 1));
    return record ? PushItem(state, *data, *record) : 0;
}

int ScriptIsValidGameDataName(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    const std::string name = ScriptArgString(state, 1);
    const bool isValid = data->GetWeapons().Find(name) || data->GetMines().Find(name) ||
                         data->GetSuperWeapons().Find(name) || data->GetBumpers().Find(name) ||
                         data->GetEquipment().Find(name) || data->GetArmours().Find(name) ||
                         data->GetEngines().Find(name);
    lua_pushboolean(state, isValid);
    return 1;
}

// Whether the shop set-up already holds an item of that name, catalogue by catalogue; super
// weapons are never compared by name, only their count is.
bool IsFittedWeapon(const CPCarSetup& setup, const std::string& name) {
    return name == setup.weapon1 || name == setup.weapon2 || name == setup.weapon3;
}
bool IsFittedMine(const CPCarSetup& setup, const std::string& name) {
    return name == setup.mine;
}
bool IsFittedSuperWeapon(const CPCarSetup& setup, const std::string&) {
    return setup.superWeaponCount >= 3;
}
bool IsFittedBumper(const CPCarSetup& setup, const std::string& name) {
    return name == setup.bumper;
}
bool IsFittedEquipment(const CPCarSetup& setup, const std::string& name) {
    return name == setup.equipment1 || name == setup.equipment2;
}
bool IsFittedArmour(const CPCarSetup& setup, const std::string& name) {
    return name == setup.armour;
}
bool IsFittedEngine(const CPCarSetup& setup, const std::string& name) {
    return name == setup.engine;
}

// Get...Names(): the count of the items on offer and a table of their names, in catalogue
// order: offered up to the current mission (or up to 15 with the difficulty flag) unless
// already in the shop set-up.
template <class T, CPCatalogue<T>& (CPGameData::*Catalogue)(),
          bool (*IsFitted)(const CPCarSetup&, const std::string&)>
int ScriptGetNames(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    const int limit = data->IsDifficult() ? DIFFICULT_ITEM_LIMIT : data->GetCurrentMission();
    const CPCarSetup& shop = data->GetShopCarSetup();
    std::vector<std::string> names;
    for (const T& record : (data->*Catalogue)().GetRecords())
        if (record.level <= limit && !IsFitted(shop, record.name))
            names.push_back(record.name);
    lua_pushnumber(state, static_cast<lua_Number>(names.size()));
    ScriptPushTextTable(state, names);
    return 2;
}

int ScriptSetMoney(lua_State* state) {
    const float money = ScriptArgFloat(state, 1);
    if (CPGameData* data = CPGameData::GetInstance())
        data->SetMoney(money);
    return 0;
}

int ScriptGetMoney(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    lua_pushnumber(state, data->GetMoney());
    return 1;
}

// GetCarInfo(): the shop set-up's nine item names, its super-weapon count and its mine.
int ScriptGetCarInfo(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    const CPCarSetup& setup = data->GetShopCarSetup();
    for (const std::string* name : {&setup.weapon1, &setup.weapon2, &setup.weapon3, &setup.equipment1,
                                    &setup.equipment2, &setup.bumper, &setup.engine, &setup.armour,
                                    &setup.superWeapon})
        lua_pushlstring(state, name->data(), name->size());
    lua_pushnumber(state, setup.superWeaponCount);
    lua_pushlstring(state, setup.mine.data(), setup.mine.size());
    return 11;
}

// SetCarInfo(nine item names, super-weapon count, mine): the shop set-up, in that order.
int ScriptSetCarInfo(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    CPCarSetup setup;
    int index = 1;
    for (std::string* name : {&setup.weapon1, &setup.weapon2, &setup.weapon3, &setup.equipment1, &setup.equipment2,
                              &setup.bumper, &setup.engine, &setup.armour, &setup.superWeapon})
        *name = ScriptArgString(state, index++);
    setup.superWeaponCount = ScriptArgInt(state, 10);
    setup.mine = ScriptArgString(state, 11);
    data->SetShopCarSetup(setup);
    return 0;
}

int ScriptCommitCarSettings(lua_State*) {
    if (CPGameData* data = CPGameData::GetInstance())
        data->CommitCarSetup();
    return 0;
}

// AutoSetting(): buys the best preset the money and the shop set-up's value can pay for, the
// search starting at preset 3 x mission - 1 (or at the last preset the list holds, when it holds
// fewer) and going down; nothing changes when none is affordable.
int ScriptAutoSetting(lua_State*) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    const std::vector<CPCarSetup>& presets = data->GetPresetSetups();
    const float budget = data->GetMoney() + CPGameData::GetSetupPrice(data->GetShopCarSetup());
    const std::int64_t first = std::min<std::int64_t>(std::int64_t{3} * data->GetCurrentMission() - 1,
                                                      static_cast<std::int64_t>(presets.size()) - 1);
    for (std::int64_t i = first; i >= 0; --i) {
        const CPCarSetup& preset = presets[static_cast<std::size_t>(i)];
        const float price = CPGameData::GetSetupPrice(preset);
        if (price <= budget) {
            data->SetShopCarSetup(preset);
            data->SetMoney(budget - price);
            break;
        }
    }
    return 0;
}

}

const SPScriptFunction g_shopScriptFunctions[] = {
    {"GetWeaponInfo", ScriptGetInfo<CPWeaponInfo, &CPGameData::GetWeapons>},
    {"GetMineInfo", ScriptGetInfo<CPMineInfo, &CPGameData::GetMines>},
    {"GetSuperWeaponInfo", ScriptGetInfo<CPSuperWeaponInfo, &CPGameData::GetSuperWeapons>},
    {"GetBumperInfo", ScriptGetInfo<CPBumperInfo, &CPGameData::GetBumpers>},
    {"GetEquipmentInfo", ScriptGetInfo<CPEquipmentInfo, &CPGameData::GetEquipment>},
    {"GetArmorInfo", ScriptGetInfo<CPArmorInfo, &CPGameData::GetArmours>},
    {"GetEngineInfo", ScriptGetInfo<CPEngineInfo, &CPGameData::GetEngines>},
    {"IsValidGameDataName", ScriptIsValidGameDataName},
    {"GetWeaponNames", ScriptGetNames<CPWeaponInfo, &CPGameData::GetWeapons, IsFittedWeapon>},
    {"GetMineNames", ScriptGetNames<CPMineInfo, &CPGameData::GetMines, IsFittedMine>},
    {"GetSuperWeaponNames", ScriptGetNames<CPSuperWeaponInfo, &CPGameData::GetSuperWeapons, IsFittedSuperWeapon>},
    {"GetBumperNames", ScriptGetNames<CPBumperInfo, &CPGameData::GetBumpers, IsFittedBumper>},
    {"GetEquipmentNames", ScriptGetNames<CPEquipmentInfo, &CPGameData::GetEquipment, IsFittedEquipment>},
    {"GetArmorNames", ScriptGetNames<CPArmorInfo, &CPGameData::GetArmours, IsFittedArmour>},
    {"GetEngineNames", ScriptGetNames<CPEngineInfo, &CPGameData::GetEngines, IsFittedEngine>},
    {"SetMoney", ScriptSetMoney},
    {"GetMoney", ScriptGetMoney},
    {"GetCarInfo", ScriptGetCarInfo},
    {"SetCarInfo", ScriptSetCarInfo},
    {"CommitCarSettings", ScriptCommitCarSettings},
    {"AutoSetting", ScriptAutoSetting},
    {nullptr, nullptr},
};
