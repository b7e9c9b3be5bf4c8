/*
 * Parses mesh source text into an SMeshFile, one line at a time. Parse splits the text on
 * newlines, Tokenize turns each line into tokens (dropping # comments and unquoting quoted
 * tokens), and Line dispatches on the first token to a handler that checks the file's format and
 * the argument count before it fills the model. OBJ-style v, vt, vn and vt2 lines collect into
 * pools shared by the whole file. f lines build vertices from those pools into the innermost open
 * node's mesh or current frame, reusing a vertex when the same corner repeats. node pushes onto a
 * stack of open nodes and end pops it. The format line must come before every other directive, and
 * the first failure stops parsing with a "line N:" message.
 */
#include "mesh/MeshSourceReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <vector>

#include "common/ToolText.h"

namespace {

using tooltext::HexDigit;

// Faces number their vertices in 16 bits, so Face refuses to build a mesh's 65537th vertex; 65536
// vertices use the numbers 0 to 65535.
constexpr std::size_t MAX_MESH_VERTICES = 65536;   // 16-bit indices

// A v line's position together with the vc colours in force when it was read; Face copies all
// three into each vertex it builds from this position.
struct SPosition {
    float xyz[3];
    std::uint32_t diffuse;
    std::uint32_t specular;
};

// An open node and the vertices its f lines made so far (per frame in an animated node), so that
// a corner used again reuses its vertex.
struct SOpenNode {
    // Points into m_file's node tree and is not owned here.
    SMeshNode* node;
    // The key is a corner's v, vt, vn and vt2 pool positions, with -1 for an absent field; the
    // value is that vertex's number in the current vertex list. A frame line clears it.
    std::map<std::array<int, 4>, std::uint16_t> corners;
};

// Accepts only a whole token that is a number. A leading '+' is skipped because from_chars rejects
// it. Trailing bytes, an empty token or an out-of-range value fail. from_chars ignores the locale,
// so '.' is always the decimal point.
bool ParseFloat(const std::string& token, float* value) {
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+')
        ++first;
    auto [end, error] = std::from_chars(first, last, *value);
    return error == std::errc() && end == last && first != last;
}

// Follows the same rules as ParseFloat, for a 32-bit integer: "+7" gives 7, while "7x" and ""
// fail.
bool ParseInt(const std::string& token, std::int32_t* value) {
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+')
        ++first;
    auto [end, error] = std::from_chars(first, last, *value);
    return error == std::errc() && end == last && first != last;
}

// Reads hexadecimal with an optional 0x or 0X prefix, stripped only when something follows it. So
// "0xff00ff00" and "ff00ff00" read alike, "0x" alone fails, and more than eight significant digits
// overflow uint32 and fail.
bool ParseColour(const std::string& token, std::uint32_t* value) {
    const char* first = token.data();
    const char* last = first + token.size();
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X'))
        first += 2;
    auto [end, error] = std::from_chars(first, last, *value, 16);
    return error == std::errc() && end == last && first != last;
}

// The matrix of a unit quaternion in the row-vector convention: rows are the rotated axes.
SMeshMatrix QuaternionMatrix(float x, float y, float z, float w) {
    // Only the 3x3 rotation is set; row 3 keeps SMeshMatrix's default. Example: (0,0,0,1) gives
    // the identity rotation, and (0,0,s,s) with s = √½ gives row 0 = (0,1,0), so the x axis maps
    // to y.
    SMeshMatrix r;
    r.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    r.m[0][1] = 2.0f * (x * y + z * w);
    r.m[0][2] = 2.0f * (x * z - y * w);
    r.m[1][0] = 2.0f * (x * y - z * w);
    r.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    r.m[1][2] = 2.0f * (y * z + x * w);
    r.m[2][0] = 2.0f * (x * z + y * w);
    r.m[2][1] = 2.0f * (y * z - x * w);
    r.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    return r;
}

// Holds the state for one Read call: the output model, the current line number for messages, the
// vertex pools and colours that later lines refer to, and the stack of open nodes.
class CSourceParser {
public:
    explicit CSourceParser(SMeshFile* file) : m_file(file) {}

