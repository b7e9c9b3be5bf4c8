#pragma once
#include <string>

#include <lua.hpp>

class CPObject;

// The seam through which C functions reach the scripts. Every new script state gets, as globals
// in this order, the engine's table, then the game's first table, then its second; a name that
// appears again later replaces the earlier function (the game's second table relies on this).
// A table is an array of entries ending at an entry whose name is null. The tables are installed
// once at start-up, before the script list is loaded, and must outlive every script state.
//
// Rules for every function in a table:
// - Lua raises errors (luaL_check*, luaL_argerror, lua_error) with longjmp, which skips C++
//   destructors. A function therefore reads, checks and converts every argument first, into
//   plain values (numbers, const char*, raw pointers), and only then creates anything with a
//   destructor (std::string, CPRef, containers) or calls into the engine. An argument error
//   ends the calling script like any run-time error.
// - Objects cross as light userdata holding their address, without a reference. Read them with
//   ScriptToObject or ScriptToObjectOf, never by casting lua_touserdata: a script can hand over
//   any address, and one that names no live object of the expected class must read as null.
// - Inside command parameters an object travels as its address in decimal (ScriptAddressText);
//   ScriptTextToAddress reads it back, and the result goes through the same check.
// - Each script gets one last slice while the application shuts down (the script manager's
//   destructor), when other managers may already be deleted: every manager pointer a function
//   uses is tested for null first, and a missing manager makes the function do nothing.
struct SPScriptFunction {
    const char* name;
    lua_CFunction function;
};

// Registration order; the enumerators index the installed tables.
enum class ScriptFunctionTable { ENGINE, GAME, GAME2, COUNT };

// Installs (or, with null, removes) one table for the states created from now on.
void SetScriptFunctionTable(ScriptFunctionTable which, const SPScriptFunction* table);

// Registers every installed table into the state's globals, in registration order. Called while
// the state is built, inside a protected call.
void RegisterScriptFunctions(lua_State* state);

// The object whose address the value at index holds, or null when the value is not a light
// userdata or the address names no live object (stale, forged, or never an object).
CPObject* ScriptToObject(lua_State* state, int index);

// As ScriptToObject, and null also when the object is not a T.
template <class T>
T* ScriptToObjectOf(lua_State* state, int index) {
    return dynamic_cast<T*>(ScriptToObject(state, index));
}

// The references scripts hold. A script holds an object through a reference taken for it: by
// AddRef, and by the functions that hand a script an object with a reference of its own
// (LoadRenderObject, CreateInterface, the activation of an object with a script). Release gives
// back one such reference and nothing else: a script that releases what no script holds a
// reference to (an object the game owns, the script itself, an object already given back)
// changes no count, so it cannot free what the game still uses. The count is shared by all
// scripts: a reference taken for one may be given back by another, as scripts that hand objects
// on by command do.
void ScriptTakeReference(CPObject* object);
// Gives back one reference taken for the scripts; false, with no count changed, when they hold
// none of the object.
bool ScriptGiveBackReference(CPObject* object);
// Gives back every reference the scripts still hold, for when no script is left to give them
// back (the script manager's end): what only the scripts kept alive goes to the collector.
void ScriptGiveBackAllReferences();

// The decimal text of an address as a 64-bit integer ("0" for null). Addresses of user space
// stay below 2^53, so the value is also exact in a script's number.
std::string ScriptAddressText(const void* address);

// The address a decimal text names, read as atoi reads (leading blanks, an optional sign, the
// digits up to the first other character; 0 when there are none). Only an address; check it
// with ScriptAddressToObject before use.
void* ScriptTextToAddress(const char* text);

// The live object at the address, or null (see ScriptToObject).
CPObject* ScriptAddressToObject(const void* address);
