/*
 * Tests how native function tables are registered and how objects cross into and out of scripts.
 * One test installs the engine table and the game's two tables and runs a script through the
 * shared script fixture to see which function wins each name. The others check that light userdata
 * converts back to an object only when it points at a live object of the expected class, and that
 * addresses round-trip through decimal text, which a Lua number can hold.
 */
#include "Script/Host/PScriptFunctions.h"

#include <cstdint>

#include "Script/ScriptTestSupport.h"

namespace {

using scripttest::Records;
using scripttest::ScriptFixture;

// Each template character gets its own native function returning that character as a one-letter
// string, so the script's output shows which table supplied each name.
template <char TAG>
int ReturnTag(lua_State* state) {
    const char text[] = {TAG, 0};
    lua_pushstring(state, text);
    return 1;
}

class PScriptFunctions : public ScriptFixture {
protected:
    // The game tables are cleared before the base teardown so that they do not carry over into
    // later tests.
    void TearDown() override {
        SetScriptFunctionTable(ScriptFunctionTable::GAME, nullptr);
        SetScriptFunctionTable(ScriptFunctionTable::GAME2, nullptr);
        ScriptFixture::TearDown();
    }
};

// The engine's table goes in first, then the game's two; a later name replaces an earlier one,
// whatever order the tables were installed in.
TEST_F(PScriptFunctions, LaterTablesWinOnEqualNames) {
    const SPScriptFunction game2[] = {{"C", ReturnTag<'3'>}, {nullptr, nullptr}};
    const SPScriptFunction game[] = {{"B", ReturnTag<'2'>}, {"C", ReturnTag<'2'>}, {nullptr, nullptr}};
    const SPScriptFunction engine[] = {{"Record", scripttest::Record}, {"A", ReturnTag<'1'>},
                                       {"B", ReturnTag<'1'>}, {nullptr, nullptr}};
    // The tables are installed in reverse order. The result "123" still follows table order: A
    // exists only in the engine table, B is overridden by the game table, and C is overridden by
    // the second game table.
    SetScriptFunctionTable(ScriptFunctionTable::GAME2, game2);
    SetScriptFunctionTable(ScriptFunctionTable::GAME, game);
    SetScriptFunctionTable(ScriptFunctionTable::ENGINE, engine);
    WriteScript("main", "Record(A() .. B() .. C())");
    CPRef<CPLuaScript> script = LoadScript("main");
    ASSERT_TRUE(m_kernel->AddTask(script));

    RunFrames(1);

    EXPECT_EQ(Records(), std::vector<std::string>{"123"});
}

// A script can hand over any value as an object; only the address of a live object of the
// expected class comes through.
TEST_F(PScriptFunctions, ObjectArgumentsAreChecked) {
    // The script and task stay alive for the whole test. "gone" is released at the end of the
    // block and garbage is collected, and from then on its address must not convert.
    CPRef<CPLuaScript> script(new CPLuaScript);
    CPRef<CPTask> task(new scripttest::CRecordingTask("task", 1));
    void* collected = nullptr;
    {
        CPRef<CPTask> gone(new scripttest::CRecordingTask("gone", 1));
        collected = gone.Get();
    }
    CollectGarbage();
    int notAnObject = 0;

    lua_State* state = luaL_newstate();
    lua_pushlightuserdata(state, script.Get());
    lua_pushlightuserdata(state, task.Get());
    lua_pushlightuserdata(state, collected);
    lua_pushlightuserdata(state, &notAnObject);
    lua_pushlightuserdata(state, nullptr);
    // Slots 6 and 7 hold the script's address as a number and as text. The converter accepts only
    // light userdata, so both read as null, as do the dead object in slot 3, the int in 4, null in
    // 5 and the empty slot 8.
    lua_pushnumber(state, static_cast<lua_Number>(reinterpret_cast<std::intptr_t>(script.Get())));
    lua_pushstring(state, ScriptAddressText(script.Get()).c_str());

    EXPECT_EQ(ScriptToObjectOf<CPLuaScript>(state, 1), script.Get());
    EXPECT_EQ(ScriptToObject(state, 2), task.Get());
    // The task is live, but it is not a CPLuaScript, so the typed lookup rejects it.
    EXPECT_EQ(ScriptToObjectOf<CPLuaScript>(state, 2), nullptr) << "wrong class";
    for (int index = 3; index <= 8; ++index)
        EXPECT_EQ(ScriptToObject(state, index), nullptr) << "index " << index;
    lua_close(state);
}

TEST(PScriptFunctionsAddress, TextRoundTripsSixtyFourBitAddresses) {
    int local = 0;
    const struct {
        const void* address;
        const char* text;
    } cases[] = {
        {nullptr, "0"},
        {reinterpret_cast<const void*>(std::uintptr_t{0x7ffddeadbeef}), "140728339381999"},
        {reinterpret_cast<const void*>(std::uintptr_t{0x123456789abc}), "20015998343868"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Addresses are written as unsigned decimal, and null becomes "0".
        EXPECT_EQ(ScriptAddressText(c.address), c.text);
        EXPECT_EQ(ScriptTextToAddress(c.text), c.address);
    }
    // A real stack address also survives the trip to text and back.
    EXPECT_EQ(ScriptTextToAddress(ScriptAddressText(&local).c_str()), &local);
    // Read as atoi reads.
    EXPECT_EQ(ScriptTextToAddress("  42xyz"), reinterpret_cast<void*>(42));
    EXPECT_EQ(ScriptTextToAddress("abc"), nullptr);
    EXPECT_EQ(ScriptTextToAddress(""), nullptr);
    // The text parses to an address, but no live object sits there, so the object lookup gives
    // null.
    EXPECT_EQ(ScriptAddressToObject(ScriptTextToAddress("12345")), nullptr);

    // The text survives a trip through a script's number unchanged.
    lua_State* state = luaL_newstate();
    const std::string text = ScriptAddressText(&local);
    lua_pushstring(state, text.c_str());
    // lua_tonumber parses the decimal text into a double. The cast back is exact only while the
    // address fits in the 53 bits a double holds exactly.
    const lua_Number number = lua_tonumber(state, -1);
    lua_close(state);
    EXPECT_EQ(static_cast<std::intptr_t>(number), reinterpret_cast<std::intptr_t>(&local));
}

}
