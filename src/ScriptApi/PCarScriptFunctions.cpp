#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Core/Base/PBoundingBox.h"
#include "Core/Base/PSettings.h"
#include "Core/GameObject/PPhysicData.h"
#include "Level/Data/PGameData.h"
#include "Level/Race/PCamera.h"
#include "Level/Race/PLevel.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Render/PPerspectiveCamera.h"
#include "Script/Host/PScriptArguments.h"
#include "ScriptApi/PGameScriptConventions.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCar.h"

// The cars of a race. Most functions act on the car the level's player car pointer names (the
// player car); the others take a car object. Without the level or car they need they do
// nothing and return nothing, unless they say otherwise.

namespace {

constexpr float MAX_NITRO = 100.0f;
constexpr float STOP_FACTOR = -4.0f;
// A thrown car is lifted at a point behind its centre by its mass times this; the truck, twice
// as long, half as hard at twice the distance.
constexpr float THROW_FACTOR = 62.5f;
constexpr float TRUCK_THROW_FACTOR = 31.25f;
constexpr const char* TRUCK_NAME = "zil_130_";
// CheckIntersection's push against the velocity: 6 x 12.
constexpr float PUSH_BACK = 6.0f * 12.0f;
constexpr int FIRST_COMPUTER_CARS = 5;
constexpr float MIN_SPEED_SQUARED = 0.000001f;
constexpr float PI = 3.1415927f;
constexpr float HALF_PI = 1.5707964f;

// The car names of the game data and the car objects, and the model names the scripts use.
struct SCarName {
    const char* internal;
    const char* model;
};
const SCarName CAR_NAMES[] = {
    {"audi_tt", "audi_tt"},          {"bmw", "bmw_i745"}, {"gaz_3110_main", "gaz_z110"},
    {"volswagen_toureg", "volk_t"}, {"uaz", "uaz_469"},  {"zil_130_", "zil_130"},
};

// A name not in the table maps to itself, in both directions.
std::string ModelNameOf(const std::string& internal) {
    for (const SCarName& name : CAR_NAMES)
        if (internal == name.internal)
            return name.model;
    return internal;
}
std::string InternalNameOf(const std::string& model) {
    for (const SCarName& name : CAR_NAMES)
        if (model == name.model)
            return name.internal;
    return model;
}

// The car of the player car pointer; null without a level or car.
CPPlayerCar* PlayerCar() {
    CPLevel* level = CPLevel::GetInstance();
    return level ? level->GetPlayerCar() : nullptr;
}

CPPlayerCar* CarArg(lua_State* state, int index) {
    return ScriptArgObject<CPPlayerCar>(state, index);
}

int PushVector(lua_State* state, const D3DXVECTOR3& v) {
    lua_pushnumber(state, v.x);
    lua_pushnumber(state, v.y);
    lua_pushnumber(state, v.z);
    return 3;
}

// The car's forward direction: its model faces -y.
D3DXVECTOR3 ForwardOf(const CPGameObject& car) {
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &car.GetOrientation());
    const D3DXVECTOR3 back(0.0f, -1.0f, 0.0f);
    D3DXVECTOR3 forward;
    D3DXVec3TransformNormal(&forward, &back, &rotation);
    D3DXVec3Normalize(&forward, &forward);
    return forward;
}

// The velocity made unit length; zero for a car standing still.
D3DXVECTOR3 UnitVelocity(const CPPlayerCar& car) {
    const D3DXVECTOR3 velocity = car.GetVelocity();
    if (D3DXVec3LengthSq(&velocity) < MIN_SPEED_SQUARED)
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 unit;
    D3DXVec3Normalize(&unit, &velocity);
    return unit;
}

float BodyMassOf(const CPGameObject& car) {
    const CPRef<CPPhysicData> physics = car.GetPhysicData();
    return physics ? physics->GetMass() : 0.0f;
}

// --- Damage and state

// DamagePlayer(car, amount): the car's damage rule's answer; true without a car.
int ScriptDamagePlayer(lua_State* state) {
    CPPlayerCar* car = CarArg(state, 1);
    const float amount = ScriptArgFloat(state, 2);
    lua_pushboolean(state, car ? car->Damage(amount, nullptr) : true);
    return 1;
}

