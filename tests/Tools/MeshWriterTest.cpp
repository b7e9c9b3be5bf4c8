/*
 * Pins the byte layout that CMeshWriter produces for plain, physics, animated and part-animation
 * files. Each test builds bytes from source text through meshfixtures (Bytes, or Model then Bytes)
 * and reads integers, floats and names back at fixed offsets. Each layout test traces one small
 * model through the whole file, so one shifted offset breaks every expectation after it. The last
 * test hands Write files it must refuse, and checks that Write returns false with a matching
 * GetError text.
 */
#include "mesh/MeshWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "Support/MeshFixtures.h"

namespace {

using meshfixtures::Bytes;
using meshfixtures::FloatAt;
using meshfixtures::IntAt;
using meshfixtures::Model;

// Reads from offset up to the first zero byte, so it suits only fields that hold one.
std::string NameAt(const std::string& bytes, std::size_t offset) {
    return std::string(bytes.c_str() + offset);   // up to the field's zero byte
}

// Twelve floats from offset, expected column by column: m11, m21, m31, m41, m12, ...
void ExpectColumns(const std::string& bytes, std::size_t offset) {
    // The sources give the transform as 1 to 12, read as four rows of three (m11 m12 m13, m21
    // ...). That puts 1, 4, 7, 10 in the file's first column.
    const float columns[12] = {1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(FloatAt(bytes, offset + 4 * i), columns[i]) << "value " << i;
}

TEST(MeshWriter, PlainFileLayout) {
    const std::string source = R"(format plain
header 7
v 1 2 3
vn 0 0 1
vt 0.25 0.5
node crate
  tag 9
  f 1/1/1 1/1/1 1/1/1
  box 1 2 3 4 5 6
  node lid
  end
end
)";
    // Trace of the file: the header is at 0, the top-node count at 4 and the tag at 8. The
    // 260-byte name field runs from 12 to 272. One 48-byte vertex starts at 276, followed by the
    // index count at 324 and six bytes of indices. One 96-byte box starts at 338 and the child
    // count is at 434. The child lid runs from 438 to 718. The transform table follows: count,
    // name length, name and 48 bytes, ending at 777.
    const std::string bytes = Bytes(source + "transform lid 1 2 3 4 5 6 7 8 9 10 11 12\n");
    ASSERT_EQ(bytes.size(), 777u);
    EXPECT_EQ(IntAt(bytes, 0), 7);
    EXPECT_EQ(IntAt(bytes, 4), 1);      // top nodes
    EXPECT_EQ(IntAt(bytes, 8), 9);      // tag
    EXPECT_EQ(NameAt(bytes, 12), "crate");
    EXPECT_EQ(bytes.substr(17, 255), std::string(255, '\0'));
    EXPECT_EQ(IntAt(bytes, 272), 1);    // vertices
    const float vertex[12] = {1, 2, 3, 0, 0, 1, 0, 0, 0.25f, 0.5f, 0, 0};
    for (int i = 0; i < 12; ++i) {
        // Vertex words 6 and 7 are the colour words, checked below as integers rather than floats.
        if (i != 6 && i != 7) {
            EXPECT_EQ(FloatAt(bytes, 276 + 4 * i), vertex[i]) << "vertex word " << i;
        }
    }
    EXPECT_EQ(static_cast<std::uint32_t>(IntAt(bytes, 300)), 0xffffffffu);   // diffuse at byte 24
    EXPECT_EQ(IntAt(bytes, 304), 0);                                          // specular
    EXPECT_EQ(IntAt(bytes, 324), 3);    // indices, then three 16-bit zeros
    EXPECT_EQ(bytes.substr(328, 6), std::string(6, '\0'));
    EXPECT_EQ(IntAt(bytes, 334), 1);    // boxes: centre at 0, half size at 16, the rest zero
    EXPECT_EQ(FloatAt(bytes, 338), 1.0f);
    EXPECT_EQ(FloatAt(bytes, 346), 3.0f);
    EXPECT_EQ(IntAt(bytes, 350), 0);
    EXPECT_EQ(FloatAt(bytes, 354), 4.0f);
    EXPECT_EQ(FloatAt(bytes, 362), 6.0f);
    EXPECT_EQ(bytes.substr(366, 68), std::string(68, '\0'));
    EXPECT_EQ(IntAt(bytes, 434), 1);    // children
    EXPECT_EQ(NameAt(bytes, 442), "lid");
    // The child ends with its own child count at 714, four bytes before the table at 718.
    EXPECT_EQ(IntAt(bytes, 714), 0);    // the child's own children
    EXPECT_EQ(IntAt(bytes, 718), 1);    // named transforms
    EXPECT_EQ(IntAt(bytes, 722), 3);
    EXPECT_EQ(bytes.substr(726, 3), "lid");
    ExpectColumns(bytes, 729);

    // Without transforms there is no table; an empty one is only a count.
    EXPECT_EQ(Bytes(source).size(), 718u);
    const std::string empty = Bytes(source + "transforms\n");
    ASSERT_EQ(empty.size(), 722u);
    EXPECT_EQ(IntAt(empty, 718), 0);
}

TEST(MeshWriter, PhysicsNodeLayout) {
    const std::string bytes = Bytes(R"(format physics
header 1
v 1 2 3
node barrel
  place 1 2 3 0.1 0.2 0.3 0.9
  body 4 5 6 50
  f 1 1 1
  geom 2 1 2 3 4 5 6 7 8 9 10 11 12
end
)");
    // Trace of the physics node: the name field runs from 12 to 272, then come seven placement
    // floats and thirteen body words from 300. Next are the vertex, the three indices and a box
    // count at 410. The geometry count at 414 is followed by one 52-byte record (a type and twelve
    // floats), and the child count at 470 ends the file at 474.
    ASSERT_EQ(bytes.size(), 474u);
    EXPECT_EQ(NameAt(bytes, 12), "barrel");
    const float placement[7] = {1, 2, 3, 0.1f, 0.2f, 0.3f, 0.9f};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(FloatAt(bytes, 272 + 4 * i), placement[i]) << "placement " << i;
    // The body line's first three values land in words 1 to 3 and its fourth, the mass, in word
    // 12. Word 0 stays zero.
    EXPECT_EQ(FloatAt(bytes, 300), 0.0f);   // body word 0
    EXPECT_EQ(FloatAt(bytes, 304), 4.0f);
    EXPECT_EQ(FloatAt(bytes, 312), 6.0f);
    EXPECT_EQ(FloatAt(bytes, 348), 50.0f);  // body word 12: the mass
    EXPECT_EQ(IntAt(bytes, 352), 1);
    EXPECT_EQ(FloatAt(bytes, 356), 1.0f);
    EXPECT_EQ(IntAt(bytes, 404), 3);
    EXPECT_EQ(IntAt(bytes, 414), 1);        // geometry records
    EXPECT_EQ(IntAt(bytes, 418), 2);        // type
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(FloatAt(bytes, 422 + 4 * i), static_cast<float>(i + 1)) << "g" << i + 1;
    EXPECT_EQ(IntAt(bytes, 470), 0);
}

TEST(MeshWriter, AnimatedFileLayout) {
    const SMeshFile model = Model(R"(format animated
header 5 6
v 0 0 0
v 1 0 0
v 0 1 0
node flag
  body 1 2 3 4
  nodebox 1 2 3 4 5 6 0 0 0 1
  time 240
  frame
    f 1 2 3
  frame
  geom box 1 2 3 4 5 6 0 0 0 1 7
  node child
  end
end
)");
    const std::string bytes = Bytes(model);
    ASSERT_EQ(bytes.size(), 1042u);
    EXPECT_EQ(IntAt(bytes, 0), 5);
    EXPECT_EQ(IntAt(bytes, 4), 6);
    // Animated headers hold two integers, so the name field starts at 8 rather than 12. The
    // placement therefore runs from 268, and its seventh float sits at 292.
    EXPECT_EQ(NameAt(bytes, 8), "flag");     // no tag before an animated node's name
    EXPECT_EQ(FloatAt(bytes, 292), 1.0f);    // placement's w
    EXPECT_EQ(FloatAt(bytes, 300), 1.0f);    // body word 1
    EXPECT_EQ(FloatAt(bytes, 344), 4.0f);    // body word 12
    EXPECT_EQ(FloatAt(bytes, 352), 1.0f);    // box word 1
    EXPECT_EQ(FloatAt(bytes, 396), 1.0f);    // box word 12: used
    // The first frame holds a time, three vertices from 412 and three indices. The second frame
    // holds only zero counts.
    EXPECT_EQ(IntAt(bytes, 400), 2);         // frames
    EXPECT_EQ(FloatAt(bytes, 404), 240.0f);  // time value
    EXPECT_EQ(IntAt(bytes, 408), 3);
    EXPECT_EQ(FloatAt(bytes, 412 + 48), 1.0f);   // the second vertex's x
    EXPECT_EQ(IntAt(bytes, 556), 3);
    EXPECT_EQ(IntAt(bytes, 566), 0);         // the empty second frame
    EXPECT_EQ(IntAt(bytes, 570), 0);
    EXPECT_EQ(IntAt(bytes, 574), 1);         // geometry
    EXPECT_EQ(FloatAt(bytes, 578 + 4 + 44), 7.0f);
    EXPECT_EQ(IntAt(bytes, 630), 1);         // children
    EXPECT_EQ(NameAt(bytes, 634), "child");
    EXPECT_EQ(IntAt(bytes, 1026), 0);

    // The block alone is the bytes from the frame count to the geometry count.
    std::vector<std::uint8_t> block;
    CMeshWriter::AppendAnimationBlock(model.nodes[0], &block);
    // AppendAnimationBlock must write exactly the 174 bytes from 400 to 574, the same bytes that
    // Write emits in the middle of the node.
    EXPECT_EQ(std::string(block.begin(), block.end()), bytes.substr(400, 174));
}

TEST(MeshWriter, PartAnimationLayout) {
    const std::string bytes = Bytes(R"(format parts
track door
  key 0.5 1 2 3 4 5 6 7 8 9 10 11 12
track "Lid"
)");
    // Two tracks make up the 79 bytes. The first has name length 4, then "door" with no zero byte,
    // then one key of a time and twelve floats column by column. The second has "Lid" with length
    // 3 and a zero key count.
    ASSERT_EQ(bytes.size(), 79u);
    EXPECT_EQ(IntAt(bytes, 0), 2);
    EXPECT_EQ(IntAt(bytes, 4), 4);
    EXPECT_EQ(bytes.substr(8, 4), "door");
    EXPECT_EQ(IntAt(bytes, 12), 1);
    EXPECT_EQ(FloatAt(bytes, 16), 0.5f);
    ExpectColumns(bytes, 20);
    EXPECT_EQ(IntAt(bytes, 68), 3);
    EXPECT_EQ(bytes.substr(72, 3), "Lid");   // written as given; the game lower-cases
    EXPECT_EQ(IntAt(bytes, 75), 0);
}

TEST(MeshWriter, RefusesWhatTheFilesCannotHold) {
    SMeshNode chain;
    // The loop wraps the leaf in MESH_MAX_DEPTH parents, so the tree is one level deeper than that
    // constant.
    for (int i = 0; i < MESH_MAX_DEPTH; ++i) {
        SMeshNode parent;
        parent.children.push_back(chain);
        chain = parent;
    }
    const struct {
        const char* name;
        SMeshFile file;
        const char* error;
    } cases[] = {
        {"node name of 260 bytes", SMeshFile{EMeshFormat::PLAIN, {}, {SMeshNode{std::string(260, 'a')}}},
         "node name longer than 259 bytes"},
        {"zero byte in a name", SMeshFile{EMeshFormat::PLAIN, {}, {SMeshNode{std::string("a\0b", 3)}}},
         "node name holds a zero byte"},
        {"tree too deep", SMeshFile{EMeshFormat::PLAIN, {}, {chain}}, "nested deeper than 256 levels"},
        {"animated without a root", SMeshFile{EMeshFormat::ANIMATED}, "exactly one root node, not 0"},
        {"animated with two roots", SMeshFile{EMeshFormat::ANIMATED, {}, {SMeshNode{}, SMeshNode{}}},
         "exactly one root node, not 2"},
        {"track name of 261 bytes",
         SMeshFile{EMeshFormat::PART_ANIMATION, {}, {}, false, {}, {SPartTrack{std::string(261, 'a')}}},
         "track name longer than 260 bytes"},
        {"transform name of 261 bytes",
         SMeshFile{EMeshFormat::PLAIN, {}, {}, false, {SMeshTransform{std::string(261, 'a')}}},
         "transform name longer than 260 bytes"},
    };
    // Node names fill a 260-byte field that ends in a zero byte, which matches the limit of 259
    // and the ban on zero bytes inside. Track and transform names follow a length and are allowed
    // 260 bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes;
        // Each case gets a fresh writer, so GetError reports that case alone.
        CMeshWriter writer;
        EXPECT_FALSE(writer.Write(c.file, &bytes));
        EXPECT_NE(writer.GetError().find(c.error), std::string::npos) << writer.GetError();
    }
}

}
