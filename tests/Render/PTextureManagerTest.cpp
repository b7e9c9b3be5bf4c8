/*
 * Checks the texture manager's cache: textures and texture blocks are found by their exact
 * specifier text, entries go when garbage collection frees what nobody holds, and a specifier that
 * cannot be read gets the error texture cached under its own name. Each test starts a render
 * harness whose data folder holds a.tga, b.tga and error.tga, then asks the manager singleton for
 * textures and collects garbage between steps to see which entries survive. Video placeholders and
 * blocks released after the manager is deleted are covered as well.
 */
#include "Render/PTextureManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "Platform/System/PathResolver.h"
#include "Render/PTexture.h"
#include "Render/PTextureBlock.h"
#include "RenderTestSupport.h"

namespace {

class PTextureManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test needs the harness running; ASSERT stops SetUp at the first failure, and gtest
        // then skips the test body.
        ASSERT_TRUE(m_harness.Start());
        Put("Data/Textures/a.tga", MakeTga(2, 2, 1, 1, 1));
        Put("Data/Textures/b.tga", MakeTga(2, 2, 2, 2, 2));
        // error.tga is what the manager loads for specifiers that cannot be read; its 1x1 size
        // keeps it apart from the 2x2 textures.
        Put("Data/Textures/error.tga", MakeTga(1, 1, 255, 0, 255));
    }
    void Put(const std::string& relative, const std::vector<BYTE>& bytes) { m_harness.Data().Put(relative, bytes); }
    CPTextureManager* Manager() const { return CPTextureManager::GetInstance(); }

    CRenderHarness m_harness;
};

TEST_F(PTextureManagerTest, CachesBySpecUntilTheTextureIsCollected) {
    CPTexture* first;
    {
        CPRef<CPTexture> a = Manager()->GetTexture("a.tga");
        first = a.Get();
        // A second request for the same text hits the cache and returns the very same object.
        EXPECT_EQ(Manager()->GetTexture("a.tga"), a);
        // Specifiers are compared exactly: a flag or a letter case makes another texture.
        EXPECT_NE(Manager()->GetTexture("a.tga,nomip").Get(), first);
        EXPECT_NE(Manager()->GetTexture("A.tga").Get(), first);
    }
    // Both refs went out of scope above, so collection frees the textures and with them their
    // cache entries.
    CollectGarbage();
    EXPECT_EQ(Manager()->FindTexture("a.tga"), nullptr);
    EXPECT_EQ(Manager()->FindTexture("a.tga,nomip"), nullptr);
    CPRef<CPTexture> again = Manager()->GetTexture("a.tga");
    // The reloaded texture has a device texture again, so a collected entry is loaded afresh.
    EXPECT_NE(again->GetTexture(), nullptr);
    EXPECT_EQ(Manager()->FindTexture("a.tga"), again.Get());
}

TEST_F(PTextureManagerTest, FailedSpecsGetTheErrorTextureUnderTheirOwnSpec) {
    std::vector<std::string> lines;
    // The sink captures a local vector by reference, so the previous sink is put back before any
    // assertion can end the test.
    const CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });
    CPRef<CPTexture> missing = Manager()->GetTexture("missing.tga");
    GetLog()->SetSink(previous);
    EXPECT_EQ(lines, (std::vector<std::string>{"[Render] texture \"missing.tga\": cannot be read"}));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->GetSpec(), "error.tga");
    EXPECT_NE(missing->GetTexture(), nullptr);
    EXPECT_EQ(Manager()->GetTexture("missing.tga"), missing);

    // The dropped first attempt takes the entry with it when collected; the next request
    // loads again and makes a new stand-in, while the old one lives on with its holders.
    CollectGarbage();
    EXPECT_EQ(Manager()->FindTexture("missing.tga"), nullptr);
    CPRef<CPTexture> next = Manager()->GetTexture("missing.tga");
    EXPECT_NE(next, missing);
    EXPECT_EQ(next->GetSpec(), "error.tga");

    // Once the stand-ins go, no entry is left naming them.
    missing = nullptr;
    next = nullptr;
    CollectGarbage();
    EXPECT_EQ(Manager()->FindTexture("missing.tga"), nullptr);
}

