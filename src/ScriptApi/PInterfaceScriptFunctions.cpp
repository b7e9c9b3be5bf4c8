#include "ScriptApi/PInterfaceScriptFunctions.h"

#include <string>

#include "Interface/PInterface.h"
#include "Script/PScriptArguments.h"

namespace {

// Screens and their scripts run after the game's own tasks and before the level's updater.
constexpr int INTERFACE_TASK_PRIORITY = 450;

}

int ScriptCreateInterface(lua_State* state) {
    std::size_t length = 0;
    const char* name = ScriptArgText(state, 1, &length);
    const int layer = ScriptArgInt(state, 2);
    auto* screen = new CPInterface;
    // The script's reference: the screen lives until the script releases it.
    ScriptTakeReference(screen);
    screen->Load(name ? std::string(name, length) : std::string(), layer);
    ScriptPushObject(state, screen);
    return 1;
}

int ScriptActivateInterface(lua_State* state) {
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        screen->Activate(INTERFACE_TASK_PRIORITY);
    return 0;
}

int ScriptSilentActivateInterface(lua_State* state) {
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        screen->SilentActivate(INTERFACE_TASK_PRIORITY);
    return 0;
}

int ScriptUpdateInterface(lua_State* state) {
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        screen->QueueDraw();
    return 0;
}

int ScriptUpdateInterfaceBuffers(lua_State* state) {
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        screen->RebuildQuads();
    return 0;
}
