/*
 * Pins down the small string helpers: which characters count as blanks, what passes the number and
 * integer checks, and that trimming and case conversion change the string in place and return that
 * same string.
 */
#include "Core/Base/PStringHelpers.h"

#include <gtest/gtest.h>

TEST(PStringHelpers, IsSpaceAcceptsOnlyFourBlanks) {
    // Every char value is tried, including the negative ones that bytes above 127 become where
    // char is signed.
    for (int c = -128; c < 128; ++c) {
        bool want = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        EXPECT_EQ(IsSpace(static_cast<char>(c)), want) << c;
    }
}

TEST(PStringHelpers, TrimString) {
    const struct { const char* text; const char* want; } cases[] = {
        {"", ""},
        {" \t\r\n ", ""},
        {"  a b\t", "a b"},
        {"\r\nkey = value\r\n", "key = value"},
        {"\vx\f", "\vx\f"},   // vertical tab and form feed are not blanks here
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        std::string& result = TrimString(text);
        EXPECT_EQ(&result, &text);
        EXPECT_EQ(text, c.want) << '"' << c.text << '"';
    }
}

TEST(PStringHelpers, NumberAndIntegerChecks) {
    // The table expects any string made only of digits, minus signs and points to pass as a number
    // with no check of its form, and to pass as an integer when it has no point. So empty, ".."
    // and "--" pass.
    const struct { const char* text; bool number; bool integer; } cases[] = {
        {"", true, true},
        {"-3.5", true, false},
        {"-12", true, true},
        {"1.0", true, false},
        {"..", true, false},
        {"--", true, true},
        {"1e5", false, false},
        {"+1", false, false},
        {" 1", false, false},
        {"0x1", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsNumberString(c.text), c.number);
        EXPECT_EQ(IsIntegerString(c.text), c.integer);
    }
}

TEST(PStringHelpers, CaseConversionTouchesAsciiLettersOnly) {
    // '@', '[', '`' and '{' sit just outside the ASCII letter ranges, and the bytes above 127 must
    // come through unchanged.
    std::string text = "Data\\Meshes\\Car_01.RDF \xC4\xE9\xFF@[`{";
    std::string lower = text;
    EXPECT_EQ(&StringToLower(lower), &lower);
    EXPECT_EQ(lower, "data\\meshes\\car_01.rdf \xC4\xE9\xFF@[`{");
    std::string upper = text;
    EXPECT_EQ(&StringToUpper(upper), &upper);
    EXPECT_EQ(upper, "DATA\\MESHES\\CAR_01.RDF \xC4\xE9\xFF@[`{");
}
