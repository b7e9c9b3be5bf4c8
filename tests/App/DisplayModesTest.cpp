/*
 * Checks how display modes are gathered from an adapter and how a screen size is fitted to them.
 * Each test builds a `CTestAdapter` from a list of `D3DDISPLAYMODE`s and calls `EnumDisplayModes`,
 * which fills the global `g_displayModes`. `FitScreenSize` then reads that global. So enumeration
 * must run before fitting, and every test clears the global on its way out.
 */
#include "App/DisplayModes.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Render/RenderTestSupport.h"

namespace {

// Flattens `g_displayModes` into width and height pairs, in list order, for a direct vector
// comparison. Along the way it expects every kept mode to be 32 bits per pixel.
std::vector<std::pair<int, int>> Listed() {
    std::vector<std::pair<int, int>> sizes;
    for (const SPDisplayMode& mode : g_displayModes) {
        EXPECT_EQ(mode.bitsPerPixel, 32);
        sizes.push_back({mode.width, mode.height});
    }
    return sizes;
}

}

TEST(DisplayModes, KeepsLargeModesInTheAdaptersOrderWithoutRefreshVariants) {
    STestAdapterConfig config;
    config.modes = {
        {800, 600, 60, D3DFMT_A8R8G8B8},   {1024, 768, 60, D3DFMT_A8R8G8B8}, {1024, 768, 75, D3DFMT_A8R8G8B8},
        {1280, 800, 60, D3DFMT_A8R8G8B8},  {1280, 720, 60, D3DFMT_A8R8G8B8}, {1024, 600, 60, D3DFMT_A8R8G8B8},
        {1024, 768, 85, D3DFMT_A8R8G8B8},  {1600, 1200, 60, D3DFMT_R5G6B5},
    };
    CTestAdapter adapter(config, std::make_shared<STestAdapterLog>());
    // A stale entry is put in first, so the expected list also shows that enumeration replaces the
    // list rather than appending to it.
    g_displayModes = {{1, 1, 32}};
    EnumDisplayModes(adapter);
    // Only a repeat of the last kept size is a refresh variant; 1280 x 720 is too low.
    EXPECT_EQ(Listed(), (std::vector<std::pair<int, int>>{{1024, 768}, {1280, 800}, {1024, 768}}));
    // Clears the global so the next test does not see these modes.
    g_displayModes.clear();
}

TEST(DisplayModes, NoDisplayLeavesTheListEmpty) {
    CTestAdapter adapter(STestAdapterConfig{}, std::make_shared<STestAdapterLog>());
    // A leftover mode before an enumeration that finds nothing must be cleared as well.
    g_displayModes = {{768, 1024, 32}};
    EnumDisplayModes(adapter);
    EXPECT_TRUE(g_displayModes.empty());
}

// A size a window can use stays; any other falls back to the largest mode of at most 1024 x 768
// (1024 x 768 itself when the display has none that small), and without any mode only the lower
// bound is known.
TEST(DisplayModes, UnusableScreenSizesFallBackToAModeThatFits) {
    // Deliberately not sorted, so the fallback has to look at every mode to find the largest one
    // that fits.
    const std::vector<D3DDISPLAYMODE> usual = {{640, 480, 60, D3DFMT_A8R8G8B8},
                                               {1024, 768, 60, D3DFMT_A8R8G8B8},
                                               {800, 600, 60, D3DFMT_A8R8G8B8},
                                               {1280, 1024, 60, D3DFMT_A8R8G8B8}};
    const std::vector<D3DDISPLAYMODE> small = {{800, 600, 60, D3DFMT_A8R8G8B8}, {320, 240, 60, D3DFMT_A8R8G8B8}};
    const std::vector<D3DDISPLAYMODE> wide = {{1920, 1080, 60, D3DFMT_A8R8G8B8}};
    const std::vector<D3DDISPLAYMODE> none;
    // `modes` is a reference to the vectors above, which outlive the loop over the cases.
    const struct {
        const char* name;
        const std::vector<D3DDISPLAYMODE>& modes;
        int width, height;
        bool isUsable;
        int wantWidth, wantHeight;
    } cases[] = {
        {"a mode", usual, 1024, 768, true, 1024, 768},
        {"between modes", usual, 1100, 700, true, 1100, 700},
        {"the smallest size", usual, 640, 480, true, 640, 480},
        {"taller than every mode", usual, 1280, 1025, false, 1024, 768},
        {"far too large", usual, 16384, 16384, false, 1024, 768},
        {"one pixel high (1e9 as read)", usual, 1024, 1, false, 1024, 768},
        {"zero", usual, 0, 768, false, 1024, 768},
        {"negative", usual, -1024, -768, false, 1024, 768},
        {"too narrow", usual, 639, 480, false, 1024, 768},
        {"a small display", small, 1024, 768, false, 800, 600},
        {"no mode that small", wide, 100, 100, false, 1024, 768},
        {"no modes: any size from 640 x 480", none, 16384, 16384, true, 16384, 16384},
        {"no modes: too small", none, 0, 0, false, 1024, 768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        STestAdapterConfig config;
        config.modes = c.modes;
        CTestAdapter adapter(config, std::make_shared<STestAdapterLog>());
        // Refills `g_displayModes` for this case, since `FitScreenSize` takes its bounds from that
        // global.
        EnumDisplayModes(adapter);
        std::int32_t width = c.width;
        std::int32_t height = c.height;
        // The return value tells whether the size was usable as given; width and height are
        // rewritten in place when they are not.
        EXPECT_EQ(FitScreenSize(&width, &height), c.isUsable);
        EXPECT_EQ(width, c.wantWidth);
        EXPECT_EQ(height, c.wantHeight);
    }
    g_displayModes.clear();
}
