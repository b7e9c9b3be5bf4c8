/*
 * Tests how packs in the data folder are mounted. MountPacks opens each regular file named game,
 * then a number, then .dat in lower case, and records it in g_packs with the highest number first.
 * CPInputFile then finds files in the packs by a case-insensitive backslash key, and the first
 * pack that holds a key serves it. A pack that is malformed or cannot be opened keeps an empty
 * record and makes MountPacks return E_FAIL, while the other packs still serve. The fixture
 * captures log lines and unmounts in TearDown, so g_packs does not carry over between tests.
 */
#include "Core/Base/PPackArchive.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PPackWriter.h"
#include "Core/Base/PScrambler.h"
#include "Platform/System/PathResolver.h"
#include "Support/FileFaults.h"
#include "Support/PackBytes.h"
#include "Support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using packbytes::AppendEntry;
using packbytes::AppendInt;
using packbytes::Bytes;

// A pack around a plain directory; the files follow it in order, each scrambled on its own.
std::vector<BYTE> RawPack(std::vector<BYTE> directory, const std::vector<std::vector<BYTE>>& files) {
    // Builds a pack by hand: the magic number, the directory size, the scrambled directory, then
    // each file scrambled on its own. This allows packs that CPPackWriter would refuse to build.
    std::vector<BYTE> pack;
    AppendInt(pack, static_cast<std::int32_t>(PACK_MAGIC));
    AppendInt(pack, static_cast<std::int32_t>(directory.size()));
    ScrambleBuffer(directory.data(), directory.size());
    pack.insert(pack.end(), directory.begin(), directory.end());
    // Each file is taken by value, so scrambling leaves the caller's bytes unchanged.
    for (std::vector<BYTE> file : files) {
        ScrambleBuffer(file.data(), file.size());
        pack.insert(pack.end(), file.begin(), file.end());
    }
    return pack;
}

class PPackArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPathRoot(m_dir);
        m_temp.MakeFolder("data");
        // Every log line goes into m_log, so tests can check exactly which warnings a mount
        // produced.
        m_previousSink = GetLog()->SetSink([this](int, const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override {
        GetLog()->SetSink(m_previousSink);
        // Unmounting clears g_packs, so the next test starts with no packs.
        UnmountPacks();
        SetPathRoot("");
    }
    void Put(const std::string& relative, const std::vector<BYTE>& bytes) { m_temp.Write(relative, bytes); }
    std::vector<BYTE> Get(const std::string& relative) const { return Bytes(m_temp.Read(relative)); }
    // A pack under data\ whose root folder "Data" holds the given files.
    void MakePack(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
        CPPackWriter writer;
        for (const auto& [key, text] : files)
            ASSERT_TRUE(writer.AddFile("Data\\" + key, Bytes(text)));
        ASSERT_TRUE(writer.Save(m_dir + "/data/" + name));
    }
    // Gives "<missing>" when Load fails, so a single string comparison covers both found and
    // missing files.
    static std::string Load(const std::string& path) {
        CPInputFile file(path);
        if (FAILED(file.Load()))
            return "<missing>";
        return std::string(file.GetText(), file.GetSize());
    }

    CTempDir m_temp{"qr-pack"};
    const std::string m_dir = m_temp.Path();
    std::vector<std::string> m_log;
    CPLog::Sink m_previousSink;
};

TEST_F(PPackArchiveTest, APackedFolderReadsBackByteForByte) {
    std::vector<std::pair<std::string, std::vector<BYTE>>> files = {
        {"Data/Scripts/list.dat", Bytes("main main.lua\n")},
        {"Data/Meshes/Cars/Jeep.MSH", {}},
        {"Data/links.txt", Bytes("x\nsite.example\n")},
        {"Data/big.bin", {}},
    };
    for (int i = 0; i < 5000; ++i)   // longer than the key table: every key byte is exercised
        files[3].second.push_back(static_cast<BYTE>(i * 7 + i / 256));
    for (const auto& [path, bytes] : files)
        Put("source/" + path, bytes);

    CPPackWriter writer;
    // Packing the folder covers nested folders, an empty file and a file longer than the key
    // table.
    ASSERT_TRUE(writer.AddFolder(m_dir + "/source/Data", "Data"));
    ASSERT_TRUE(writer.Save(m_dir + "/data/game1.dat"));
    ASSERT_EQ(MountPacks(), S_OK);
    ASSERT_EQ(g_packs.size(), 1u);
    // The recorded path takes the form Data\game1.dat, not the lower-case folder name on disk.
    EXPECT_EQ(g_packs[0].GetPath(), "Data\\game1.dat");
    EXPECT_EQ(g_packs[0].GetDirectory().size(), files.size());

    for (const auto& [path, bytes] : files) {
        std::string gamePath = path;
        std::replace(gamePath.begin(), gamePath.end(), '/', '\\');
        // Each file is asked for twice, once in its own case and once with the root written DATA.
        for (const std::string& asked : {gamePath, "DATA" + gamePath.substr(4)}) {
            SCOPED_TRACE(asked);
            CPInputFile file(asked);
            ASSERT_EQ(file.Load(), S_OK);
            EXPECT_EQ(std::vector<BYTE>(file.GetData(), file.GetData() + file.GetSize()), bytes);
        }
    }
    // A good pack mounts without writing any log line.
    EXPECT_TRUE(m_log.empty());
}

// The numbers come out as 10, 9, 2, 1 and then 0 for game.dat and gamefoo.dat. The order is
// numeric, since game10 sorts before game9 as text. Game3.dat, game4.txt, the folder game5.dat and
// game6.datx are not mounted.
TEST_F(PPackArchiveTest, HigherPackNumbersWinAndOnlyExactGameDatNamesMount) {
    for (const char* name : {"game1.dat", "game2.dat", "game9.dat", "game10.dat", "game.dat", "gamefoo.dat"})
        MakePack(name, {{"who.txt", name}, {std::string(name) + ".txt", "own"}});
    MakePack("Game3.dat", {{"who.txt", "Game3.dat"}});
    MakePack("game4.txt", {{"who.txt", "game4.txt"}});
    m_temp.MakeFolder("data/game5.dat");
    Put("data/game6.datx", {});

    ASSERT_EQ(MountPacks(), S_OK);
    std::vector<int> numbers;
    for (const CPPack& pack : g_packs)
        numbers.push_back(pack.GetNumber());
    EXPECT_EQ(numbers, (std::vector<int>{10, 9, 2, 1, 0, 0}));
    // who.txt exists in every pack, so the highest number wins.
    EXPECT_EQ(Load("data\\who.txt"), "game10.dat");
    for (const char* name : {"game1.dat", "game.dat", "gamefoo.dat"})
        EXPECT_EQ(Load(std::string("data\\") + name + ".txt"), "own") << name;

    fs::remove(m_dir + "/data/game10.dat");
    fs::remove(m_dir + "/data/game9.dat");
    // Mounting again replaces g_packs, so game2 is now the highest pack left.
    ASSERT_EQ(MountPacks(), S_OK);
    EXPECT_EQ(Load("Data\\WHO.txt"), "game2.dat");
}

TEST_F(PPackArchiveTest, MalformedPacksAreRejectedWholeAndTheOthersStayUsable) {
    MakePack("game1.dat", {{"shared.txt", "from game1"}});
    MakePack("game2.dat", {{"shared.txt", "from game2"}, {"only2.txt", "only in game2"}});
    const std::vector<BYTE> good = Get("data/game2.dat");
    // The directory size, read as little-endian from bytes 4 to 7 of the header.
    const std::int32_t d = good[4] | (good[5] << 8) | (good[6] << 16) | (good[7] << 24);

    // Rewrites the plain directory of the good pack.
    auto withDirectory = [&](const std::function<void(std::vector<BYTE>&)>& change) {
        // Each change starts from a fresh copy of the good pack. The directory is unscrambled,
        // changed, then scrambled back into place after the 8-byte header.
        std::vector<BYTE> pack = good;
        std::vector<BYTE> directory(pack.begin() + 8, pack.begin() + 8 + d);
        UnscrambleBuffer(directory.data(), directory.size());
        change(directory);
        ScrambleBuffer(directory.data(), directory.size());
        std::copy(directory.begin(), directory.end(), pack.begin() + 8);
        return pack;
    };
    // The directory's last entry is a file: its offset, size and child count end the directory.
    auto setLastFile = [&](std::int32_t offset, std::int32_t size) {
        return withDirectory([=](std::vector<BYTE>& directory) {
            std::vector<BYTE> fields;
            AppendInt(fields, offset);
            AppendInt(fields, size);
            // Writes over the last file's offset and size and leaves its child count as it was.
            std::copy(fields.begin(), fields.end(), directory.end() - 12);
        });
    };
    // Each entry is a folder whose only child is the next entry, 100,000 levels deep.
    std::vector<BYTE> deep;
    for (int i = 0; i < 100000; ++i)
        AppendEntry(deep, "d", -1, 0, 1);
    // Every key repeats its folder's name: 100 kB over 20,000 files would take 2 GB.
    std::vector<BYTE> wide;
    // One root with a 100,000-byte name and 20,000 empty-named files, each at offset 0 with size
    // 0.
    AppendEntry(wide, std::string(100000, 'x'), -1, 0, 20000);
    for (int i = 0; i < 20000; ++i)
        AppendEntry(wide, "", 0, 0, 0);

    const struct {
        const char* name;
        std::vector<BYTE> pack;
    } cases[] = {
        {"wrong magic", [&] { auto p = good; p[0] ^= 1; return p; }()},
        {"shorter than its header", std::vector<BYTE>(good.begin(), good.begin() + 6)},
        {"directory size past the end", [&] { auto p = good; p[7] = 0x40; return p; }()},
        {"directory size 0xFFFFFFFF", [&] { auto p = good; p[4] = p[5] = p[6] = p[7] = 0xFF; return p; }()},
        {"cut inside the directory", std::vector<BYTE>(good.begin(), good.begin() + 8 + d - 5)},
        {"cut inside the file data", std::vector<BYTE>(good.begin(), good.end() - 1)},
        {"entries run past the directory", withDirectory([](std::vector<BYTE>& dir) { dir[0] = 200; })},
        {"more children than entries", withDirectory([](std::vector<BYTE>& dir) { dir[12 + 4] = 9; })},
        {"file past the end of the pack", setLastFile(1000, 5)},
        {"negative file size", setLastFile(0, -4)},
        {"folders nested without end", RawPack(deep, {})},
        {"a folder name longer than any real path", RawPack(wide, {})},
    };
    // Each case replaces game2.dat with a broken variant while game1.dat stays good.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put("data/game2.dat", c.pack);
        m_log.clear();
        // The whole mount reports E_FAIL, yet game2 keeps its record, first in g_packs by number,
        // with an empty directory. Its keys therefore fall through to game1 or are missing.
        EXPECT_EQ(MountPacks(), E_FAIL);
        ASSERT_EQ(g_packs.size(), 2u);
        EXPECT_TRUE(g_packs[0].GetDirectory().empty());
        EXPECT_EQ(Load("data\\shared.txt"), "from game1");
        EXPECT_EQ(Load("data\\only2.txt"), "<missing>");
        // Exactly one log line per broken pack, and it names the pack.
        ASSERT_EQ(m_log.size(), 1u);
        EXPECT_NE(m_log[0].find("game2.dat"), std::string::npos) << m_log[0];
    }

    // Restoring the good bytes and mounting again lets game2 serve again.
    Put("data/game2.dat", good);
    ASSERT_EQ(MountPacks(), S_OK);
    EXPECT_EQ(Load("data\\shared.txt"), "from game2");
}