TEST_F(PTextureManagerTest, WithoutErrorTgaTheStandInHasNoTexture) {
    // With error.tga gone, a failed request still yields a texture object, only without a base
    // texture.
    std::remove((m_harness.Data().Path() + "/Data/Textures/error.tga").c_str());
    CPRef<CPTexture> missing = Manager()->GetTexture("missing.tga");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->GetBaseTexture(), nullptr);
}

TEST_F(PTextureManagerTest, TheShippedErrorTextureIsTheStandIn) {
    // The engine's own data folder, as the game runs it.
    SetPathRoot(std::string(QUELLRUN_SOURCE_DIR) + "/data");
    CPRef<CPTexture> missing = Manager()->GetTexture("no such texture.tga");
    SetPathRoot(m_harness.Data().Path());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->GetSpec(), "error.tga");
    ASSERT_NE(missing->GetTexture(), nullptr);
    EXPECT_EQ(missing->GetWidth(), 8);
    EXPECT_EQ(missing->GetHeight(), 8);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(missing->GetTexture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* row0 = static_cast<const DWORD*>(locked.pBits);
    // Rows are reached through Pitch in bytes, since a locked row may be longer than its 8 pixels.
    const auto* row2 = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + 2 * locked.Pitch);
    EXPECT_EQ(row0[0], 0xffff00ffu);   // magenta
    EXPECT_EQ(row0[2], 0xff000000u);   // black
    EXPECT_EQ(row2[0], 0xff000000u);
    EXPECT_EQ(row2[2], 0xffff00ffu);
    missing->GetTexture()->UnlockRect(0);
}

TEST_F(PTextureManagerTest, VideoPlaceholdersLiveWithTheManager) {
    for (const char* key : {"video", "video1"}) {
        SCOPED_TRACE(key);
        // The placeholders exist without any request, GetTexture hands them back as they are, and
        // they survive collection because the manager keeps them.
        CPTexture* placeholder = Manager()->FindTexture(key);
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->GetBaseTexture(), nullptr);
        EXPECT_EQ(Manager()->GetTexture(key).Get(), placeholder);
    }
    CollectGarbage();
    EXPECT_NE(Manager()->FindTexture("video"), nullptr);
    EXPECT_NE(Manager()->FindTexture("video1"), nullptr);
}

TEST_F(PTextureManagerTest, BlocksAreSharedByTheSameTexturesInTheSameOrder) {
    CPRef<CPTextureBlock> ab = Manager()->GetTextureBlock({"a.tga", "b.tga"});
    ASSERT_EQ(ab->GetTextureCount(), 2);
    EXPECT_EQ(ab->GetTexture(0)->GetSpec(), "a.tga");
    EXPECT_EQ(ab->GetTexture(1)->GetSpec(), "b.tga");
    // An index past the end returns null.
    EXPECT_EQ(ab->GetTexture(2), nullptr);
    EXPECT_EQ(Manager()->GetTextureBlock({"a.tga", "b.tga"}), ab);
    EXPECT_NE(Manager()->GetTextureBlock({"b.tga", "a.tga"}), ab);
    EXPECT_NE(Manager()->GetTextureBlock({"a.tga"}), ab);

    // An empty list is a key like any other and yields one shared block with no textures.
    CPRef<CPTextureBlock> empty = Manager()->GetTextureBlock({});
    EXPECT_EQ(empty->GetTextureCount(), 0);
    EXPECT_EQ(Manager()->GetTextureBlock({}), empty);

    // Two failed specifiers load two stand-ins, so their blocks differ.
    CPRef<CPTextureBlock> x = Manager()->GetTextureBlock({"x.tga"});
    CPRef<CPTextureBlock> y = Manager()->GetTextureBlock({"y.tga"});
    EXPECT_NE(x, y);

    const size_t before = Manager()->GetBlocks().size();
    ab = nullptr;
    CollectGarbage();
    EXPECT_EQ(Manager()->GetBlocks().size(), before - 3);   // {a,b}, and {b,a} and {a} held by nobody
}

TEST_F(PTextureManagerTest, TexturesMayOutliveTheManager) {
    CPRef<CPTextureBlock> block = Manager()->GetTextureBlock({"a.tga"});
    // Deleting the library removes the manager while the block still holds a texture; releasing
    // and collecting afterwards must still complete.
    m_harness.DeleteLibrary();
    EXPECT_EQ(CPTextureManager::GetInstance(), nullptr);
    block = nullptr;
    CollectGarbage();
}

}  // namespace
