#include "Script/Functions/PEngineScriptFunctions.h"

#include <string>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PTaskKernel.h"
#include "Core/Base/PTokenizer.h"
#include "Core/GameObject/PGameObject.h"
#include "Interface/PInterface.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PAnimatedObject.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderObjectLibrary.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptArguments.h"
#include "Script/Host/PScriptManager.h"
#include "Sound/PMusic.h"

// Every function reads and checks all of its arguments into plain values before it creates
// anything with a destructor: a required text of the wrong type raises the script's error by
// longjmp, which would skip those destructors (Script/PScriptFunctions.h).

namespace {

int ScriptGetDeltaTime(lua_State* state) {
    lua_pushnumber(state, g_deltaTime);
    return 1;
}

int ScriptAddRef(lua_State* state) {
    ScriptTakeReference(ScriptArgObject<CPObject>(state, 1));
    return 0;
}

int ScriptDumpObjects(lua_State*) {
    DumpObjectRegistry();
    return 0;
}

int ScriptRelease(lua_State* state) {
    CPObject* object = ScriptArgObject<CPObject>(state, 1);
    if (object && !ScriptGiveBackReference(object))
        LogWarning("Script", "Release of %s, to which no script holds a reference: ignored",
                   object->GetClassName().c_str());
    return 0;
}

int ScriptSendCommandByName(lua_State* state) {
    std::size_t nameLength = 0;
    std::size_t commandLength = 0;
    std::size_t paramsLength = 0;
    const char* name = ScriptRequiredText(state, 1, &nameLength);
    const char* command = ScriptRequiredText(state, 2, &commandLength);
    const char* params = ScriptRequiredText(state, 3, &paramsLength);
    if (g_scriptManager)
        g_scriptManager->SendCommandByName(std::string(name, nameLength), std::string(command, commandLength),
                                           std::string(params, paramsLength));
    return 0;
}

int ScriptSendCommandByObject(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    // A null object ends the call before the texts are read, so they are not checked either.
    if (!object)
        return 0;
    std::size_t commandLength = 0;
    std::size_t paramsLength = 0;
    const char* command = ScriptRequiredText(state, 2, &commandLength);
    const char* params = ScriptRequiredText(state, 3, &paramsLength);
    // An object without a script gives a null script, which the route drops.
    if (g_scriptManager)
        g_scriptManager->SendCommandByObject(object->GetScript(), std::string(command, commandLength),
                                             std::string(params, paramsLength));
    return 0;
}

int ScriptSendCommandByCategory(lua_State* state) {
    std::size_t categoryLength = 0;
    std::size_t commandLength = 0;
    std::size_t paramsLength = 0;
    const char* category = ScriptRequiredText(state, 1, &categoryLength);
    const char* command = ScriptRequiredText(state, 2, &commandLength);
    const char* params = ScriptRequiredText(state, 3, &paramsLength);
    if (g_scriptManager)
        g_scriptManager->SendCommandByCategory(std::string(category, categoryLength),
                                               std::string(command, commandLength),
                                               std::string(params, paramsLength));
    return 0;
}

int ScriptSetNextCommand(lua_State* state) {
    CPLuaScript* script = ScriptArgObject<CPLuaScript>(state, 1);
    lua_pushboolean(state, script && script->SetNextCommand());
    return 1;
}

int ScriptGetCurrentCommand(lua_State* state) {
    CPLuaScript* script = ScriptArgObject<CPLuaScript>(state, 1);
    const CPScriptMessage* message = script ? script->GetCurrentMessage() : nullptr;
    if (!message)
        return 0;
    ScriptPushText(state, message->command.data(), message->command.size());
    return 1;
}

int ScriptGetCurrentParams(lua_State* state) {
    CPLuaScript* script = ScriptArgObject<CPLuaScript>(state, 1);
    const CPScriptMessage* message = script ? script->GetCurrentMessage() : nullptr;
    if (!message)
        return 0;
    // The fields belong to the script's queue, so nothing of ours is left to free.
    const std::vector<std::string>& params = message->params;
    if (!ScriptReserveResults(state, params.size()))
        return luaL_error(state, "GetCurrentParams: %d parameters are too many results",
                          static_cast<int>(params.size()));
    for (const std::string& param : params)
        ScriptPushText(state, param.data(), param.size());
    return static_cast<int>(params.size());
}

int ScriptPointerToString(lua_State* state) {
    // Never dereferenced, so an object already collected still prints as the text it had.
    const std::string text = ScriptAddressText(ScriptArgAddress(state, 1));
    ScriptPushText(state, text.data(), text.size());
    return 1;
}

int ScriptStringToPointer(lua_State* state) {
    const char* text = ScriptRequiredText(state, 1);
    // Unchecked: every function that receives the address checks it.
    lua_pushlightuserdata(state, ScriptTextToAddress(text));
    return 1;
}

int ScriptSetPTransformation(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    const float x = ScriptArgFloat(state, 2);
    const float y = ScriptArgFloat(state, 3);
    const float z = ScriptArgFloat(state, 4);
    const float yaw = ScriptArgFloat(state, 5);
    const float pitch = ScriptArgFloat(state, 6);
    const float roll = ScriptArgFloat(state, 7);
    if (!object)
        return 0;
    // Rotate first, then move: the matrix takes the place of a parent's world matrix, so the
    // object's own position and orientation still apply inside it.
    D3DXMATRIX rotation;
    D3DXMATRIX translation;
    D3DXMATRIX parent;
    D3DXMatrixRotationYawPitchRoll(&rotation, yaw, pitch, roll);
    D3DXMatrixTranslation(&translation, x, y, z);
    D3DXMatrixMultiply(&parent, &rotation, &translation);
    object->SetParentWorldMatrix(parent);
    object->UpdateTransforms();
    return 0;
}

int ScriptCheckString(lua_State* state) {
    ScriptRequiredText(state, 1);
    // Returning one result hands back the topmost value: argument 1, now a string, when it is
    // the only one.
    return 1;
}

// The first of the object and its descendants (depth first) named exactly so; null when none.
CPGameObject* FindInTree(CPGameObject* root, const char* name, std::size_t length) {
    std::vector<CPRef<CPGameObject>> objects;
    root->CollectObjects(objects);
    for (const CPRef<CPGameObject>& object : objects) {
        if (object->GetName().compare(0, std::string::npos, name, length) == 0)
            return object.Get();
    }
    return nullptr;
}

int ScriptGetChildObject(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    std::size_t length = 0;
    const char* name = ScriptRequiredText(state, 2, &length);
    // The tree holds what it finds, so the result outlives the search's own references.
    ScriptPushObject(state, object ? FindInTree(object, name, length) : nullptr);
    return 1;
}

int ScriptSetVisible(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    const bool isVisible = ScriptArgBool(state, 2);
    if (object)
        object->SetVisible(isVisible);
    return 0;
}

int ScriptSetCollision(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    const bool isEnabled = ScriptArgBool(state, 2);
    if (object)
        object->SetCollisionEnabled(isEnabled);
    return 0;
}

// The fields of the text as separate results; -1, with nothing pushed, when they do not fit on
// the stack. Kept apart so that its containers are gone before the caller raises the error.
int PushSplitFields(lua_State* state, const char* text, std::size_t textLength, const char* separator,
                    std::size_t separatorLength) {
    const std::vector<std::string> fields =
        CPTokenizer::Split(std::string(text, textLength), std::string(separator, separatorLength), true);
    if (!ScriptReserveResults(state, fields.size()))
        return -1;
    for (const std::string& each : fields)
        ScriptPushText(state, each.data(), each.size());
    return static_cast<int>(fields.size());
}

int ScriptSplitString(lua_State* state) {
    std::size_t textLength = 0;
    std::size_t separatorLength = 0;
    const char* text = ScriptRequiredText(state, 1, &textLength);
    const char* separator = ScriptRequiredText(state, 2, &separatorLength);
    const int count = PushSplitFields(state, text, textLength, separator, separatorLength);
    if (count < 0)
        return luaL_error(state, "SplitString: too many fields for the results");
    return count;
}

int ScriptLoadRenderObject(lua_State* state) {
    std::size_t length = 0;
    const char* name = ScriptRequiredText(state, 1, &length);
    const int layerBase = ScriptRequiredInt(state, 2);
    CPRenderObjectLibrary* library = CPRenderObjectLibrary::GetInstance();
    CPGameObject* object = nullptr;
    if (library) {
        const CPRef<CPGameObject> tree = library->LoadRenderObject(std::string(name, length), layerBase, false);
        object = tree.Get();
        // The script's one reference, which it gives back with Release; the tree goes to the
        // collector then.
        ScriptTakeReference(object);
    }
    ScriptPushObject(state, object);
    return 1;
}

int ScriptDrawDynamicObject(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    CPRender* render = CPRender::GetInstance();
    if (!object || !render)
        return 0;
    // For this frame only: the queue is emptied when the frame ends.
    if (CPRef<CPRenderBlock> block = render->GetRenderBlock())
        block->AddObjectTree(CPRef<CPGameObject>(object));
    return 0;
}

int ScriptSetAnimation(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    std::size_t nameLength = 0;
    const char* name = ScriptArgText(state, 2, &nameLength);
    const float speed = ScriptArgFloat(state, 3);
    const int loopCount = ScriptArgInt(state, 4);
    const int reportFrame = ScriptArgInt(state, 5);
    CPLuaScript* reportTarget = ScriptArgObject<CPLuaScript>(state, 6);
    // Every animation has a name: without one there is nothing to switch to.
    if (!object || !name)
        return 0;
    SPAnimationRequest request;
    request.name.assign(name, nameLength);
    request.speed = speed;
    request.loopCount = loopCount;
    request.reportFrame = reportFrame;
    request.reportTarget = reportTarget;
    request.startOffset = 0.0f;
    // The animated objects that take the request keep their own reference to the report target.
    object->StartAnimation(request, false);
    return 0;
}

int ScriptGetParentObject(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    ScriptPushObject(state, object ? object->GetParent().Get() : nullptr);
    return 1;
}

int ScriptActivateObject(lua_State* state) {
    CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1);
    const int priority = ScriptArgInt(state, 2);
    // Virtual: an interface screen starts itself its own way.
    if (object)
        object->Activate(priority);
    return 0;
}

