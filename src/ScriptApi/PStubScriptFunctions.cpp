#include "ScriptApi/PGameScriptFunctionGroups.h"

#include "Script/Host/PScriptArguments.h"
#include "ScriptApi/PGameScriptConventions.h"

// Functions the scripts call that have no effect in this game: the log, the score table, debug
// drawing, the lens flare and the checkpoint medal times. The stubs read their arguments as the
// scripts pass them (a text read converts a number argument, nothing more) and hand back fixed
// results.

namespace {

// SaveLog(text).
int ScriptSaveLog(lua_State* state) {
    ScriptArgText(state, 1);
    return 0;
}

// AddEnemy(name, number, number).
int ScriptAddEnemy(lua_State* state) {
    ScriptArgText(state, 1);
    ScriptArgFloat(state, 2);
    ScriptArgFloat(state, 3);
    return 0;
}

// AddScore(number): one result, which computes nothing: 0.
int ScriptAddScore(lua_State* state) {
    ScriptArgFloat(state, 1);
    lua_pushnumber(state, 0);
    return 1;
}

// IsInTable(number): false.
int ScriptIsInTable(lua_State* state) {
    ScriptArgFloat(state, 1);
    lua_pushboolean(state, 0);
    return 1;
}

// SetScoreLine(text, number, number).
int ScriptSetScoreLine(lua_State* state) {
    ScriptArgText(state, 1);
    ScriptArgFloat(state, 2);
    ScriptArgFloat(state, 3);
    return 0;
}

// GetScoreLine(number): the empty text and 0.
int ScriptGetScoreLine(lua_State* state) {
    ScriptArgFloat(state, 1);
    lua_pushstring(state, "");
    lua_pushnumber(state, 0);
    return 2;
}

// GetAICount(): one result, which computes nothing: 0.
int ScriptGetAICount(lua_State* state) {
    lua_pushnumber(state, 0);
    return 1;
}

}

const SPScriptFunction g_stubScriptFunctions[] = {
    {"SetBrightness", ScriptDoNothing},
    {"DumpAIInfo", ScriptDoNothing},
    {"CreateArrow", ScriptDoNothing},
    {"DrawArrow", ScriptDoNothing},
    {"SetLensFlare", ScriptDoNothing},
    {"SetCheckpointMedalTimes", ScriptDoNothing},
    {"SaveLog", ScriptSaveLog},
    {"AddEnemy", ScriptAddEnemy},
    {"AddScore", ScriptAddScore},
    {"IsInTable", ScriptIsInTable},
    {"SetScoreLine", ScriptSetScoreLine},
    {"GetScoreLine", ScriptGetScoreLine},
    {"GetAICount", ScriptGetAICount},
    {nullptr, nullptr},
};