    bool Parse(const std::string& text);
    const std::string& Error() const { return m_error; }

private:
    using Tokens = std::vector<std::string>;

    // Always returns false, so handlers can write return Fail(...); the message is prefixed with
    // the line being parsed.
    bool Fail(const std::string& what) {
        m_error = "line " + std::to_string(m_line) + ": " + what;
        return false;
    }
    bool Tokenize(const std::string& line, Tokens* tokens);
    bool Line(const Tokens& t);
    bool Numbers(const Tokens& t, std::size_t first, float* values, std::size_t count);
    bool Count(const Tokens& t, std::size_t low, std::size_t high);
    bool Matrix(const Tokens& t, std::size_t first, SMeshMatrix* matrix);
    // Plain and physics files carry one mesh per node; animated files carry frames instead.
    bool IsMesh() const { return m_file->format == EMeshFormat::PLAIN || m_file->format == EMeshFormat::PHYSICS; }
    bool Only(bool isAllowed, const std::string& directive, const char* where);
    SOpenNode* Open(const std::string& directive);
    SMeshFrame* Mesh(const std::string& directive);
    bool OpenNode(const Tokens& t);
    bool Face(const Tokens& t);
    bool Corner(const std::string& token, std::array<int, 4>* corner);
    bool RawVertex(const Tokens& t);
    bool Geometry(const Tokens& t);

    SMeshFile* m_file;
    std::string m_error;
    int m_line = 0;
    bool m_hasFormat = false;
    // Pools filled by v, vt, vn and vt2 lines across the whole file, not per node; f corners index
    // into them.
    std::vector<SPosition> m_positions;
    std::vector<std::array<float, 2>> m_texcoords;
    std::vector<std::array<float, 3>> m_normals;
    std::vector<std::array<float, 2>> m_texcoords2;
    // Colours given to each following v line until a vc line changes them: diffuse has all bits
    // set, specular is zero.
    std::uint32_t m_diffuse = 0xffffffffu;
    std::uint32_t m_specular = 0;
    // The innermost open node is last; node pushes an entry and end pops it.
    std::vector<SOpenNode> m_open;
};

// Splits on blanks, tabs and carriage returns. An unquoted '#' ends the line even straight after a
// token, so v#x gives the single token v. Example: tag "a b" # c gives the tokens tag and a b.
bool CSourceParser::Tokenize(const std::string& line, Tokens* tokens) {
    tokens->clear();
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        std::string token;
        if (c != '"') {
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
                token += line[i++];
            tokens->push_back(std::move(token));
            continue;
        }
        // A quoted token: any bytes, with \\, \" and \xHH escapes.
        ++i;
        // Escapes are undone here, so "a\"b" gives a"b. The closing quote ends the token even if a
        // non-blank follows it; that byte then starts a new token.
        for (;;) {
            if (i >= n)
                return Fail("quoted text not closed");
            const char q = line[i++];
            if (q == '"')
                break;
            if (q != '\\') {
                token += q;
                continue;
            }
            if (i >= n)
                return Fail("quoted text not closed");
            const char e = line[i++];
            if (e == '\\' || e == '"') {
                token += e;
            } else if (e == 'x' && i + 1 < n && HexDigit(line[i]) >= 0 && HexDigit(line[i + 1]) >= 0) {
                token += static_cast<char>(HexDigit(line[i]) * 16 + HexDigit(line[i + 1]));
                i += 2;
            } else {
                return Fail("unknown escape in quoted text (use \\\\, \\\" or \\xHH)");
            }
        }
        tokens->push_back(std::move(token));
    }
    return true;
}

