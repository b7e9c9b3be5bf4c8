#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <algorithm>
#include <string>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PTask.h"
#include "Interface/PInterface.h"
#include "Level/Race/PLevel.h"
#include "Platform/Gfx/GfxImageCodec.h"
#include "Platform/System/DataFile.h"
#include "Platform/System/PathResolver.h"
#include "Platform/System/ShellOpener.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Script/Host/PScriptArguments.h"
#include "ScriptApi/PGameScriptConventions.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPlayerCar.h"

// Menu focus, the loading picture, video, files, texture sizes, stopping scripts, the default
// camera, the shown checkpoint, the engine moment and the vehicle tuning rows. The video players
// do not exist in this game: their functions read their arguments and do nothing.

namespace {

// The render layer the default camera draws.
constexpr int DEFAULT_CAMERA_LAYER = 19;
// 70 degrees.
constexpr float DEFAULT_CAMERA_FIELD_OF_VIEW = 1.2217305f;

// One tuning row: a value of the player car's vehicle and the step Pleft and Pright change it by.
struct STuningRow {
    float SPCarTuning::*value;
    float step;
};

// In the order of the car description's elements: wheel geometry, wheel springs, speeds,
// friction, acceleration and inertia.
const STuningRow TUNING_ROWS[] = {
    {&SPCarTuning::x, 0.01f},
    {&SPCarTuning::y, 0.01f},
    {&SPCarTuning::length, 0.01f},
    {&SPCarTuning::wheelRadius, 0.01f},
    {&SPCarTuning::frontMinRadius, 0.01f},
    {&SPCarTuning::backMinRadius, 0.01f},
    {&SPCarTuning::springFront, 1.0f},
    {&SPCarTuning::springRear, 1.0f},
    {&SPCarTuning::damping, 10.0f},
    {&SPCarTuning::maxFrontSpeed, 1.0f},
    {&SPCarTuning::maxRearSpeed, 1.0f},
    {&SPCarTuning::frictionFront, 1.0f},
    {&SPCarTuning::frictionBack, 1.0f},
    {&SPCarTuning::slide, 0.05f},
    {&SPCarTuning::accelerationFront, 1.0f},
    {&SPCarTuning::accelerationBack, 1.0f},
    {&SPCarTuning::brake, 0.1f},
    {&SPCarTuning::inertionYaw, 0.05f},
    {&SPCarTuning::inertionPitch, 0.05f},
};
constexpr int LAST_TUNING_ROW = static_cast<int>(std::size(TUNING_ROWS)) - 1;

// The row Pup and Pdown select; nothing but the tuning functions reads it.
int s_tuningIndex = 0;

int ScriptIMenuRight(lua_State*) {
    BroadcastFocusNext();
    return 0;
}

int ScriptIMenuLeft(lua_State*) {
    BroadcastFocusPrevious();
    return 0;
}

// InitWarning(percent): the loading picture drawn and presented at once.
int ScriptInitWarning(lua_State* state) {
    const int percent = ScriptArgInt(state, 1);
    if (CPRender* render = CPRender::GetInstance())
        render->DrawLoadingScreen(percent);
    return 0;
}

// PlayVideo1(name): the name is required; there is no player to play it.
int ScriptPlayVideo1(lua_State* state) {
    ScriptRequiredText(state, 1);
    return 0;
}

// True when the file can be opened for reading from the disk (the packs are not searched).
bool IsFileOnDisk(const std::string& path) {
    return CanOpenDataFile("Script", ResolveReadPath(path));
}

// IsFileExists(path): on the disk only.
int ScriptIsFileExists(lua_State* state) {
    std::size_t length = 0;
    const char* path = ScriptRequiredText(state, 1, &length);
    lua_pushboolean(state, IsFileOnDisk(std::string(path, length)));
    return 1;
}

// GoURL(path): an existing file is opened with the desktop's program for it; anything else,
// web addresses included, is left alone.
int ScriptGoURL(lua_State* state) {
    std::size_t length = 0;
    const char* text = ScriptRequiredText(state, 1, &length);
    const std::string path(text, length);
    if (IsFileOnDisk(path))
        ShellExecuteA(nullptr, "open", path.c_str(), "", "", 1);
    return 0;
}

// GetTextureSize(name): the image's own width and height (loose file, then the packs); 0, 0
// when it cannot be read or decoded.
int ScriptGetTextureSize(lua_State* state) {
    std::size_t length = 0;
    const char* text = ScriptRequiredText(state, 1, &length);
    UINT width = 0;
    UINT height = 0;
    {
        CPInputFile file(std::string(text, length));
        GfxImage image;
        std::string error;
        if (SUCCEEDED(file.Load()) && GfxDecodeImage(file.GetData(), file.GetSize(), &image, &error)) {
            width = image.width;
            height = image.height;
        }
    }
    lua_pushnumber(state, width);
    lua_pushnumber(state, height);
    return 2;
}

// StopScript(task): the kernel stops and removes the task at its next walk.
int ScriptStopScript(lua_State* state) {
    if (CPTask* task = ScriptArgObject<CPTask>(state, 1))
        task->RequestStop();
    return 0;
}

// SetDefaultCamera(): render layer 19 is drawn from the origin along +x, 70 degrees wide.
int ScriptSetDefaultCamera(lua_State*) {
    CPRef<CPPerspectiveCamera> camera = new CPPerspectiveCamera();
    camera->SetFieldOfView(DEFAULT_CAMERA_FIELD_OF_VIEW);
    camera->SetNear(1.0f);
    camera->SetFar(1000.0f);
    camera->SetEye(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    camera->SetLookAt(D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    camera->SetUp(D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    camera->SetViewDirty();
    camera->Update();
    if (CPRender* render = CPRender::GetInstance())
        render->SetLayerCamera(DEFAULT_CAMERA_LAYER, camera);
    return 0;
}

// ChangeCheckpointPosition(x, y): the shown checkpoint moves with its children and body.
int ScriptChangeCheckpointPosition(lua_State* state) {
    const float x = ScriptArgFloat(state, 1);
    const float y = ScriptArgFloat(state, 2);
    CPLevel* level = CPLevel::GetInstance();
    if (CPGameObject* shown = level ? level->GetShownCheckPoint() : nullptr) {
        shown->SetPosition(D3DXVECTOR3(x, y, 0.0f));
        shown->UpdateTransforms();
    }
    return 0;
}

// The player car's vehicle of a level that has a player and is not stopped; null otherwise.
CPCar* RunningPlayerVehicle() {
    CPLevel* level = CPLevel::GetInstance();
    if (!level || level->IsNoPlayer() || level->IsStopped() || !level->GetPlayerCar())
        return nullptr;
    return level->GetPlayerCar()->GetCar();
}

// SetEngineMoment(value): feeds the engine sound's pitch.
int ScriptSetEngineMoment(lua_State* state) {
    const float moment = ScriptArgFloat(state, 1);
    if (CPCar* car = RunningPlayerVehicle())
        car->SetEngineMoment(moment);
    return 0;
}

int ScriptPup(lua_State*) {
    s_tuningIndex = std::max(s_tuningIndex - 1, 0);
    return 0;
}

int ScriptPdown(lua_State*) {
    s_tuningIndex = std::min(s_tuningIndex + 1, LAST_TUNING_ROW);
    return 0;
}

// The selected row of the player car's vehicle changed by sign x its step; nothing without a
// level or a player car.
void StepTuning(float sign) {
    CPLevel* level = CPLevel::GetInstance();
    CPPlayerCar* car = level ? level->GetPlayerCar() : nullptr;
    CPCar* vehicle = car ? car->GetCar() : nullptr;
    if (!vehicle)
        return;
    const STuningRow& row = TUNING_ROWS[s_tuningIndex];
    vehicle->GetTuning().*row.value += sign * row.step;
}

int ScriptPleft(lua_State*) {
    StepTuning(-1.0f);
    return 0;
}

int ScriptPright(lua_State*) {
    StepTuning(1.0f);
    return 0;
}

}

const SPScriptFunction g_menuScriptFunctions[] = {
    {"IMenuRight", ScriptIMenuRight},
    {"IMenuLeft", ScriptIMenuLeft},
    {"InitWarning", ScriptInitWarning},
    {"PlayVideo", ScriptDoNothing},
    {"PlayVideoNoSound", ScriptDoNothing},
    {"PlayVideo1", ScriptPlayVideo1},
    {"StopVideo", ScriptDoNothing},
    {"StopVideo1", ScriptDoNothing},
    {"IsFileExists", ScriptIsFileExists},
    {"GoURL", ScriptGoURL},
    {"GetTextureSize", ScriptGetTextureSize},
    {"StopScript", ScriptStopScript},
    {"SetDefaultCamera", ScriptSetDefaultCamera},
    {"ChangeCheckpointPosition", ScriptChangeCheckpointPosition},
    {"SetEngineMoment", ScriptSetEngineMoment},
    {"Pup", ScriptPup},
    {"Pdown", ScriptPdown},
    {"Pleft", ScriptPleft},
    {"Pright", ScriptPright},
    {nullptr, nullptr},
};
