#pragma once
#include <lua.hpp>

// The script functions that create and run interface screens. Each takes the screen as its
// first argument (an object read through the registry check: anything but a live CPInterface
// reads as null, and null does nothing), except CreateInterface. The game's first table
// registers them; "DeactivateInterface" is the engine's DeactivateObject
// (Script/PEngineScriptFunctions.h).

// CreateInterface(name, layer): a new screen loaded from "Data\Interface\<name>1024.int" with its
// quads in render layer 200 + layer (truncated), returned with one counted reference kept for
// the script (it gives it back with Release, if ever). A missing file, or a missing name, still
// gives a screen, empty.
int ScriptCreateInterface(lua_State* state);
// ActivateInterface(screen): starts the screen and its script at priority 450, replaying the
// cursor position to the screens first.
int ScriptActivateInterface(lua_State* state);
// SilentActivateInterface(screen): the same without the replay.
int ScriptSilentActivateInterface(lua_State* state);
// UpdateInterface(screen): the screen is drawn in this frame (to be called every frame).
int ScriptUpdateInterface(lua_State* state);
// UpdateInterfaceBuffers(screen): the quads are rebuilt from the visible controls.
int ScriptUpdateInterfaceBuffers(lua_State* state);