// Parses count tokens starting at t[first]; callers have already checked that enough tokens exist.
// Stops at the first bad token and puts its text in the message.
bool CSourceParser::Numbers(const Tokens& t, std::size_t first, float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!ParseFloat(t[first + i], &values[i]))
            return Fail(t[0] + ": not a number: " + t[first + i]);
    }
    return true;
}

// The directive takes between low and high arguments.
bool CSourceParser::Count(const Tokens& t, std::size_t low, std::size_t high) {
    // Line is only called with a non-empty t whose t[0] is the directive, so count is the number
    // of arguments.
    const std::size_t count = t.size() - 1;
    if (count >= low && count <= high)
        return true;
    if (low == high)
        return Fail(t[0] + ": takes " + std::to_string(low) + " values, not " + std::to_string(count));
    return Fail(t[0] + ": takes " + std::to_string(low) + " to " + std::to_string(high) + " values, not " +
                std::to_string(count));
}

// 3 numbers (a translation), 7 (a translation and a quaternion x y z w) or 12 (rows 1 to 4).
bool CSourceParser::Matrix(const Tokens& t, std::size_t first, SMeshMatrix* matrix) {
    // Example: "transform n 1 2 3" read with first = 2 gives a count of 3.
    const std::size_t count = t.size() - first;
    float v[12];
    if (count != 3 && count != 7 && count != 12)
        return Fail(t[0] + ": a matrix is 3 numbers (translation), 7 (translation, quaternion) or 12 (four rows), not " +
                    std::to_string(count));
    if (!Numbers(t, first, v, count))
        return false;
    *matrix = SMeshMatrix();
    // Twelve values fill rows 0 to 3 in order: v[i] goes to row i / 3, column i % 3, so v[9..11]
    // becomes the translation row.
    if (count == 12) {
        for (int i = 0; i < 12; ++i)
            matrix->m[i / 3][i % 3] = v[i];
        return true;
    }
    // The quaternion x y z w is values 3 to 6. In both the 3- and 7-value cases, values 0 to 2
    // then replace row 3.
    if (count == 7)
        *matrix = QuaternionMatrix(v[3], v[4], v[5], v[6]);
    matrix->m[3][0] = v[0];
    matrix->m[3][1] = v[1];
    matrix->m[3][2] = v[2];
    return true;
}

bool CSourceParser::Only(bool isAllowed, const std::string& directive, const char* where) {
    return isAllowed ? true : Fail(directive + ": only in " + where);
}

// Returns the innermost open node, or null with the error set; directives that belong to a node
// call this first.
SOpenNode* CSourceParser::Open(const std::string& directive) {
    if (m_open.empty()) {
        Fail(directive + ": outside a node");
        return nullptr;
    }
    return &m_open.back();
}

// The vertex list that v-built and raw vertices of the current node go to.
SMeshFrame* CSourceParser::Mesh(const std::string& directive) {
    SOpenNode* open = Open(directive);
    if (!open)
        return nullptr;
    // Animated nodes put their vertices in their latest frame, so a frame line must come first;
    // other nodes have a single mesh.
    if (m_file->format != EMeshFormat::ANIMATED)
        return &open->node->mesh;
    if (open->node->frames.empty()) {
        Fail(directive + ": before the node's first frame");
        return nullptr;
    }
    return &open->node->frames.back();
}

