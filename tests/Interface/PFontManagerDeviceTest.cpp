// Text in a font made by the font tool, drawn by the renderer on the real OpenGL device
// (offscreen video driver) through the interface effects: every glyph texel lands on one screen
// pixel, white blended over the black screen by its coverage.
#include "Interface/PFontManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Core/GameObject/PGameObject.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderObject.h"
#include "Render/RenderTestSupport.h"

namespace {

constexpr int WIDTH = 128;
constexpr int HEIGHT = 64;

// The coverage (alpha) of a 32-bit top-left-origin TGA as the font tool writes it.
struct SCoverage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> alpha;
    int At(int x, int y) const { return alpha[size_t(y) * width + x]; }
};

SCoverage ReadCoverage(const std::string& bytes) {
    SCoverage image;
    if (bytes.size() < 18)
        return image;
    auto byte = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(bytes[i])); };
    image.width = byte(12) | byte(13) << 8;
    image.height = byte(14) | byte(15) << 8;
    if (bytes.size() < 18 + size_t(image.width) * image.height * 4)
        return SCoverage();
    for (size_t i = 0; i < size_t(image.width) * image.height; ++i)
        image.alpha.push_back(static_cast<unsigned char>(bytes[18 + i * 4 + 3]));
    return image;
}

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PFontManagerDeviceTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        PutEngineEffects(m_data, {"simple.fx", "error.fx", "shad2.fx", "interface.fx", "interface2.fx"});
        // The fonts exactly as the build made them.
        std::error_code error;
        std::filesystem::copy(std::string(QUELLRUN_BINARY_DIR) + "/data/Data", m_data.Path() + "/Data",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing,
                              error);
        ASSERT_FALSE(error) << error.message();
        m_window = OpenTestWindow(m_kernel, WIDTH, HEIGHT);
        ASSERT_NE(m_window, nullptr);
        m_render = new CPRender();
        m_library = std::make_unique<CPMaterialLibrary>();
        ASSERT_TRUE(m_render->Start());
        m_fonts = std::make_unique<CPFontManager>();
        m_fonts->LoadFonts();
    }
    void TearDown() override {
        m_fonts.reset();
        m_library.reset();
        if (m_render)
            m_render->Stop();
        m_render = nullptr;
        CollectGarbage();
        if (m_window)
            GfxDestroyWindow(m_window);
    }

    SRenderSettingsGuard m_settings;
    CTempDataFolder m_data;
    CPTaskKernel m_kernel;
    HWND m_window = nullptr;
    CPRef<CPRender> m_render;
    std::unique_ptr<CPMaterialLibrary> m_library;
    std::unique_ptr<CPFontManager> m_fonts;
};

TEST_P(PFontManagerDeviceTest, GlyphTexelsLandOneToOneOnScreenPixels) {
    const std::string effect = GetParam();
    const SPFont* font = m_fonts->FindFont("sans");
    ASSERT_NE(font, nullptr);
    const SCoverage texture = ReadCoverage(ReadHostFile(m_data.Path() + "/Data/Textures/sans.tga"));
    ASSERT_GT(texture.width, 0);

    CPRef<CPGameObject> text = new CPGameObject("text");
    CPRef<CPRenderObject> mesh = new CPRenderObject(text.Get());
    text->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(mesh.Get()));
    // Texts sit half a pixel right of and below whole pixels, as the screens place them.
    ASSERT_TRUE(m_fonts->BuildText(text, 10.5f, 12.5f, "sans", "Hg@|^jW%"));
    if (effect != "interface.fx")
        mesh->SetMaterial(CPMaterialLibrary::GetInstance()->GetMaterial(201, effect, {"sans.tga"}));

    // The picture expected: each quad in order maps its texel rectangle 1:1 onto the pixels
    // whose centres it covers, white blended over what is there by the texel's coverage.
    std::vector<float> want(size_t(WIDTH) * HEIGHT, 0.0f);
    const auto& vertices = mesh->GetVertices();
    ASSERT_EQ(vertices.size(), 7u * 4u);   // the caret draws nothing
    for (size_t q = 0; q < vertices.size(); q += 4) {
        const CPVertex& topLeft = vertices[q];
        const CPVertex& bottomRight = vertices[q + 2];
        const int x0 = int(topLeft.position.x + 0.5f);
        const int y0 = int(topLeft.position.y + 0.5f);
        const int columns = int(bottomRight.position.x - topLeft.position.x);
        const int rows = int(bottomRight.position.y - topLeft.position.y);
        const int u0 = int(topLeft.u * float(texture.width) + 0.5f);
        const int v0 = int(topLeft.v * float(texture.height) + 0.5f);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                const float a = float(texture.At(u0 + x, v0 + y)) / 255.0f;
                float& pixel = want[size_t(y0 + y) * WIDTH + x0 + x];
                pixel = 255.0f * a + pixel * (1.0f - a);
            }
        }
    }

    std::vector<DWORD> seen;
    m_render->SetSceneHook([&] { seen = ReadBackBuffer(m_render->GetDevice(), WIDTH, HEIGHT); });
    m_render->GetRenderBlock()->AddObjectTree(text);
    m_render->Update();
    ASSERT_EQ(seen.size(), want.size());

    int inked = 0;
    int wrong = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const DWORD pixel = seen[size_t(y) * WIDTH + x];
            const int expected = int(want[size_t(y) * WIDTH + x] + 0.5f);
            inked += expected > 200;
            for (int shift : {0, 8, 16}) {
                const int got = int((pixel >> shift) & 0xff);
                if (std::abs(got - expected) > 2 && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << shift / 8 << ": " << got
                                  << ", expected " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inked, 60);   // the text is really there
}

INSTANTIATE_TEST_SUITE_P(Effects, PFontManagerDeviceTest, ::testing::Values("interface.fx", "interface2.fx"));

}  // namespace
