// Vertex animations read from tool-made geometry files.
#include "Render/PAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PRef.h"
#include "mesh/MeshWriter.h"
#include "Platform/System/PathResolver.h"
#include "Render/PAnimationCache.h"
#include "Support/MeshFixtures.h"
#include "Support/TempDir.h"

namespace {

using meshfixtures::PutInt;

constexpr D3DCOLOR LIBRARY_COLOUR = 0xffabcdef;

const char* const FLAG_SOURCE = R"(format animated
v -1 -2 -3
v 4 5 6
v 0 10 0
vn 0 0 1
vc 11223344 55667788
v 7 -8 9
node flag
  time 2400
  frame
    f 1//1 2//1 3//1
  frame
    f 4//1 2//1 1//1
  frame
  geom 5 1 2 3 4 5 6 7 8 9 10 11 12
end
)";

// The vertex-animation block of the root alone, as its own file.
std::string Block(const std::string& source) {
    std::vector<std::uint8_t> bytes;
    CMeshWriter::AppendAnimationBlock(meshfixtures::Model(source).nodes.at(0), &bytes);
    return std::string(bytes.begin(), bytes.end());
}

// T frames of three vertices each; T and the frame count as given.
std::string Frames(int frameCount, const char* timeValue) {
    std::string source = "format animated\nv 0 0 0\nnode a\ntime " + std::string(timeValue) + "\n";
    for (int i = 0; i < frameCount; ++i)
        source += "frame\nf 1 1 1\n";
    return Block(source + "end\n");
}

class PAnimationTest : public ::testing::Test {
protected:
    void SetUp() override { SetPathRoot(m_temp.Path()); }
    void TearDown() override {
        m_animation = nullptr;
        CollectGarbage();
        SetPathRoot("");
    }

    // The file at the relative path, loaded and moved past skip bytes.
    CPInputFile& Open(const std::string& name, const std::string& bytes, DWORD skip = 0) {
        m_temp.Write(name, bytes);
        m_files.emplace_back(std::make_unique<CPInputFile>(name));
        CPInputFile& file = *m_files.back();
        EXPECT_EQ(file.Load(), S_OK);
        std::vector<BYTE> skipped(skip);
        file.Read(skipped.data(), skip);
        return file;
    }

    CPAnimation& Fresh() {
        m_animation = new CPAnimation("test");
        return *m_animation;
    }

    CTempDir m_temp{"qr-animation"};
    std::vector<std::unique_ptr<CPInputFile>> m_files;
    CPRef<CPAnimation> m_animation;
};

