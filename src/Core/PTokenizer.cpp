#include "Core/PTokenizer.h"

#include "Core/PStringHelpers.h"

CPTokenizer::CPTokenizer(const std::string& text, const std::string& separator, bool isQuoting)
    : m_text(text), m_separator(separator), m_isQuoting(isQuoting) {
    TrimString(m_text);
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
    if (text.find('"') == std::string::npos && text.find_first_of(specials) == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}
