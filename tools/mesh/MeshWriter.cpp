/*
 * Serializes an in-memory mesh model into a little-endian byte vector, in one of four layouts
 * chosen by the file's format. Write first checks every node tree and every transform and track
 * name, and only then wraps the output vector in a CByteSink whose methods each append a fixed
 * encoding of one kind of value. Node trees are written depth-first by one recursive function per
 * format. Animated nodes also pass the same vector to AppendAnimationBlock, which appends through
 * a second sink, so the two sinks share only the vector's end.
 */
#include "mesh/MeshWriter.h"

#include <cstring>

namespace {

// Holds a non-owning pointer to the output vector and only ever appends to its end, so several
// sinks on one vector interleave in call order.
class CByteSink {
public:
    explicit CByteSink(std::vector<std::uint8_t>* bytes) : m_bytes(bytes) {}

    // Least significant byte first, so 0x01020304 becomes 04 03 02 01 and -1 becomes FF FF FF FF.
    void Int(std::int32_t value) {
        const std::uint32_t bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes->push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    // The cast to int32 and back keeps all 32 bits unchanged.
    void Uint(std::uint32_t value) { Int(static_cast<std::int32_t>(value)); }
    void Float(float value) {
        std::uint32_t bits;
        // Copies the IEEE bit pattern without conversion, so 1.0f is written as 00 00 80 3F.
        std::memcpy(&bits, &value, sizeof bits);
        Uint(bits);
    }
    void Floats(const float* values, int count) {
        for (int i = 0; i < count; ++i)
            Float(values[i]);
    }
    void Short(std::uint16_t value) {
        m_bytes->push_back(static_cast<std::uint8_t>(value));
        m_bytes->push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void Zeros(std::size_t count) { m_bytes->insert(m_bytes->end(), count, 0); }
    void NameField(const std::string& name) {
        m_bytes->insert(m_bytes->end(), name.begin(), name.end());
        // Pads the name with zeros to MESH_NAME_FIELD bytes; it relies on Write having already
        // limited the name length through CheckNode.
        Zeros(MESH_NAME_FIELD - name.size());
    }
    // No terminator is written, so an empty string is just four zero bytes.
    void String(const std::string& text) {
        Int(static_cast<std::int32_t>(text.size()));
        m_bytes->insert(m_bytes->end(), text.begin(), text.end());
    }
    // Twelve 4-byte values, 48 bytes per vertex.
    void Vertex(const SMeshVertex& v) {
        Floats(v.position, 3);
        Floats(v.normal, 3);
        Uint(v.diffuse);
        Uint(v.specular);
        Floats(v.uv, 2);
        Floats(v.uv2, 2);
    }
    void Frame(const SMeshFrame& frame) {
        Int(static_cast<std::int32_t>(frame.vertices.size()));
        for (const SMeshVertex& v : frame.vertices)
            Vertex(v);
        Int(static_cast<std::int32_t>(frame.indices.size()));
        for (std::uint16_t index : frame.indices)
            Short(index);
    }
    // Column by column: m11, m21, m31, m41, m12, m22, ...
    void Matrix(const SMeshMatrix& matrix) {
        // Only three columns of the 4-row matrix are written, 12 floats in all.
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 4; ++row)
                Float(matrix.m[row][column]);
        }
    }
    void Geometries(const std::vector<SMeshGeometry>& geometries) {
        Int(static_cast<std::int32_t>(geometries.size()));
        for (const SMeshGeometry& geometry : geometries) {
            // Each record is an int32 type and 12 floats, 52 bytes.
            Int(geometry.type);
            Floats(geometry.g, 12);
        }
    }

private:
    std::vector<std::uint8_t>* m_bytes;
};

void PlainNode(CByteSink& out, const SMeshNode& node) {
    out.Int(node.tag);
    out.NameField(node.name);
    out.Frame(node.mesh);
    out.Int(static_cast<std::int32_t>(node.boxes.size()));
    for (const SMeshBox& box : node.boxes) {
        out.Floats(box.centre, 3);
        // Centre (12 bytes), these 4 zeros and the half size (12 bytes) make the 28 bytes
        // subtracted below, so the padding fills each box to MESH_BOX_BYTES.
        out.Zeros(4);
        out.Floats(box.halfSize, 3);
        out.Zeros(MESH_BOX_BYTES - 28);
    }
    out.Int(static_cast<std::int32_t>(node.children.size()));
    for (const SMeshNode& child : node.children)
        PlainNode(out, child);
}

void PhysicsNode(CByteSink& out, const SMeshNode& node) {
    out.Int(node.tag);
    out.NameField(node.name);
    out.Floats(node.placement, 7);
    out.Floats(node.body, 13);
    out.Frame(node.mesh);
    out.Geometries(node.geometries);
    out.Int(static_cast<std::int32_t>(node.children.size()));
    for (const SMeshNode& child : node.children)
        PhysicsNode(out, child);
}

// Unlike the other node writers, this one writes no tag, and it needs the raw vector so the
// animation block lands between the box and the geometries.
void AnimatedNode(CByteSink& out, const SMeshNode& node, std::vector<std::uint8_t>* bytes) {
    out.NameField(node.name);
    out.Floats(node.placement, 7);
    out.Floats(node.body, 13);
    out.Floats(node.box, 13);
    CMeshWriter::AppendAnimationBlock(node, bytes);
    out.Geometries(node.geometries);
    out.Int(static_cast<std::int32_t>(node.children.size()));
    for (const SMeshNode& child : node.children)
        AnimatedNode(out, child, bytes);
}

}

