#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "mesh/MeshFile.h"

// Reads a binary geometry or part-animation file back into the model (the layouts are in
// MeshWriter.h), for the dump command. The file comes from outside, so nothing is trusted: every
// count is compared with the bytes left before anything is allocated for it, node names must end
// within their 260-byte field, string names are at most 260 bytes, indices must name a vertex of
// their mesh or frame, and trees deeper than MESH_MAX_DEPTH are refused.
class CMeshReader {
public:
    // False, with GetError naming the byte offset and the fault, when the file is malformed; the
    // model is then partly filled and means nothing. Two things the game reads past are kept as
    // notes in GetWarning instead: a named-transform table cut short (its whole entries are kept)
    // and bytes after the data.
    bool Read(const std::uint8_t* data, std::size_t size, EMeshFormat format, SMeshFile* file);
    const std::string& GetError() const { return m_error; }
    const std::string& GetWarning() const { return m_warning; }

private:
    std::string m_error;
    std::string m_warning;
};