// KillPlayer(car): the car leaves the scene and the simulation.
int ScriptKillPlayer(lua_State* state) {
    CPPlayerCar* car = CarArg(state, 1);
    if (!car)
        return 0;
    car->SetVisible(false);
    car->SetCollisionEnabled(false);
    if (CPRef<CPPhysicData> physics = car->GetPhysicData())
        physics->RemoveFromPhysics();
    if (CPPhysics* physics = CPPhysics::GetInstance())
        physics->DeactivateObject(CPRef<CPGameObject>(car));
    return 0;
}

// IsDead(): true without a level or car.
int ScriptIsDead(lua_State* state) {
    CPPlayerCar* car = PlayerCar();
    lua_pushboolean(state, car ? car->IsDead() : true);
    return 1;
}

// --- Nitro

int ScriptAddNitro(lua_State* state) {
    const float amount = ScriptArgFloat(state, 1);
    CPPlayerCar* car = PlayerCar();
    if (CPCar* vehicle = car ? car->GetCar() : nullptr)
        vehicle->SetNitro(std::min(amount + vehicle->GetNitro(), MAX_NITRO));
    return 0;
}

int ScriptGetNitro(lua_State* state) {
    CPPlayerCar* car = PlayerCar();
    CPCar* vehicle = car ? car->GetCar() : nullptr;
    if (!vehicle)
        return 0;
    lua_pushnumber(state, vehicle->GetNitro());
    return 1;
}

int ScriptIsNitro(lua_State* state) {
    CPPlayerCar* car = PlayerCar();
    CPCar* vehicle = car ? car->GetCar() : nullptr;
    if (!vehicle)
        return 0;
    lua_pushboolean(state, vehicle->GetNitro() > 0.0f && vehicle->GetNitroTime() > 0.0f);
    return 1;
}

// PlayerNitro(value): not once the race is over.
int ScriptPlayerNitro(lua_State* state) {
    const float value = ScriptArgFloat(state, 1);
    CPLevel* level = CPLevel::GetInstance();
    if (level && !level->IsGameOver() && level->GetPlayerCar())
        level->GetPlayerCar()->SetNitro(value);
    return 0;
}

// PlayerNitroAI(car, value, second): with a value the throttle is cut; the car alone loses its
// nitro.
int ScriptPlayerNitroAI(lua_State* state) {
    CPPlayerCar* car = CarArg(state, 1);
    const int count = lua_gettop(state);
    const float value = ScriptArgFloat(state, 2);
    const float second = ScriptArgFloat(state, 3);
    if (!car)
        return 0;
    if (count >= 2)
        car->CutThrottle(value, second);
    else
        car->SetNitro(0.0f);
    return 0;
}

// --- Forces and moves

// PlayerApplyImpulse(x, y, z, ix, iy, iz) or (ix, iy, iz): at the point, or at the car.
int ScriptPlayerApplyImpulse(lua_State* state) {
    const bool hasPoint = lua_gettop(state) > 3;
    const D3DXVECTOR3 first(ScriptArgFloat(state, 1), ScriptArgFloat(state, 2), ScriptArgFloat(state, 3));
    const D3DXVECTOR3 second(ScriptArgFloat(state, 4), ScriptArgFloat(state, 5), ScriptArgFloat(state, 6));
    if (CPPlayerCar* car = PlayerCar())
        car->ApplyImpulse(hasPoint ? first : car->GetPosition(), hasPoint ? second : first);
    return 0;
}

int ScriptApplyImpulse(lua_State* state) {
    CPPlayerCar* car = CarArg(state, 1);
    const D3DXVECTOR3 impulse(ScriptArgFloat(state, 2), ScriptArgFloat(state, 3), ScriptArgFloat(state, 4));
    if (car)
        car->ApplyImpulse(car->GetPosition(), impulse);
    return 0;
}

// Jump(car, x, y, z): straight onto the rigid body.
int ScriptJump(lua_State* state) {
    CPPlayerCar* car = CarArg(state, 1);
    const D3DXVECTOR3 impulse(ScriptArgFloat(state, 2), ScriptArgFloat(state, 3), ScriptArgFloat(state, 4));
    const CPRef<CPPhysicData> physics = car ? car->GetPhysicData() : nullptr;
    if (CPhysBody* body = physics ? physics->GetRigidBody() : nullptr)
        body->ApplyImpulse(impulse, car->GetPosition());
    return 0;
}

