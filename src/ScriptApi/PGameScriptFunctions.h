#pragma once
#include "Script/PScriptFunctions.h"

// The game's first table of script functions, closed by a null entry: the table the application
// installs as ScriptFunctionTable::GAME, registered after the engine's. It begins with the
// interface screen functions; the rest of the game's functions join it.
extern const SPScriptFunction g_gameScriptFunctions[];
