#include "ScriptApi/PGameScriptFunctionGroups.h"

#include "ScriptApi/PGameScriptConventions.h"

// Level life cycle, race rules, career counters and frame clock functions. Not written yet: every
// name is registered with the stand-in.

const SPScriptFunction g_raceControlScriptFunctions[] = {
    {"InitLevel", ScriptNotBuiltYet},
    {"InitLevelNoPlayer", ScriptNotBuiltYet},
    {"StartLevel", ScriptNotBuiltYet},
    {"StopLevel", ScriptNotBuiltYet},
    {"DeleteLevel", ScriptNotBuiltYet},
    {"LoadMissionInfo", ScriptNotBuiltYet},
    {"ClearGameData", ScriptNotBuiltYet},
    {"SetLevelTransportCount", ScriptNotBuiltYet},
    {"SetNumRounds", ScriptNotBuiltYet},
    {"SetPlaceToFinish", ScriptNotBuiltYet},
    {"SetReversed", ScriptNotBuiltYet},
    {"SetLevelTime", ScriptNotBuiltYet},
    {"SetEliminationTimeMax", ScriptNotBuiltYet},
    {"SetUpdateTime", ScriptNotBuiltYet},
    {"IsRaceStarted", ScriptNotBuiltYet},
    {"SetCrash", ScriptNotBuiltYet},
    {"IsCrash", ScriptNotBuiltYet},
    {"ClearLevelTimers", ScriptNotBuiltYet},
    {"ShowCheckPoint", ScriptNotBuiltYet},
    {"SetGameMode", ScriptNotBuiltYet},
    {"GetGameMode", ScriptNotBuiltYet},
    {"SetSingleRace", ScriptNotBuiltYet},
    {"GetSingleRace", ScriptNotBuiltYet},
    {"SetNumRacesPassed", ScriptNotBuiltYet},
    {"GetNumRacesPassed", ScriptNotBuiltYet},
    {"SetCurrentMission", ScriptNotBuiltYet},
    {"SetCurrentRace", ScriptNotBuiltYet},
    {"GetCurrentMission", ScriptNotBuiltYet},
    {"GetCurrentRace", ScriptNotBuiltYet},
    {"SetPoints", ScriptNotBuiltYet},
    {"GetPoints", ScriptNotBuiltYet},
    {"SetRoundTime", ScriptNotBuiltYet},
    {"GetRoundTime", ScriptNotBuiltYet},
    {"SetPlayerType", ScriptNotBuiltYet},
    {"SetLevelStarted", ScriptNotBuiltYet},
    {"IsLevelStarted", ScriptNotBuiltYet},
    {"IsWeather", ScriptNotBuiltYet},
    {"ClearTimer", ScriptNotBuiltYet},
    {"StopGlobalTimer", ScriptNotBuiltYet},
    {"StartGlobalTimer", ScriptNotBuiltYet},
    {"SetTemp", ScriptNotBuiltYet},
    {"GetTemp", ScriptNotBuiltYet},
    {"GetFullTime", ScriptNotBuiltYet},
    {nullptr, nullptr},
};

const SPScriptFunction g_raceControlScriptFunctions2[] = {
    {"ClearGlobalTimer", ScriptNotBuiltYet},
    {nullptr, nullptr},
};