int ScriptStopPlayerCar(lua_State*) {
    if (CPPlayerCar* car = PlayerCar())
        car->ApplyImpulse(car->GetPosition(), car->GetVelocity() * STOP_FACTOR);
    return 0;
}

// ThrowPlayer(car): a day-side car is lifted from behind its centre.
int ScriptThrowPlayer(lua_State* state) {
    CPPlayerCar* car = CarArg(state, 1);
    if (!car || !(car->GetCarKind() & 1))
        return 0;
    const D3DXVECTOR3 forward = ForwardOf(*car);
    const bool isTruck = car->GetModelName() == TRUCK_NAME;
    const float lift = BodyMassOf(*car) * (isTruck ? TRUCK_THROW_FACTOR : THROW_FACTOR);
    car->ApplyImpulse(car->GetPosition() - forward * (isTruck ? 2.0f : 1.0f), D3DXVECTOR3(0.0f, 0.0f, lift));
    return 0;
}

// CheckIntersection(x, y, unused, r): night-side cars within r of (x, y), in x and y, are
// pushed back against their motion.
int ScriptCheckIntersection(lua_State* state) {
    const float x = ScriptArgFloat(state, 1);
    const float y = ScriptArgFloat(state, 2);
    const float radius = ScriptArgFloat(state, 4);
    CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    auto push = [x, y, radius](CPPlayerCar* car) {
        if (!car || !(car->GetCarKind() & 2))
            return;
        const float dx = car->GetPosition().x - x;
        const float dy = car->GetPosition().y - y;
        if (std::sqrt(dx * dx + dy * dy) <= radius)
            car->ApplyImpulse(car->GetPosition(), UnitVelocity(*car) * -PUSH_BACK);
    };
    push(level->GetPlayerCar());
    const auto& cars = level->GetComputerCars();
    for (std::size_t i = 0; i < cars.size() && i < FIRST_COMPUTER_CARS; ++i)
        push(cars[i].Get());
    return 0;
}

int ScriptSetBrake(lua_State* state) {
    CPPlayerCar* car = CarArg(state, 1);
    const bool isOn = ScriptArgBool(state, 2);
    if (car)
        car->SetBrake(isOn);
    return 0;
}

int ScriptSetCarParams(lua_State* state) {
    CPPlayerCar* car = CarArg(state, 1);
    const float throttle = ScriptArgFloat(state, 2);
    const float steering = ScriptArgFloat(state, 3);
    if (car)
        car->SetControls(throttle, steering);
    return 0;
}

// LockPlayers(flag): the player car and every computer car.
int ScriptLockPlayers(lua_State* state) {
    const bool isLocked = ScriptArgBool(state, 1);
    CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    if (CPPlayerCar* car = level->GetPlayerCar())
        car->SetLocked(isLocked);
    for (const CPRef<CPPlayerCar>& car : level->GetComputerCars())
        if (car)
            car->SetLocked(isLocked);
    return 0;
}

int ScriptLockPlayer(lua_State* state) {
    const bool isLocked = ScriptArgBool(state, 1);
    if (CPPlayerCar* car = PlayerCar())
        car->SetLocked(isLocked);
    return 0;
}

// --- Readings

