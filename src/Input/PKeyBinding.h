#pragma once
#include <cstdint>
#include <string>

// One key binding: in the keyboard table (indexed by key code) the action a key sends; in the
// action map the line of Actions.cfg an action came from; in the numeric table a numeric line.
class CPKeyBinding {
public:
    CPKeyBinding() = default;
    // A bound record. Numeric: the code is the decimal value of keyText kept as an unsigned
    // byte (what the file writes back; only 0 to 127 index the numeric table, which callers
    // check). Otherwise the code of the key named keyText, or 0 when no key has that name
    // (code 0 is never pressed).
    CPKeyBinding(const std::string& keyText, const std::string& text, bool isNumeric);

    std::uint8_t code = 0;
    // The key's name as the file writes it; the decimal text for a numeric line in the action
    // map; empty in the numeric table.
    std::string keyText;
    // The action name in the keyboard and numeric tables, the action's label in the action map.
    std::string text;
    bool isBound = false;
    bool isNumeric = false;
};
