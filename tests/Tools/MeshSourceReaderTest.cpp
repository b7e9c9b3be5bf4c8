/*
 * Checks CMeshSourceReader, which parses the mesh text form into an SMeshFile. The tests cover how
 * face corners become shared vertices and triangle fans, and how animated nodes collect frames,
 * body and box words and geometry. They also cover how part keys become matrices and which
 * malformed lines are refused with their line numbers. Model from meshfixtures reads a whole
 * source; the refusal cases call a fresh reader directly and match a fragment of GetError.
 */
#include "mesh/MeshSourceReader.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/Math/D3DXMath.h"
#include "Support/MeshFixtures.h"

namespace {

using meshfixtures::Model;

TEST(MeshSourceReader, FacesShareCornersAndBecomeFans) {
    // There are five v lines, the fifth after the vc line. The quad's fourth corner adds vt2 index
    // 1, and the second face counts back with negative indices.
    const SMeshFile file = Model(R"(format plain
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
vt 0 0
vt 1 1
vn 0 0 1
vt2 0.25 0.75
vc 80ff0000 11223344   # colours of the v lines after it
v 0 0 5
node "Crate 1"   # a quoted name keeps its blank
  f 1/1/1 2/1/1 3/2/1 4/2/1/1
  f -5/1/1 3/2/1 -1
end
)");
    ASSERT_EQ(file.nodes.size(), 1u);
    const SMeshNode& node = file.nodes[0];
    EXPECT_EQ(node.name, "Crate 1");
    const SMeshFrame& mesh = node.mesh;
    // The quad is a fan around its first corner; -5 is v 1 again with the same other indices,
    // so its vertex is shared, while the corner without texture or normal is a new vertex.
    ASSERT_EQ(mesh.vertices.size(), 5u);
    // The quad fans as 0 1 2 and 0 2 3. The second face adds 0 2 4, since -5 and 3/2/1 repeat
    // earlier corners and only -1 is new.
    EXPECT_EQ(mesh.indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 0, 2, 4}));
    // Vertex 3 is corner 4/2/1/1: v 4 with vt 2, vn 1 and vt2 1. Its v line comes before vc, so it
    // keeps white diffuse and zero specular.
    const SMeshVertex& last = mesh.vertices[3];
    EXPECT_EQ(last.position[1], 1.0f);
    EXPECT_EQ(last.uv[0], 1.0f);
    EXPECT_EQ(last.normal[2], 1.0f);
    EXPECT_EQ(last.uv2[0], 0.25f);
    EXPECT_EQ(last.uv2[1], 0.75f);
    EXPECT_EQ(last.diffuse, 0xffffffffu);
    EXPECT_EQ(last.specular, 0u);
    // -1 counts back from five v lines to the last one, which follows vc; with no texture or
    // normal index, its uv and normal stay zero.
    const SMeshVertex& coloured = mesh.vertices[4];
    EXPECT_EQ(coloured.position[2], 5.0f);
    EXPECT_EQ(coloured.diffuse, 0x80ff0000u);
    EXPECT_EQ(coloured.specular, 0x11223344u);
    EXPECT_EQ(coloured.uv[0], 0.0f);
    EXPECT_EQ(coloured.normal[2], 0.0f);
}

