/*
 * Splits borrowed bytes into trimmed lines, drops comment lines and blank lines, and marks
 * bracketed lines as sections by stripping their brackets.
 */
#include "Core/Base/PTextReader.h"

#include "Core/Base/PStringHelpers.h"

CPTextReader::CPTextReader(const void* data, std::size_t size)
    : m_data(static_cast<const char*>(data)), m_size(data ? size : 0) {}

void CPTextReader::NextLine() {
    m_line.clear();
    do {
        while (m_position < m_size) {
            char c = m_data[m_position++];
            if (c == '\n' || c == '\0')
                break;
            m_line += c;
        }
        // The order matters: a line with "//" is gone before the block-comment tests see it.
        if (m_line.find("//") != std::string::npos)
            m_line.clear();
        if (m_line.find("/*") != std::string::npos)
            m_inComment = true;
        if (m_line.find("*/") != std::string::npos) {
            m_inComment = false;
            m_line.clear();
        }
        if (m_inComment)
            m_line.clear();
        // Trimming also strips the carriage return of a CR LF line; a line left empty makes the
        // loop read the next one, until the data runs out.
        TrimString(m_line);
    } while (m_line.empty() && m_position < m_size);

    if (m_line.size() >= 2 && m_line.front() == '[' && m_line.back() == ']') {
        m_line = m_line.substr(1, m_line.size() - 2);
        m_isPlainLine = false;
    } else {
        m_isPlainLine = true;
    }
}

bool CPTextReader::ReadLine(std::string& line) {
    NextLine();
    line = m_line;
    return !line.empty();
}
