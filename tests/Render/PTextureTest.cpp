/*
 * Exercises loading one texture from a specifier: how the file path is chosen among loose .tga,
 * .jpg and .png files and packed archives, how comma-separated flags pick mip levels and cube
 * maps, how sizes and the global texture LOD apply, and which inputs fail. Each test starts a
 * render harness with a writable data folder, writes TGA bytes into it or into a pack it then
 * mounts, and loads through Load, which keeps every texture referenced until the fixture ends.
 * TearDown unmounts packs so one test's archives never reach the next.
 */
#include "Render/PTexture.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "Core/Base/PPackArchive.h"
#include "Core/Base/PPackWriter.h"
#include "Core/Base/PSettings.h"
#include "RenderTestSupport.h"
#include "Support/FileFaults.h"

namespace {

class PTextureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_harness.Start()); }
    void TearDown() override { UnmountPacks(); }

    void Put(const std::string& relative, const std::vector<BYTE>& bytes) { m_harness.Data().Put(relative, bytes); }
    // Loads a texture and keeps it until the test ends.
    CPTexture* Load(const std::string& specifier, bool* result) {
        // Held in m_textures so the returned raw pointer stays valid for the rest of the test.
        m_textures.push_back(new CPTexture());
        *result = m_textures.back()->Load(specifier);
        return m_textures.back().Get();
    }

    CRenderHarness m_harness;
    std::vector<CPRef<CPTexture>> m_textures;
};

TEST_F(PTextureTest, ChoosesTheNamedLooseFileThenJpgThenPng) {
    Put("Data/Textures/both.tga", MakeTga(1, 1, 0, 0, 0));
    Put("Data/Textures/both.jpg", MakeTga(1, 1, 0, 0, 0));
    Put("Data/Textures/onlyjpg.jpg", MakeTga(1, 1, 0, 0, 0));
    // Folder and file in another letter case: the lookup still finds it, and the chosen path keeps
    // the requested lower case.
    Put("data/TEXTURES/Upper.TGA", MakeTga(1, 1, 0, 0, 0));
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"both.tga", "Data\\Textures\\both.tga"},
        {"onlyjpg.tga", "Data\\Textures\\onlyjpg.jpg"},
        {"nowhere.tga", "Data\\Textures\\nowhere.png"},
        {"upper.tga", "Data\\Textures\\upper.tga"},
        {"ab", "Data\\Textures\\abpng"},
    };
    // Without any loose file the png name is chosen; a name shorter than a three-letter extension
    // keeps all its letters and gets png appended, as "ab" shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CPTexture::ChooseFilePath(c.name), c.path);
    }
}

TEST_F(PTextureTest, PackedTexturesAreFoundOnlyUnderTheirPngName) {
    CPPackWriter writer;
    ASSERT_TRUE(writer.AddFile("Data\\Textures\\packed.png", MakeTga(2, 2, 0, 0, 255)));
    ASSERT_TRUE(writer.AddFile("Data\\Textures\\onlytga.tga", MakeTga(2, 2, 0, 0, 255)));
    // The pack is saved in a lowercase data folder beside the harness's Data folder, and
    // MountPacks must report S_OK for it.
    mkdir((m_harness.Data().Path() + "/data").c_str(), 0755);
    ASSERT_TRUE(writer.Save(m_harness.Data().Path() + "/data/game0.dat"));
    ASSERT_EQ(MountPacks(), S_OK);

    bool isLoaded = false;
    CPTexture* packed = Load("packed.tga", &isLoaded);
    EXPECT_TRUE(isLoaded);
    EXPECT_NE(packed->GetTexture(), nullptr);
    // The spec stays as requested although the bytes came from packed.png.
    EXPECT_EQ(packed->GetSpec(), "packed.tga");

    // A pack entry under its .tga name is not looked up, so this load fails.
    Load("onlytga.tga", &isLoaded);
    EXPECT_FALSE(isLoaded);
}

