#include "App/DisplayModes.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Render/RenderTestSupport.h"

namespace {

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
    g_displayModes = {{1, 1, 32}};
    EnumDisplayModes(adapter);
    // Only a repeat of the last kept size is a refresh variant; 1280 x 720 is too low.
    EXPECT_EQ(Listed(), (std::vector<std::pair<int, int>>{{1024, 768}, {1280, 800}, {1024, 768}}));
    g_displayModes.clear();
}

TEST(DisplayModes, NoDisplayLeavesTheListEmpty) {
    CTestAdapter adapter(STestAdapterConfig{}, std::make_shared<STestAdapterLog>());
    g_displayModes = {{768, 1024, 32}};
    EnumDisplayModes(adapter);
    EXPECT_TRUE(g_displayModes.empty());
}