TEST(MeshSourceReader, NodesNestAndAnimatedNodesCollectFrames) {
    const SMeshFile file = Model(R"(format animated
header 3 4
v 0 0 0
v 1 0 0
v 0 1 0
node root
  time 2400
  body 1 2 3 40
  nodebox 1 2 3 4 5 6 0 0 0 1
  geom box 1 2 3 4 5 6 0.5 0.5 0.5 0.5 9
  geom cylinder 0.5 2 1 1 1 0 0 0 1 3
  frame
    f 1 2 3
  frame
    vert 1 2 3 0 0 1 ff000000 00000001 0.5 0.5 0 0
    idx 0 0 0
  node arm
    frame
  end
end
)");
    ASSERT_EQ(file.nodes.size(), 1u);
    const SMeshNode& root = file.nodes[0];
    EXPECT_EQ(file.header[0], 3);
    EXPECT_EQ(file.header[1], 4);
    EXPECT_EQ(root.timeValue, 2400.0f);
    ASSERT_EQ(root.frames.size(), 2u);
    EXPECT_EQ(root.frames[0].vertices.size(), 3u);
    // Corners start afresh in each frame; raw lines append as written.
    ASSERT_EQ(root.frames[1].vertices.size(), 1u);
    EXPECT_EQ(root.frames[1].vertices[0].diffuse, 0xff000000u);
    EXPECT_EQ(root.frames[1].indices, (std::vector<std::uint16_t>{0, 0, 0}));
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].frames.size(), 1u);

    // body puts its first three values in words 1 to 3 and its fourth in word 12. nodebox fills
    // words 1 to 10 and sets word 12 to 1, leaving words 0 and 11 zero.
    const float body[13] = {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 40};
    const float box[13] = {0, 1, 2, 3, 4, 5, 6, 0, 0, 0, 1, 0, 1};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(root.body[i], body[i]) << "body word " << i;
        EXPECT_EQ(root.box[i], box[i]) << "box word " << i;
    }
    // Box geometry keeps its words in place; a cylinder's first size goes to g11, its second to g2.
    ASSERT_EQ(root.geometries.size(), 2u);
    // The box's eleven values fill g1 to g10 and g12, leaving g11 zero. For the cylinder 0.5 2 1 1
    // 1 0 0 0 1 3, the seven values after the 2 go to g4 to g10 and the last, 3, to g12, leaving
    // g1 and g3 zero.
    const float boxWords[12] = {1, 2, 3, 4, 5, 6, 0.5f, 0.5f, 0.5f, 0.5f, 0, 9};
    const float cylinderWords[12] = {0, 2, 0, 1, 1, 1, 0, 0, 0, 1, 0.5f, 3};
    EXPECT_EQ(root.geometries[0].type, 0);
    EXPECT_EQ(root.geometries[1].type, 1);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(root.geometries[0].g[i], boxWords[i]) << "g" << i + 1;
        EXPECT_EQ(root.geometries[1].g[i], cylinderWords[i]) << "g" << i + 1;
    }
}

TEST(MeshSourceReader, MatricesFromTranslationQuaternionOrRows) {
    const SMeshFile file = Model(R"(format parts
track door
  key 0.5 1 2 3
  key 1 1 2 3 0 0 0.6 0.8
  key 2 1 2 3 4 5 6 7 8 9 10 11 12
)");
    ASSERT_EQ(file.tracks.size(), 1u);
    const std::vector<SPartKey>& keys = file.tracks[0].keys;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].time, 0.5f);

    D3DXMATRIX rotation;
    const D3DXQUATERNION q(0, 0, 0.6f, 0.8f);
    D3DXMatrixRotationQuaternion(&rotation, &q);
    // Only the first three columns are compared. Key 0 is the identity with translation 1 2 3 in
    // row 4, and key 1 is the quaternion's rotation with that translation. Key 2's twelve numbers
    // fill rows of three in order, so m[row][column] is row*3+column+1.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(testing::Message() << "m" << row + 1 << column + 1);
            const float translation = row == 3 ? static_cast<float>(column + 1) : 0.0f;
            const float identity = row == column ? 1.0f : 0.0f;
            EXPECT_EQ(keys[0].matrix.m[row][column], row == 3 ? translation : identity);
            // The quaternion key is compared with a tolerance, the other two exactly.
            EXPECT_NEAR(keys[1].matrix.m[row][column], row == 3 ? translation : rotation.m[row][column], 1e-6f);
            EXPECT_EQ(keys[2].matrix.m[row][column], static_cast<float>(row * 3 + column + 1));
        }
    }
}

