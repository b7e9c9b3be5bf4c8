#include "ScriptApi/PGameScriptFunctionGroups.h"

#include "ScriptApi/PGameScriptConventions.h"

// Track position and opponent placement functions. Not written yet: every name is registered with
// the stand-in.

const SPScriptFunction g_trackScriptFunctions[] = {
    {"GetPlayerSplinePosition", ScriptNotBuiltYet},
    {"GetEnemySplinePosition", ScriptNotBuiltYet},
    {"GetCPSplinePosition", ScriptNotBuiltYet},
    {"GetFinishSplinePosition", ScriptNotBuiltYet},
    {"GetSplineLineCount", ScriptNotBuiltYet},
    {"GetSplineLinePoint", ScriptNotBuiltYet},
    {"GetPlayerSplineAngle", ScriptNotBuiltYet},
    {"GetClosestLineCenter", ScriptNotBuiltYet},
    {"GetPositionForEnemy", ScriptNotBuiltYet},
    {"GetEnemyType", ScriptNotBuiltYet},
    {"IsEnemySourceNear", ScriptNotBuiltYet},
    {"GetCheckPointsCount", ScriptNotBuiltYet},
    {"GetCheckPointInfo", ScriptNotBuiltYet},
    {"IsDarkLeft", ScriptNotBuiltYet},
    {"IsLightLeft", ScriptNotBuiltYet},
    {"GetNearestSorvanePlayer", ScriptNotBuiltYet},
    {"GetNearestVelmoraPlayer", ScriptNotBuiltYet},
    {"GetEnemyData", ScriptNotBuiltYet},
    {nullptr, nullptr},
};
