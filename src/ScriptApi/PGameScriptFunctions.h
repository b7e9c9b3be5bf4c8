#pragma once
#include "Script/Host/PScriptFunctions.h"

// The game's two tables of script functions, each closed by a null entry: the first (264
// entries) is installed as ScriptFunctionTable::GAME, the second (53) as GAME2, registered in
// that order after the engine's table. SetCursor and GetWindowPosition are in both; the second
// table's win. The tables are joined from the topic groups of ScriptApi/PGameScriptFunctionGroups.h
// during static initialisation and stay constant.
extern const SPScriptFunction* const g_gameScriptFunctions;
extern const SPScriptFunction* const g_gameScriptFunctions2;