// Adds a named child to the innermost open node, or a root to the file, and makes it the innermost
// open node. The name is copied as bytes; quoting lets it hold blanks or '#', but zero bytes are
// refused.
bool CSourceParser::OpenNode(const Tokens& t) {
    if (!Only(m_file->format != EMeshFormat::PART_ANIMATION, t[0], "plain, physics and animated files") ||
        !Count(t, 1, 1))
        return false;
    if (t[1].size() > MESH_MAX_NODE_NAME)
        return Fail("node name longer than " + std::to_string(MESH_MAX_NODE_NAME) + " bytes");
    if (t[1].find('\0') != std::string::npos)
        return Fail("node name holds a zero byte");
    // A root node is depth 1, so with MESH_MAX_DEPTH nodes already open, one more would exceed the
    // limit.
    if (m_open.size() >= static_cast<std::size_t>(MESH_MAX_DEPTH))
        return Fail("nodes nested deeper than " + std::to_string(MESH_MAX_DEPTH) + " levels");
    std::vector<SMeshNode>& siblings = m_open.empty() ? m_file->nodes : m_open.back().node->children;
    // Only the first root of an animated file is allowed; nested nodes have no count limit here.
    if (m_open.empty() && m_file->format == EMeshFormat::ANIMATED && !siblings.empty())
        return Fail("an animated file has one root node: nest the others in it");
    // Pointers to open nodes stay valid: only the innermost open node's child list grows.
    siblings.emplace_back();
    siblings.back().name = t[1];
    m_open.push_back(SOpenNode{&siblings.back(), {}});
    return true;
}

// Example with 5 v and 2 vn lines read so far: "3//2" gives {2, -1, 1, -1}, "-1" gives {4, -1, -1,
// -1}, and "1/2/3/4/5" fails after the fourth field. Index 0 and indices past the pools read so
// far fail, so an f line can only name earlier lines.
bool CSourceParser::Corner(const std::string& token, std::array<int, 4>* corner) {
    // v, v/vt, v//vn, v/vt/vn, and our fourth field, the second texture pair: v/vt/vn/vt2.
    const std::size_t pools[4] = {m_positions.size(), m_texcoords.size(), m_normals.size(), m_texcoords2.size()};
    const char* names[4] = {"v", "vt", "vn", "vt2"};
    // Absent fields stay -1, which Face takes as "leave that part of the vertex as SMeshVertex
    // sets it".
    corner->fill(-1);
    std::size_t start = 0;
    for (int field = 0; field < 4; ++field) {
        const std::size_t slash = token.find('/', start);
        const std::string text = token.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!text.empty()) {
            std::int32_t index;
            if (!ParseInt(text, &index) || index == 0)
                return Fail("f: not an index: " + token);
            // OBJ's indices count from 1; negative ones count back from the last line so far.
            const std::int64_t position = index > 0 ? index - 1 : static_cast<std::int64_t>(pools[field]) + index;
            if (position < 0 || position >= static_cast<std::int64_t>(pools[field]))
                return Fail("f: " + std::string(names[field]) + " " + text + " is not defined (" +
                            std::to_string(pools[field]) + " so far)");
            (*corner)[field] = static_cast<int>(position);
        } else if (field == 0) {
            return Fail("f: a corner needs its v index: " + token);
        }
        // The last field has no slash after it, so this is the normal way out of the loop.
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
    return Fail("f: more than four indices in a corner: " + token);
}

