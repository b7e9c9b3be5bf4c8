#pragma once
#include <string>
#include <vector>

#include "Platform/Math/D3DXTypes.h"

// One sky file of Data\Clouds, read line by line in a fixed order. The shared text reader gives
// the lines (comments, blank lines and brackets dealt with); each line is split at single spaces
// with double-quote quoting. Its first field is a key that is never looked at: a value is known
// only by its position, so every Read call takes the next line, whatever it says. Numbers are
// read with atoi and atof (missing or malformed ones read 0), a name is the line's second field
// whole. Past the last line every read gives 0 or an empty name; the first such read is logged.
class CPSkyFile {
public:
    // Reads "Data\Clouds\" + name (loose file first, then the packs, not unscrambled). False
    // when it cannot be read, or (logged) when the name leaves the folder.
    bool Open(const std::string& name);
    // For readers of bytes already in memory (tests, fuzzing): the lines of that text.
    void OpenText(const std::string& name, const char* data, std::size_t size);

    int ReadInt();
    float ReadFloat();
    // Three values of one line.
    D3DXVECTOR3 ReadVector();
    // Two values of one line.
    void ReadInts(int* first, int* second);
    void ReadFloats(float* first, float* second);
    std::string ReadName();
    // A count line: below 0 reads as 0; above the lines left as the lines left. Every element of
    // a counted group takes at least one line, so the elements beyond that would all lie past the
    // end of the file; the cut keeps a huge count in a short file from costing memory and time.
    int ReadCount();

    // True once every line has been read.
    bool IsAtEnd() const { return m_next >= m_lines.size(); }
    int GetLinesLeft() const { return static_cast<int>(m_lines.size() - m_next); }
    // True once a read found no line left.
    bool HasEndedEarly() const { return m_hasEndedEarly; }
    const std::string& GetName() const { return m_name; }

private:
    // The next line's fields; empty past the end.
    const std::vector<std::string>& NextFields();
    const std::string& Field(std::size_t index) const;

    std::string m_name;
    std::vector<std::string> m_lines;
    std::size_t m_next = 0;
    std::vector<std::string> m_fields;
    bool m_hasEndedEarly = false;
};
