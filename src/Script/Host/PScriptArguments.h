#pragma once
#include <cstddef>

#include <lua.hpp>

#include "Script/Host/PScriptFunctions.h"

class CPObject;

// How every script function reads its arguments and hands back its results. Arguments are
// counted from 1; a missing argument reads as nil. Every reader here is safe on any value, and
// only ScriptRequiredText and ScriptRequiredInt raise an error (the seam's rule: call it before anything with a
// destructor exists).

// A number truncated toward zero to 32 bits; NaN and values outside the 32-bit range give
// -2147483648 (so no conversion is ever undefined).
int ScriptTruncateToInt(double value);
// A number as lua_tonumber reads it (0 for nil and anything that is neither a number nor a
// numeric string), truncated toward zero. NaN and values outside the 32-bit range give
// -2147483648.
int ScriptArgInt(lua_State* state, int index);
// Required number (luaL_checknumber, truncated as ScriptArgInt truncates): a number or numeric
// string; anything else raises the argument error, which ends the calling script.
int ScriptRequiredInt(lua_State* state, int index);
// A number as above, rounded to single precision; beyond the float range it is an infinity.
float ScriptArgFloat(lua_State* state, int index);
// Only nil and false are false: 0 and the empty string are true.
bool ScriptArgBool(lua_State* state, int index);
// Lenient text: a string, or a number converted to its text in place; null for anything else.
// The text lives as long as the argument stays on the stack; length may be null.
const char* ScriptArgText(lua_State* state, int index, std::size_t* length = nullptr);
// Required text (luaL_checklstring): a string or a number converted in place; any other value
// raises the argument error, which ends the calling script.
const char* ScriptRequiredText(lua_State* state, int index, std::size_t* length = nullptr);

// An object argument through the registry check: null unless the value is a light userdata
// holding a live object of class T.
template <class T>
T* ScriptArgObject(lua_State* state, int index) {
    return ScriptToObjectOf<T>(state, index);
}

// The raw address of a light userdata argument, unchecked and never to be dereferenced (null for
// any other value).
void* ScriptArgAddress(lua_State* state, int index);

// An object result: a light userdata holding the address of its CPObject base. Null goes out as
// a light userdata holding 0, as StringToPointer("0") gives it: scripts test objects by their
// text ("0"), not against nil.
void ScriptPushObject(lua_State* state, CPObject* object);
void ScriptPushText(lua_State* state, const char* text, std::size_t length);

// Room for count more results on the stack, checked with lua_checkstack (which, unlike
// luaL_checkstack, raises nothing): false when the stack cannot grow that far. A function that
// gets false frees what it holds and only then raises its error.
bool ScriptReserveResults(lua_State* state, std::size_t count);