void CMeshWriter::AppendAnimationBlock(const SMeshNode& node, std::vector<std::uint8_t>* bytes) {
    CByteSink out(bytes);
    out.Int(static_cast<std::int32_t>(node.frames.size()));
    out.Float(node.timeValue);
    for (const SMeshFrame& frame : node.frames)
        out.Frame(frame);
}

// Returns false so that callers can write return Fail(...).
bool CMeshWriter::Fail(const std::string& error) {
    m_error = error;
    return false;
}

bool CMeshWriter::CheckNode(const SMeshNode& node, int depth) {
    // Top-level nodes start at depth 1, so a lone root with one child reaches depth 2.
    if (depth > MESH_MAX_DEPTH)
        return Fail("nodes nested deeper than " + std::to_string(MESH_MAX_DEPTH) + " levels");
    if (node.name.size() > MESH_MAX_NODE_NAME)
        return Fail("node name longer than " + std::to_string(MESH_MAX_NODE_NAME) + " bytes: " + node.name.substr(0, 40) + "...");
    if (node.name.find('\0') != std::string::npos)
        return Fail("node name holds a zero byte");
    for (const SMeshNode& child : node.children) {
        if (!CheckNode(child, depth + 1))
            return false;
    }
    return true;
}

bool CMeshWriter::Write(const SMeshFile& file, std::vector<std::uint8_t>* bytes) {
    // Every Fail path runs before anything is appended, so a false return always leaves bytes
    // empty.
    m_error.clear();
    bytes->clear();
    // Names are checked for every format, even ones that never write them.
    for (const SMeshNode& node : file.nodes) {
        if (!CheckNode(node, 1))
            return false;
    }
    for (const SMeshTransform& transform : file.transforms) {
        if (transform.name.size() > MESH_MAX_STRING_NAME)
            return Fail("transform name longer than " + std::to_string(MESH_MAX_STRING_NAME) + " bytes");
    }
    for (const SPartTrack& track : file.tracks) {
        if (track.name.size() > MESH_MAX_STRING_NAME)
            return Fail("track name longer than " + std::to_string(MESH_MAX_STRING_NAME) + " bytes");
    }

    CByteSink out(bytes);
    switch (file.format) {
    case EMeshFormat::PLAIN:
    case EMeshFormat::PHYSICS:
        out.Int(file.header[0]);
        out.Int(static_cast<std::int32_t>(file.nodes.size()));
        for (const SMeshNode& node : file.nodes) {
            if (file.format == EMeshFormat::PLAIN)
                PlainNode(out, node);
            else
                PhysicsNode(out, node);
        }
        // A flagged table with no transforms still writes a count of 0.
        if (file.hasTransformTable || !file.transforms.empty()) {
            out.Int(static_cast<std::int32_t>(file.transforms.size()));
            for (const SMeshTransform& transform : file.transforms) {
                out.String(transform.name);
                out.Matrix(transform.matrix);
            }
        }
        return true;
    case EMeshFormat::ANIMATED:
        if (file.nodes.size() != 1)
            return Fail("an animated file has exactly one root node, not " + std::to_string(file.nodes.size()));
        // Animated files carry two header words, plain and physics files one, and part-animation
        // files none.
        out.Int(file.header[0]);
        out.Int(file.header[1]);
        AnimatedNode(out, file.nodes[0], bytes);
        return true;
    case EMeshFormat::PART_ANIMATION:
        out.Int(static_cast<std::int32_t>(file.tracks.size()));
        for (const SPartTrack& track : file.tracks) {
            out.String(track.name);
            out.Int(static_cast<std::int32_t>(track.keys.size()));
            for (const SPartKey& key : track.keys) {
                out.Float(key.time);
                out.Matrix(key.matrix);
            }
        }
        return true;
    }
    // Reached only for a format value outside the listed cases.
    return Fail("unknown format");
}