// GetPlayerPosition(): 0, 0, 0 without a level or car.
int ScriptGetPlayerPosition(lua_State* state) {
    CPPlayerCar* car = PlayerCar();
    return PushVector(state, car ? car->GetPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

int ScriptGetPlayerSpeed(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    lua_pushnumber(state, level ? level->GetPlayerSpeed() : 0.0f);
    return 1;
}

int ScriptGetPlayerSpeedAI(lua_State* state) {
    CPPlayerCar* car = CarArg(state, 1);
    CPCar* vehicle = car ? car->GetCar() : nullptr;
    if (!vehicle)
        return 0;
    lua_pushnumber(state, vehicle->GetSpeed());
    return 1;
}

int ScriptGetPlayerSlide(lua_State* state) {
    lua_pushnumber(state, 1);
    return 1;
}

int ScriptGetPlayerDirection(lua_State* state) {
    CPPlayerCar* car = PlayerCar();
    if (!car)
        return 0;
    return PushVector(state, ForwardOf(*car));
}

int ScriptGetPlayerDirectionAI(lua_State* state) {
    CPPlayerCar* car = CarArg(state, 1);
    if (!car)
        return 0;
    return PushVector(state, ForwardOf(*car));
}

// GetPlayerMass(car): of the given car (0 for a value that is no car), or of the player car.
int ScriptGetPlayerMass(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    const bool hasArgument = lua_gettop(state) >= 1;
    CPPlayerCar* car = hasArgument ? CarArg(state, 1) : level->GetPlayerCar();
    lua_pushnumber(state, car ? BodyMassOf(*car) : 0.0f);
    return 1;
}

// IsPlayerMoveForward(): the car moves at most a quarter turn away from the viewing direction.
int ScriptIsPlayerMoveForward(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    CPPlayerCar* car = level ? level->GetPlayerCar() : nullptr;
    CPCamera* camera = level ? level->GetCamera().Get() : nullptr;
    const CPRef<CPPerspectiveCamera> view = camera ? camera->GetRenderCamera() : nullptr;
    if (!car || !view)
        return 0;
    const D3DXVECTOR3 target = camera->IsLookAtMode() ? camera->GetLookAtTarget() : camera->GetTargetPoint();
    D3DXVECTOR3 looking = target - view->GetEye();
    D3DXVec3Normalize(&looking, &looking);
    const D3DXVECTOR3 moving = UnitVelocity(*car);
    const float cosine = std::clamp(D3DXVec3Dot(&moving, &looking), -1.0f, 1.0f);
    lua_pushboolean(state, std::acos(cosine) + HALF_PI <= PI);
    return 1;
}

int ScriptIsPlayerMovingBackwards(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    lua_pushboolean(state, level->IsPlayerMovingBackwards());
    return 1;
}

// GetActiveCar(): the model name of the player's car.
int ScriptGetActiveCar(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    const std::string name = ModelNameOf(data->GetPlayerName());
    lua_pushlstring(state, name.data(), name.size());
    return 1;
}

// GetRealCarInfo(): the bought set-up's nine part names, super-weapon count and mine.
int ScriptGetRealCarInfo(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data || !ScriptReserveResults(state, 11))
        return 0;
    const CPCarSetup& setup = data->GetBoughtCarSetup();
    for (const std::string* part : {&setup.weapon1, &setup.weapon2, &setup.weapon3, &setup.equipment1,
                                    &setup.equipment2, &setup.bumper, &setup.engine, &setup.armour,
                                    &setup.superWeapon})
        lua_pushlstring(state, part->data(), part->size());
    lua_pushnumber(state, setup.superWeaponCount);
    lua_pushlstring(state, setup.mine.data(), setup.mine.size());
    return 11;
}

// --- Damage, health bar and abilities

// The damage value at which a car counts as dead.
constexpr float DEAD_DAMAGE = 100.0f;
constexpr float TIME_BONUS_SECONDS = 4.0f;
// The health bar's length per point of health left.
constexpr float BAR_PER_POINT = 0.47001317f;

// IsPlayerDead(name): the player car, or the first computer car of that model (its internal
// name), or the player car when its model matches; false otherwise.
int ScriptIsPlayerDead(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    CPPlayerCar* player = level ? level->GetPlayerCar() : nullptr;
    if (!level)
        return 0;
    if (lua_gettop(state) < 1) {
        lua_pushboolean(state, player && player->GetDamageValue() >= DEAD_DAMAGE);
        return 1;
    }
    const std::string internal = InternalNameOf(ScriptArgString(state, 1));
    for (const CPRef<CPPlayerCar>& car : level->GetComputerCars()) {
        if (car && car->GetModelName() == internal) {
            lua_pushboolean(state, car->GetDamageValue() >= DEAD_DAMAGE);
            return 1;
        }
    }
    lua_pushboolean(state, player && player->GetModelName() == internal && player->GetDamageValue() >= DEAD_DAMAGE);
    return 1;
}

int ScriptGetPlayerDamage(lua_State* state) {
    CPPlayerCar* car = PlayerCar();
    if (!car)
        return 0;
    lua_pushnumber(state, car->GetDamageValue());
    return 1;
}

// GetAIDamage(name): of the first computer car of that model; 0 when none is.
int ScriptGetAIDamage(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    const std::string internal = InternalNameOf(ScriptArgString(state, 1));
    float damage = 0.0f;
    for (const CPRef<CPPlayerCar>& car : level->GetComputerCars()) {
        if (car && car->GetModelName() == internal) {
            damage = car->GetDamageValue();
            break;
        }
    }
    lua_pushnumber(state, damage);
    return 1;
}

int ScriptIsInGloom(lua_State* state) {
    CPPlayerCar* car = CarArg(state, 1);
    lua_pushboolean(state, car && car->IsGloom());
    return 1;
}

// IsDamageMsg(): the race is over, or the player's own car has shown its damage message.
int ScriptIsDamageMsg(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    const CPRef<CPPlayerCar> own = level ? level->GetPlayerCarRef() : nullptr;
    lua_pushboolean(state, level && (level->IsGameOver() || (own && own->IsDamageMessageSent())));
    return 1;
}

int ScriptSetTimeBonus(lua_State* state) {
    if (CPPlayerCar* car = CarArg(state, 1))
        car->SetTimeBonus(TIME_BONUS_SECONDS);
    return 0;
}

// Spawn(car): back onto the track, forced.
int ScriptSpawn(lua_State* state) {
    if (CPPlayerCar* car = CarArg(state, 1))
        car->ResetToTrack(true, false);
    return 0;
}

// GetHelthBarCoord(car): the screen corner of the car's half-size box and the bar's length;
// -100, -100, 0 without a car or for a car outside the field of view.
int ScriptGetHelthBarCoord(lua_State* state) {
    CPPlayerCar* car = CarArg(state, 1);
    CPLevel* level = CPLevel::GetInstance();
    CPCamera* camera = level ? level->GetCamera().Get() : nullptr;
    const CPRef<CPPerspectiveCamera> view = camera ? camera->GetRenderCamera() : nullptr;
    if (!level)
        return 0;
    float x = -100.0f;
    float y = -100.0f;
    float length = 0.0f;
    if (car && view) {
        D3DXVECTOR3 looking = view->GetLookAt() - view->GetEye();
        D3DXVECTOR3 towards = car->GetPosition() - view->GetEye();
        D3DXVec3Normalize(&looking, &looking);
        D3DXVec3Normalize(&towards, &towards);
        const float angle = std::acos(std::clamp(D3DXVec3Dot(&looking, &towards), -1.0f, 1.0f));
        if (angle <= view->GetFieldOfView()) {
            float minX = 0.0f;
            float minY = 0.0f;
            // The car's box shrunk to half its size about its centre.
            const CPBoundingBox& box = car->GetOwnBox();
            const D3DXVECTOR3 centre = (box.GetMin() + box.GetMax()) * 0.5f;
            for (int i = 0; i < CPBoundingBox::CORNER_COUNT; ++i) {
                const D3DXVECTOR3 half = centre + (box.GetCorner(i) - centre) * 0.5f;
                const D3DXVECTOR4 corner(half.x, half.y, half.z, 1.0f);
                D3DXVECTOR4 projected;
                D3DXVec4Transform(&projected, &corner, &view->GetViewProjection());
                const float px = projected.x / projected.w;
                const float py = -(projected.y / projected.w);
                minX = i == 0 ? px : std::min(minX, px);
                minY = i == 0 ? py : std::min(minY, py);
            }
            x = (minX + 1.0f) * static_cast<float>(g_screenWidth) * 0.5f;
            y = (minY + 1.0f) * static_cast<float>(g_screenHeight) * 0.5f;
            length = (100.0f - car->GetDamageValue()) * BAR_PER_POINT;
        }
    }
    lua_pushnumber(state, x);
    lua_pushnumber(state, y);
    lua_pushnumber(state, length);
    return 3;
}

// ActivateAbilities(): the player car's ability count and the game data's maximum.
int ScriptActivateAbilities(lua_State* state) {
    CPPlayerCar* car = PlayerCar();
    CPGameData* data = CPGameData::GetInstance();
    if (!car || !data)
        return 0;
    lua_pushnumber(state, car->GetAbilityCount());
    lua_pushnumber(state, data->GetMaxAbilityCount());
    return 2;
}

int ScriptActivateAbilitiesAI(lua_State* state) {
    CPPlayerCar* car = CarArg(state, 1);
    if (!car)
        return 0;
    lua_pushnumber(state, car->GetAbilityCount());
    return 1;
}

int ScriptSetAbilitiesCount(lua_State* state) {
    const int count = ScriptArgInt(state, 1);
    if (CPPlayerCar* car = PlayerCar())
        car->SetAbilityCount(count);
    return 0;
}

int ScriptSetAbilitiesCountAI(lua_State* state) {
    CPPlayerCar* car = CarArg(state, 1);
    const int count = ScriptArgInt(state, 2);
    if (car)
        car->SetAbilityCount(count);
    return 0;
}

// --- Abilities and mana of the game data

int ScriptSetMaxAbilityCount(lua_State* state) {
    const int count = ScriptArgInt(state, 1);
    if (CPGameData* data = CPGameData::GetInstance())
        data->SetMaxAbilityCount(count);
    return 0;
}

int ScriptGetPlayerMana(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    lua_pushnumber(state, data->GetMana());
    return 1;
}

int ScriptSetPlayerMana(lua_State* state) {
    const int mana = ScriptArgInt(state, 1);
    if (CPGameData* data = CPGameData::GetInstance())
        data->SetMana(mana);
    return 0;
}

}