TEST(MeshSourceReader, RefusesMalformedLinesWithTheirLineNumber) {
    std::string deep = "format plain\n";
    for (int i = 0; i <= MESH_MAX_DEPTH; ++i)
        deep += "node n\n";
    // v takes 3 or 4 values. A corner holds at most four slash-separated indices. idx stops at
    // 65535, as indices are 16-bit. A node name of 260 bytes is one too long.
    const struct {
        const char* name;
        std::string source;
        const char* error;
    } cases[] = {
        {"no format line", "v 0 0 0\n", "line 1: the first line must be the format line"},
        {"unknown format", "format obj\n", "line 1: format: plain, physics, animated or parts"},
        {"empty text", "", "no format line"},
        {"unknown line", "format plain\nnode a\nfoo 1\nend\n", "line 3: unknown line: foo"},
        {"face outside a node", "format plain\nv 0 0 0\nf 1 1 1\n", "line 3: f: outside a node"},
        {"face of two corners", "format plain\nv 0 0 0\nnode a\nf 1 1\n", "line 4: f: needs at least three corners"},
        {"undefined index", "format plain\nv 0 0 0\nnode a\nf 1 1 2\n", "line 4: f: v 2 is not defined (1 so far)"},
        {"index zero", "format plain\nv 0 0 0\nnode a\nf 1 1 0\n", "line 4: f: not an index: 0"},
        {"undefined texture", "format plain\nv 0 0 0\nnode a\nf 1/1 1/1 1/1\n", "line 4: f: vt 1 is not defined"},
        {"five indices", "format plain\nv 0 0 0\nnode a\nf 1 1 1////\n", "more than four indices"},
        {"face before a frame", "format animated\nv 0 0 0\nnode a\nf 1 1 1\n", "line 4: f: before the node's first frame"},
        {"bad number", "format plain\nv 0 0 zero\n", "line 2: v: not a number: zero"},
        {"too few values", "format plain\nv 0 0\n", "line 2: v: takes 3 to 4 values, not 2"},
        {"raw vertex short", "format plain\nnode a\nvert 0 0 0\n", "line 3: vert: takes 12 values, not 3"},
        {"bad colour", "format plain\nnode a\nvert 0 0 0 0 0 1 white 0 0 0 0 0\n", "line 3: vert: colours are hexadecimal"},
        {"index too large", "format plain\nnode a\nidx 65536\n", "line 3: idx: indices are 0 to 65535: 65536"},
        {"box in a physics node", "format physics\nnode a\nbox 0 0 0 1 1 1\n", "line 3: box: only in plain files"},
        {"frame in a plain node", "format plain\nnode a\nframe\n", "line 3: frame: only in animated files"},
        {"placement of five values", "format physics\nnode a\nplace 1 2 3 4 5\n", "line 3: place: takes a position"},
        {"geometry kind", "format physics\nnode a\ngeom sphere 1\n", "line 3: geom: the kind is box, cylinder or a type number"},
        {"node in a parts file", "format parts\nnode a\n", "line 2: node: only in plain, physics and animated files"},
        {"key before a track", "format parts\nkey 0 1 2 3\n", "line 2: key: before the first track"},
        {"matrix of five values", "format parts\ntrack a\nkey 0 1 2 3 4 5\n", "line 3: key: a matrix is 3 numbers"},
        {"node not closed", "format plain\nnode a\nnode b\nend\n", "node a is not closed with end"},
        {"end without a node", "format plain\nend\n", "line 2: end: no node is open"},
        {"two animated roots", "format animated\nnode a\nend\nnode b\nend\n", "line 4: an animated file has one root node"},
        {"animated without a root", "format animated\n", "an animated file needs its root node"},
        {"name too long", "format plain\nnode " + std::string(260, 'x') + "\nend\n", "line 2: node name longer than 259 bytes"},
        {"name with a zero byte", "format plain\nnode \"a\\x00b\"\nend\n", "line 2: node name holds a zero byte"},
        {"quote not closed", "format plain\nnode \"a\n", "line 2: quoted text not closed"},
        {"unknown escape", "format plain\nnode \"a\\n\"\n", "line 2: unknown escape"},
        {"nesting too deep", deep, "line 258: nodes nested deeper than 256 levels"},
        {"format twice", "format plain\nformat plain\n", "line 2: format: given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SMeshFile file;
        CMeshSourceReader reader;
        // A fresh reader per case keeps one case's error from showing in the next.
        EXPECT_FALSE(reader.Read(c.source, &file));
        EXPECT_NE(reader.GetError().find(c.error), std::string::npos) << reader.GetError();
    }
}

}
