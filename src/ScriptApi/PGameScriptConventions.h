#pragma once
#include <string>
#include <vector>

#include <lua.hpp>

// What the game's script functions share beyond Script/Host/PScriptArguments.h (argument kinds and
// the rule to raise errors before anything with a destructor exists).
//
// Argument kinds as the game's functions use them: a required text (string or number, any other
// value ends the calling script), a text (string or number; an absent one reads as the empty
// text), a number (narrowed to a float, or truncated to a 32-bit integer), a flag (only nil and
// false are false), an object (through the registry check), and optional arguments tested by
// their type or by the count of arguments. Extra arguments are ignored.

// The one body of several functions that have no effect whatever the arguments.
int ScriptDoNothing(lua_State* state);

// A text argument as a string: the empty text when it is absent (neither a string nor a
// number). Creates a string: read every required argument before it.
std::string ScriptArgString(lua_State* state, int index);

// Whether a number argument of a setter is a number as the scripts read numbers: a number, or a
// text that reads as one (" 2 ", "0x10"). A value that is none (nothing given, nil, a table, a
// flag, a text such as "fast") would read as 0, a silent change from a typo: the setter refuses
// it instead. False then, after one line under "Script" naming the function, what it was given
// and the value it keeps: SetTemp("fast"): not a number, no time scale; 1 kept.
bool ScriptArgIsNumberOrTell(lua_State* state, int index, const char* function, const char* quantity, double kept);

// A race time as the scripts see it: whole seconds s and hundredths h of the time, and, from 60
// seconds on, minutes split off the seconds (no hours: 3725.25 s is 62, 5, 25). Single
// precision throughout; times beyond the 32-bit range give meaningless but defined values.
struct SPRaceTime {
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
};
SPRaceTime SplitRaceTime(float seconds);
// Pushes minutes, seconds and hundredths of the time; returns 3, the count of results.
int ScriptPushRaceTime(lua_State* state, float seconds);

// Pushes a new table mapping 1, 2, ... to the texts. It is built on the top of the stack, so
// the arguments below it do not matter.
void ScriptPushTextTable(lua_State* state, const std::vector<std::string>& texts);

class CPInterface;

// Screen elements by name, as the display functions drive them: a name the screen lacks is
// skipped. The text is stored and its glyphs rebuilt; the window shows once the quads are
// rebuilt.
void ScreenSetText(CPInterface& screen, const std::string& name, const std::string& text);
void ScreenShowWindow(CPInterface& screen, const std::string& name, bool isVisible);

// Drops the track node GetPlayerSplineAngle searches from, with the level it belongs to: the
// level functions call it whenever a level goes.
void ForgetRememberedTrackNode();

// Drops the lightning strikes StartLighting made: they go with the level they strike in.
void ReleaseLightnings();
