#pragma once
#include <string>

#include "mesh/MeshFile.h"

// Prints a model as mesh-tool source text: the dump command's output. Vertices and indices are
// printed as raw vert and idx lines and every float in its shortest exact form, so building the
// printed text gives the same bytes back (except the unread words of a plain node's box records,
// which the tool always writes as 0, and a negative track count, which reads as no tracks).
class CMeshSourceWriter {
public:
    static std::string Write(const SMeshFile& file);
};
