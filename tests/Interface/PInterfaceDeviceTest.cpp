// The sample screen drawn by the renderer on the real OpenGL device (offscreen video driver):
// the panel and the button fill exactly their pixels in their texture's colours, and the title,
// in a font the build made, lands texel for pixel on the panel.
#include "Interface/PInterface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Interface/PFontManager.h"
#include "Level/Data/PGameData.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRender.h"
#include "Render/PRenderObject.h"
#include "Render/RenderTestSupport.h"
#include "Support/InterfaceFixtures.h"

namespace {

using namespace interfacefixtures;

constexpr int WIDTH = 320;
constexpr int HEIGHT = 352;

// One picture as three float channels per pixel.
struct SPicture {
    std::vector<float> channels = std::vector<float>(size_t(WIDTH) * HEIGHT * 3, 0.0f);
    float* At(int x, int y) { return &channels[(size_t(y) * WIDTH + x) * 3]; }
    void Fill(const SRect& rect, uint32_t rgb) {
        // A quad shifted half a pixel up and left covers the pixels of its whole rectangle.
        for (int y = int(rect.y); y < int(rect.y + rect.h); ++y)
            for (int x = int(rect.x); x < int(rect.x + rect.w); ++x)
                for (int c = 0; c < 3; ++c)
                    At(x, y)[c] = float((rgb >> (16 - 8 * c)) & 0xff);
    }
};

// The coverage (alpha) of a 32-bit top-left-origin TGA as the font tool writes it.
struct SCoverage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> alpha;
};

SCoverage ReadCoverage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    SCoverage image;
    if (bytes.size() < 18)
        return image;
    auto byte = [&](size_t i) { return int(static_cast<unsigned char>(bytes[i])); };
    image.width = byte(12) | byte(13) << 8;
    image.height = byte(14) | byte(15) << 8;
    if (bytes.size() < 18 + size_t(image.width) * image.height * 4)
        return SCoverage();
    for (size_t i = 0; i < size_t(image.width) * image.height; ++i)
        image.alpha.push_back(static_cast<unsigned char>(bytes[18 + i * 4 + 3]));
    return image;
}

class PInterfaceDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        PutEngineEffects(m_data, {"simple.fx", "error.fx", "shad2.fx", "interface.fx", "interface2.fx"});
        WriteSampleScreen(m_data.Path());
        ASSERT_TRUE(CopyBuildFonts(m_data.Path(), std::string(QUELLRUN_BINARY_DIR) + "/data"));
        m_window = OpenTestWindow(m_kernel, WIDTH, HEIGHT);
        ASSERT_NE(m_window, nullptr);
        m_render = new CPRender();
        m_library = std::make_unique<CPMaterialLibrary>();
        ASSERT_TRUE(m_render->Start());
        m_fonts = std::make_unique<CPFontManager>();
        m_fonts->LoadFonts();
        m_gameData = std::make_unique<CPGameData>();
        m_gameData->LoadStrings();
    }
    void TearDown() override {
        m_screen = nullptr;
        m_gameData.reset();
        m_fonts.reset();
        m_library.reset();
        if (m_render)
            m_render->Stop();
        m_render = nullptr;
        CollectGarbage();
        if (m_window)
            GfxDestroyWindow(m_window);
    }

    // One frame with the screen queued; the back buffer before presentation.
    std::vector<DWORD> DrawFrame() {
        std::vector<DWORD> seen;
        m_render->SetSceneHook([&] { seen = ReadBackBuffer(m_render->GetDevice(), WIDTH, HEIGHT); });
        m_screen->QueueDraw();
        m_render->Update();
        return seen;
    }

    // Counts (and reports the first few) pixels off the picture by more than 2 in a channel.
    static int CountWrong(const std::vector<DWORD>& seen, SPicture& want) {
        int wrong = 0;
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                const DWORD pixel = seen[size_t(y) * WIDTH + x];
                for (int c = 0; c < 3; ++c) {
                    const int got = int((pixel >> (16 - 8 * c)) & 0xff);
                    const int expected = int(want.At(x, y)[c] + 0.5f);
                    if (std::abs(got - expected) > 2 && wrong++ < 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": " << got << ", expected "
                                      << expected;
                }
            }
        }
        return wrong;
    }

    SRenderSettingsGuard m_settings;
    CTempDataFolder m_data;
    CPTaskKernel m_kernel;
    HWND m_window = nullptr;
    CPRef<CPRender> m_render;
    std::unique_ptr<CPMaterialLibrary> m_library;
    std::unique_ptr<CPFontManager> m_fonts;
    std::unique_ptr<CPGameData> m_gameData;
    CPRef<CPInterface> m_screen;
};

TEST_F(PInterfaceDeviceTest, WindowButtonAndTextShowWhereTheFileSays) {
    m_screen = new CPInterface();
    m_screen->Load(SAMPLE_SCREEN, 0);
    SPTextEntry* title = m_screen->FindText("title");
    ASSERT_NE(title, nullptr);
    auto* glyphs = static_cast<CPRenderObject*>(title->object->GetRepresentation());
    ASSERT_EQ(glyphs->GetVertices().size(), std::string(SAMPLE_TITLE).size() * 4);

    SPicture want;
    want.Fill(SAMPLE_PANEL, SAMPLE_PANEL_COLOUR);
    want.Fill(SAMPLE_BUTTON, SAMPLE_BUTTON_COLOURS[0]);
    // Each glyph quad maps its texel rectangle 1:1 onto the pixels whose centres it covers,
    // white blended over the panel by the texel's coverage.
    const SCoverage font = ReadCoverage(m_data.Path() + "/Data/Textures/sans.tga");
    ASSERT_GT(font.width, 0);
    const std::vector<CPVertex>& vertices = glyphs->GetVertices();
    int inked = 0;
    for (size_t q = 0; q < vertices.size(); q += 4) {
        const CPVertex& topLeft = vertices[q];
        const CPVertex& bottomRight = vertices[q + 2];
        const int x0 = int(topLeft.position.x + 0.5f);
        const int y0 = int(topLeft.position.y + 0.5f);
        const int u0 = int(topLeft.u * float(font.width) + 0.5f);
        const int v0 = int(topLeft.v * float(font.height) + 0.5f);
        for (int y = 0; y < int(bottomRight.position.y - topLeft.position.y); ++y) {
            for (int x = 0; x < int(bottomRight.position.x - topLeft.position.x); ++x) {
                const float a = float(font.alpha[size_t(v0 + y) * font.width + u0 + x]) / 255.0f;
                inked += a > 0.8f;
                for (int c = 0; c < 3; ++c) {
                    float& channel = want.At(x0 + x, y0 + y)[c];
                    channel = 255.0f * a + channel * (1.0f - a);
                }
            }
        }
    }
    EXPECT_GT(inked, 40) << "the title has ink";

    std::vector<DWORD> seen = DrawFrame();
    ASSERT_EQ(seen.size(), size_t(WIDTH) * HEIGHT);
    EXPECT_EQ(CountWrong(seen, want), 0);

    // The hovered look takes the button's place in the next frame.
    m_screen->HoverAt(SAMPLE_BUTTON.x + 1.0f, SAMPLE_BUTTON.y + 1.0f);
    want.Fill(SAMPLE_BUTTON, SAMPLE_BUTTON_COLOURS[1]);
    seen = DrawFrame();
    ASSERT_EQ(seen.size(), size_t(WIDTH) * HEIGHT);
    EXPECT_EQ(CountWrong(seen, want), 0);
}

}  // namespace
