#pragma once
#include <cstdint>
#include <string>

// The spelling of names and numbers in level sources, shared by the reader and the dump so
// that every value survives the trip through text.
namespace leveltext {

// A float: the shortest decimal that reads back to the same value ("0.1", "-0", "inf"), or for
// a not-a-number its raw bits as "=" and 8 hexadecimal digits, so its sign and payload survive.
std::string FormatFloat(float value);
// Decimal, "nan", "inf", "-inf", with an optional leading "+", or "=" and 8 hexadecimal digits
// of raw bits. False for anything else, trailing characters included.
bool ParseFloat(const std::string& text, float* value);
// A decimal int32 with an optional sign.
bool ParseInt(const std::string& text, std::int32_t* value);

// A name as one field: escaped (backslash as "\\", "/" and every control byte and the blanks at
// either end as "\xHH", since the line reader drops lines holding "//" or "/*" and trims
// fields) and quoted when it holds a blank or a double quote or is empty.
std::string FormatName(const std::string& name);
// Undoes the escapes of a field the tokenizer gave. False for a "\" not followed by "\" or
// "x" and two hexadecimal digits, and for a zero byte (a stored name ends at its first one).
bool ParseName(const std::string& field, std::string* name);

}
