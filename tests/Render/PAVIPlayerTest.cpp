// The video players: their set-up arithmetic, and players that play no film.
#include "Render/PAVIPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "Core/Base/PObject.h"
#include "Render/PAVIPlayer1.h"

namespace {

// Each row's expected rectangle follows from scaling the film by the smaller of the two
// window/film ratios. For example, 640x360 in 1024x768 scales by 1.6 to 1024x576, which leaves
// (768 - 576) / 2 = 96 above and below.
TEST(PAVIPlayer, PictureRectScalesTheFilmIntoTheWindowAndCentresIt) {
    const struct {
        int windowWidth, windowHeight, filmWidth, filmHeight;
        RECT want;
    } cases[] = {
        {1024, 768, 320, 240, {0, 0, 1024, 768}},      // same shape: fills the window
        {1024, 768, 640, 360, {0, 96, 1024, 672}},     // wider: bars above and below
        {1024, 768, 300, 400, {224, 0, 800, 768}},     // taller: bars left and right
        {200, 100, 101, 100, {49, 0, 150, 100}},       // odd margin: the integer half
        {800, 600, 333, 250, {0, 0, 799, 600}},        // 333 x 2.4 = 799.2, rounded
        {1024, 768, 0, 240, {0, 0, 0, 0}},             // a film without a size
        {0, 0, 320, 240, {0, 0, 0, 0}},                // a window without a size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.filmWidth << "x" << c.filmHeight << " in " << c.windowWidth << "x"
                                        << c.windowHeight);
        // In the odd-margin row the scale is 1 and 200 - 101 = 99 columns remain, so the left
        // margin is the integer half, 49.
        const RECT rect = VideoPictureRect(c.windowWidth, c.windowHeight, c.filmWidth, c.filmHeight);
        EXPECT_EQ(rect.left, c.want.left);
        EXPECT_EQ(rect.top, c.want.top);
        EXPECT_EQ(rect.right, c.want.right);
        EXPECT_EQ(rect.bottom, c.want.bottom);
    }
}

TEST(PAVIPlayer, TextureSidesFormatAndVolume) {
    // The expected side is the smallest power of two strictly above the film side, and never less
    // than 2. So 512 gives 1024, while 0 and negative sides give 2.
    const struct { int film; UINT want; } sides[] = {
        {640, 1024}, {512, 1024}, {511, 512}, {1024, 2048}, {3, 4}, {2, 4}, {1, 2}, {0, 2}, {-7, 2},
    };
    for (const auto& c : sides) {
        SCOPED_TRACE(c.film);
        EXPECT_EQ(VideoTextureSide(c.film), c.want);
    }
    EXPECT_EQ(VideoTextureFormat(32), D3DFMT_X8R8G8B8);
    EXPECT_EQ(VideoTextureFormat(16), D3DFMT_R5G6B5);
    EXPECT_EQ(VideoTextureFormat(24), D3DFMT_R5G6B5);
    // A volume of 0.9 expects the same 0 as full volume.
    const struct { float volume; LONG want; } volumes[] = {{1.0f, 0}, {0.5f, -437}, {0.0f, -7000}, {0.9f, 0}};
    for (const auto& c : volumes) {
        SCOPED_TRACE(c.volume);
        EXPECT_EQ(VideoVolume(c.volume), c.want);
    }
}

TEST(PAVIPlayer, NoPlayerExistsAndAMadeOnePlaysNoFilmButSaysSo) {
    EXPECT_EQ(g_videoPlayer, nullptr);
    EXPECT_EQ(g_videoPlayer1, nullptr);

    std::vector<std::string> lines;
    // The sink collects every log line, so the checks below can see which file paths each failed
    // play reported.
    CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });
    CPRef<CPVideoPlayer> first = new CPVideoPlayer();
    CPRef<CPVideoPlayer1> second = new CPVideoPlayer1();
    EXPECT_FALSE(first->Play("intro.avi", true));
    EXPECT_TRUE(first->IsNoSound());
    EXPECT_FALSE(second->Play("credits.avi"));
    // The old sink goes back before any ASSERT can return, so the lambda never outlives the
    // captured vector.
    GetLog()->SetSink(previous);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Data\\Video\\intro.avi"), std::string::npos);
    EXPECT_NE(lines[1].find("Data\\Video\\credits.avi"), std::string::npos);

    first->SetFlag(1);
    EXPECT_EQ(first->GetFlag(), 1);
    ASSERT_TRUE(second->Start());
    second->Stop();
    EXPECT_FALSE(second->IsRunning());
    // Both references are dropped first, so CollectGarbage can reclaim the players and the next
    // test again finds no player in either global.
    first = nullptr;
    second = nullptr;
    CollectGarbage();
}

}  // namespace
