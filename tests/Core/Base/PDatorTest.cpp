/*
 * Tests CPDator, which holds a pointer to an int or float and sets, prints, adds to, subtracts
 * from and compares it through text. Parsing takes the leading number of the text and ignores what
 * follows. A text with no leading number, or one out of range, returns false and leaves the
 * variable as it was. Printing follows the default stream format, and neither parsing nor printing
 * may depend on the process locale.
 */
#include "Core/Base/PDator.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

TEST(PDator, IntParsesLeadingNumberOrKeepsValue) {
    // "2=3", "3.9" and "1e3" stop at the first character an int cannot take, giving 2, 3 and 1.
    // 99999999999 exceeds int and fails instead of being cut down.
    const struct { const char* text; bool ok; int want; } cases[] = {
        {"350", true, 350},   {"-7", true, -7},  {"+4", true, 4},   {"  12", true, 12},
        {"2=3", true, 2},     {"3.9", true, 3},  {"1e3", true, 1},  {"", false, 99},
        {"junk", false, 99},  {"=5", false, 99}, {"99999999999", false, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int variable = 99;
        CPDator<int> dator(&variable);
        EXPECT_EQ(dator.SetFromString(c.text), c.ok);
        EXPECT_EQ(variable, c.want);
    }
}

TEST(PDator, FloatParsesLeadingNumberOrKeepsValue) {
    // "0,5" parses only the 0 before the comma. "nan" is refused, and 1e999 overflows float and
    // fails.
    const struct { const char* text; bool ok; float want; } cases[] = {
        {"0.5", true, 0.5f}, {"-.25", true, -0.25f}, {"1e-7", true, 1e-7f}, {"3", true, 3.0f},
        {"0,5", true, 0.0f}, {"", false, 9.0f},      {"nan", false, 9.0f},  {"1e999", false, 9.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        float variable = 9.0f;
        CPDator<float> dator(&variable);
        EXPECT_EQ(dator.SetFromString(c.text), c.ok);
        EXPECT_EQ(variable, c.want);
    }
}

TEST(PDator, ToStringAsDefaultStream) {
    // Default stream precision is six significant digits, so 1234567 prints as 1.23457e+06.
    const struct { float value; const char* want; } floats[] = {
        {0.5f, "0.5"}, {0.2f, "0.2"}, {0.0f, "0"}, {-1.5f, "-1.5"}, {1234567.0f, "1.23457e+06"}, {1e-7f, "1e-07"},
    };
    for (const auto& c : floats) {
        float variable = c.value;
        EXPECT_EQ(CPDator<float>(&variable).ToString(), c.want);
    }
    int variable = -2147483647 - 1;
    EXPECT_EQ(CPDator<int>(&variable).ToString(), "-2147483648");
}

TEST(PDator, AddSubtractAndCompare) {
    int number = 10;
    CPDator<int> dator(&number);
    // 10 + 5 - 20 gives -5, and the failed Add of "x" leaves it there.
    EXPECT_TRUE(dator.Add("5"));
    EXPECT_TRUE(dator.Subtract("20"));
    EXPECT_FALSE(dator.Add("x"));
    EXPECT_EQ(number, -5);
    number = 2147483647;
    EXPECT_TRUE(dator.Add("1"));   // wraps instead of overflowing
    EXPECT_EQ(number, -2147483647 - 1);

    float real = 0.5f;
    CPDator<float> realDator(&real);
    EXPECT_TRUE(realDator.Add("0.25"));
    EXPECT_EQ(real, 0.75f);
    EXPECT_TRUE(realDator.Equals("0.75"));
    // These expectations make Equals a comparison of text: "0.750" parses to 0.75 but differs from
    // the printed "0.75".
    EXPECT_FALSE(realDator.Equals("0.750"));
    EXPECT_TRUE(realDator.Differs("0.750"));
    EXPECT_FALSE(realDator.IsList());
    EXPECT_EQ(realDator.GetClassName(), "CPDator");
}

// Numbers in config.cfg keep their point even when the process runs under a locale whose
// decimal separator is a comma.
TEST(PDator, IgnoresCommaDecimalLocale) {
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"};
    const char* found = nullptr;
    for (const char* name : names) {
        if (std::setlocale(LC_NUMERIC, name)) {
            found = name;
            break;
        }
    }
    if (!found)
        GTEST_SKIP() << "no comma-decimal locale installed";
    // Both the C numeric locale and the C++ global locale are switched, so both C conversions and
    // stream conversions would see a comma separator.
    std::locale previous = std::locale::global(std::locale(found));
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');

    float variable = 0.0f;
    CPDator<float> dator(&variable);
    bool ok = dator.SetFromString("0.5");
    std::string text = dator.ToString();
    variable = 1234.5f;
    std::string large = dator.ToString();

    // The results were gathered earlier and are checked only after both locales are restored, so
    // later tests run under the earlier locale.
    std::locale::global(previous);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, "0.5");
    EXPECT_EQ(large, "1234.5");
}
