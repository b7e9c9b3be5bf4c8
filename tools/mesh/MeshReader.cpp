/*
 * Parses the binary mesh and part-animation layouts back into SMeshFile. CByteSource is a cursor
 * over the buffer that reads little-endian values and records only its first fault with the byte
 * offset. The node readers chain its calls with &&, so the first fault stops the whole read. Node
 * trees recurse through Children, which is given the reader for the node's own kind. Read picks
 * the top-level layout by format and turns a failed source into GetError.
 */
#include "mesh/MeshReader.h"

#include <cstring>

namespace {

// The smallest number of bytes each record can take, for checking counts before allocating.
constexpr std::size_t MIN_PLAIN_NODE = 4 + MESH_NAME_FIELD + 4 * 4;
// A plain node is its tag, name and the vertex, index, box and child counts, 280 bytes; a physics
// node adds 7 placement and 13 body floats and counts geometries instead of boxes, 360 bytes.
constexpr std::size_t MIN_PHYSICS_NODE = 4 + MESH_NAME_FIELD + 20 * 4 + 4 * 4;
// No tag; 33 floats of placement, body and box, the frame count and time value, then geometry and
// child counts: 408 bytes.
constexpr std::size_t MIN_ANIMATED_NODE = MESH_NAME_FIELD + 33 * 4 + 8 + 2 * 4;
// An empty frame is just its vertex and index counts.
constexpr std::size_t MIN_FRAME = 8;
// A key time and the 12-float matrix.
constexpr std::size_t MIN_PART_KEY = 4 + 12 * 4;

class CByteSource {
public:
    CByteSource(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t Left() const { return m_size - m_position; }
    std::size_t Position() const { return m_position; }
    const std::string& Error() const { return m_error; }
    bool Failed() const { return !m_error.empty(); }

    bool Fail(const std::string& what) {
        // Only the first fault is kept, with the offset where it happened, so later failures while
        // unwinding do not overwrite it.
        if (m_error.empty())
            m_error = "byte " + std::to_string(m_position) + ": " + what;
        return false;
    }
    bool Bytes(void* out, std::size_t count) {
        // On failure nothing is copied and the position stays put, so the reported offset is the
        // start of the cut read.
        if (count > Left())
            return Fail("cut short");
        if (count > 0)
            std::memcpy(out, m_data + m_position, count);
        m_position += count;
        return true;
    }
    bool Int(std::int32_t* value) {
        std::uint8_t b[4] = {};
        if (!Bytes(b, 4))
            return false;
        *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                           (static_cast<std::uint32_t>(b[2]) << 16) |
                                           (static_cast<std::uint32_t>(b[3]) << 24));
        return true;
    }
    bool Uint(std::uint32_t* value) {
        std::int32_t v;
        if (!Int(&v))
            return false;
        *value = static_cast<std::uint32_t>(v);
        return true;
    }
    bool Float(float* value) {
        std::uint32_t bits;
        if (!Uint(&bits))
            return false;
        std::memcpy(value, &bits, sizeof bits);
        return true;
    }
    bool Floats(float* values, int count) {
        for (int i = 0; i < count; ++i) {
            if (!Float(&values[i]))
                return false;
        }
        return true;
    }
    // A count of records of at least minBytes each, checked against the bytes left.
    bool Count(std::int32_t* count, std::size_t minBytes, const char* what) {
        if (!Int(count))
            return false;
        // Dividing the bytes left instead of multiplying the count avoids overflow: with 100 bytes
        // left and 48-byte vertices at most 2 are allowed, so a count of 3 fails before any resize
        // allocates.
        if (*count < 0 || static_cast<std::size_t>(*count) > Left() / minBytes)
            return Fail(std::string(what) + " count " + std::to_string(*count) + " beyond the data");
        return true;
    }
    bool NameField(std::string* name) {
        char field[MESH_NAME_FIELD];
        if (!Bytes(field, sizeof field))
            return false;
        // The whole 260-byte field is consumed; the name is what comes before its first zero, and
        // the bytes after it are dropped.
        const void* zero = std::memchr(field, 0, sizeof field);
        if (!zero)
            return Fail("node name without a terminating zero in its 260 bytes");
        name->assign(field, static_cast<std::size_t>(static_cast<const char*>(zero) - field));
        return true;
    }
    bool String(std::string* text) {
        std::int32_t count;
        if (!Int(&count))
            return false;
        // The length is bounded before resize, so no more than 260 bytes are allocated for a name.
        if (count < 0 || static_cast<std::size_t>(count) > MESH_MAX_STRING_NAME)
            return Fail("name length " + std::to_string(count) + " outside 0 to 260");
        text->resize(static_cast<std::size_t>(count));
        return Bytes(text->data(), text->size());
    }
    bool Vertex(SMeshVertex* v) {
        return Floats(v->position, 3) && Floats(v->normal, 3) && Uint(&v->diffuse) && Uint(&v->specular) &&
               Floats(v->uv, 2) && Floats(v->uv2, 2);
    }
    bool Frame(SMeshFrame* frame) {
        std::int32_t vertexCount, indexCount;
        if (!Count(&vertexCount, MESH_VERTEX_BYTES, "vertex"))
            return false;
        frame->vertices.resize(static_cast<std::size_t>(vertexCount));
        for (SMeshVertex& v : frame->vertices) {
            if (!Vertex(&v))
                return false;
        }
        if (!Count(&indexCount, 2, "index"))
            return false;
        frame->indices.resize(static_cast<std::size_t>(indexCount));
        for (std::uint16_t& index : frame->indices) {
            std::uint8_t b[2] = {};
            if (!Bytes(b, 2))
                return false;
            index = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
            // With 3 vertices, indices 0 to 2 pass and 3 fails; each index is checked as soon as
            // it is read.
            if (index >= frame->vertices.size())
                return Fail("index " + std::to_string(index) + " beyond " + std::to_string(vertexCount) + " vertices");
        }
        return true;
    }
    bool Matrix(SMeshMatrix* matrix) {
        // Column-outer loop: the first four floats fill column 0 from row 1 down to the
        // translation row.
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 4; ++row) {
                if (!Float(&matrix->m[row][column]))
                    return false;
            }
        }
        return true;
    }
    bool Geometries(std::vector<SMeshGeometry>* geometries) {
        std::int32_t count;
        if (!Count(&count, MESH_GEOMETRY_BYTES, "geometry"))
            return false;
        geometries->resize(static_cast<std::size_t>(count));
        for (SMeshGeometry& geometry : *geometries) {
            if (!Int(&geometry.type) || !Floats(geometry.g, 12))
                return false;
        }
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
    std::string m_error;
};

