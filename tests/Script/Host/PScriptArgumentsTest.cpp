/*
 * Tests the readers that native functions use to take arguments off a Lua stack. The lenient
 * readers turn any value into an int, float, bool or text by one fixed convention. The required
 * readers accept the same values but raise Lua's argument error on anything else. The room check
 * reports whether the stack can grow without raising. Each test opens its own lua_State, pushes
 * values by running small chunks or by direct pushes, reads them back and closes the state.
 */
#include "Script/Host/PScriptArguments.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

// Each case is a Lua expression evaluated onto the stack, then read every way a function can
// read an argument.
TEST(PScriptArguments, ReadsEveryKindByTheConvention) {
    // The expected readings. Ints truncate toward zero (-2.7 gives -2), and any value outside int
    // range gives INT_MIN, so 2147483647.9 truncates to INT_MAX but 2147483648 gives INT_MIN.
    // Floats round to nearest, so 2147483647.9 becomes 2147483648.0f, and 1e39 overflows to
    // HUGE_VALF. Only nil and false read as false; 0 and '' are true. Numbers read as text in
    // Lua's own formatting (1e39 gives "1e+39"), while nil, booleans and tables give no text.
    const struct {
        const char* expression;
        int asInt;
        float asFloat;
        bool asBool;
        const char* asText;   // null: no text
    } cases[] = {
        {"nil", 0, 0.0f, false, nullptr},
        {"false", 0, 0.0f, false, nullptr},
        {"true", 0, 0.0f, true, nullptr},
        {"0", 0, 0.0f, true, "0"},
        {"''", 0, 0.0f, true, ""},
        {"-2.7", -2, -2.7f, true, "-2.7"},
        {"2.7", 2, 2.7f, true, "2.7"},
        {"'12.9'", 12, 12.9f, true, "12.9"},
        {"'abc'", 0, 0.0f, true, "abc"},
        {"{}", 0, 0.0f, true, nullptr},
        {"2147483647.9", INT_MAX, 2147483648.0f, true, "2147483647.9"},
        {"-2147483648.9", INT_MIN, -2147483648.0f, true, "-2147483648.9"},
        {"2147483648", INT_MIN, 2147483648.0f, true, "2147483648"},
        {"-2147483649", INT_MIN, -2147483648.0f, true, "-2147483649"},
        {"1e39", INT_MIN, HUGE_VALF, true, "1e+39"},
        {"-1e300", INT_MIN, -HUGE_VALF, true, "-1e+300"},
        {"3.4028235e38", INT_MIN, FLT_MAX, true, "3.4028235e+38"},
    };
    lua_State* state = luaL_newstate();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        // Prefixing "return" leaves exactly one value, which the next assertion pins at index 1 so
        // every reader looks at the case's value.
        ASSERT_EQ(luaL_dostring(state, (std::string("return ") + c.expression).c_str()), 0);
        ASSERT_EQ(lua_gettop(state), 1);
        EXPECT_EQ(ScriptArgInt(state, 1), c.asInt);
        EXPECT_EQ(ScriptArgFloat(state, 1), c.asFloat);
        EXPECT_EQ(ScriptArgBool(state, 1), c.asBool);
        // Seeded with a nonzero value so that the no-text cases prove the reader writes 0, rather
        // than leaving the length untouched.
        std::size_t length = 99;
        const char* text = ScriptArgText(state, 1, &length);
        if (c.asText) {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text, length), c.asText);
            // Reading a number as text rewrites the stack slot as a string, the way lua_tolstring
            // does, so the type is checked after the read.
            EXPECT_EQ(lua_type(state, 1), LUA_TSTRING) << "a number is converted in place";
        } else {
            EXPECT_EQ(text, nullptr);
            EXPECT_EQ(length, 0u);
        }
        // Empties the stack so the next case's value again lands at index 1.
        lua_settop(state, 0);
    }

    // NaN is no number in any range.
    lua_pushnumber(state, std::nan(""));
    // NaN fails every range check and so takes the out-of-range result, INT_MIN.
    EXPECT_EQ(ScriptArgInt(state, 1), INT_MIN);
    EXPECT_TRUE(std::isnan(ScriptArgFloat(state, 1)));
    // Beyond the arguments given.
    EXPECT_EQ(ScriptArgInt(state, 5), 0);
    EXPECT_EQ(ScriptArgText(state, 5), nullptr);
    lua_close(state);
}

// A native function that reads a required int from argument 1 and required text from argument 2. A
// failed read raises before anything is pushed, so the chunk never sees a partial result.
int ReadRequired(lua_State* state) {
    lua_pushinteger(state, ScriptRequiredInt(state, 1));
    lua_pushstring(state, ScriptRequiredText(state, 2));
    return 2;
}

// The required readers take what the lenient ones take and raise the argument error otherwise.
TEST(PScriptArguments, RequiredArgumentsRaiseTheArgumentError) {
    // "1e300" is accepted and yields INT_MIN, and '' is valid text, so the concatenation is just
    // "-2147483648". nil, 'abc' and a table are refused.
    const struct {
        const char* arguments;
        const char* result;   // null: an error
    } cases[] = {
        {"-2.7, 'a'", "-2a"},
        {"'12.9', 5", "125"},
        {"1e300, ''", "-2147483648"},
        {"nil, 'a'", nullptr},
        {"'abc', 'a'", nullptr},
        {"1, nil", nullptr},
        {"1, {}", nullptr},
    };
    lua_State* state = luaL_newstate();
    lua_register(state, "ReadRequired", ReadRequired);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Concatenating both results in Lua reduces each case to one string to compare.
        const std::string chunk = std::string("local n, t = ReadRequired(") + c.arguments + ") return n .. t";
        const int status = luaL_dostring(state, chunk.c_str());
        if (c.result) {
            ASSERT_EQ(status, 0) << lua_tostring(state, -1);
            EXPECT_STREQ(lua_tostring(state, -1), c.result);
        } else {
            EXPECT_NE(status, 0);
            // luaL_argerror messages begin with "bad argument", so finding that text shows the
            // required reader raised it.
            EXPECT_NE(std::string(lua_tostring(state, -1)).find("bad argument"), std::string::npos);
        }
        lua_settop(state, 0);
    }
    lua_close(state);
}

// The test expects 1000 slots to be granted and 100000 or 2^40 to be refused, each time with a
// false result and no Lua error.
TEST(PScriptArguments, ResultRoomIsCheckedWithoutRaising) {
    lua_State* state = luaL_newstate();
    EXPECT_TRUE(ScriptReserveResults(state, 1000));
    EXPECT_FALSE(ScriptReserveResults(state, 100000));
    EXPECT_FALSE(ScriptReserveResults(state, std::size_t{1} << 40));
    // A refusal leaves the state usable.
    lua_pushinteger(state, 5);
    EXPECT_EQ(lua_tointeger(state, -1), 5);
    lua_close(state);
}

}
