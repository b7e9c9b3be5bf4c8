#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Splits one text into fields at a separator of one or more characters. The text is trimmed
// first, so blanks at its ends never make empty fields; each field is trimmed too, except a
// field of exactly one space, which is kept as it is.
//
// With quoting on, double quotes group characters, separators included, into the field; two
// double quotes inside a quoted part stand for one; the quotes themselves never enter the
// field, and a quote left open runs to the end of the text.
//
// A separator at the very end gives no empty last field; one at the start, or two in a row,
// give empty fields. Used once, from start to end.
class CPTokenizer {
public:
    // An empty separator makes the whole text one field.
    CPTokenizer(const std::string& text, const std::string& separator, bool isQuoting);

    // The next field into token; false when the text is used up.
    bool NextToken(std::string& token);

    // Every field of the text, in order.
    static std::vector<std::string> Split(const std::string& text, const std::string& separator, bool isQuoting);

    // The text as one field that a quoting tokenizer gives back unchanged, also when it stands
    // in a line of a file that CPTextReader reads: quoted, inner double quotes doubled, when it
    // holds a double quote, any of the given special characters (the separator) or a blank at
    // either end; otherwise as it is. The result never holds "//", "/*" or "*/", which would make
    // the reader drop its line: a quote character goes between the two (closing the quoted part,
    // or an empty quoted part outside one), which the tokenizer takes out again. The specials
    // must not hold '/' or '*' (the second character of a pair is written unquoted).
    static std::string QuoteField(const std::string& text, const std::string& specials);

private:
    std::string m_text;
    std::string m_separator;
    std::size_t m_position = 0;
    bool m_isQuoting;
};