// Resolves each corner, reuses the vertex already made for the same index combination in this node
// or frame, otherwise builds a new one, and then triangulates the polygon.
bool CSourceParser::Face(const Tokens& t) {
    if (t.size() < 4)
        return Fail("f: needs at least three corners");
    SMeshFrame* mesh = Mesh(t[0]);
    if (!mesh)
        return false;
    // m_open.back() is the node whose list Mesh returned, so the map and the vertex list belong
    // together.
    std::map<std::array<int, 4>, std::uint16_t>& corners = m_open.back().corners;
    std::vector<std::uint16_t> face;
    for (std::size_t i = 1; i < t.size(); ++i) {
        std::array<int, 4> corner;
        if (!Corner(t[i], &corner))
            return false;
        auto found = corners.find(corner);
        if (found == corners.end()) {
            // Checked before adding, so the new vertex's number is at most 65535 and fits the
            // uint16 cast.
            if (mesh->vertices.size() >= MAX_MESH_VERTICES)
                return Fail("f: more than 65536 vertices in one mesh");
            SMeshVertex v;
            // corner[0] is always set, because Corner rejects a corner without a v index.
            const SPosition& p = m_positions[static_cast<std::size_t>(corner[0])];
            std::copy(p.xyz, p.xyz + 3, v.position);
            v.diffuse = p.diffuse;
            v.specular = p.specular;
            if (corner[1] >= 0)
                std::copy(m_texcoords[corner[1]].begin(), m_texcoords[corner[1]].end(), v.uv);
            if (corner[2] >= 0)
                std::copy(m_normals[corner[2]].begin(), m_normals[corner[2]].end(), v.normal);
            if (corner[3] >= 0)
                std::copy(m_texcoords2[corner[3]].begin(), m_texcoords2[corner[3]].end(), v.uv2);
            // The number is taken before push_back, so it is the new vertex's position in the
            // list.
            found = corners.emplace(corner, static_cast<std::uint16_t>(mesh->vertices.size())).first;
            mesh->vertices.push_back(v);
        }
        face.push_back(found->second);
    }
    // A polygon becomes a fan of triangles around its first corner.
    for (std::size_t k = 1; k + 1 < face.size(); ++k) {
        mesh->indices.push_back(face[0]);
        mesh->indices.push_back(face[k]);
        mesh->indices.push_back(face[k + 1]);
    }
    return true;
}

// Reads a finished vertex from the tokens in this order: position, normal, diffuse, specular, uv,
// uv2. The vertex is not entered in the corners map, so f lines never share it, and idx lines
// refer to it by its number.
bool CSourceParser::RawVertex(const Tokens& t) {
    if (!Count(t, 12, 12))
        return false;
    SMeshFrame* mesh = Mesh(t[0]);
    if (!mesh)
        return false;
    SMeshVertex v;
    float uvs[4];
    if (!Numbers(t, 1, v.position, 3) || !Numbers(t, 4, v.normal, 3) || !Numbers(t, 9, uvs, 4))
        return false;
    if (!ParseColour(t[7], &v.diffuse) || !ParseColour(t[8], &v.specular))
        return Fail("vert: colours are hexadecimal AARRGGBB: " + t[7] + " " + t[8]);
    v.uv[0] = uvs[0];
    v.uv[1] = uvs[1];
    v.uv2[0] = uvs[2];
    v.uv2[1] = uvs[3];
    mesh->vertices.push_back(v);
    return true;
}

// Turns the box and cylinder shorthands into the 12 g values; any other kind must be an integer
// type followed by all 12 values. Example: a box's 11 values set type 0, g[0..9] from the first
// ten and g[11] from the mass, leaving g[10] as SMeshGeometry sets it.
bool CSourceParser::Geometry(const Tokens& t) {
    if (t.size() < 2)
        return Fail("geom: needs a kind (box, cylinder or a type number) and its values");
    SOpenNode* open = Open(t[0]);
    if (!open)
        return false;
    SMeshGeometry g;
    float v[12];
    const std::size_t count = t.size() - 2;
    if (t[1] == "box") {
        // sizes 1 2 3 (2 along z), position, quaternion x y z w, mass
        if (count != 11)
            return Fail("geom box: takes 11 values (3 sizes, position, quaternion, mass), not " + std::to_string(count));
        if (!Numbers(t, 2, v, 11))
            return false;
        g.type = 0;
        std::copy(v, v + 10, g.g);
        g.g[11] = v[10];
    } else if (t[1] == "cylinder") {
        // size a (g11), size b (g2), position, quaternion x y z w, mass
        if (count != 10)
            return Fail("geom cylinder: takes 10 values (2 sizes, position, quaternion, mass), not " +
                        std::to_string(count));
        if (!Numbers(t, 2, v, 10))
            return false;
        // For a cylinder, the first size goes to g[10], the second to g[1], position and
        // quaternion to g[3..9], and mass to g[11]; g[0] and g[2] keep their defaults.
        g.type = 1;
        g.g[10] = v[0];
        g.g[1] = v[1];
        std::copy(v + 2, v + 9, g.g + 3);
        g.g[11] = v[9];
    } else {
        // A numeric kind such as 0 or 1 also works, but then takes the raw twelve values.
        if (!ParseInt(t[1], &g.type))
            return Fail("geom: the kind is box, cylinder or a type number, not " + t[1]);
        if (count != 12)
            return Fail("geom " + t[1] + ": takes 12 values g1 to g12, not " + std::to_string(count));
        if (!Numbers(t, 2, g.g, 12))
            return false;
    }
    open->node->geometries.push_back(g);
    return true;
}