// A pack name that opens no file (a link to nothing), or opens a fifo, which is taken as no
// file at once and told as what it is, keeps an empty record; the other packs serve.
TEST_F(PPackArchiveTest, APackThatCannotBeOpenedKeepsAnEmptyRecord) {
    MakePack("game1.dat", {{"a.txt", "from game1"}});
    const std::string pack = m_temp.Host("data/game2.dat");
    const struct {
        const char* name;
        bool isFifo;
    } cases[] = {{"a link to nothing", false}, {"a fifo", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(pack);
        if (c.isFifo)
            ASSERT_TRUE(filefaults::MakeNonFile(filefaults::NonFile::FIFO, pack));
        else
            fs::create_symlink(m_temp.Host("data/gone.bin"), pack);
        m_log.clear();

        HRESULT result = S_OK;
        EXPECT_TRUE(filefaults::EndsWithin(filefaults::FIFO_LIMIT, pack, [&] { result = MountPacks(); }))
            << "the mounting waited on the fifo";
        EXPECT_EQ(result, E_FAIL);
        ASSERT_EQ(g_packs.size(), 2u);
        // The record is kept with its number 2, even though its directory is empty.
        EXPECT_EQ(g_packs[0].GetNumber(), 2);
        EXPECT_TRUE(g_packs[0].GetDirectory().empty());
        EXPECT_EQ(Load("data\\a.txt"), "from game1");
        std::vector<std::string> want = {"[Pack] Data\\game2.dat: cannot open"};
        if (c.isFifo)
            want.insert(want.begin(), "[Pack] \"" + pack + "\" is a fifo, not a file: taken as missing");
        EXPECT_EQ(m_log, want);
    }
}

TEST_F(PPackArchiveTest, HandMadeDirectories) {
    // A root that is a single file gives one key, its lower-cased name.
    std::vector<BYTE> single;
    // The root here is a single file, so its key is the lower-cased name alone, with no folder
    // part.
    AppendEntry(single, "ReadMe.TXT", 0, 5, 0);
    Put("data/game1.dat", RawPack(single, {Bytes("hello")}));

    // Two entries of one path: the later wins. Non-positive child counts mean no children, and
    // bytes after the root entry are ignored.
    std::vector<BYTE> twice;
    // A.txt and a.TXT both give the key data\a.txt. The later one points at bytes 3 to 6, which
    // hold "new!". The empty folder adds no key, and stray comes after the root's children, so it
    // is never read.
    AppendEntry(twice, "DATA", -1, 0, 3);
    AppendEntry(twice, "A.txt", 0, 3, 0);
    AppendEntry(twice, "empty", -5, 0, -2);
    AppendEntry(twice, "a.TXT", 3, 4, 0);
    AppendEntry(twice, "stray", 0, 1, 0);
    Put("data/game2.dat", RawPack(twice, {Bytes("old"), Bytes("new!")}));

    ASSERT_EQ(MountPacks(), S_OK);
    EXPECT_EQ(Load("readme.txt"), "hello");
    EXPECT_EQ(Load("Data\\A.TXT"), "new!");
    // g_packs[0] is game2. Its only key is data\a.txt, while readme.txt is served by game1.
    EXPECT_EQ(g_packs[0].GetDirectory().size(), 1u);

    // The pack number follows atoi: leading digits only.
    fs::remove(m_dir + "/data/game2.dat");
    Put("data/game7x3.dat", RawPack(single, {Bytes("seven")}));
    ASSERT_EQ(MountPacks(), S_OK);
    // atoi reads "7x3" as 7.
    EXPECT_EQ(g_packs[0].GetNumber(), 7);
    EXPECT_EQ(Load("readme.txt"), "seven");
}

TEST_F(PPackArchiveTest, NoDataFolderMountsNothing) {
    fs::remove_all(m_dir + "/data");
    // A missing data folder is not an error. There are no packs, and a lookup gives null.
    EXPECT_EQ(MountPacks(), S_OK);
    EXPECT_TRUE(g_packs.empty());
    EXPECT_EQ(FindPackedFile("data\\x", nullptr), nullptr);
}

}
