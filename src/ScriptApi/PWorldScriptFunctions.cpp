#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Core/Base/PSettings.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPhysicData.h"
#include "Core/GameObject/PRayQuery.h"
#include "Core/GameObject/PRepresentation.h"
#include "Level/Data/PGameData.h"
#include "Level/Race/PCamera.h"
#include "Level/Race/PLevel.h"
#include "Platform/Physics/PhysBody.h"
#include "Render/PPerspectiveCamera.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptArguments.h"
#include "ScriptApi/PGameScriptConventions.h"
#include "Vehicles/PPlayerCar.h"

// Rays into the level, visibility, objects by name, their position, turn, boxes and speed,
// clones and animations, and the mini-map positions of the opponents. A function that takes an
// object does nothing and returns nothing without one, unless it says otherwise.

namespace {

// The reach of a ray cast from the screen.
constexpr float SCREEN_RAY_LENGTH = 100000.0f;
// Below this squared speed an object stands still.
constexpr float MIN_SPEED_SQUARED = 0.000001f;
constexpr float HALF_PI = 1.5707964f;

// The mini-map: its centre 109 pixels left of the right edge and 100 below the top, 500 pixels
// across the larger extent; points beyond its box go off screen.
constexpr float MAP_RIGHT_OFFSET = 109.0f;
constexpr float MAP_TOP_OFFSET = 100.0f;
constexpr float MAP_SCALE = 500.0f;
constexpr float MAP_LEFT_LIMIT = 205.0f;
constexpr float MAP_BOTTOM_LIMIT = 200.0f;
constexpr float OFF_SCREEN = 50.0f;
// Car names of the two sides, as the mini-map marks them.
const char* const DAY_SIDE_CARS[] = {"gaz_3110_main", "uaz", "zil_130_"};
const char* const NIGHT_SIDE_CARS[] = {"audi_tt", "bmw", "volswagen_toureg"};

void PushVector(lua_State* state, const D3DXVECTOR3& v) {
    lua_pushnumber(state, v.x);
    lua_pushnumber(state, v.y);
    lua_pushnumber(state, v.z);
}

// The level camera's main render camera; null without a level or camera.
CPPerspectiveCamera* MainRenderCamera() {
    CPLevel* level = CPLevel::GetInstance();
    CPCamera* camera = level ? level->GetCamera().Get() : nullptr;
    return camera ? camera->GetRenderCamera().Get() : nullptr;
}

// CrossPlayerRay(ox, oy, oz, dx, dy, dz): whether the path along d is free, and d itself when
// it is, else the unit direction (also without a level).
int ScriptCrossPlayerRay(lua_State* state) {
    const D3DXVECTOR3 origin(ScriptArgFloat(state, 1), ScriptArgFloat(state, 2), ScriptArgFloat(state, 3));
    const D3DXVECTOR3 along(ScriptArgFloat(state, 4), ScriptArgFloat(state, 5), ScriptArgFloat(state, 6));
    bool isFree = false;
    D3DXVECTOR3 result;
    {
        CPRayQuery query;
        query.origin = origin;
        query.distance = D3DXVec3Length(&along);
        D3DXVec3Normalize(&query.direction, &along);
        CPLevel* level = CPLevel::GetInstance();
        isFree = level && !level->CrossPlayerRay(query);
        result = isFree ? query.direction * query.distance : query.direction;
    }
    lua_pushboolean(state, isFree);
    PushVector(state, result);
    return 4;
}

// CrossInterfaceRay(sx, sy): a ray from the eye through the screen point (0..1 from the left
// and the top): whether it hits, what, and where it reaches the ground plane z = 0.
int ScriptCrossInterfaceRay(lua_State* state) {
    const float sx = ScriptArgFloat(state, 1);
    const float sy = ScriptArgFloat(state, 2);
    CPLevel* level = CPLevel::GetInstance();
    CPPerspectiveCamera* view = MainRenderCamera();
    bool isHit = false;
    CPGameObject* hit = nullptr;
    float groundX = 0.0f;
    float groundY = 0.0f;
    if (level && view) {
        CPRayQuery query;
        const D3DXVECTOR4 screen(2.0f * sx - 1.0f, 1.0f - 2.0f * sy, 1.0f, 1.0f);
        D3DXVECTOR4 far;
        D3DXVec4Transform(&far, &screen, &view->GetViewProjectionInverse());
        const D3DXVECTOR3 eye = view->GetEye();
        const D3DXVECTOR3 point(far.x / far.w, far.y / far.w, far.z / far.w);
        const D3DXVECTOR3 towards = point - eye;
        D3DXVec3Normalize(&query.direction, &towards);
        query.origin = eye;
        query.distance = SCREEN_RAY_LENGTH;
        isHit = level->CrossInterfaceRay(query);
        hit = query.hitObject.Get();
        groundX = eye.x - query.direction.x * eye.z / query.direction.z;
        groundY = eye.y - query.direction.y * eye.z / query.direction.z;
        // The hit object stays referenced by the level while the script holds its address.
    }
    lua_pushboolean(state, isHit);
    ScriptPushObject(state, hit);
    lua_pushnumber(state, groundX);
    lua_pushnumber(state, groundY);
    lua_pushnumber(state, 0);
    return 5;
}

// CheckVisible(object): its first box, the collision box, lies in the main render camera's
// view. An object without collision boxes has an inverted box, which no view holds.
int ScriptCheckVisible(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    CPPerspectiveCamera* view = MainRenderCamera();
    const CPAxisBox* box = object ? &object->GetCollisionBox() : nullptr;
    lua_pushboolean(state, view && box && view->IsBoxInFrustum(box->min, box->max));
    return 1;
}

// FindObject(object, name): the descendant of that name; always an object value, empty when
// nothing was found.
int ScriptFindObject(lua_State* state) {
    std::size_t length = 0;
    const char* name = ScriptRequiredText(state, 2, &length);
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    CPObject* found = nullptr;
    if (object) {
        // The found object stays referenced by its parent while the script holds its address.
        found = object->FindObject(std::string(name, length)).Get();
    }
    ScriptPushObject(state, found);
    return 1;
}

int ScriptSetObjectVisible(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    const bool isVisible = ScriptArgBool(state, 2);
    if (object)
        object->SetVisible(isVisible);
    return 0;
}

// SetPosition(object, x, y, z): the object, its children and its body move.
int ScriptSetPosition(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    const D3DXVECTOR3 position(ScriptArgFloat(state, 2), ScriptArgFloat(state, 3), ScriptArgFloat(state, 4));
    if (object) {
        object->SetPosition(position);
        object->UpdateTransforms();
    }
    return 0;
}

int ScriptGetPosition(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    if (!object)
        return 0;
    PushVector(state, object->GetPosition());
    return 3;
}

// SetRotation(object, ax, ay, az): turned about x first, then y, then z.
int ScriptSetRotation(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    const float ax = ScriptArgFloat(state, 2);
    const float ay = ScriptArgFloat(state, 3);
    const float az = ScriptArgFloat(state, 4);
    if (!object)
        return 0;
    D3DXMATRIX rx, ry, rz, turn;
    D3DXMatrixRotationX(&rx, ax);
    D3DXMatrixRotationY(&ry, ay);
    D3DXMatrixRotationZ(&rz, az);
    turn = rx * ry * rz;
    D3DXQUATERNION orientation;
    D3DXQuaternionRotationMatrix(&orientation, &turn);
    object->SetRotation(orientation);
    object->UpdateTransforms();
    return 0;
}

// GetBBoxInfo(object): centre, minimum and maximum of its second box, the visibility box.
int ScriptGetBBoxInfo(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    if (!object)
        return 0;
    const CPAxisBox& box = object->GetVisibilityBox();
    PushVector(state, box.centre);
    PushVector(state, box.min);
    PushVector(state, box.max);
    return 9;
}

// The object's rigid body; null without an object, physics body or rigid body.
CPhysBody* RigidBodyOf(CPGameObject* object) {
    CPRef<CPPhysicData> physics = object ? object->GetPhysicData() : nullptr;
    return physics ? physics->GetRigidBody() : nullptr;
}

int ScriptGetObjectSpeed(lua_State* state) {
    CPhysBody* body = RigidBodyOf(ScriptArgObject<CPGameObject>(state, 1));
    float speed = 0.0f;
    if (body) {
        const float squared = D3DXVec3LengthSq(&body->GetVelocity());
        speed = squared < MIN_SPEED_SQUARED ? 0.0f : std::sqrt(squared);
    }
    lua_pushnumber(state, speed);
    return 1;
}

int ScriptIsRigid(lua_State* state) {
    lua_pushboolean(state, RigidBodyOf(ScriptArgObject<CPGameObject>(state, 1)) != nullptr);
    return 1;
}

int ScriptGetLevelSize(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    lua_pushnumber(state, level->GetExtentX());
    lua_pushnumber(state, level->GetExtentY());
    return 2;
}

// Clone(object): a copy that keeps one reference for the script.
int ScriptClone(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    if (!object)
        return 0;
    auto* clone = new CPGameObject(object->GetName());
    clone->AddRef();
    clone->CopyFrom(CPRef<CPGameObject>(object));
    ScriptPushObject(state, clone);
    return 1;
}

// StartAnimation(object, name, loops, callback): not forced.
int ScriptStartAnimation(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    const int loops = ScriptArgInt(state, 3);
    CPLuaScript* callback = ScriptArgObject<CPLuaScript>(state, 4);
    if (!object)
        return 0;
    SPAnimationRequest request;
    request.name = ScriptArgString(state, 2);
    request.speed = 1.0f;
    request.loopCount = loops;
    request.reportTarget = callback;
    request.reportFrame = -1;
    request.startOffset = 0.0f;
    object->StartAnimation(request, false);
    return 0;
}

bool IsNamed(const std::string& key, const char* const (&names)[3]) {
    return std::find(std::begin(names), std::end(names), key) != std::end(names);
}

// GetAIPositions(): 3 n and a flat table of x, y and a side mark per opponent, in mini-map
// pixels around the followed car, turned with the camera.
int ScriptGetAIPositions(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    CPGameData* data = CPGameData::GetInstance();
    if (!level || !data)
        return 0;
    const float scale = 1.0f / std::max(level->GetExtentX(), level->GetExtentY());
    CPPlayerCar* car = level->GetPlayerCar();
    const D3DXVECTOR3 centre = car ? car->GetPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    const int sides = car ? car->GetCarKind() : 0;
    CPCamera* camera = level->GetCamera().Get();
    const float turn = (camera ? camera->GetHeading() : 0.0f) - HALF_PI;
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    const float width = static_cast<float>(g_screenWidth);
    const auto& positions = data->GetAIPositions();
    lua_pushnumber(state, 3.0 * static_cast<double>(positions.size()));
    lua_newtable(state);
    int key = 1;
    for (const auto& [name, position] : positions) {
        const float dx = position.x - centre.x;
        const float dy = -(position.y - centre.y);
        const float tx = dx * c - dy * s;
        const float ty = dx * s + dy * c;
        float x = (width - MAP_RIGHT_OFFSET) + tx * scale * MAP_SCALE;
        const float y = ty * scale * MAP_SCALE + MAP_TOP_OFFSET;
        if (x < width - MAP_LEFT_LIMIT || y > MAP_BOTTOM_LIMIT)
            x = width + OFF_SCREEN;
        const bool isMarked = ((sides & 1) && IsNamed(name, DAY_SIDE_CARS)) || ((sides & 2) && IsNamed(name, NIGHT_SIDE_CARS));
        lua_pushnumber(state, key);
        lua_pushnumber(state, x);
        lua_settable(state, -3);
        lua_pushnumber(state, key + 1);
        lua_pushnumber(state, y);
        lua_settable(state, -3);
        lua_pushnumber(state, key + 2);
        lua_pushboolean(state, isMarked);
        lua_settable(state, -3);
        key += 3;
    }
    return 2;
}

}

const SPScriptFunction g_worldScriptFunctions[] = {
    {"CrossPlayerRay", ScriptCrossPlayerRay},
    {"CrossInterfaceRay", ScriptCrossInterfaceRay},
    {"CheckVisible", ScriptCheckVisible},
    {"FindObject", ScriptFindObject},
    {"SetObjectVisible", ScriptSetObjectVisible},
    {"SetPosition", ScriptSetPosition},
    {"GetPosition", ScriptGetPosition},
    {"SetRotation", ScriptSetRotation},
    {"GetBBoxInfo", ScriptGetBBoxInfo},
    {"GetObjectSpeed", ScriptGetObjectSpeed},
    {"IsRigid", ScriptIsRigid},
    {"GetLevelSize", ScriptGetLevelSize},
    {"Clone", ScriptClone},
    {"StartAnimation", ScriptStartAnimation},
    {"GetAIPositions", ScriptGetAIPositions},
    {nullptr, nullptr},
};