// Dispatches one tokenized line on its first token. Each handler checks that the directive is
// allowed in this file's format and has the right number of values before it changes the model.
bool CSourceParser::Line(const Tokens& t) {
    const std::string& d = t[0];
    if (d == "format") {
        if (m_hasFormat)
            return Fail("format: given twice");
        if (!Count(t, 1, 1))
            return false;
        if (!ParseMeshFormatName(t[1], &m_file->format))
            return Fail("format: plain, physics, animated or parts, not " + t[1]);
        m_hasFormat = true;
        return true;
    }
    // Every later check depends on the format, so nothing but format may come first; blank and
    // comment-only lines never reach Line.
    if (!m_hasFormat)
        return Fail("the first line must be the format line (format plain, physics, animated or parts)");
    // OBJ lines that carry nothing the game reads.
    if (d == "o" || d == "g" || d == "s" || d == "usemtl" || d == "mtllib")
        return true;
    const bool isAnimated = m_file->format == EMeshFormat::ANIMATED;
    const bool isParts = m_file->format == EMeshFormat::PART_ANIMATION;

    if (d == "header") {
        // Animated files have two header integers; plain and physics files have one. The values
        // are stored as read.
        if (!Only(!isParts, d, "plain, physics and animated files") || !Count(t, isAnimated ? 2 : 1, isAnimated ? 2 : 1))
            return false;
        for (std::size_t i = 1; i < t.size(); ++i) {
            if (!ParseInt(t[i], &m_file->header[i - 1]))
                return Fail("header: not an integer: " + t[i]);
        }
        return true;
    }
    if (d == "node")
        return OpenNode(t);
    if (d == "end") {
        if (!Count(t, 0, 0))
            return false;
        if (m_open.empty())
            return Fail("end: no node is open");
        m_open.pop_back();
        return true;
    }
    if (d == "v" || d == "vt" || d == "vn" || d == "vt2") {
        float v[4];
        // Allowed argument counts: v takes 3 or 4, and a fourth value is parsed but only x y z are
        // kept. vt takes 1 to 3; only u v are kept, with v defaulting to 0. vn takes 3 and vt2
        // exactly 2.
        const std::size_t low = d == "vt" ? 1 : d == "vt2" ? 2 : 3;
        const std::size_t high = d == "vt" ? 3 : d == "vt2" ? 2 : d == "v" ? 4 : 3;
        if (!Count(t, low, high) || !Numbers(t, 1, v, t.size() - 1))
            return false;
        // A v line takes the vc colours in force now; a later vc does not change vertices already
        // read.
        if (d == "v")
            m_positions.push_back(SPosition{{v[0], v[1], v[2]}, m_diffuse, m_specular});
        else if (d == "vn")
            m_normals.push_back({v[0], v[1], v[2]});
        else if (d == "vt")
            m_texcoords.push_back({v[0], t.size() > 2 ? v[1] : 0.0f});
        else
            m_texcoords2.push_back({v[0], v[1]});
        return true;
    }
    if (d == "vc") {
        if (!Count(t, 1, 2))
            return false;
        // Specular resets to 0 when only a diffuse colour is given, so a one-colour vc clears an
        // earlier specular.
        std::uint32_t specular = 0;
        if (!ParseColour(t[1], &m_diffuse) || (t.size() > 2 && !ParseColour(t[2], &specular)))
            return Fail("vc: colours are hexadecimal AARRGGBB");
        m_specular = specular;
        return true;
    }
    if (d == "f")
        return Face(t);
    if (d == "vert")
        return RawVertex(t);
    // Raw indices go straight into the current mesh, after any indices that f lines produced
    // there.
    if (d == "idx") {
        if (t.size() < 2)
            return Fail("idx: needs at least one index");
        SMeshFrame* mesh = Mesh(d);
        if (!mesh)
            return false;
        for (std::size_t i = 1; i < t.size(); ++i) {
            std::int32_t index;
            if (!ParseInt(t[i], &index) || index < 0 || index > 65535)
                return Fail("idx: indices are 0 to 65535: " + t[i]);
            mesh->indices.push_back(static_cast<std::uint16_t>(index));
        }
        return true;
    }
    if (d == "tag") {
        SOpenNode* open = Open(d);
        if (!open || !Only(IsMesh(), d, "plain and physics files") || !Count(t, 1, 1))
            return false;
        if (!ParseInt(t[1], &open->node->tag))
            return Fail("tag: not an integer: " + t[1]);
        return true;
    }
    // box is allowed only in plain files; its six values are the centre, then the half size.
    if (d == "box") {
        SOpenNode* open = Open(d);
        SMeshBox box;
        if (!open || !Only(m_file->format == EMeshFormat::PLAIN, d, "plain files") || !Count(t, 6, 6) ||
            !Numbers(t, 1, box.centre, 3) || !Numbers(t, 4, box.halfSize, 3))
            return false;
        open->node->boxes.push_back(box);
        return true;
    }
    // place and body are allowed in physics and animated files; nodebox is allowed only in
    // animated files, which is checked further down.
    if (d == "place" || d == "body" || d == "nodebox" || d == "geom") {
        SOpenNode* open = Open(d);
        if (!open || !Only(m_file->format == EMeshFormat::PHYSICS || isAnimated, d, "physics and animated files"))
            return false;
        SMeshNode* node = open->node;
        if (d == "geom")
            return Geometry(t);
        if (d == "place") {
            // Four tokens fill placement[0..2] and eight fill placement[0..6]; the rest of
            // placement is left as it was.
            if (t.size() != 4 && t.size() != 8)
                return Fail("place: takes a position (3 values) or a position and a quaternion x y z w (7)");
            return Numbers(t, 1, node->placement, t.size() - 1);
        }
        if (d == "body") {
            // body takes either all 13 words as given, or 3 sizes and a mass, which become
            // body[1..3] and body[12] with the others set to 0. m_error is empty only when the
            // count was wrong, so a number error from Numbers keeps its own message.
            if (t.size() == 14)
                return Numbers(t, 1, node->body, 13);
            float v[4];
            if (t.size() != 5 || !Numbers(t, 1, v, 4))
                return m_error.empty() ? Fail("body: takes 3 sizes and a mass, or all 13 words") : false;
            std::fill(node->body, node->body + 13, 0.0f);
            std::copy(v, v + 3, node->body + 1);
            node->body[12] = v[3];
            return true;
        }
        if (!Only(isAnimated, d, "animated files"))
            return false;
        // nodebox takes either 13 raw words, or 10 values into box[1..10] plus an optional flag in
        // box[12] (1 when omitted), with box[0] and box[11] set to 0.
        if (t.size() == 14)
            return Numbers(t, 1, node->box, 13);
        float v[11];
        if ((t.size() != 11 && t.size() != 12) || !Numbers(t, 1, v, t.size() - 1))
            return m_error.empty() ? Fail("nodebox: takes 3 sizes, a position, a quaternion x y z w and an optional use "
                                          "flag (default 1), or all 13 words")
                                   : false;
        std::fill(node->box, node->box + 13, 0.0f);
        std::copy(v, v + 10, node->box + 1);
        node->box[12] = t.size() == 12 ? v[10] : 1.0f;
        return true;
    }
    if (d == "time" || d == "frame") {
        SOpenNode* open = Open(d);
        if (!open || !Only(isAnimated, d, "animated files"))
            return false;
        if (d == "time")
            return Count(t, 1, 1) && Numbers(t, 1, &open->node->timeValue, 1);
        if (!Count(t, 0, 0))
            return false;
        // A new frame starts an empty vertex list, so the corners map is cleared; its old numbers
        // would index the previous frame.
        open->node->frames.emplace_back();
        open->corners.clear();
        return true;
    }
    if (d == "transforms") {
        if (!Only(IsMesh(), d, "plain and physics files") || !Count(t, 0, 0))
            return false;
        // Only sets a flag; transform lines are accepted with or without it.
        m_file->hasTransformTable = true;
        return true;
    }
    if (d == "transform" || d == "track") {
        const bool isTrack = d == "track";
        // track belongs to parts files, and transform to plain and physics files.
        if (!Only(isTrack ? isParts : IsMesh(), d, isTrack ? "parts files" : "plain and physics files"))
            return false;
        if (t.size() < 2)
            return Fail(d + ": needs a name");
        if (t[1].size() > MESH_MAX_STRING_NAME)
            return Fail(d + ": name longer than " + std::to_string(MESH_MAX_STRING_NAME) + " bytes");
        if (isTrack) {
            if (!Count(t, 1, 1))
                return false;
            // A track takes only its name; the key lines that follow are added to the latest
            // track.
            m_file->tracks.push_back(SPartTrack{t[1], {}});
            return true;
        }
        // A transform line is a name followed by 3, 7 or 12 numbers, read as Matrix describes.
        SMeshTransform transform{t[1], {}};
        if (!Matrix(t, 2, &transform.matrix))
            return false;
        m_file->transforms.push_back(transform);
        return true;
    }
    if (d == "key") {
        if (!Only(isParts, d, "parts files"))
            return false;
        if (m_file->tracks.empty())
            return Fail("key: before the first track");
        SPartKey key;
        // A key line is a time, then 3, 7 or 12 matrix numbers, making 5, 9 or 14 tokens in all.
        if (t.size() < 2 || !Numbers(t, 1, &key.time, 1))
            return m_error.empty() ? Fail("key: needs a time and a matrix") : false;
        if (!Matrix(t, 2, &key.matrix))
            return false;
        m_file->tracks.back().keys.push_back(key);
        return true;
    }
    // Any other directive fails, including OBJ ones not listed above.
    return Fail("unknown line: " + d);
}

