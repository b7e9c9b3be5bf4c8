#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <cstddef>
#include <list>
#include <string>
#include <vector>

#include "Core/GameObject/PGameObject.h"
#include "Level/Data/PGameData.h"
#include "Level/Data/PGameRecords.h"
#include "Level/Race/PLevel.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Rand.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Script/Host/PScriptArguments.h"
#include "Script/Host/PScriptManager.h"
#include "ScriptApi/PGameScriptConventions.h"
#include "Sound/NAudio.h"
#include "Sound/NSound.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCar.h"
#include "Weapons/PLightningShot.h"
#include "Weapons/PWeaponsSystem.h"

// Weapons, shots and bonuses: firing by weapon name, the player car's weapon selection and
// requests, random bonus drops, the game data's list of bonus objects, the smart bomb, the
// lightning strike and the debug line.

namespace {

// Opaque red.
constexpr D3DCOLOR DEBUG_LINE_COLOUR = 0xFFFF0000;
// The flame thrower's kind: it fires continuously, from a fresh shot timer.
constexpr int CONTINUOUS_FIRING_KIND = 8;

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


// --- Firing by name, the smart bomb and bonus drops

// Scripts fire with the weapon table's own damage.
constexpr float TABLE_VALUE = -1.0f;

void Fire(const std::string& weapon, const D3DXVECTOR3& position, const D3DXVECTOR3& direction) {
    if (CPWeaponsSystem* weapons = CPWeaponsSystem::GetInstance())
        weapons->Fire(weapon, position, direction, TABLE_VALUE, CPRef<CPGameObject>(), nullptr);
}

// Shot(name, owner, x, y, z, ...): from the point in the owner's frame; nothing while the level
// is stopped.
int ScriptShot(lua_State* state) {
    std::size_t length = 0;
    const char* name = ScriptRequiredText(state, 1, &length);
    CPGameObject* owner = ScriptArgObject<CPGameObject>(state, 2);
    const D3DXVECTOR3 local(ScriptArgFloat(state, 3), ScriptArgFloat(state, 4), ScriptArgFloat(state, 5));
    CPLevel* level = CPLevel::GetInstance();
    if (!owner || !level || level->IsStopped())
        return 0;
    D3DXVECTOR3 point;
    D3DXVec3TransformCoord(&point, &local, &owner->GetWorldMatrix());
    Fire(std::string(name, length), point, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    return 0;
}

// Explosion(name, x, y, z): whatever the level's state.
int ScriptExplosion(lua_State* state) {
    const D3DXVECTOR3 at(ScriptArgFloat(state, 2), ScriptArgFloat(state, 3), ScriptArgFloat(state, 4));
    Fire(ScriptArgString(state, 1), at, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    return 0;
}

int ScriptDirectionalExplosion(lua_State* state) {
    const D3DXVECTOR3 at(ScriptArgFloat(state, 2), ScriptArgFloat(state, 3), ScriptArgFloat(state, 4));
    const D3DXVECTOR3 direction(ScriptArgFloat(state, 5), ScriptArgFloat(state, 6), ScriptArgFloat(state, 7));
    Fire(ScriptArgString(state, 1), at, direction);
    return 0;
}

// SmartBomb(): one charge, the full-screen flash, and the menu's display told.
int ScriptSmartBomb(lua_State*) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data || data->GetSmartBombCount() <= 0)
        return 0;
    Fire("super", D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    data->SetSmartBombCount(data->GetSmartBombCount() - 1);
    CPScriptManager::Send("gamemenu", "update_game_interface", "");
    return 0;
}

// SetBonus(x, y, item): by the item's bonus chance (scaled by the difficulty), a pick-up from its
// bonus list dropped at (x, y) on the ground. The generator is reseeded from the clock first.
int ScriptSetBonus(lua_State* state) {
    const float x = ScriptArgFloat(state, 1);
    const float y = ScriptArgFloat(state, 2);
    const int index = ScriptArgInt(state, 3);
    CPGameData* data = CPGameData::GetInstance();
    if (!data || index < 0 || index >= static_cast<int>(data->GetMissionItems().size()))
        return 0;
    const CPMissionItem& item = data->GetMissionItems()[index];
    const int chance = ScriptTruncateToInt(data->GetCoefficients().c2 * static_cast<float>(item.bonusChance));
    QrSrand(timeGetTime());
    if (QrRand() % 100 > chance)
        return 0;
    const int w = QrRand() % 100;
    for (const CPChanceEntry& entry : item.bonusList) {
        if (entry.lower <= w && w < entry.upper) {
            const D3DXVECTOR3 at(x, y, 0.0f);
            Fire(entry.name, at, at);
            break;
        }
    }
    return 0;
}

// --- The car's weapon selection and requests

// Weapon cycling: the next (step 1) or previous (step -1) filled slot of the bought set-up, -1
// when none is filled; "change_weapon" sounds when the slot changed, "undo_weapon" when not.
void CycleWeapon(CPPlayerCar& car, int step) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return;
    const CPCarSetup& setup = data->GetBoughtCarSetup();
    const bool filled[3] = {!setup.weapon1.empty(), !setup.weapon2.empty(), !setup.weapon3.empty()};
    const int before = car.GetWeaponIndex();
    int index = before;
    if (!filled[0] && !filled[1] && !filled[2]) {
        index = -1;
    } else {
        do {
            index += step;
            if (index < 0)
                index = 2;
            else if (index > 2)
                index = 0;
        } while (!filled[index]);
    }
    if (CNAudio* audio = CNAudio::GetInstance()) {
        if (CPRef<CNSound> sound = audio->GetSound(index != before ? "change_weapon" : "undo_weapon")) {
            if (sound->IsPlaying()) {
                sound->Stop();
                sound->Rewind();
            }
            sound->Play(0, 0);
        }
    }
    car.SetWeaponIndex(index);
    car.SelectWeapon();
}

int ScriptSetPrevWeapon(lua_State* state) {
    if (CPPlayerCar* car = ScriptArgObject<CPPlayerCar>(state, 1))
        CycleWeapon(*car, -1);
    return 0;
}

int ScriptSetNextWeapon(lua_State* state) {
    if (CPPlayerCar* car = ScriptArgObject<CPPlayerCar>(state, 1))
        CycleWeapon(*car, 1);
    return 0;
}

// SetShot(car, flag): the fire request, for a car with a weapon that may fire; the continuous
// kind starts its shot timer afresh.
int ScriptSetShot(lua_State* state) {
    CPPlayerCar* car = ScriptArgObject<CPPlayerCar>(state, 1);
    const bool isOn = ScriptArgBool(state, 2);
    if (!car)
        return 0;
    const bool isRequested = isOn && car->GetWeaponIndex() >= 0 && !car->IsFireBlocked();
    car->SetFireRequest(isRequested);
    if (isRequested && car->GetFiringKind() == CONTINUOUS_FIRING_KIND)
        car->SetFireCountdown(0.0f);
    return 0;
}

// SetMineShot(car, flag): only for a car with mines, which none has in this game.
int ScriptSetMineShot(lua_State* state) {
    CPPlayerCar* car = ScriptArgObject<CPPlayerCar>(state, 1);
    const bool isOn = ScriptArgBool(state, 2);
    if (car)
        car->SetMineRequest(isOn && car->HasMines());
    return 0;
}

// SetCurrentWeapon(car, name): the car's weapon model becomes its descendant of that name.
int ScriptSetCurrentWeapon(lua_State* state) {
    std::size_t length = 0;
    const char* name = ScriptRequiredText(state, 2, &length);
    if (CPPlayerCar* car = ScriptArgObject<CPPlayerCar>(state, 1))
        car->SetWeaponModel(car->FindObject(std::string(name, length)));
    return 0;
}

// --- The scripts' lightning strikes

// The lightning strikes the scripts made: they live as long as the level they strike in.
std::vector<CPRef<CPLightningShot>> s_lightnings;

// StartLighting(name, x, y, z, tx, ty, tz): a new lightning from the point along the direction,
// kept until the level goes.
int ScriptStartLighting(lua_State* state) {
    const D3DXVECTOR3 from(ScriptArgFloat(state, 2), ScriptArgFloat(state, 3), ScriptArgFloat(state, 4));
    const D3DXVECTOR3 direction(ScriptArgFloat(state, 5), ScriptArgFloat(state, 6), ScriptArgFloat(state, 7));
    CPRef<CPLightningShot> shot = new CPLightningShot(ScriptArgString(state, 1));
    shot->Init({"enemy", "10", "1.5", "1.5", "razlom.dds", "light_nofog.fx", "103", "sparks", "korrin.wav,3d"});
    shot->Launch(from, direction, 10.0f, CPRef<CPGameObject>(), nullptr);
    s_lightnings.push_back(shot);
    ScriptPushObject(state, shot.Get());
    return 1;
}

// UpdateTrasser(shot): one growth step of the world's time of the frame; the state, and what it
// struck when it did. -1 alone without a lightning.
int ScriptUpdateTrasser(lua_State* state) {
    CPLightningShot* shot = ScriptArgObject<CPLightningShot>(state, 1);
    if (!shot) {
        lua_pushnumber(state, -1);
        return 1;
    }
    CPRef<CPGameObject> hit;
    const int result = shot->Strike(CPPhysics::GetWorldFrameTime(), hit);
    if (result == 1)
        if (CPRender* render = CPRender::GetInstance())
            if (CPRef<CPRenderBlock> block = render->GetRenderBlock())
                block->AddObjectTree(CPRef<CPGameObject>(shot));
    lua_pushnumber(state, result);
    if (!hit)
        return 1;
    ScriptPushObject(state, hit.Get());
    return 2;
}


}

