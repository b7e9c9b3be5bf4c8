#pragma once
#include <cstddef>
#include <string>

// Line reader shared by every text file of the game except config.cfg. It walks bytes it does
// not own (usually a loaded CPInputFile, which must outlive the reader) once, from start to end.
//
// The rules every format relies on:
// - a line ends at a line feed, at a zero byte or at the end of the data; carriage returns
//   stay in the raw line and go with the trimming;
// - a line holding "//" anywhere is dropped whole, and such a line never opens or closes a
//   block comment;
// - a line holding "/*" is dropped and opens a comment; every line up to and including the
//   next line holding "*/" is dropped; a line holding "*/" is dropped even with no comment open;
// - lines are trimmed of blanks, and empty lines are skipped;
// - "[name]" is a section line: the brackets are removed, the inside is not trimmed again;
//   "[]" gives an empty section line, which ends the reading (ReadLine returns false).
// Lines have no length limit: they grow as needed.
class CPTextReader {
public:
    // data may be null when size is 0.
    CPTextReader(const void* data, std::size_t size);

    // The next surviving line into line; false, with line empty, when none is left.
    bool ReadLine(std::string& line);

    // Describes the last line returned: true for an ordinary line, false for a section line.
    bool IsPlainLine() const { return m_isPlainLine; }

private:
    void NextLine();

    const char* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
    std::string m_line;
    bool m_inComment = false;
    bool m_isPlainLine = true;
};