// Resets the model, then reads line by line until the first failure. At the end it checks what
// only the whole text can show: a format line was given, every node was closed, and an animated
// file has its root.
bool CSourceParser::Parse(const std::string& text) {
    *m_file = SMeshFile();
    std::size_t start = 0;
    Tokens tokens;
    // The <= makes the text after the last newline get read too; a text ending in a newline gives
    // one final empty line, which is counted but has no tokens.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // m_line counts every line, blank and comment lines included, so messages give the line
        // number an editor shows.
        ++m_line;
        if (!Tokenize(text.substr(start, end - start), &tokens))
            return false;
        if (!tokens.empty() && !Line(tokens))
            return false;
        start = end + 1;
    }
    if (!m_hasFormat)
        return Fail("no format line");
    if (!m_open.empty())
        return Fail("node " + m_open.back().node->name + " is not closed with end");
    if (m_file->format == EMeshFormat::ANIMATED && m_file->nodes.empty())
        return Fail("an animated file needs its root node");
    return true;
}

}

// Copies the parser's message, which only Fail sets, so GetError still has it after the parser is
// gone.
bool CMeshSourceReader::Read(const std::string& text, SMeshFile* file) {
    CSourceParser parser(file);
    const bool isRead = parser.Parse(text);
    m_error = parser.Error();
    return isRead;
}