// A fifo under the texture's own name is no loose file: the loader does not wait on it, says so
// in one line and goes on as for a texture that is not on disk, to the packs' "png" name.
TEST_F(PTextureTest, AFifoAtATexturesNameIsTakenAsMissingAtOnce) {
    CPPackWriter writer;
    ASSERT_TRUE(writer.AddFile("Data\\Textures\\career.png", MakeTga(2, 2, 0, 0, 255)));
    mkdir((m_harness.Data().Path() + "/data").c_str(), 0755);
    ASSERT_TRUE(writer.Save(m_harness.Data().Path() + "/data/game1.dat"));
    ASSERT_EQ(MountPacks(), S_OK);
    const std::string fifo = m_harness.Data().Path() + "/Data/Textures/career.tga";
    // Opening a fifo for reading can block until a writer appears, which is why the load below
    // runs under EndsWithin with FIFO_LIMIT.
    ASSERT_TRUE(filefaults::MakeNonFile(filefaults::NonFile::FIFO, fifo));

    std::vector<std::string> lines;
    const CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });
    bool isLoaded = false;
    CPTexture* texture = nullptr;
    EXPECT_TRUE(filefaults::EndsWithin(filefaults::FIFO_LIMIT, fifo, [&] { texture = Load("career.tga", &isLoaded); }))
        << "the loader waited on the fifo";
    GetLog()->SetSink(previous);
    // The load still succeeds, from the packed career.png.
    EXPECT_TRUE(isLoaded);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->GetTexture(), nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"[Render] \"" + fifo + "\" is a fifo, not a file: taken as missing"});
}

TEST_F(PTextureTest, FlagsChooseMipLevelsAndCubeMaps) {
    Put("Data/Textures/t.tga", MakeTga(4, 4, 10, 20, 30));
    // A 4x4 image has three mip levels (4, 2, 1); flags are trimmed of spaces but matched in exact
    // case, so "Nomip,CUBE" loads as a plain mipmapped texture, and "shared" changes neither
    // choice.
    const struct {
        const char* specifier;
        bool isCube;
        DWORD levels;
    } cases[] = {
        {"t.tga", false, 3},
        {"t.tga,nomip", false, 1},
        {"t.tga,cube", true, 3},
        {"t.tga,nomip,cube", true, 1},
        {"t.tga, cube , nomip", true, 1},
        {"t.tga,Nomip,CUBE", false, 3},
        {"t.tga,shared", false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.specifier);
        bool isLoaded = false;
        CPTexture* texture = Load(c.specifier, &isLoaded);
        ASSERT_TRUE(isLoaded);
        EXPECT_EQ(texture->IsCube(), c.isCube);
        EXPECT_EQ(texture->GetCubeTexture() != nullptr, c.isCube);
        EXPECT_EQ(texture->GetTexture() != nullptr, !c.isCube);
        ASSERT_NE(texture->GetBaseTexture(), nullptr);
        EXPECT_EQ(texture->GetBaseTexture()->GetLevelCount(), c.levels);
        // The class name carries the whole specifier, flags and spaces included.
        EXPECT_EQ(texture->GetClassName(), std::string("CPTexture - ") + c.specifier);
    }
}

TEST_F(PTextureTest, SizesAreRoundedUpToPowersOfTwo) {
    // 3 by 5 rounds up to 4 by 8.
    Put("Data/Textures/odd.tga", MakeTga(3, 5, 0, 0, 0));
    bool isLoaded = false;
    CPTexture* texture = Load("odd.tga", &isLoaded);
    ASSERT_TRUE(isLoaded);
    EXPECT_EQ(texture->GetWidth(), 4);
    EXPECT_EQ(texture->GetHeight(), 8);
}

TEST_F(PTextureTest, TexLodAppliesToMipmapped2DTexturesOnly) {
    Put("Data/Textures/t.tga", MakeTga(8, 8, 0, 0, 0));
    // Only the plain mipmapped load takes this value as its LOD; the nomip and cube loads report
    // 0.
    g_texlod = 2;
    const struct {
        const char* specifier;
        DWORD lod;
    } cases[] = {{"t.tga", 2}, {"t.tga,nomip", 0}, {"t.tga,cube", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.specifier);
        bool isLoaded = false;
        CPTexture* texture = Load(c.specifier, &isLoaded);
        ASSERT_TRUE(isLoaded);
        EXPECT_EQ(texture->GetBaseTexture()->GetLOD(), c.lod);
    }
}

TEST_F(PTextureTest, BadFilesAndNamesFailWithoutATexture) {
    Put("Data/Textures/broken.tga", std::vector<BYTE>{1, 2, 3, 4, 5});
    // secret.tga lies at the data root, two folders above Data/Textures, so the climbing specifier
    // below names a real file and must fail all the same.
    Put("secret.tga", MakeTga(1, 1, 0, 0, 0));
    // Unreadable bytes, a missing file with a flag, a path leaving the texture folder, an empty
    // specifier and one holding only a flag each fail.
    for (const char* specifier : {"broken.tga", "missing.tga,nomip", "..\\..\\secret.tga", "", ",cube"}) {
        SCOPED_TRACE(specifier);
        // Starts true so the check shows Load wrote false.
        bool isLoaded = true;
        CPTexture* texture = Load(specifier, &isLoaded);
        EXPECT_FALSE(isLoaded);
        EXPECT_EQ(texture->GetBaseTexture(), nullptr);
    }
}

}  // namespace
