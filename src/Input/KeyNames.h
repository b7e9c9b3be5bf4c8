#pragma once
#include <array>
#include <string>

// The names of the keyboard keys by key code (the index into the keyboard state), as Actions.cfg
// and the key-assign report write them. Names are part of the file format: they are compared
// exactly, capitals and blanks included ("NumPad 7", but "Numpad =").
constexpr int KEY_NAME_COUNT = 212;   // codes 0x00 to 0xD3

// The name every code without a key of its own carries, code 0 included.
constexpr const char* UNDEFINED_KEY_NAME = "undefined key";

// Built at compile time, so it is there before any static initialiser runs and for the whole
// process.
extern const std::array<const char*, KEY_NAME_COUNT> g_keyNames;

// The name of a code; UNDEFINED_KEY_NAME for codes beyond the table (0xD4 and above, negative).
const char* GetKeyName(int code);

// The code of the first entry that equals name exactly (UNDEFINED_KEY_NAME gives 0), or -1 when
// no entry does.
int FindKeyCode(const std::string& name);