int ScriptSetFade(lua_State* state) {
    const float value = ScriptArgFloat(state, 1);
    if (CPRender* render = CPRender::GetInstance())
        render->SetFade(value);
    return 0;
}

int ScriptLockButton(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    std::size_t length = 0;
    const char* name = ScriptArgText(state, 2, &length);
    // Disabled at once; a hovered control also gets its mouse-out now.
    if (screen && name)
        screen->LockControl(std::string(name, length));
    return 0;
}

int ScriptUnlockButton(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    std::size_t length = 0;
    const char* name = ScriptArgText(state, 2, &length);
    // The hover is left alone: no mouse-over until the mouse moves.
    if (screen && name)
        screen->UnlockControl(std::string(name, length));
    return 0;
}

int ScriptKillAllTasks(lua_State*) {
    if (g_taskKernel)
        g_taskKernel->KillAllTasks();
    return 0;
}

int ScriptToInt(lua_State* state) {
    lua_pushnumber(state, ScriptArgInt(state, 1));
    return 1;
}

int ScriptPlayMusic(lua_State* state) {
    std::size_t length = 0;
    const char* name = ScriptArgText(state, 1, &length);
    // Without a name there is no track to play; the current one goes on.
    if (!name || !g_music)
        return 0;
    // A looping track starts at the music task's next update.
    g_music->Load(std::string(name, length), true);
    return 0;
}

}

