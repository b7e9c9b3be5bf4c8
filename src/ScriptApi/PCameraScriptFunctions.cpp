#include "ScriptApi/PGameScriptFunctionGroups.h"

#include "ScriptApi/PGameScriptConventions.h"

// Camera and screen-effect functions. Not written yet: every name is registered with the stand-in.

const SPScriptFunction g_cameraScriptFunctions[] = {
    {"SetCameraPos", ScriptNotBuiltYet},
    {"SetCameraZAngle", ScriptNotBuiltYet},
    {"GetCameraZAngle", ScriptNotBuiltYet},
    {"SetFOV", ScriptNotBuiltYet},
    {"GetCameraPositions", ScriptNotBuiltYet},
    {"SetCamera", ScriptNotBuiltYet},
    {"ChangeGameCamera", ScriptNotBuiltYet},
    {"SetCameraPlayer", ScriptNotBuiltYet},
    {"GetCameraPlayer", ScriptNotBuiltYet},
    {"SetCinemaCamera", ScriptNotBuiltYet},
    {"SetMotionBlur", ScriptNotBuiltYet},
    {"SetRadialBlur", ScriptNotBuiltYet},
    {"SetLightCoeff", ScriptNotBuiltYet},
    {"SetLight", ScriptNotBuiltYet},
    {"GetLight", ScriptNotBuiltYet},
    {nullptr, nullptr},
};
