/*
 * Tests for the tokenizer, which splits one line into fields by a separator of one or more
 * characters and can take double-quoted parts. Split calls NextToken until it returns false and
 * collects each token on the way. The single-character and long-separator cases show how the
 * tokenizer trims blanks, where it leaves empty fields and how it handles a partial separator
 * match. The QuoteField cases write a field, pass it through CPTextReader as one line of a file,
 * and check that splitting that line gives the original field back.
 */
#include "Core/Base/PTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Base/PTextReader.h"

namespace {

// isQuoting is true by default, so quotes group text unless a case turns quoting off.
std::vector<std::string> Split(const std::string& text, const std::string& separator, bool isQuoting = true) {
    CPTokenizer tokenizer(text, separator, isQuoting);
    std::vector<std::string> tokens;
    // The token starts as "stale", and the check after the loop expects it to be empty. This shows
    // that the final NextToken call, the one that returns false, also clears the output string.
    std::string token = "stale";
    while (tokenizer.NextToken(token))
        tokens.push_back(token);
    EXPECT_EQ(token, "");
    return tokens;
}

using Tokens = std::vector<std::string>;

}  // namespace

// Each field has its blanks trimmed, but a field that is exactly one space is kept. A leading
// separator gives an empty first field, while a trailing separator gives no empty last field. With
// an empty separator the whole text comes back as one token.
TEST(PTokenizer, SingleCharacterSeparators) {
    const struct { const char* text; const char* separator; Tokens want; } cases[] = {
        {"a;b;", ";", {"a", "b"}},
        {";a", ";", {"", "a"}},
        {"a;;b", ";", {"a", "", "b"}},
        {"", ";", {}},
        {" \t ", ";", {}},
        {" a ; b\t;c ", ";", {"a", "b", "c"}},
        {"a; ;b", ";", {"a", " ", "b"}},          // a single space survives
        {"a;  ;b", ";", {"a", "", "b"}},          // two spaces do not
        {" a  b ", " ", {"a", "", "b"}},          // the text is trimmed before splitting
        {"a\tb\t", "\t", {"a", "b"}},
        {"snow_2_x", "_", {"snow", "2", "x"}},
        {"a", "", {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " by " + testing::PrintToString(c.separator));
        EXPECT_EQ(Split(c.text, c.separator), c.want);
    }
}

// With quoting on, a quoted part may start in the middle of a field and joins the text around it.
// A doubled quote inside quotes gives one quote character. With quoting off, quotes are ordinary
// characters.
TEST(PTokenizer, Quoting) {
    const struct { const char* text; bool isQuoting; Tokens want; } cases[] = {
        {"\"a,b\",c", true, {"a,b", "c"}},
        {"\"a,b\",c", false, {"\"a", "b\"", "c"}},
        {"\"say \"\"hi\"\"\",x", true, {"say \"hi\"", "x"}},
        {"\"\"\"\"", true, {"\""}},
        {"\"\"", true, {""}},
        {"ab\"c,d\"ef,g", true, {"abc,def", "g"}},    // a quoted part inside a field
        {"\" \",b", true, {" ", "b"}},                 // a quoted single space
        {"\"  x  \"", true, {"x"}},                    // quoted blanks are still trimmed
        {"a,\"b,c", true, {"a", "b,c"}},               // an open quote runs to the end
        {"a\"\"b", true, {"ab"}},                      // outside a quote "" is an empty quoted part
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Split(c.text, ",", c.isQuoting), c.want);
    }
}

// A separator counts only when all of its characters match. So "a:::b" splits at the first "::"
// and leaves ":b", and an unfinished match stays in the field.
TEST(PTokenizer, LongSeparators) {
    const struct { const char* text; const char* separator; Tokens want; } cases[] = {
        {"a::b::c", "::", {"a", "b", "c"}},
        {"a:b::c", "::", {"a:b", "c"}},               // a partial match is kept in the field
        {"a:::b", "::", {"a", ":b"}},
        {"a::b:", "::", {"a", "b:"}},                 // the text ends mid-separator: kept
        {"a:\"::\"::b", "::", {"a:::", "b"}},
        {"ab", "abc", {"ab"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " by " + c.separator);
        EXPECT_EQ(Split(c.text, c.separator), c.want);
    }
}

TEST(PTokenizer, QuotedFieldsComeBackUnchanged) {
    // Also through a text-reader line, where a comment pair anywhere would drop the line.
    const char* const fields[] = {"plain", ",", "a;b", "say \"hi\"", "\"", "Numpad ,", "", " ",
                                  "a//b", "///", "/*", "*/", "*/*", "x;//", "//;\"", "/\"/", "/"};
    for (const char* field : fields) {
        SCOPED_TRACE(field);
        // Each field is quoted for both ';' and ','. It is tried first on a line and also in the
        // middle of a line. The either-or check below accepts whichever layout produced the
        // tokens.
        for (const std::string& line : {CPTokenizer::QuoteField(field, ";,") + ";" + CPTokenizer::QuoteField("next", ";,"),
                                        "first;" + CPTokenizer::QuoteField(field, ";,") + ";next"}) {
            const std::string file = line + "\r\nafter\r\n";
            CPTextReader reader(file.data(), file.size());
            std::string read;
            ASSERT_TRUE(reader.ReadLine(read)) << line;
            const Tokens tokens = Split(read, ";");
            EXPECT_TRUE(tokens == (Tokens{field, "next"}) || tokens == (Tokens{"first", field, "next"})) << line;
            // Reading "after" as the next line shows two things: the quoted text did not drop the
            // line as a comment, and it did not open a block comment that would hide later lines.
            ASSERT_TRUE(reader.ReadLine(read));
            EXPECT_EQ(read, "after");
        }
    }
    // A field with no separator and no quote comes back unchanged. A quote is doubled and the
    // whole field is wrapped in quotes.
    EXPECT_EQ(CPTokenizer::QuoteField("plain", ","), "plain");
    EXPECT_EQ(CPTokenizer::QuoteField("a\"b", ","), "\"a\"\"b\"");
}
