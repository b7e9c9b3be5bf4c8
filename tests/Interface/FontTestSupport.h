#pragma once
#include <string>
#include <vector>

#include "Core/Base/PLog.h"

// Font description texts for the font tests, and a catcher of diagnostic lines.

// The four header lines of a .fnt text followed by the glyph lines, each ended by a line feed.
inline std::string FontText(int width, int height, int x, int y, const std::vector<std::string>& glyphLines) {
    std::string text = "width\t" + std::to_string(width) + "\nheight\t" + std::to_string(height) + "\nx\t" +
                       std::to_string(x) + "\ny\t" + std::to_string(y) + "\n";
    for (const std::string& line : glyphLines)
        text += line + "\n";
    return text;
}

// Collects the diagnostic lines written while it lives.
class CLogCatcher {
public:
    CLogCatcher() {
        m_previous = GetLog()->SetSink([this](int, const std::string& line) { m_lines.push_back(line); });
    }
    ~CLogCatcher() { GetLog()->SetSink(m_previous); }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
    CPLog::Sink m_previous;
};
