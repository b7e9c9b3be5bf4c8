/*
 * Prints an SMeshFile as source text that MeshSourceReader reads back. Write emits the format and
 * header lines and then, depending on the format, each node tree plus the transform table, or the
 * part tracks. Node recurses through children while CTextOut indents two spaces per level, and
 * Mesh prints each vertex list as raw vert lines followed by idx lines. Floats use the shortest
 * text that parses back to the same value, and names are always quoted, so the reader's tokens
 * match the model.
 */
#include "mesh/MeshSourceWriter.h"

#include <charconv>
#include <cstdio>

namespace {

// Collects lines indented by two spaces per open level; Node and Write pair each Indent(1) with an
// Indent(-1).
class CTextOut {
public:
    void Line(const std::string& text) {
        m_text.append(static_cast<std::size_t>(m_depth) * 2, ' ');
        m_text += text;
        m_text += '\n';
    }
    void Indent(int step) { m_depth += step; }
    std::string Take() { return std::move(m_text); }

private:
    std::string m_text;
    int m_depth = 0;
};

// Shortest text that reads back as the same float; locale-independent.
std::string Number(float value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string Numbers(const float* values, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += Number(values[i]);
    }
    return text;
}

std::string Colour(std::uint32_t colour) {
    char buffer[16];
    // Prints eight lowercase hex digits with leading zeros, the AARRGGBB form ParseColour reads;
    // 0xff gives 000000ff.
    std::snprintf(buffer, sizeof buffer, "%08x", colour);
    return buffer;
}

// Always quoted, so that empty names, blanks and '#' survive; other unusual bytes as \xHH.
std::string Quoted(const std::string& name) {
    std::string text(1, '"');
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (u < 32 || u == 127) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", u);
            text += buffer;
        } else {
            text += c;
        }
    }
    text += '"';
    return text;
}

// Rows 1 to 4, as the source reads twelve values.
std::string MatrixText(const SMeshMatrix& matrix) {
    std::string text;
    for (int row = 0; row < 4; ++row) {
        if (row > 0)
            text += ' ';
        text += Numbers(matrix.m[row], 3);
    }
    return text;
}

void Mesh(CTextOut& out, const SMeshFrame& mesh) {
    for (const SMeshVertex& v : mesh.vertices) {
        out.Line("vert " + Numbers(v.position, 3) + " " + Numbers(v.normal, 3) + " " + Colour(v.diffuse) + " " +
                 Colour(v.specular) + " " + Numbers(v.uv, 2) + " " + Numbers(v.uv2, 2));
    }
    // Twelve indices (four triangles) a line.
    for (std::size_t i = 0; i < mesh.indices.size(); i += 12) {
        std::string line = "idx";
        for (std::size_t k = i; k < mesh.indices.size() && k < i + 12; ++k) {
            line += ' ';
            line += std::to_string(mesh.indices[k]);
        }
        out.Line(line);
    }
}

void Node(CTextOut& out, const SMeshNode& node, EMeshFormat format) {
    out.Line("node " + Quoted(node.name));
    out.Indent(1);
    // Each line is printed only for formats whose reader accepts it: tag outside animated files,
    // place and body outside plain ones, and nodebox, time and frames only in animated ones.
    if (format != EMeshFormat::ANIMATED)
        out.Line("tag " + std::to_string(node.tag));
    if (format != EMeshFormat::PLAIN) {
        out.Line("place " + Numbers(node.placement, 7));
        out.Line("body " + Numbers(node.body, 13));
    }
    if (format == EMeshFormat::ANIMATED) {
        out.Line("nodebox " + Numbers(node.box, 13));
        out.Line("time " + Number(node.timeValue));
        for (std::size_t k = 0; k < node.frames.size(); ++k) {
            // The frame number follows a '#', which the reader drops as a comment.
            out.Line("frame   # " + std::to_string(k));
            Mesh(out, node.frames[k]);
        }
    } else {
        Mesh(out, node.mesh);
    }
    for (const SMeshBox& box : node.boxes)
        out.Line("box " + Numbers(box.centre, 3) + " " + Numbers(box.halfSize, 3));
    for (const SMeshGeometry& geometry : node.geometries)
        out.Line("geom " + std::to_string(geometry.type) + " " + Numbers(geometry.g, 12));
    // Children are printed inside this node's node and end lines, so the reader rebuilds the same
    // nesting.
    for (const SMeshNode& child : node.children)
        Node(out, child, format);
    out.Indent(-1);
    out.Line("end");
}

}

std::string CMeshSourceWriter::Write(const SMeshFile& file) {
    CTextOut out;
    out.Line(std::string("format ") + MeshFormatName(file.format));
    switch (file.format) {
    case EMeshFormat::PLAIN:
    case EMeshFormat::PHYSICS:
        out.Line("header " + std::to_string(file.header[0]));
        for (const SMeshNode& node : file.nodes)
            Node(out, node, file.format);
        // This flag line comes after the nodes; the reader accepts transforms and transform lines
        // anywhere after the format line.
        if (file.hasTransformTable)
            out.Line("transforms");
        for (const SMeshTransform& transform : file.transforms)
            out.Line("transform " + Quoted(transform.name) + " " + MatrixText(transform.matrix));
        break;
    case EMeshFormat::ANIMATED:
        out.Line("header " + std::to_string(file.header[0]) + " " + std::to_string(file.header[1]));
        for (const SMeshNode& node : file.nodes)
            Node(out, node, file.format);
        break;
    case EMeshFormat::PART_ANIMATION:
        // Parts files have no header or nodes; each track's keys follow it, indented one level.
        for (const SPartTrack& track : file.tracks) {
            out.Line("track " + Quoted(track.name));
            out.Indent(1);
            for (const SPartKey& key : track.keys)
                out.Line("key " + Number(key.time) + " " + MatrixText(key.matrix));
            out.Indent(-1);
        }
        break;
    }
    return out.Take();
}
