#pragma once
#include <string>

// Text clean-up and checks shared by every text format. All of them work on bytes, in place,
// allocate nothing and ignore the process locale: only the ASCII letters change case, and
// only space, tab, line feed and carriage return count as blanks.

// True for space (32), tab (9), line feed (10) and carriage return (13) only.
bool IsSpace(char c);

// Removes IsSpace characters at the start, then at the end; inner blanks stay. Returns text.
std::string& TrimString(std::string& text);

// True when every character is a digit, '.' or '-'. Deliberately loose: the empty text,
// ".." and "--" pass too. Callers use it as a cheap guard before atof.
bool IsNumberString(const std::string& text);

// True when every character is a digit or '-' (also for the empty text).
bool IsIntegerString(const std::string& text);

// A to Z become a to z (and back for StringToUpper); every other byte, those above 127
// included, stays. Returns text.
std::string& StringToLower(std::string& text);
std::string& StringToUpper(std::string& text);
