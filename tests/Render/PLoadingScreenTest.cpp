/*
 * Tests DrawLoadingScreen on a recording device at 1024 by 768 with only the bar texture present.
 * Each call presents once and makes three draws: an untextured background quad and two textured
 * bars whose x extent, height and texture repeat follow the percent. SScreenVertex mirrors the
 * layout of the recorded vertices, and Vertices copies a draw's raw bytes into that layout.
 */
#include "Render/PLoadingScreen.h"

#include <gtest/gtest.h>

#include <cstring>

#include "FrameTestSupport.h"

namespace {

struct SScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

// The vertex count is the byte size divided by the struct size; any trailing partial vertex is
// dropped.
std::vector<SScreenVertex> Vertices(const CGfxRecordingDevice::Draw& draw) {
    std::vector<SScreenVertex> out(draw.vertices.size() / sizeof(SScreenVertex));
    std::memcpy(out.data(), draw.vertices.data(), out.size() * sizeof(SScreenVertex));
    return out;
}

}  // namespace

TEST(PLoadingScreen, BarsFollowThePercentAndMissingImagesDrawUntextured) {
    CFrameTestBed bed;
    ASSERT_TRUE(bed.IsStarted());
    g_screenWidth = 1024;
    g_screenHeight = 768;
    bed.Folder().Put("data/textures/load.tga", MakeTga(4, 4, 0, 0, 255));   // no background image

    // At 60 percent the bar spans 0.6 × 1024 = 614.4 pixels; at 0 percent it has no width, rise or
    // repeat.
    const struct { int percent; float width; float rise; float repeat; } cases[] = {
        {0, 0.0f, 0.0f, 0.0f},
        {60, 614.4f, 24.0f, 10.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        bed.Device()->ClearRecord();
        bed.Render()->DrawLoadingScreen(c.percent);
        EXPECT_EQ(bed.Device()->GetPresentCount(), 1u);
        const auto& draws = bed.Device()->GetDraws();
        ASSERT_EQ(draws.size(), 3u);
        // The background draws with no texture because no background image file exists.
        EXPECT_EQ(draws[0].textures[0], nullptr);
        EXPECT_NE(draws[1].textures[0], nullptr);
        EXPECT_EQ(draws[1].fvf, 0x144u);

        const auto background = Vertices(draws[0]);
        EXPECT_FLOAT_EQ(background[1].x, 1023.5f);
        EXPECT_FLOAT_EQ(background[1].v, 0.75f);

        const auto bottom = Vertices(draws[1]);
        EXPECT_NEAR(bottom[0].x, c.width, 1e-3f);
        EXPECT_NEAR(bottom[0].y, 768.0f - 66.0f - c.rise, 1e-3f);
        EXPECT_NEAR(bottom[0].u, c.repeat, 1e-5f);
        // The bottom bar's lower edge stays at 768 − 66 = 702 at every percent; only its upper
        // edge rises.
        EXPECT_FLOAT_EQ(bottom[2].y, 702.0f);
        EXPECT_EQ(bottom[0].colour, 0xffffffffu);

        const auto top = Vertices(draws[2]);
        EXPECT_NEAR(top[1].y, 41.0f - c.rise, 1e-3f);
        EXPECT_FLOAT_EQ(top[2].y, 106.0f);
    }
    // The missing image leaves the loading screen with no background texture.
    EXPECT_EQ(bed.Frame()->GetLoadingScreen().GetBackground(), nullptr);
}
