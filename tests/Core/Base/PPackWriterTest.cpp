/*
 * Tests CPPackWriter, which gathers files under one rooted tree and builds a pack from them. The
 * pack holds the magic number, the directory size, the scrambled directory with each folder
 * followed by its children, then each file's bytes scrambled on its own. Files with equal bytes
 * share one data range. Save writes what Build makes, and CPPack reads it back to check.
 */
#include "Core/Base/PPackWriter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Core/Base/PPackArchive.h"
#include "Core/Base/PScrambler.h"
#include "Support/PackBytes.h"
#include "Support/TempDir.h"

namespace {

using packbytes::AppendEntry;
using packbytes::AppendInt;
using packbytes::Bytes;

TEST(PPackWriter, WritesTheDocumentedLayout) {
    CPPackWriter writer;
    ASSERT_TRUE(writer.AddFile("Data\\Sub\\b", Bytes("bbb")));
    // Both backslash and slash separate path components.
    ASSERT_TRUE(writer.AddFile("Data/a", Bytes("xy")));
    std::vector<BYTE> pack = writer.Build();

    std::vector<BYTE> directory;
    // Folders have offset -1 and a child count. Children follow in the order they were added, so
    // Sub comes before a. Data is laid out in the order files were added, so b is at offset 0 and
    // a at offset 3.
    AppendEntry(directory, "Data", -1, 0, 2);
    AppendEntry(directory, "Sub", -1, 0, 1);
    AppendEntry(directory, "b", 0, 3, 0);
    AppendEntry(directory, "a", 3, 2, 0);

    std::vector<BYTE> want;
    AppendInt(want, static_cast<std::int32_t>(PACK_MAGIC));
    AppendInt(want, static_cast<std::int32_t>(directory.size()));
    ScrambleBuffer(directory.data(), directory.size());
    want.insert(want.end(), directory.begin(), directory.end());
    for (const char* data : {"bbb", "xy"}) {   // each file scrambled on its own
        std::vector<BYTE> file = Bytes(data);
        ScrambleBuffer(file.data(), file.size());
        want.insert(want.end(), file.begin(), file.end());
    }
    EXPECT_EQ(pack, want);
}

// A file packed under two names (a texture under its own name and under the name the texture
// loader asks the packs for) takes its bytes once.
TEST(PPackWriter, FilesOfEqualBytesShareTheirData) {
    CTempDir temp("qr-writer");
    CPPackWriter writer;
    ASSERT_TRUE(writer.AddFile("Data\\Textures\\road.dds", Bytes("texels")));
    ASSERT_TRUE(writer.AddFile("Data\\Textures\\road.png", Bytes("texels")));
    ASSERT_TRUE(writer.AddFile("Data\\other", Bytes("texelz")));
    std::vector<BYTE> directory;
    AppendEntry(directory, "Data", -1, 0, 2);
    AppendEntry(directory, "Textures", -1, 0, 2);
    // road.dds and road.png both point at offset 0 with size 6. other differs in its last byte, so
    // it gets its own range at 6.
    AppendEntry(directory, "road.dds", 0, 6, 0);
    AppendEntry(directory, "road.png", 0, 6, 0);
    AppendEntry(directory, "other", 6, 6, 0);
    const std::vector<BYTE> pack = writer.Build();
    // The data takes 12 bytes, 6 + 6, not 18.
    EXPECT_EQ(pack.size(), 8 + directory.size() + 12);

    ASSERT_TRUE(writer.Save(temp.Path() + "/game1.dat"));
    CPPack read(1, temp.Path() + "/game1.dat");
    ASSERT_EQ(read.Open(), S_OK);
    // All three keys read back lower-cased, and the two shared names give the same bytes.
    for (const char* key : {"data\\textures\\road.dds", "data\\textures\\road.png", "data\\other"}) {
        SCOPED_TRACE(key);
        const SPPackEntry* entry = read.Find(key);
        ASSERT_NE(entry, nullptr);
        std::vector<BYTE> bytes;
        ASSERT_TRUE(read.ReadEntry(*entry, bytes));
        EXPECT_EQ(bytes, Bytes(std::string(key) == "data\\other" ? "texelz" : "texels"));
    }
}

TEST(PPackWriter, RejectsKeysThatDoNotFitOneTree) {
    const struct {
        const char* first;
        const char* second;
        bool secondAccepted;
    } cases[] = {
        {"Data\\a.txt", "DATA\\A.TXT", true},    // same key: replaces
        {"Data\\a.txt", "Other\\b.txt", false},  // a second root
        {"Data\\a.txt", "Data\\a.txt\\b", false},  // file used as a folder
        {"Data\\dir\\a", "Data\\dir", false},      // folder used as a file
        {"Data\\a.txt", "Data", false},            // root folder used as a file
        {"readme.txt", "README.TXT", true},        // single-file root replaced
        {"readme.txt", "readme.txt\\x", false},
        {"Data\\a", "Data\\\\b", false},           // empty component
        {"Data\\a", "", false},
        {"Data\\a", "Data\\b\\", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        // A fresh writer for each case, so only the first path is in the tree.
        CPPackWriter writer;
        ASSERT_TRUE(writer.AddFile(c.first, Bytes("1")));
        EXPECT_EQ(writer.AddFile(c.second, Bytes("2")), c.secondAccepted);
    }
}

TEST(PPackWriter, PacksAFolderTreeThatReadsBack) {
    CTempDir temp("qr-writer");
    const std::string dir = temp.Path();
    // The empty folder adds no key, so the directory has just two entries.
    temp.MakeFolder("tree/EmptyFolder");
    temp.Write("tree/Meshes/Cars/Jeep.msh", "jeep");
    temp.Write("tree/top.txt", "");

    CPPackWriter writer;
    ASSERT_TRUE(writer.AddFolder(dir + "/tree", "Data"));
    ASSERT_TRUE(writer.Save(dir + "/game1.dat"));
    // AddFolder returns false for a folder that does not exist.
    EXPECT_FALSE(CPPackWriter().AddFolder(dir + "/missing", "Data"));

    CPPack pack(1, dir + "/game1.dat");
    ASSERT_EQ(pack.Open(), S_OK);
    EXPECT_EQ(pack.GetDirectory().size(), 2u);
    const SPPackEntry* jeep = pack.Find("data\\meshes\\cars\\jeep.msh");
    ASSERT_NE(jeep, nullptr);
    std::vector<BYTE> bytes;
    ASSERT_TRUE(pack.ReadEntry(*jeep, bytes));
    EXPECT_EQ(bytes, Bytes("jeep"));
    const SPPackEntry* top = pack.Find("data\\top.txt");
    ASSERT_NE(top, nullptr);
    // A zero-length file keeps its key with size 0.
    EXPECT_EQ(top->size, 0);
}

}
