/*
 * Reads a sky file into memory as lines, then hands out one value per call from the next line.
 * Open checks the name, loads the file from the clouds folder and passes the text to OpenText,
 * which resets the cursor and the early-end flag and splits the text into lines. Each Read call
 * goes through NextFields, which splits the next line, and Field, which picks one field by index
 * or an empty one.
 */
#include "DynamicSky/PSkyFile.h"

#include <cstdlib>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PTextReader.h"
#include "Core/Base/PTokenizer.h"
#include "Platform/System/PathResolver.h"

namespace {

constexpr const char* FOLDER = "Data\\Clouds\\";

}  // namespace

bool CPSkyFile::Open(const std::string& name) {
    // Reset before the checks, so a failed Open keeps no lines of an earlier file and every later
    // read gives 0.
    m_name = name;
    m_lines.clear();
    m_next = 0;
    m_hasEndedEarly = false;
    // The name is checked before it is joined to the folder.
    if (!IsContainedFileName(name)) {
        LogWarning("Sky", "%s: the name leaves the folder %s, not read", QuoteForLog(name).c_str(), FOLDER);
        return false;
    }
    CPInputFile file(FOLDER + name, false);
    if (FAILED(file.Load()))
        return false;
    OpenText(name, file.GetText(), file.GetSize());
    return true;
}

void CPSkyFile::OpenText(const std::string& name, const char* data, std::size_t size) {
    m_name = name;
    m_lines.clear();
    m_next = 0;
    m_hasEndedEarly = false;
    CPTextReader reader(data, size);
    std::string line;
    while (reader.ReadLine(line))
        m_lines.push_back(line);
}

const std::vector<std::string>& CPSkyFile::NextFields() {
    m_fields.clear();
    if (m_next < m_lines.size())
        m_fields = CPTokenizer::Split(m_lines[m_next++], " ", true);
    else if (!m_hasEndedEarly) {
        // Only the first read past the end logs; later ones return the empty fields silently.
        m_hasEndedEarly = true;
        LogWarning("Sky", "%s: ends before its layout does; the missing values read as 0",
                   QuoteForLog(m_name).c_str());
    }
    return m_fields;
}

const std::string& CPSkyFile::Field(std::size_t index) const {
    // A static empty string lets a missing field be returned by reference like a real one.
    static const std::string empty;
    return index < m_fields.size() ? m_fields[index] : empty;
}

int CPSkyFile::ReadInt() {
    NextFields();
    // Field 0 is the line's key, so the value is field 1.
    return std::atoi(Field(1).c_str());
}

float CPSkyFile::ReadFloat() {
    NextFields();
    return static_cast<float>(std::atof(Field(1).c_str()));
}

D3DXVECTOR3 CPSkyFile::ReadVector() {
    NextFields();
    return D3DXVECTOR3(static_cast<float>(std::atof(Field(1).c_str())), static_cast<float>(std::atof(Field(2).c_str())),
                       static_cast<float>(std::atof(Field(3).c_str())));
}

void CPSkyFile::ReadInts(int* first, int* second) {
    NextFields();
    *first = std::atoi(Field(1).c_str());
    *second = std::atoi(Field(2).c_str());
}

void CPSkyFile::ReadFloats(float* first, float* second) {
    NextFields();
    *first = static_cast<float>(std::atof(Field(1).c_str()));
    *second = static_cast<float>(std::atof(Field(2).c_str()));
}

std::string CPSkyFile::ReadName() {
    NextFields();
    return Field(1);
}

int CPSkyFile::ReadCount() {
    const int count = ReadInt();
    // The lines left are counted after the count line itself: a count of 1000000 with 12 lines
    // left after it reads as 12.
    if (count < 0)
        return 0;
    return count > GetLinesLeft() ? GetLinesLeft() : count;
}
