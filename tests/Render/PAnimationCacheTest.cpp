// Sharing vertex animations by name.
#include "Render/PAnimationCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PObject.h"
#include "mesh/MeshWriter.h"
#include "Platform/System/PathResolver.h"
#include "Render/PAnimation.h"
#include "Support/MeshFixtures.h"
#include "Support/TempDir.h"

namespace {

// The block of frameCount frames of one vertex each, followed by a marker.
std::string Block(int frameCount) {
    SMeshNode node;
    node.timeValue = 240;
    node.frames.resize(static_cast<std::size_t>(frameCount));
    for (SMeshFrame& frame : node.frames)
        frame.vertices.resize(1);
    std::vector<std::uint8_t> bytes;
    CMeshWriter::AppendAnimationBlock(node, &bytes);
    return std::string(bytes.begin(), bytes.end()) + "MARK";
}

class PAnimationCacheTest : public ::testing::Test {
protected:
    void SetUp() override { SetPathRoot(m_temp.Path()); }
    void TearDown() override {
        CollectGarbage();
        SetPathRoot("");
    }

    CPInputFile& Open(const std::string& bytes) {
        const std::string name = "file" + std::to_string(m_files.size()) + ".bin";
        m_temp.Write(name, bytes);
        m_files.emplace_back(std::make_unique<CPInputFile>(name));
        EXPECT_EQ(m_files.back()->Load(), S_OK);
        return *m_files.back();
    }

    CTempDir m_temp{"qr-animationcache"};
    std::vector<std::unique_ptr<CPInputFile>> m_files;
    CPAnimationCache m_cache;
};

TEST_F(PAnimationCacheTest, OneAnimationPerNameReloadedOnEveryRequest) {
    EXPECT_EQ(CPAnimationCache::GetInstance(), &m_cache);
    CPInputFile& first = Open(Block(2));
    CPRef<CPAnimation> flag = m_cache.GetAnimation("flag&a.bin", first, 0xffffffff);
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->GetName(), "flag&a.bin");
    EXPECT_EQ(flag->GetFrameCount(), 2);
    EXPECT_EQ(first.GetPosition(), first.GetSize() - 4);   // at the marker

    // The second request reads its own data into the one shared animation.
    CPInputFile& second = Open(Block(5));
    CPRef<CPAnimation> again = m_cache.GetAnimation("flag&a.bin", second, 0xff00ff00);
    EXPECT_EQ(again.Get(), flag.Get());
    EXPECT_EQ(flag->GetFrameCount(), 5);
    EXPECT_EQ(flag->GetFrames()[4].vertices[0].diffuse, 0xff00ff00u);
    EXPECT_EQ(second.GetPosition(), second.GetSize() - 4);

    // Names are exact text.
    CPRef<CPAnimation> other = m_cache.GetAnimation("Flag&a.bin", Open(Block(1)), 0);
    EXPECT_NE(other.Get(), flag.Get());
    EXPECT_EQ(m_cache.Find("flag&a.bin"), flag.Get());
}

TEST_F(PAnimationCacheTest, AnAnimationLeavesWhenCollected) {
    CPRef<CPAnimation> flag = m_cache.GetAnimation("flag", Open(Block(2)), 0);
    flag = nullptr;
    EXPECT_NE(m_cache.Find("flag"), nullptr);   // released but not yet collected
    CollectGarbage();
    EXPECT_EQ(m_cache.Find("flag"), nullptr);
    flag = m_cache.GetAnimation("flag", Open(Block(3)), 0);
    EXPECT_EQ(flag->GetFrameCount(), 3);

    // A newer animation of the same name takes the entry; the older one leaving does not erase it.
    CPRef<CPAnimation> older = flag;
    CPRef<CPAnimation> newer = new CPAnimation("flag");
    EXPECT_EQ(m_cache.Find("flag"), newer.Get());
    older = nullptr;
    flag = nullptr;
    CollectGarbage();
    EXPECT_EQ(m_cache.Find("flag"), newer.Get());
}

TEST_F(PAnimationCacheTest, MalformedDataChangesNothing) {
    std::string forged = Block(2);
    meshfixtures::PutInt(forged, 0, 1 << 20);

    // A shared animation keeps the frames its holders play.
    CPRef<CPAnimation> flag = m_cache.GetAnimation("flag", Open(Block(2)), 0);
    EXPECT_FALSE(m_cache.GetAnimation("flag", Open(forged), 0));
    EXPECT_EQ(m_cache.Find("flag"), flag.Get());
    EXPECT_EQ(flag->GetFrameCount(), 2);

    // A new one is not kept.
    EXPECT_FALSE(m_cache.GetAnimation("fresh", Open(forged), 0));
    CollectGarbage();
    EXPECT_EQ(m_cache.Find("fresh"), nullptr);
}

TEST(PAnimationCache, AnimationsOutliveTheCache) {
    CPRef<CPAnimation> orphan;
    {
        CPAnimationCache cache;
        orphan = new CPAnimation("orphan");
        EXPECT_EQ(cache.Find("orphan"), orphan.Get());
    }
    EXPECT_EQ(CPAnimationCache::GetInstance(), nullptr);
    orphan = nullptr;
    CollectGarbage();   // its destructor finds no cache to leave
}

}
