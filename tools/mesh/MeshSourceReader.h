#pragma once
#include <string>

#include "mesh/MeshFile.h"

// Reads the mesh tool's text source (README.md beside this file describes it): OBJ's v, vt, vn
// and f lines, plus lines of our own for the format, node nesting, boxes, placement, body and
// geometry records, vertex-animation frames, part-animation key tracks, named transforms,
// vertex colours and raw vertex and index records.
class CMeshSourceReader {
public:
    // Fills the model from the text. False, with GetError as "line N: what", on the first line
    // that is malformed or does not belong where it stands; the model then means nothing.
    bool Read(const std::string& text, SMeshFile* file);
    const std::string& GetError() const { return m_error; }

private:
    std::string m_error;
};
