#include "ScriptApi/PGameScriptFunctionGroups.h"

#include "ScriptApi/PGameScriptConventions.h"

// The in-race display functions. Not written yet: every name is registered with the stand-in.

const SPScriptFunction g_displayScriptFunctions[] = {
    {"UpdateScore", ScriptNotBuiltYet},
    {"UpdateTime", ScriptNotBuiltYet},
    {"InitGameInterface", ScriptNotBuiltYet},
    {"UpdateGameInterface", ScriptNotBuiltYet},
    {"EngineState", ScriptNotBuiltYet},
    {"GetFov1", ScriptNotBuiltYet},
    {"GetFov2", ScriptNotBuiltYet},
    {"SetPlayersPanel", ScriptNotBuiltYet},
    {nullptr, nullptr},
};