// Reads the child count, then each child with readNode one level deeper; minBytes is the smallest
// node of the same kind, so the count is bounded by the data left.
bool Children(CByteSource& in, SMeshNode* node, int depth, std::size_t minBytes,
              bool (*readNode)(CByteSource&, SMeshNode*, int)) {
    std::int32_t count;
    if (!in.Count(&count, minBytes, "child"))
        return false;
    // Only a node that has children is refused at the limit: top nodes are depth 1, so nodes reach
    // depth 256, but a node there may have no children.
    if (count > 0 && depth >= MESH_MAX_DEPTH)
        return in.Fail("nodes nested deeper than " + std::to_string(MESH_MAX_DEPTH) + " levels");
    node->children.resize(static_cast<std::size_t>(count));
    for (SMeshNode& child : node->children) {
        if (!readNode(in, &child, depth + 1))
            return false;
    }
    return true;
}

bool PlainNode(CByteSource& in, SMeshNode* node, int depth) {
    if (!in.Int(&node->tag) || !in.NameField(&node->name) || !in.Frame(&node->mesh))
        return false;
    std::int32_t boxCount;
    if (!in.Count(&boxCount, MESH_BOX_BYTES, "box"))
        return false;
    node->boxes.resize(static_cast<std::size_t>(boxCount));
    for (SMeshBox& box : node->boxes) {
        // Each box record is 24 floats: the centre is words 0 to 2 and the half size words 4 to 6,
        // while word 3 and words 7 to 23 are read and dropped.
        float record[MESH_BOX_BYTES / 4];
        if (!in.Floats(record, MESH_BOX_BYTES / 4))
            return false;
        std::memcpy(box.centre, record, sizeof box.centre);
        std::memcpy(box.halfSize, record + 4, sizeof box.halfSize);
    }
    return Children(in, node, depth, MIN_PLAIN_NODE, PlainNode);
}

bool PhysicsNode(CByteSource& in, SMeshNode* node, int depth) {
    return in.Int(&node->tag) && in.NameField(&node->name) && in.Floats(node->placement, 7) &&
           in.Floats(node->body, 13) && in.Frame(&node->mesh) && in.Geometries(&node->geometries) &&
           Children(in, node, depth, MIN_PHYSICS_NODE, PhysicsNode);
}

