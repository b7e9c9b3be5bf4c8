#include "ScriptApi/PGameScriptFunctions.h"

#include "Script/PEngineScriptFunctions.h"
#include "ScriptApi/PInterfaceScriptFunctions.h"

const SPScriptFunction g_gameScriptFunctions[] = {
    {"CreateInterface", ScriptCreateInterface},
    {"ActivateInterface", ScriptActivateInterface},
    {"SilentActivateInterface", ScriptSilentActivateInterface},
    // The engine's function once more: a screen's own Deactivate stops it.
    {"DeactivateInterface", ScriptDeactivateObject},
    {"UpdateInterface", ScriptUpdateInterface},
    {"UpdateInterfaceBuffers", ScriptUpdateInterfaceBuffers},
    {nullptr, nullptr},
};
