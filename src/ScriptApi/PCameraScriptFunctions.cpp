#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <cmath>

#include "Level/Race/PCamera.h"
#include "Level/Race/PCinemaCamera.h"
#include "Level/Race/PLevel.h"
#include "Platform/System/Rand.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Script/Host/PScriptArguments.h"
#include "ScriptApi/PGameScriptConventions.h"
#include "Vehicles/PPlayerCar.h"

// The race camera and the screen effects. The level camera functions do nothing (and return
// nothing) without a level or its camera; the effects need only the renderer.

namespace {

constexpr float RADIANS_PER_DEGREE = 0.017453292f;
// The elevation angles SetCamera picks from when the orbit sub-mode changes.
constexpr float LOW_ELEVATION = -0.2617994f;
constexpr float TOP_ELEVATION = -1.5707964f;
// The one shot SetCinemaCamera plays.
constexpr float CINEMA_FIELD_OF_VIEW = 80.0f;
constexpr const char* CINEMA_CAPTION = "controls";

// The level's camera, or null without a level or camera.
CPCamera* LevelCamera() {
    CPLevel* level = CPLevel::GetInstance();
    return level ? level->GetCamera().Get() : nullptr;
}

// SetCameraPos(x, y, z): the point the camera orbits.
int ScriptSetCameraPos(lua_State* state) {
    const D3DXVECTOR3 point(ScriptArgFloat(state, 1), ScriptArgFloat(state, 2), ScriptArgFloat(state, 3));
    if (CPCamera* camera = LevelCamera())
        camera->SetTargetPoint(point);
    return 0;
}

// SetCameraZAngle(angle): the heading until the next chase update computes it afresh.
int ScriptSetCameraZAngle(lua_State* state) {
    const float heading = ScriptArgFloat(state, 1);
    if (CPCamera* camera = LevelCamera())
        camera->SetHeading(heading);
    return 0;
}

int ScriptGetCameraZAngle(lua_State* state) {
    CPCamera* camera = LevelCamera();
    if (!camera)
        return 0;
    lua_pushnumber(state, camera->GetHeading());
    return 1;
}

// SetFOV(degrees): the target the camera eases to; a camera whose field of view is still 0
// takes it at once, and so do its render cameras.
int ScriptSetFOV(lua_State* state) {
    const float degrees = ScriptArgFloat(state, 1);
    CPCamera* camera = LevelCamera();
    if (!camera)
        return 0;
    camera->SetFieldOfViewTarget(degrees);
    if (camera->GetFieldOfView() == 0.0f) {
        camera->SetFieldOfView(degrees);
        for (const CPRef<CPPerspectiveCamera>& view : {camera->GetRenderCamera(), camera->GetSecondCamera()}) {
            if (view) {
                view->SetFieldOfView(degrees * RADIANS_PER_DEGREE);
                view->SetProjectionDirty();
            }
        }
    }
    return 0;
}

// GetCameraPositions(): the main render camera's eye, then what the camera looks at.
int ScriptGetCameraPositions(lua_State* state) {
    CPCamera* camera = LevelCamera();
    if (!camera)
        return 0;
    const CPRef<CPPerspectiveCamera> view = camera->GetRenderCamera();
    const D3DXVECTOR3 eye = view ? view->GetEye() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 target = camera->IsLookAtMode() ? camera->GetLookAtTarget() : camera->GetTargetPoint();
    for (float value : {eye.x, eye.y, eye.z, target.x, target.y, target.z})
        lua_pushnumber(state, value);
    return 6;
}

// A camera mode as the scripts apply it: the level's own, then, in the chase modes, the heading
// taken at once from the followed car's forward direction.
void ApplyCameraMode(CPLevel& level, int mode) {
    level.SetCameraMode(mode);
    CPCamera* camera = level.GetCamera().Get();
    CPPlayerCar* car = level.GetPlayerCar();
    if (mode == 2 || !camera || !car)
        return;
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &car->GetOrientation());
    const D3DXVECTOR3 back(0.0f, -1.0f, 0.0f);
    D3DXVECTOR3 forward;
    D3DXVec3TransformNormal(&forward, &back, &rotation);
    float heading = std::acos(std::fmax(-1.0f, std::fmin(1.0f, forward.x)));
    if (forward.y < 0.0f)
        heading = -heading;
    camera->SetHeading(heading);
}

// ChangeGameCamera(): the next of the three modes; -1 without a level.
int ScriptChangeGameCamera(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    if (!level) {
        lua_pushnumber(state, -1);
        return 1;
    }
    const int mode = (level->GetCameraMode() + 1) % 3;
    ApplyCameraMode(*level, mode);
    lua_pushnumber(state, mode);
    return 1;
}

// SetCameraPlayer(flag): the near chase (1) or the far one (0).
int ScriptSetCameraPlayer(lua_State* state) {
    const bool isNear = ScriptArgBool(state, 1);
    if (CPLevel* level = CPLevel::GetInstance())
        ApplyCameraMode(*level, isNear ? 1 : 0);
    return 0;
}

int ScriptGetCameraPlayer(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    lua_pushnumber(state, level->GetCameraMode());
    return 1;
}

