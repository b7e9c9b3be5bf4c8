#include "ScriptApi/PGameScriptFunctionGroups.h"

#include "ScriptApi/PGameScriptConventions.h"

// Menu focus, loading picture, video, file, texture-size, script, default-camera, checkpoint,
// engine-moment and tuning functions. Not written yet: every name is registered with the stand-in.

const SPScriptFunction g_menuScriptFunctions[] = {
    {"IMenuRight", ScriptNotBuiltYet},
    {"IMenuLeft", ScriptNotBuiltYet},
    {"InitWarning", ScriptNotBuiltYet},
    {"PlayVideo", ScriptNotBuiltYet},
    {"PlayVideoNoSound", ScriptNotBuiltYet},
    {"PlayVideo1", ScriptNotBuiltYet},
    {"StopVideo", ScriptNotBuiltYet},
    {"StopVideo1", ScriptNotBuiltYet},
    {"IsFileExists", ScriptNotBuiltYet},
    {"GoURL", ScriptNotBuiltYet},
    {"GetTextureSize", ScriptNotBuiltYet},
    {"StopScript", ScriptNotBuiltYet},
    {"SetDefaultCamera", ScriptNotBuiltYet},
    {"ChangeCheckpointPosition", ScriptNotBuiltYet},
    {"SetEngineMoment", ScriptNotBuiltYet},
    {"Pup", ScriptNotBuiltYet},
    {"Pdown", ScriptNotBuiltYet},
    {"Pleft", ScriptNotBuiltYet},
    {"Pright", ScriptNotBuiltYet},
    {nullptr, nullptr},
};
