/*
 * Checks CMeshReader, the binary reader for the four mesh formats, against bytes built from source
 * text by the meshfixtures helpers. Reading and then dumping with CMeshSourceWriter must give back
 * the same bytes. Every truncation must be refused, except one inside the trailing named-transform
 * table. Patched counts, names, indices and nesting depth must be refused with a message that
 * names the fault. GetError explains a refusal, and GetWarning reports leftovers in a file that
 * still reads.
 */
#include "mesh/MeshReader.h"

#include <gtest/gtest.h>

#include <string>

#include "mesh/MeshSourceWriter.h"
#include "Support/MeshFixtures.h"

namespace {

using meshfixtures::Bytes;
using meshfixtures::PutInt;

// Exercises most plain-file lines: a face whose fourth corner is the v line after vc, a nested
// node whose quoted name needs escapes, an empty node, and one named transform that forms the
// table after the nodes.
const char* const PLAIN_SOURCE = R"(format plain
header 2
v 0 0 0
v 1 0 0
v 1 1 0
vt 0.5 0.25
vn 0 0 -1
vc 7f102030 01020304
v 0.1 -0.2 1e-7
node "Wheel 1"
  tag 4
  f 1/1/1 2/1/1 3/1/1 4
  box 0.5 0.5 0 0.5 0.5 0.125
  node "odd \"name\" #x\x01"
    f 3 2 1
  end
end
node empty
end
transform "Wheel 1" 1 2 3 0 0 0.6 0.8
)";

const char* const PHYSICS_SOURCE = R"(format physics
v -1 -1 0
v 1 -1 0
v 0 1 0
node barrel
  place 0 0 2 0.5 0.5 0.5 0.5
  body 1 2 1 50
  f 1 2 3
  geom box 1 2 1 0 0 0 0 0 0 1 50
  geom cylinder 0.5 2 0 0 0 0 0 0 1 50
  geom 7 1 2 3 4 5 6 7 8 9 10 11 12
  node lid
    f 2 3 1
  end
end
transforms
)";

const char* const ANIMATED_SOURCE = R"(format animated
header 1 2
v 0 0 0
v 1 0 0
v 0 1 0
node flag
  body 1 2 3 4
  nodebox 1 2 3 0 0 0.5 0 0 0 1 0
  time 240
  frame
    f 1 2 3
  frame
    f 1 3 2
  node pole
    time 100
    frame
      f 2 1 3
  end
end
)";

// Keys take four, eight or thirteen numbers: a time with a translation, a time with a translation
// and a quaternion, or a time with twelve matrix numbers. The last track has no keys.
const char* const PARTS_SOURCE = R"(format parts
track door
  key 1 0 0 0
  key 2 0 0 1 0 0 0.6 0.8
  key 0 1 2 3 4 5 6 7 8 9 10 11 12
track "empty track"
)";

const struct SFormatCase {
    EMeshFormat format;
    const char* source;
} FORMATS[] = {
    {EMeshFormat::PLAIN, PLAIN_SOURCE},
    {EMeshFormat::PHYSICS, PHYSICS_SOURCE},
    {EMeshFormat::ANIMATED, ANIMATED_SOURCE},
    {EMeshFormat::PART_ANIMATION, PARTS_SOURCE},
};

// Passes the string's bytes and length to Read, so cases can cut and patch plain strings.
bool ReadBytes(const std::string& bytes, EMeshFormat format, SMeshFile* file, CMeshReader* reader) {
    return reader->Read(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), format, file);
}

TEST(MeshReader, DumpBuildsBackIntoTheSameBytes) {
    for (const SFormatCase& c : FORMATS) {
        SCOPED_TRACE(MeshFormatName(c.format));
        const std::string bytes = Bytes(c.source);
        SMeshFile file;
        CMeshReader reader;
        ASSERT_TRUE(ReadBytes(bytes, c.format, &file, &reader)) << reader.GetError();
        EXPECT_EQ(reader.GetWarning(), "");
        const std::string dump = CMeshSourceWriter::Write(file);
        EXPECT_EQ(Bytes(dump), bytes) << dump;
    }
}