bool AnimatedNode(CByteSource& in, SMeshNode* node, int depth) {
    if (!in.NameField(&node->name) || !in.Floats(node->placement, 7) || !in.Floats(node->body, 13) ||
        !in.Floats(node->box, 13))
        return false;
    std::int32_t frameCount;
    if (!in.Int(&frameCount) || !in.Float(&node->timeValue))
        return false;
    // Checked inline instead of through Count because the time value lies between the frame count
    // and the frames.
    if (frameCount < 0 || static_cast<std::size_t>(frameCount) > in.Left() / MIN_FRAME)
        return in.Fail("frame count " + std::to_string(frameCount) + " beyond the data");
    node->frames.resize(static_cast<std::size_t>(frameCount));
    for (SMeshFrame& frame : node->frames) {
        if (!in.Frame(&frame))
            return false;
    }
    return in.Geometries(&node->geometries) && Children(in, node, depth, MIN_ANIMATED_NODE, AnimatedNode);
}

// Reads entries as long as they are whole: a count beyond the data fails at the first cut entry
// without having allocated for it.
bool TransformTable(CByteSource& in, SMeshFile* file) {
    // Set before the count is read, so even a table cut inside its count is reported as present.
    file->hasTransformTable = true;
    std::int32_t count;
    if (!in.Int(&count))
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        SMeshTransform transform;
        if (!in.String(&transform.name) || !in.Matrix(&transform.matrix))
            return false;
        file->transforms.push_back(std::move(transform));
    }
    return true;
}

}

bool CMeshReader::Read(const std::uint8_t* data, std::size_t size, EMeshFormat format, SMeshFile* file) {
    m_error.clear();
    m_warning.clear();
    *file = SMeshFile();
    file->format = format;
    CByteSource in(data, size);
    bool isRead = false;
    switch (format) {
    case EMeshFormat::PLAIN:
    case EMeshFormat::PHYSICS: {
        const bool isPhysics = format == EMeshFormat::PHYSICS;
        std::int32_t count;
        if (!in.Int(&file->header[0]) || !in.Count(&count, isPhysics ? MIN_PHYSICS_NODE : MIN_PLAIN_NODE, "node"))
            break;
        file->nodes.resize(static_cast<std::size_t>(count));
        bool areNodesRead = true;
        for (SMeshNode& node : file->nodes) {
            if (!(isPhysics ? PhysicsNode(in, &node, 1) : PlainNode(in, &node, 1))) {
                areNodesRead = false;
                break;
            }
        }
        if (!areNodesRead)
            break;
        // Marked read before the table, since a cut table keeps the tree and returns true with a
        // warning; that early return skips the trailing-bytes note.
        isRead = true;
        // When the nodes end the data exactly, no table is read and hasTransformTable stays false.
        if (in.Left() > 0) {
            const std::size_t start = in.Position();
            // The table changes no object: a cut inside it keeps the tree.
            if (!TransformTable(in, file)) {
                m_warning = "named-transform table from byte " + std::to_string(start) + " cut short; " +
                            std::to_string(file->transforms.size()) + " whole entries kept";
                return true;
            }
        }
        break;
    }
    case EMeshFormat::ANIMATED:
        file->nodes.resize(1);
        isRead = in.Int(&file->header[0]) && in.Int(&file->header[1]) && AnimatedNode(in, &file->nodes[0], 1);
        break;
    case EMeshFormat::PART_ANIMATION: {
        std::int32_t count;
        if (!in.Int(&count))
            break;
        // The game reads a count of 0 or less as no tracks.
        if (count > 0 && static_cast<std::size_t>(count) > in.Left() / 8) {
            in.Fail("track count " + std::to_string(count) + " beyond the data");
            break;
        }
        isRead = true;
        // Stops at the first failed track; a count of 0 or below runs no iterations.
        for (std::int32_t i = 0; i < count && isRead; ++i) {
            SPartTrack track;
            std::int32_t keyCount;
            isRead = in.String(&track.name) && in.Int(&keyCount);
            // A key count of 0 or below gives a track with no keys.
            if (isRead && keyCount > 0 && static_cast<std::size_t>(keyCount) > in.Left() / MIN_PART_KEY)
                isRead = in.Fail("key count " + std::to_string(keyCount) + " beyond the data");
            for (std::int32_t k = 0; isRead && k < keyCount; ++k) {
                SPartKey key;
                isRead = in.Float(&key.time) && in.Matrix(&key.matrix);
                track.keys.push_back(key);
            }
            file->tracks.push_back(std::move(track));
        }
        break;
    }
    }
    if (!isRead) {
        // The source's own message, with its byte offset, is preferred; "malformed" is only a
        // fallback.
        m_error = in.Failed() ? in.Error() : "malformed";
        return false;
    }
    // Unread bytes do not fail the read; they are only noted with their count.
    if (in.Left() > 0)
        m_warning = std::to_string(in.Left()) + " bytes after the data, not read";
    return true;
}