TEST_F(PAnimationTest, ReadsTheBlockOfAnAnimatedNode) {
    const std::string bytes = meshfixtures::Bytes(FLAG_SOURCE);
    CPInputFile& file = Open("flag.bin", bytes, 400);   // header, name, placement, body and box
    CPAnimation& animation = Fresh();
    ASSERT_TRUE(animation.Load(file, LIBRARY_COLOUR));
    // The file is left at the node's geometry count.
    EXPECT_EQ(file.GetPosition(), 400u + Block(FLAG_SOURCE).size());
    EXPECT_EQ(meshfixtures::IntAt(bytes, file.GetPosition()), 1);

    EXPECT_EQ(animation.GetFrameCount(), 3);
    EXPECT_FLOAT_EQ(animation.GetFrameTime(), 1.0f);   // a time value of 2400 is one second
    EXPECT_FLOAT_EQ(animation.GetDuration(), 3.0f);
    const std::vector<SPAnimationFrame>& frames = animation.GetFrames();
    ASSERT_EQ(frames.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(frames[k].frameNumber, k);
    ASSERT_EQ(frames[1].vertices.size(), 3u);
    const CPVertex& coloured = frames[1].vertices[0];
    EXPECT_EQ(coloured.position, D3DXVECTOR3(7, -8, 9));
    EXPECT_EQ(coloured.normal, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(coloured.diffuse, LIBRARY_COLOUR);   // every diffuse colour is the library's
    EXPECT_EQ(coloured.specular, 0x55667788u);     // the specular one is the file's
    EXPECT_EQ(frames[0].vertices[2].diffuse, LIBRARY_COLOUR);
    EXPECT_EQ(frames[1].indices, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_TRUE(frames[2].vertices.empty());       // an empty frame is valid
    EXPECT_TRUE(frames[2].indices.empty());

    // The box runs around every vertex of every frame.
    EXPECT_EQ(animation.GetBoundingBox().GetCentre(), D3DXVECTOR3(3, 1, 3));
    EXPECT_EQ(animation.GetBoundingBox().GetHalfSize(), D3DXVECTOR3(4, 9, 6));
}

TEST_F(PAnimationTest, NoFramesKeepTheStartingBounds) {
    CPAnimation& animation = Fresh();
    ASSERT_TRUE(animation.Load(Open("empty.bin", Frames(0, "240")), LIBRARY_COLOUR));
    EXPECT_EQ(animation.GetFrameCount(), 0);
    EXPECT_EQ(animation.GetDuration(), 0.0f);
    // The maximum's y starts ten times lower than its x and z.
    EXPECT_EQ(animation.GetBoundingBox().GetCentre(), D3DXVECTOR3(2250000, 0, 2250000));
    EXPECT_EQ(animation.GetBoundingBox().GetHalfSize(), D3DXVECTOR3(-2750000, -5000000, -2750000));
    EXPECT_EQ(animation.SelectFrame(1.0), -1);   // nothing to draw
}

TEST_F(PAnimationTest, RefusesForgedBlocksAndKeepsWhatItHad) {
    const std::string good = Block(FLAG_SOURCE);   // frames of 3, 3 and 0 vertices
    auto patched = [&](std::size_t offset, std::int32_t value) {
        std::string bytes = good;
        PutInt(bytes, offset, value);
        return bytes;
    };
    std::string badIndex = good;
    badIndex[8 + 4 + 144 + 4 + 2] = 3;   // the first frame's second index; it has 3 vertices
    const struct {
        const char* name;
        std::string bytes;
        const char* fault;
    } cases[] = {
        {"cut in the header", good.substr(0, 6), "header cut short at byte 0"},
        {"negative frame count", patched(0, -1), "frame count beyond the data at byte 8"},
        {"frame count beyond the data", patched(0, 1 << 28), "frame count beyond the data"},
        {"vertex count beyond the data", patched(8, 0x7fffffff), "vertex count beyond the data at byte 12"},
        {"negative vertex count", patched(8, -3), "vertex count beyond the data"},
        {"cut in the vertices", good.substr(0, 100), "vertex count beyond the data"},
        {"index count beyond the data", patched(156, 1000), "index count beyond the data at byte 160"},
        {"negative index count", patched(156, -1), "index count beyond the data"},
        {"index at the vertex count", badIndex, "index beyond the frame's vertices"},
    };
    CPAnimation& animation = Fresh();
    ASSERT_TRUE(animation.Load(Open("frames.bin", Frames(2, "240")), LIBRARY_COLOUR));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });
        EXPECT_FALSE(animation.Load(Open("bad.bin", c.bytes), LIBRARY_COLOUR));
        EXPECT_FALSE(CPAnimation::Skip(Open("bad.bin", c.bytes)));
        GetLog()->SetSink(previous);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("bad.bin\": animation \"test\": " + std::string(c.fault)), std::string::npos)
            << lines[0];
        // The animation keeps the frames of its last good load.
        EXPECT_EQ(animation.GetFrameCount(), 2);
        EXPECT_EQ(animation.GetFrames().size(), 2u);
        EXPECT_FLOAT_EQ(animation.GetDuration(), 0.2f);
    }

    // Skipping a good block lands where loading it does.
    CPInputFile& file = Open("flag.bin", good + "tail");
    EXPECT_TRUE(CPAnimation::Skip(file));
    EXPECT_EQ(file.GetPosition(), good.size());
}

TEST_F(PAnimationTest, SelectsFramesByElapsedTime) {
    CPAnimation& animation = Fresh();
    ASSERT_TRUE(animation.Load(Open("four.bin", Frames(4, "2400")), LIBRARY_COLOUR));   // 1 s a frame
    const struct {
        double elapsed;
        int frame;
    } cases[] = {
        {0.0, 0},   {0.5, 0},  {1.0, 1},  {3.99, 3},
        {4.0, 3},   // exactly the duration stays: the last frame, not the first
        {4.5, 0},   {8.0, 3}, {9.5, 1},  {-1.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_EQ(animation.SelectFrame(c.elapsed), c.frame);
    }
    // A clock that has run for ages still wraps at once.
    const int late = animation.SelectFrame(1e15 + 0.5);
    EXPECT_GE(late, 0);
    EXPECT_LT(late, 4);

    // A duration of 0 or less never wraps: always the first frame.
    const char* flatTimes[] = {"0", "-2400"};
    for (const char* time : flatTimes) {
        SCOPED_TRACE(time);
        ASSERT_TRUE(animation.Load(Open("flat.bin", Frames(3, time)), LIBRARY_COLOUR));
        EXPECT_EQ(animation.SelectFrame(0.0), 0);
        EXPECT_EQ(animation.SelectFrame(100.0), 0);
    }
}

}