// Every cut of a valid file is refused, except a cut inside the named-transform table, which
// changes no object and so keeps the nodes.
TEST(MeshReader, RefusesEveryCutFile) {
    for (const SFormatCase& c : FORMATS) {
        SCOPED_TRACE(MeshFormatName(c.format));
        const std::string source = c.source;
        const std::string bytes = Bytes(source);
        SMeshFile whole;
        CMeshReader wholeReader;
        ASSERT_TRUE(ReadBytes(bytes, c.format, &whole, &wholeReader));
        // Where the table starts: the size of the same file without it.
        const std::size_t table = source.find("transform");
        // The animated and parts sources have no table, so tableStart is the full size and every
        // cut must fail; in the physics source the find stops at its transforms line.
        const std::size_t tableStart = table == std::string::npos ? bytes.size() : Bytes(source.substr(0, table)).size();
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            SCOPED_TRACE(size);
            SMeshFile file;
            CMeshReader reader;
            const bool isRead = ReadBytes(bytes.substr(0, size), c.format, &file, &reader);
            if (size < tableStart) {
                EXPECT_FALSE(isRead);
                continue;
            }
            ASSERT_TRUE(isRead) << reader.GetError();
            EXPECT_EQ(file.nodes.size(), whole.nodes.size());
            // Cut exactly after the nodes, the file has no table and is whole.
            const std::string warning = size == tableStart ? "" :
                "named-transform table from byte " + std::to_string(tableStart) + " cut short; 0 whole entries kept";
            EXPECT_EQ(reader.GetWarning(), warning);
        }
    }
}

TEST(MeshReader, RefusesForgedCountsNamesAndIndices) {
    const std::string plain = Bytes(PLAIN_SOURCE);
    const std::string animated = Bytes(ANIMATED_SOURCE);
    const std::string parts = Bytes(PARTS_SOURCE);
    // Copies the bytes and overwrites the 32-bit value at the offset with PutInt.
    auto patched = [](std::string bytes, std::size_t offset, std::int32_t value) {
        PutInt(bytes, offset, value);
        return bytes;
    };
    std::string unterminated = plain;
    // Fills the 260-byte name at offset 12 with no zero, so the error names byte 272, just past
    // the name.
    unterminated.replace(12, 260, std::string(260, 'n'));
    std::string badIndex = plain;
    // Index 4 is one past the node's last vertex, 3.
    badIndex[476] = 4;   // the first index of the first node, which has 4 vertices

    // A chain of 257 plain nodes, each the only child of the one before.
    std::string deep = std::string(4, '\0') + std::string("\x01\0\0\0", 4);
    // Four zero bytes and a root count of 1 come first. Then come MESH_MAX_DEPTH + 1 nodes of 276
    // zero bytes, each followed by a child count: 1 for every node but the last, which has 0.
    for (int i = 0; i <= MESH_MAX_DEPTH; ++i)
        deep += std::string(4 + 260 + 12, '\0') + std::string(i < MESH_MAX_DEPTH ? "\x01\0\0\0" : "\0\0\0\0", 4);

    // Offsets point into the plain, animated and parts bytes built above. A negative count is
    // refused with the same wording as one that is too large.
    const struct {
        const char* name;
        EMeshFormat format;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"node count beyond the data", EMeshFormat::PLAIN, patched(plain, 4, 1000), "byte 8: node count 1000 beyond"},
        {"negative node count", EMeshFormat::PLAIN, patched(plain, 4, -1), "byte 8: node count -1 beyond"},
        {"vertex count beyond the data", EMeshFormat::PLAIN, patched(plain, 272, 0x7fffffff), "vertex count 2147483647"},
        {"negative index count", EMeshFormat::PLAIN, patched(plain, 468, -2), "index count -2"},
        {"name without a zero", EMeshFormat::PLAIN, unterminated, "byte 272: node name without a terminating zero"},
        {"index past the vertices", EMeshFormat::PLAIN, badIndex, "index 4 beyond 4 vertices"},
        {"tree too deep", EMeshFormat::PLAIN, deep, "nested deeper than 256 levels"},
        {"frame count beyond the data", EMeshFormat::ANIMATED, patched(animated, 400, 1 << 20), "frame count 1048576"},
        {"negative frame count", EMeshFormat::ANIMATED, patched(animated, 400, -1), "frame count -1"},
        {"track count beyond the data", EMeshFormat::PART_ANIMATION, patched(parts, 0, 100), "track count 100"},
        {"track name of 261 bytes", EMeshFormat::PART_ANIMATION, patched(parts, 4, 261), "name length 261"},
        {"key count beyond the data", EMeshFormat::PART_ANIMATION, patched(parts, 12, 4), "key count 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SMeshFile file;
        CMeshReader reader;
        EXPECT_FALSE(ReadBytes(c.bytes, c.format, &file, &reader));
        EXPECT_NE(reader.GetError().find(c.error), std::string::npos) << reader.GetError();
    }

    // What the game reads as "nothing" is no fault: no tracks, a track without keys.
    SMeshFile file;
    CMeshReader reader;
    // A track count of -3 reads as no tracks, and every byte after that first word is reported as
    // unread.
    EXPECT_TRUE(ReadBytes(patched(parts, 0, -3), EMeshFormat::PART_ANIMATION, &file, &reader));
    EXPECT_TRUE(file.tracks.empty());
    EXPECT_EQ(reader.GetWarning(), std::to_string(parts.size() - 4) + " bytes after the data, not read");
}

}
