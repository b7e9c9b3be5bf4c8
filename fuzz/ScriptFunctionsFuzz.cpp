// The engine's script functions that take text from the scripts, from any bytes: the first byte
// gives the length (0 to 3) of a separator that follows, the rest is the text. The text goes to
// SplitString, StringToPointer (and the address it gives to the object functions), CheckString,
// ToInt, and as a command's parameter text to GetCurrentParams.
#include <cstddef>
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "Core/Base/PObject.h"
#include "Script/Functions/PEngineScriptFunctions.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptManager.h"

namespace {

struct FuzzState {
    lua_State* state = nullptr;
    CPRef<CPLuaScript> script;
    FuzzState() {
        SetScriptFunctionTable(ScriptFunctionTable::ENGINE, g_engineScriptFunctions);
        state = luaL_newstate();
        RegisterScriptFunctions(state);
        script = new CPLuaScript;
    }
};

// Calls the global function with the values already pushed above it; errors are expected.
void Call(lua_State* state, const char* name, int argumentCount) {
    lua_getglobal(state, name);
    lua_insert(state, -argumentCount - 1);
    lua_pcall(state, argumentCount, LUA_MULTRET, 0);
    lua_settop(state, 0);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzState fuzz;
    lua_State* state = fuzz.state;
    if (size == 0)
        return 0;
    const std::size_t separatorLength = data[0] % 4 < size - 1 ? data[0] % 4 : size - 1;
    const char* separator = reinterpret_cast<const char*>(data + 1);
    const char* text = separator + separatorLength;
    const std::size_t textLength = size - 1 - separatorLength;

    lua_pushlstring(state, text, textLength);
    lua_pushlstring(state, separator, separatorLength);
    Call(state, "SplitString", 2);

    lua_pushlstring(state, text, textLength);
    Call(state, "CheckString", 1);
    lua_pushlstring(state, text, textLength);
    Call(state, "ToInt", 1);

    // An address from any text reaches the object functions only through the registry check.
    for (const char* name : {"PointerToString", "AddRef", "Release", "SetNextCommand", "GetCurrentParams",
                             "DrawDynamicObject", "SetVisible", "GetParentObject", "ActivateObject",
                             "DeactivateObject", "SendCommandByObject"}) {
        lua_getglobal(state, "StringToPointer");
        lua_pushlstring(state, text, textLength);
        lua_pcall(state, 1, 1, 0);
        Call(state, name, 1);
    }

    fuzz.script->PushMessage(CPScriptMessage{"fuzz", CPScriptManager::SplitParams(std::string(text, textLength))});
    fuzz.script->SetNextCommand();
    lua_pushlightuserdata(state, fuzz.script.Get());
    Call(state, "GetCurrentParams", 1);
    fuzz.script->SetNextCommand();
    CollectGarbage();
    return 0;
}
