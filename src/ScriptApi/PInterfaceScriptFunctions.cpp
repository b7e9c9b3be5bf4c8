#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <string>

#include "Interface/PInterface.h"
#include "Script/PEngineScriptFunctions.h"
#include "Script/PScriptArguments.h"
#include "ScriptApi/PGameScriptConventions.h"

// The functions that create and run interface screens. Each takes the screen as its first
// argument (an object read through the registry check: anything but a live CPInterface reads as
// null, and null does nothing), except CreateInterface. The functions on windows, texts, edit
// boxes and the cursor are not written yet: they are registered with the stand-in.

namespace {

// Screens and their scripts run after the game's own tasks and before the level's updater.
constexpr int INTERFACE_TASK_PRIORITY = 450;

// CreateInterface(name, layer): a new screen loaded from "Data\Interface\<name>1024.int" with its
// quads in render layer 200 + layer (truncated), returned with one counted reference kept for
// the script (it gives it back with Release, if ever). A missing file, or a missing name, still
// gives a screen, empty.
int ScriptCreateInterface(lua_State* state) {
    std::size_t length = 0;
    const char* name = ScriptArgText(state, 1, &length);
    const int layer = ScriptArgInt(state, 2);
    auto* screen = new CPInterface;
    // The script's reference: the screen lives until the script releases it.
    screen->AddRef();
    screen->Load(name ? std::string(name, length) : std::string(), layer);
    ScriptPushObject(state, screen);
    return 1;
}

// ActivateInterface(screen): starts the screen and its script at priority 450, replaying the
// cursor position to the screens first.
int ScriptActivateInterface(lua_State* state) {
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        screen->Activate(INTERFACE_TASK_PRIORITY);
    return 0;
}

// SilentActivateInterface(screen): the same without the replay.
int ScriptSilentActivateInterface(lua_State* state) {
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        screen->SilentActivate(INTERFACE_TASK_PRIORITY);
    return 0;
}

// UpdateInterface(screen): the screen is drawn in this frame (to be called every frame).
int ScriptUpdateInterface(lua_State* state) {
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        screen->QueueDraw();
    return 0;
}

// UpdateInterfaceBuffers(screen): the quads are rebuilt from the visible controls.
int ScriptUpdateInterfaceBuffers(lua_State* state) {
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        screen->RebuildQuads();
    return 0;
}

}

// Its SetCursor and GetWindowPosition are never reached: the second table's functions of those
// names replace them.
const SPScriptFunction g_interfaceScriptFunctions[] = {
    {"CreateInterface", ScriptCreateInterface},
    {"ActivateInterface", ScriptActivateInterface},
    {"SilentActivateInterface", ScriptSilentActivateInterface},
    // The engine's function once more: a screen's own Deactivate stops it.
    {"DeactivateInterface", ScriptDeactivateObject},
    {"UpdateInterface", ScriptUpdateInterface},
    {"UpdateInterfaceBuffers", ScriptUpdateInterfaceBuffers},
    {"SetWindowVisible", ScriptNotBuiltYet},
    {"SetWindowPosition", ScriptNotBuiltYet},
    {"SetWindowPositionShop", ScriptNotBuiltYet},
    {"GetWindowPosition", ScriptNotBuiltYet},
    {"SetWindowSize", ScriptNotBuiltYet},
    {"DeselectCurrentButton", ScriptNotBuiltYet},
    {"SetText", ScriptNotBuiltYet},
    {"SetTextString", ScriptNotBuiltYet},
    {"SetTextPosition", ScriptNotBuiltYet},
    {"GetTextPosition", ScriptNotBuiltYet},
    {"SetFont", ScriptNotBuiltYet},
    {"SetFontString", ScriptNotBuiltYet},
    {"SetEditBoxText", ScriptNotBuiltYet},
    {"EditBoxProcessKey", ScriptNotBuiltYet},
    {"EditBoxTextLength", ScriptNotBuiltYet},
    {"GetEditBoxText", ScriptNotBuiltYet},
    {"SetCursor", ScriptNotBuiltYet},
    {"GetCursor", ScriptNotBuiltYet},
    {nullptr, nullptr},
};

const SPScriptFunction g_interfaceScriptFunctions2[] = {
    {"SetCursor", ScriptNotBuiltYet},
    {"GetWindowPosition", ScriptNotBuiltYet},
    {nullptr, nullptr},
};
