/*
 * Shared helpers for the game's script functions. They read text and number arguments leniently,
 * split a race time in seconds into minutes, seconds and hundredths and push them, and push a
 * string list as a 1-based table. They also set the text or visibility of a screen element by
 * name, skipping names the screen lacks.
 */
#include "ScriptApi/PGameScriptConventions.h"

#include <cstdint>

#include "Core/Base/PLog.h"
#include "Interface/PInterface.h"
#include "Script/Host/PScriptArguments.h"

namespace {

// The float nearest 1/60, as minutes are split off.
constexpr float MINUTES_PER_SECOND = 0.016666668f;

}

int ScriptDoNothing(lua_State*) {
    return 0;
}

std::string ScriptArgString(lua_State* state, int index) {
    std::size_t length = 0;
    const char* text = ScriptArgText(state, index, &length);
    // A null text (absent argument) gives the empty string; the length keeps any embedded zero
    // bytes.
    return text ? std::string(text, length) : std::string();
}

bool ScriptArgIsNumberOrTell(lua_State* state, int index, const char* function, const char* quantity, double kept) {
    if (lua_isnumber(state, index))
        return true;
    // The logged value is a quoted string, empty when absent, otherwise the Lua type name.
    const std::string given = lua_type(state, index) == LUA_TSTRING ? QuoteForLog(lua_tostring(state, index))
                              : lua_isnone(state, index)            ? std::string()
                                                                    : std::string(luaL_typename(state, index));
    LogWarning("Script", "%s(%s): not a number, no %s; %g kept", function, given.c_str(), quantity, kept);
    return false;
}

SPRaceTime SplitRaceTime(float seconds) {
    SPRaceTime time;
    time.seconds = ScriptTruncateToInt(seconds);
    // For 3725.25: seconds 3725; the fraction 0.25 is exact, so hundredths is 25.
    time.hundredths = ScriptTruncateToInt((seconds - static_cast<float>(time.seconds)) * 100.0f);
    if (time.seconds >= 60) {
        // For 3725: minutes is 62, and the next line leaves 3725 - 3720 = 5 seconds.
        time.minutes = ScriptTruncateToInt(static_cast<float>(time.seconds) * MINUTES_PER_SECOND);
        // In 64 bits: near the top of the range the float rounding makes 60 m exceed s.
        time.seconds = static_cast<int>(time.seconds - std::int64_t{60} * time.minutes);
    }
    return time;
}

int ScriptPushRaceTime(lua_State* state, float seconds) {
    const SPRaceTime time = SplitRaceTime(seconds);
    lua_pushnumber(state, time.minutes);
    lua_pushnumber(state, time.seconds);
    lua_pushnumber(state, time.hundredths);
    return 3;
}

void ScriptPushTextTable(lua_State* state, const std::vector<std::string>& texts) {
    lua_newtable(state);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // After the key and value are pushed, the new table sits at -3.
        lua_pushnumber(state, static_cast<lua_Number>(i + 1));
        lua_pushlstring(state, texts[i].data(), texts[i].size());
        lua_settable(state, -3);
    }
}

void ScreenSetText(CPInterface& screen, const std::string& name, const std::string& text) {
    if (SPTextEntry* entry = screen.FindText(name)) {
        entry->text = text;
        // Storing the text alone changes nothing visible; the glyphs must be rebuilt from it.
        CPInterface::RebuildText(*entry);
    }
}

void ScreenShowWindow(CPInterface& screen, const std::string& name, bool isVisible) {
    if (CPWindow* window = screen.FindControl(name))
        window->SetVisible(isVisible);
}