// SetCamera(flag): orbit sub-mode 1 or 0. Only a change restarts the orbit clock and draws the
// orbit's direction and elevation; back to 0 the camera takes the followed heading.
int ScriptSetCamera(lua_State* state) {
    const int mode = ScriptArgBool(state, 1) ? 1 : 0;
    CPLevel* level = CPLevel::GetInstance();
    if (!level || mode == level->GetOrbitMode())
        return 0;
    level->SetOrbitMode(mode);
    level->SetRealTimeSeconds(0.0f);
    // The orbit's direction: the level's orbit turns one way only, so the draw is kept for the
    // sequence of random numbers alone.
    QrRand();
    CPCamera* camera = level->GetCamera().Get();
    if (mode == 0 && camera)
        camera->SetHeading(level->GetFollowedHeading());
    const float elevation = QrRand() % 4 == 0 ? LOW_ELEVATION : TOP_ELEVATION;
    // The level's camera step sets the elevation every frame, so this one never shows.
    if (camera)
        camera->SetAngle(elevation);
    return 0;
}

// SetCinemaCamera(rate, x, y, z, duration): one shot about the player car, eye at the offset,
// turning at the rate; the in-race screen gives way to the letterbox meanwhile.
int ScriptSetCinemaCamera(lua_State* state) {
    CPCinemaShot shot;
    shot.spinRate = ScriptArgFloat(state, 1);
    shot.eyeOffset = D3DXVECTOR3(ScriptArgFloat(state, 2), ScriptArgFloat(state, 3), ScriptArgFloat(state, 4));
    shot.duration = ScriptArgFloat(state, 5);
    CPLevel* level = CPLevel::GetInstance();
    // A stopped level has no cinema camera left.
    CPCinemaCamera* cinema = level ? level->GetCinemaCamera() : nullptr;
    if (!cinema)
        return 0;
    cinema->ClearShots();
    cinema->Reset();
    shot.targetCar = level->GetPlayerCar();
    shot.pivot = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    shot.up = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    shot.fieldOfView = CINEMA_FIELD_OF_VIEW;
    shot.caption = CINEMA_CAPTION;
    cinema->AddShot(shot);
    cinema->Start();
    return 0;
}

// SetMotionBlur(strength): 0 switches it off.
int ScriptSetMotionBlur(lua_State* state) {
    const float strength = ScriptArgFloat(state, 1);
    if (CPRender* render = CPRender::GetInstance())
        render->SetMotionBlur(strength != 0.0f ? 1 : 0, strength);
    return 0;
}

int ScriptSetRadialBlur(lua_State* state) {
    const float strength = ScriptArgFloat(state, 1);
    if (CPRender* render = CPRender::GetInstance())
        render->SetRadialBlurStrength(strength);
    return 0;
}

int ScriptSetLightCoeff(lua_State* state) {
    const float coeff = ScriptArgFloat(state, 1);
    if (CPRender* render = CPRender::GetInstance())
        render->SetLightCoeff(coeff);
    return 0;
}

// The fifteen light values the scripts see, in their order: diffuse, specular, ambient (r, g,
// b, a each) and the direction.
float* LightValue(D3DLIGHT9& light, int index) {
    D3DCOLORVALUE* colours[] = {&light.Diffuse, &light.Specular, &light.Ambient};
    if (index < 12) {
        D3DCOLORVALUE& colour = *colours[index / 4];
        float* channels[] = {&colour.r, &colour.g, &colour.b, &colour.a};
        return channels[index % 4];
    }
    float* direction[] = {&light.Direction.x, &light.Direction.y, &light.Direction.z};
    return direction[index - 12];
}
constexpr int LIGHT_VALUES = 15;

// SetLight(15 numbers): the level light's colours and direction; its other fields stay.
int ScriptSetLight(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    for (int i = 0; i < LIGHT_VALUES; ++i)
        *LightValue(level->GetLight(), i) = ScriptArgFloat(state, i + 1);
    return 0;
}

int ScriptGetLight(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    if (!level || !ScriptReserveResults(state, LIGHT_VALUES))
        return 0;
    for (int i = 0; i < LIGHT_VALUES; ++i)
        lua_pushnumber(state, *LightValue(level->GetLight(), i));
    return LIGHT_VALUES;
}

}

const SPScriptFunction g_cameraScriptFunctions[] = {
    {"SetCameraPos", ScriptSetCameraPos},
    {"SetCameraZAngle", ScriptSetCameraZAngle},
    {"GetCameraZAngle", ScriptGetCameraZAngle},
    {"SetFOV", ScriptSetFOV},
    {"GetCameraPositions", ScriptGetCameraPositions},
    {"SetCamera", ScriptSetCamera},
    {"ChangeGameCamera", ScriptChangeGameCamera},
    {"SetCameraPlayer", ScriptSetCameraPlayer},
    {"GetCameraPlayer", ScriptGetCameraPlayer},
    {"SetCinemaCamera", ScriptSetCinemaCamera},
    {"SetMotionBlur", ScriptSetMotionBlur},
    {"SetRadialBlur", ScriptSetRadialBlur},
    {"SetLightCoeff", ScriptSetLightCoeff},
    {"SetLight", ScriptSetLight},
    {"GetLight", ScriptGetLight},
    {nullptr, nullptr},
};
