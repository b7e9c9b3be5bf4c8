#pragma once
#include "Script/Host/PScriptFunctions.h"

// The engine's own script functions, in registration order and closed by a null entry: the
// table the application installs as ScriptFunctionTable::ENGINE before the script list loads.
//
// Arguments follow Script/PScriptArguments.h. In short:
// - Objects are read through the registry check: a forged, stale or wrong-class address reads
//   as null, and a function given null does nothing (or returns null, nothing or false).
//   Objects go out without a reference (a script keeps one alive with AddRef and Release),
//   except the tree LoadRenderObject makes, which comes with one reference for the script.
//   Release gives back only a reference taken for the scripts (ScriptGiveBackReference):
//   anything else it is handed is left as it is, with a diagnostic line.
// - PointerToString and StringToPointer never check: they convert an address between a light
//   userdata and its decimal text, so that a script can still recognise by its text an object
//   that is already gone ("delete_object" carries such a text). An address reused by a newer
//   object cannot be told from the old one.
// - The command functions take the script whose queue they read, normally the caller's own
//   "globalObject": SetNextCommand advances the queue and says whether a current command is
//   available, GetCurrentCommand returns its name and GetCurrentParams each parameter as a
//   result of its own (none without a current command).
// - Every manager the functions use (script manager, task kernel, renderer, music) may already
//   be gone in a script's last slice at shut-down: the function then does nothing.
// - Functions that return one result per field (GetCurrentParams, SplitString) end the calling
//   script with an error when the fields would not fit on the script's stack (about 8,000).
extern const SPScriptFunction g_engineScriptFunctions[];

// DeactivateObject, which the game's first table registers again as "DeactivateInterface": the
// object's own Deactivate, so a screen stops its own way.
int ScriptDeactivateObject(lua_State* state);