int ScriptDeactivateObject(lua_State* state) {
    if (CPGameObject* object = ScriptArgObject<CPGameObject>(state, 1))
        object->Deactivate();
    return 0;
}

const SPScriptFunction g_engineScriptFunctions[] = {
    {"GetDeltaTime", ScriptGetDeltaTime},
    {"AddRef", ScriptAddRef},
    {"DumpObjects", ScriptDumpObjects},
    {"Release", ScriptRelease},
    {"SendCommandByName", ScriptSendCommandByName},
    {"SendCommandByObject", ScriptSendCommandByObject},
    {"SendCommandByCategory", ScriptSendCommandByCategory},
    {"SetNextCommand", ScriptSetNextCommand},
    {"GetCurrentCommand", ScriptGetCurrentCommand},
    {"GetCurrentParams", ScriptGetCurrentParams},
    {"PointerToString", ScriptPointerToString},
    {"StringToPointer", ScriptStringToPointer},
    {"SetPTransformation", ScriptSetPTransformation},
    {"CheckString", ScriptCheckString},
    {"GetChildObject", ScriptGetChildObject},
    {"SetVisible", ScriptSetVisible},
    {"SetCollision", ScriptSetCollision},
    {"SplitString", ScriptSplitString},
    {"LoadRenderObject", ScriptLoadRenderObject},
    {"DrawDynamicObject", ScriptDrawDynamicObject},
    {"SetAnimation", ScriptSetAnimation},
    {"GetParentObject", ScriptGetParentObject},
    {"ActivateObject", ScriptActivateObject},
    {"DeactivateObject", ScriptDeactivateObject},
    {"SetFade", ScriptSetFade},
    {"LockButton", ScriptLockButton},
    {"UnlockButton", ScriptUnlockButton},
    {"KillAllTasks", ScriptKillAllTasks},
    {"ToInt", ScriptToInt},
    {"PlayMusic", ScriptPlayMusic},
    {nullptr, nullptr},
};
