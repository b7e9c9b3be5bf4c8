#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The mesh tool's model of the game's binary geometry files: what the text source describes,
// what the writer lays out byte for byte and what the reader gives back. Plain data, no checks:
// the source reader and the binary reader fill it only with what the binary can hold.

enum class EMeshFormat {
    PLAIN,            // mesh file of plain nodes (any name not ending in "p3d")
    PHYSICS,          // mesh file of physics nodes (a ".p3d" name)
    ANIMATED,         // animated-mesh file: one animated root node with vertex animations
    PART_ANIMATION,   // part-animation file of "Data\Animations": tracks of key matrices
};

// The name of a format in the source's "format" line ("plain", "physics", "animated", "parts").
const char* MeshFormatName(EMeshFormat format);
// False when the name is none of them.
bool ParseMeshFormatName(const std::string& name, EMeshFormat* format);

// Node names lie in a fixed 260-byte field with their terminating zero; the strings of track and
// transform names are bounded at the same 260 bytes.
constexpr int MESH_NAME_FIELD = 260;
constexpr std::size_t MESH_MAX_NODE_NAME = MESH_NAME_FIELD - 1;
constexpr std::size_t MESH_MAX_STRING_NAME = MESH_NAME_FIELD;
// Deeper node trees are refused by every reader: each level costs stack in a recursive reader.
constexpr int MESH_MAX_DEPTH = 256;

// The 48-byte vertex record: position, normal, diffuse and specular A8R8G8B8 colours, two
// texture-coordinate pairs.
struct SMeshVertex {
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
    std::uint32_t diffuse = 0xffffffffu;
    std::uint32_t specular = 0;
    float uv[2] = {0, 0};
    float uv2[2] = {0, 0};
};
constexpr int MESH_VERTEX_BYTES = 48;

// Vertices and a 16-bit triangle list: the mesh of a plain or physics node, or one frame of a
// vertex animation. Indices are written as given, even when they name no vertex.
struct SMeshFrame {
    std::vector<SMeshVertex> vertices;
    std::vector<std::uint16_t> indices;
};

// A plain node's box record: centre and half size. The record's other 18 words are written as 0.
struct SMeshBox {
    float centre[3] = {0, 0, 0};
    float halfSize[3] = {0, 0, 0};
};
constexpr int MESH_BOX_BYTES = 96;

// A collision geometry record: type 0 box, 1 cylinder, others skipped by the game; g[0] is g1.
struct SMeshGeometry {
    std::int32_t type = 0;
    float g[12] = {};
};
constexpr int MESH_GEOMETRY_BYTES = 52;

// Rows 1 to 4 of a transform in the row-vector convention, first three columns each: rows 1 to 3
// are the axes, row 4 the translation; the fourth column is (0, 0, 0, 1). Files store it column
// by column: m11, m21, m31, m41, m12, ...
struct SMeshMatrix {
    float m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
};

struct SMeshNode {
    std::string name;
    std::int32_t tag = 0;                           // plain and physics: the int32 before the name
    float placement[7] = {0, 0, 0, 0, 0, 0, 1};     // position, quaternion x y z w (physics; unread in animated)
    float body[13] = {};                            // physics and animated: words 1-3 sizes, 12 mass
    float box[13] = {};                             // animated: the node's own box, word 12 its use flag
    SMeshFrame mesh;                                // plain and physics
    float timeValue = 0;                            // animated: frame time in 1/2400 s
    std::vector<SMeshFrame> frames;                 // animated
    std::vector<SMeshBox> boxes;                    // plain
    std::vector<SMeshGeometry> geometries;          // physics and animated
    std::vector<SMeshNode> children;
};

struct SMeshTransform {
    std::string name;
    SMeshMatrix matrix;
};

struct SPartKey {
    float time = 0;
    SMeshMatrix matrix;
};

struct SPartTrack {
    std::string name;
    std::vector<SPartKey> keys;
};

struct SMeshFile {
    EMeshFormat format = EMeshFormat::PLAIN;
    // Plain and physics files start with header[0]; animated files with both.
    std::int32_t header[2] = {0, 0};
    // The top nodes; an animated file has exactly one, its root.
    std::vector<SMeshNode> nodes;
    // Plain and physics: the named-transform table after the nodes, written when this is set or
    // when there are transforms (a table of none still makes the game update the root).
    bool hasTransformTable = false;
    std::vector<SMeshTransform> transforms;
    std::vector<SPartTrack> tracks;   // part-animation files
};
