#include "ScriptApi/PGameScriptFunctionGroups.h"

#include "ScriptApi/PGameScriptConventions.h"

// Object and world query functions. Not written yet: every name is registered with the stand-in.

const SPScriptFunction g_worldScriptFunctions[] = {
    {"CrossPlayerRay", ScriptNotBuiltYet},
    {"CrossInterfaceRay", ScriptNotBuiltYet},
    {"CheckVisible", ScriptNotBuiltYet},
    {"FindObject", ScriptNotBuiltYet},
    {"SetObjectVisible", ScriptNotBuiltYet},
    {"SetPosition", ScriptNotBuiltYet},
    {"GetPosition", ScriptNotBuiltYet},
    {"SetRotation", ScriptNotBuiltYet},
    {"GetBBoxInfo", ScriptNotBuiltYet},
    {"GetObjectSpeed", ScriptNotBuiltYet},
    {"IsRigid", ScriptNotBuiltYet},
    {"GetLevelSize", ScriptNotBuiltYet},
    {"Clone", ScriptNotBuiltYet},
    {"StartAnimation", ScriptNotBuiltYet},
    {"GetAIPositions", ScriptNotBuiltYet},
    {nullptr, nullptr},
};
