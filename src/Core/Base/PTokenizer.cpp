#include "Core/Base/PTokenizer.h"

#include "Core/Base/PStringHelpers.h"

namespace {

// Two characters that make CPTextReader drop the line holding them: "//", "/*" and "*/".
bool IsCommentPair(char first, char second) {
    return (first == '/' && (second == '/' || second == '*')) || (first == '*' && second == '/');
}

}

CPTokenizer::CPTokenizer(const std::string& text, const std::string& separator, bool isQuoting)
    : m_text(text), m_separator(separator), m_isQuoting(isQuoting) {
    TrimString(m_text);
}

std::vector<std::string> CPTokenizer::Split(const std::string& text, const std::string& separator,
                                            bool isQuoting) {
    std::vector<std::string> fields;
    CPTokenizer tokenizer(text, separator, isQuoting);
    std::string field;
    while (tokenizer.NextToken(field))
        fields.push_back(field);
    return fields;
}

bool CPTokenizer::NextToken(std::string& token) {
    token.clear();
    if (m_position >= m_text.size())
        return false;

    bool isQuoted = false;
    std::size_t matched = 0;   // separator characters held back so far
    // Held-back characters turned out not to be a separator: they are field data.
    auto putBack = [&] {
        token.append(m_separator, 0, matched);
        matched = 0;
    };
    bool isSeparated = false;
    while (m_position < m_text.size() && !isSeparated) {
        char c = m_text[m_position++];
        if (isQuoted) {
            if (c != '"') {
                token += c;
            } else if (m_position < m_text.size() && m_text[m_position] == '"') {
                token += '"';
                ++m_position;
            } else {
                isQuoted = false;
            }
        } else if (m_isQuoting && c == '"') {
            putBack();
            isQuoted = true;
        } else if (matched < m_separator.size() && c == m_separator[matched]) {
            if (++matched == m_separator.size())
                isSeparated = true;
        } else {
            putBack();
            token += c;
        }
    }
    // The text ended in the middle of a separator: what was held back belongs to the field.
    if (!isSeparated)
        putBack();

    if (token != " ")
        TrimString(token);
    return true;
}

std::string CPTokenizer::QuoteField(const std::string& text, const std::string& specials) {
    auto needsQuotes = [&](char c) { return c == '"' || specials.find(c) != std::string::npos; };
    bool isOpen = !text.empty() && (IsSpace(text.front()) || IsSpace(text.back()));
    for (char c : text)
        isOpen = isOpen || needsQuotes(c);
    std::string quoted = isOpen ? "\"" : "";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i > 0 && IsCommentPair(text[i - 1], c)) {
            // Split the pair with a quote character. The second character goes outside the
            // quoted part, so that no closing quote is ever directly followed by an opening one
            // (two quotes in a row would read as one quote character).
            quoted += isOpen ? "\"" : "\"\"";
            isOpen = false;
            quoted += c;
            continue;
        }
        if (!isOpen && needsQuotes(c)) {
            quoted += '"';
            isOpen = true;
        }
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    if (isOpen)
        quoted += '"';
    return quoted;
}