void ReleaseLightnings() {
    s_lightnings.clear();
}

const SPScriptFunction g_weaponScriptFunctions[] = {
    {"Shot", ScriptShot},
    {"Explosion", ScriptExplosion},
    {"DirectionalExplosion", ScriptDirectionalExplosion},
    // Has no effect on the game.
    {"PlayerShot", ScriptDoNothing},
    {"SmartBomb", ScriptSmartBomb},
    {"SetBonus", ScriptSetBonus},
    {"StartLighting", ScriptStartLighting},
    {"UpdateTrasser", ScriptUpdateTrasser},
    {"DrawLine", ScriptDrawLine},
    {"SetWeaponPos", ScriptSetWeaponPos},
    {"SetCurrentWeapon", ScriptSetCurrentWeapon},
    {"SetPrevWeapon", ScriptSetPrevWeapon},
    {"SetNextWeapon", ScriptSetNextWeapon},
    {"SetShot", ScriptSetShot},
    {"SetMineShot", ScriptSetMineShot},
    {"AddBonus", ScriptAddBonus},
    {"EraseBonus", ScriptEraseBonus},
    {"GetBonusesCount", ScriptGetBonusesCount},
    {"ClearBonuses", ScriptClearBonuses},
    {"GetBonusList", ScriptGetBonusList},
    {nullptr, nullptr},
};
