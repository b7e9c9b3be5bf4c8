#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/MeshFile.h"

// Lays a mesh model out as the game reads it, little-endian:
//   plain/physics file: int32 header, int32 top-node count, the nodes, then the named-transform
//     table when there is one (int32 count, then per entry a string name and 12 floats).
//   plain node: int32 tag, 260-byte name, int32 V, V vertices, int32 I, I uint16 indices,
//     int32 B, B 96-byte boxes, int32 C, C plain nodes.
//   physics node: int32 tag, 260-byte name, 7 floats placement, 13 floats body, V and vertices,
//     I and indices, int32 G, G 52-byte geometry records, int32 C, C physics nodes.
//   animated file: two int32 header words, then the root animated node: 260-byte name, 7 floats
//     placement, 13 floats body, 13 floats box, the vertex-animation block (int32 F, float T, per
//     frame V, vertices, I, indices), G and geometry records, C and C animated nodes.
//   part-animation file: int32 track count, per track a string name, int32 key count and per key
//     a float time and 12 floats.
// Strings are an int32 byte count and the bytes; matrices are stored column by column (m11, m21,
// m31, m41, m12, ...).
class CMeshWriter {
public:
    // The file's bytes. False, with GetError set, when the model cannot be laid out: a node name
    // longer than 259 bytes or holding a zero byte, a track or transform name longer than 260
    // bytes, a tree deeper than MESH_MAX_DEPTH, or an animated file without exactly one root.
    bool Write(const SMeshFile& file, std::vector<std::uint8_t>* bytes);
    const std::string& GetError() const { return m_error; }

    // Appends one vertex-animation block (frame count, time value, frames) of an animated node.
    static void AppendAnimationBlock(const SMeshNode& node, std::vector<std::uint8_t>* bytes);

private:
    bool CheckNode(const SMeshNode& node, int depth);
    bool Fail(const std::string& error);

    std::string m_error;
};
