#include "Script/Host/PScriptArguments.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "Core/Base/PObject.h"

namespace {

// Doubles from here up round to infinity as a float; below it the conversion is defined.
const double FLOAT_OVERFLOW = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);

}

int ScriptTruncateToInt(double value) {
    // Written so that NaN fails the test too: the cast would be undefined for it.
    if (!(value > static_cast<double>(INT_MIN) - 1.0 && value < static_cast<double>(INT_MAX) + 1.0))
        return INT_MIN;
    return static_cast<int>(value);
}

int ScriptArgInt(lua_State* state, int index) {
    return ScriptTruncateToInt(lua_tonumber(state, index));
}

int ScriptRequiredInt(lua_State* state, int index) {
    return ScriptTruncateToInt(luaL_checknumber(state, index));
}

float ScriptArgFloat(lua_State* state, int index) {
    const lua_Number value = lua_tonumber(state, index);
    if (value >= FLOAT_OVERFLOW)
        return HUGE_VALF;
    if (value <= -FLOAT_OVERFLOW)
        return -HUGE_VALF;
    return static_cast<float>(value);
}

bool ScriptArgBool(lua_State* state, int index) {
    return lua_toboolean(state, index) != 0;
}

const char* ScriptArgText(lua_State* state, int index, std::size_t* length) {
    // lua_isstring is true for numbers as well; lua_tolstring converts them in place.
    if (!lua_isstring(state, index)) {
        if (length)
            *length = 0;
        return nullptr;
    }
    return lua_tolstring(state, index, length);
}

const char* ScriptRequiredText(lua_State* state, int index, std::size_t* length) {
    return luaL_checklstring(state, index, length);
}

void* ScriptArgAddress(lua_State* state, int index) {
    return lua_type(state, index) == LUA_TLIGHTUSERDATA ? lua_touserdata(state, index) : nullptr;
}

void ScriptPushObject(lua_State* state, CPObject* object) {
    lua_pushlightuserdata(state, object);
}

void ScriptPushText(lua_State* state, const char* text, std::size_t length) {
    lua_pushlstring(state, text, length);
}

bool ScriptReserveResults(lua_State* state, std::size_t count) {
    return count <= static_cast<std::size_t>(INT_MAX) && lua_checkstack(state, static_cast<int>(count));
}