const SPScriptFunction g_carScriptFunctions[] = {
    {"DamagePlayer", ScriptDamagePlayer},
    {"KillPlayer", ScriptKillPlayer},
    {"IsDead", ScriptIsDead},
    {"IsPlayerDead", ScriptIsPlayerDead},
    {"GetPlayerDamage", ScriptGetPlayerDamage},
    {"GetAIDamage", ScriptGetAIDamage},
    {"IsInGloom", ScriptIsInGloom},
    {"IsDamageMsg", ScriptIsDamageMsg},
    {"SetTimeBonus", ScriptSetTimeBonus},
    {"AddNitro", ScriptAddNitro},
    {"GetNitro", ScriptGetNitro},
    {"IsNitro", ScriptIsNitro},
    {"PlayerNitro", ScriptPlayerNitro},
    {"PlayerNitroAI", ScriptPlayerNitroAI},
    {"PlayerApplyImpulse", ScriptPlayerApplyImpulse},
    {"ApplyImpulse", ScriptApplyImpulse},
    {"Jump", ScriptJump},
    {"StopPlayerCar", ScriptStopPlayerCar},
    {"ThrowPlayer", ScriptThrowPlayer},
    {"CheckIntersection", ScriptCheckIntersection},
    {"Spawn", ScriptSpawn},
    {"SetBrake", ScriptSetBrake},
    {"SetCarParams", ScriptSetCarParams},
    {"LockPlayers", ScriptLockPlayers},
    {"LockPlayer", ScriptLockPlayer},
    {"GetPlayerPosition", ScriptGetPlayerPosition},
    {"GetPlayerSpeed", ScriptGetPlayerSpeed},
    {"GetPlayerSpeedAI", ScriptGetPlayerSpeedAI},
    {"GetPlayerSlide", ScriptGetPlayerSlide},
    {"GetPlayerDirection", ScriptGetPlayerDirection},
    {"GetPlayerDirectionAI", ScriptGetPlayerDirectionAI},
    {"GetPlayerMass", ScriptGetPlayerMass},
    {"IsPlayerMoveForward", ScriptIsPlayerMoveForward},
    {"IsPlayerMovingBackwards", ScriptIsPlayerMovingBackwards},
    {"GetHelthBarCoord", ScriptGetHelthBarCoord},
    {"GetActiveCar", ScriptGetActiveCar},
    {"GetRealCarInfo", ScriptGetRealCarInfo},
    {"ActivateAbilities", ScriptActivateAbilities},
    {"ActivateAbilitiesAI", ScriptActivateAbilitiesAI},
    {"SetAbilitiesCount", ScriptSetAbilitiesCount},
    {"SetAbilitiesCountAI", ScriptSetAbilitiesCountAI},
    {"SetMaxAbilityCount", ScriptSetMaxAbilityCount},
    {"GetPlayerMana", ScriptGetPlayerMana},
    {"SetPlayerMana", ScriptSetPlayerMana},
    {nullptr, nullptr},
};
