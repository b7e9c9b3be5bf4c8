/*
 * Checks the key name table against fixed code and name pairs in both directions. It also checks
 * that each of its 118 named codes has a distinct name, with the undefined name in every other
 * slot. Lookups must match whole names with exact case, and codes outside the table read as
 * undefined.
 */
#include "Input/KeyNames.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

TEST(KeyNames, NamesAndCodesMatchTheFileFormat) {
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {0x00, "undefined key"}, {0x01, "Esc"},          {0x0B, "0"},          {0x2B, "\\"},
        {0x33, ","},             {0x27, ";"},            {0x47, "NumPad 7"},   {0x53, "NumPad ."},
        {0x8D, "Numpad ="},      {0x90, "CircumFlex"},   {0x9C, "NumPad Enter"}, {0xB3, "Numpad ,"},
        {0xB5, "Numpad /"},      {0xC8, "Up"},           {0xD3, "Del"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(GetKeyName(c.code), c.name);
        EXPECT_EQ(FindKeyCode(c.name), c.code);
    }
}

TEST(KeyNames, TableHoldsEachNameOnceAndUndefinedElsewhere) {
    std::set<std::string> names;
    int named = 0;
    for (int code = 0; code < KEY_NAME_COUNT; ++code) {
        const std::string name = g_keyNames[static_cast<std::size_t>(code)];
        if (name == UNDEFINED_KEY_NAME)
            continue;
        ++named;
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    EXPECT_EQ(named, 118);
    // Codes between named ones carry the undefined name.
    EXPECT_STREQ(GetKeyName(0x54), UNDEFINED_KEY_NAME);
    EXPECT_STREQ(GetKeyName(0xCA), UNDEFINED_KEY_NAME);
}

TEST(KeyNames, LookupIsExactAndCodesBeyondTheTableAreUndefined) {
    // The table's own mixed spellings, such as "NumPad 7" beside "Numpad =", must be matched
    // letter for letter; a trailing space or a partial name fails too.
    for (const char* name : {"esc", "ESC", "Numpad 7", "NumPad =", "Esc ", "", "Enter2"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FindKeyCode(name), -1);
    }
    for (int code : {-1, 0xD4, 0xDB, 0xFF, 256}) {
        SCOPED_TRACE(code);
        EXPECT_STREQ(GetKeyName(code), UNDEFINED_KEY_NAME);
    }
}
