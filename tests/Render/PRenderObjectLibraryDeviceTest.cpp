// Descriptions loaded by the render-object library and drawn by the real OpenGL device, headless
// (offscreen video driver), read back pixel by pixel.
#include "Render/PRenderObjectLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Base/PTaskKernel.h"
#include "Core/GameObject/PGameObject.h"
#include "Render/PAnimationCache.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderObject.h"
#include "RenderTestSupport.h"
#include "Support/MeshFixtures.h"

namespace {

constexpr int WIDTH = 96;
constexpr int HEIGHT = 64;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class PRenderObjectLibraryDeviceTest : public ::testing::Test {
protected:
    // The steps run in this order: the engine effects go into the temporary data folder, then the
    // window opens, then the material library and the renderer are made. A missing window or a
    // failed Start ends the test there.
    void SetUp() override {
        PutEngineEffects(m_data);
        m_window = OpenTestWindow(m_kernel, WIDTH, HEIGHT);
        ASSERT_NE(m_window, nullptr);
        m_materials = std::make_unique<CPMaterialLibrary>();
        m_render = new CPRender();
        ASSERT_TRUE(m_render->Start());
    }
    // Teardown undoes SetUp in reverse. It clears the global camera and the tree, then stops the
    // renderer. Garbage is collected both before and after the material library is dropped, and
    // the window is destroyed last.
    void TearDown() override {
        g_camera = nullptr;
        m_root = nullptr;
        if (m_render)
            m_render->Stop();
        m_render = nullptr;
        CollectGarbage();
        m_materials.reset();
        CollectGarbage();
        if (m_window)
            GfxDestroyWindow(m_window);
    }

    // One frame with the tree queued; the back buffer as the scene left it (0xRRGGBB).
    std::vector<DWORD> Draw() {
        std::vector<DWORD> pixels;
        // The hook copies the back buffer during Update. If the hook never runs, pixels stays
        // empty, and each caller's size assertion catches that.
        m_render->SetSceneHook([&] { pixels = ReadBackBuffer(m_render->GetDevice(), WIDTH, HEIGHT); });
        // The whole tree under m_root is queued, so the nodes of a loaded description are drawn as
        // well.
        m_render->GetRenderBlock()->AddObjectTree(m_root);
        m_render->Update();
        // The top byte is masked off, so every pixel compares as 0xRRGGBB.
        for (DWORD& pixel : pixels)
            pixel &= 0xffffff;
        return pixels;
    }
    // Pixels are stored row by row. For example, (72, 32) is at index 32 * 96 + 72 = 3144.
    static DWORD At(const std::vector<DWORD>& pixels, int x, int y) { return pixels[size_t(y) * WIDTH + x]; }

    SRenderSettingsGuard m_settings;
    CTempDataFolder m_data;
    CPTaskKernel m_kernel;
    HWND m_window = nullptr;
    std::unique_ptr<CPMaterialLibrary> m_materials;
    CPRef<CPRender> m_render;
    CPAnimationCache m_cache;
    CPRenderObjectLibrary m_library;
    CPRef<CPGameObject> m_root;
};

TEST_F(PRenderObjectLibraryDeviceTest, ALoadedDescriptionDrawsItsStaticMeshWhereItsObjectIs) {
    // A square in clip space (no current camera), clockwise on screen, red from its texture.
    m_data.Put("Data/Textures/red.tga", MakeTga(2, 2, 0, 0, 255));
    m_data.Put("Data/Meshes/sign.bin", meshfixtures::Bytes(R"(format plain
v -0.25 -0.25 0.5
v -0.25 0.25 0.5
v 0.25 0.25 0.5
v 0.25 -0.25 0.5
node sign
  f 1 2 3 4
end
)"));
    // The description names its geometry file and has a [sign] section that gives the effect, the
    // texture and the type.
    m_data.Put("Data/Meshes/sign.rdf", "geometry=sign.bin\n[sign]\neffectfile=simple.fx\ntexturefile1=red.tga\ntype=0");
    m_root = m_library.LoadRenderObject("sign.rdf", 20, false);
    ASSERT_TRUE(m_root);
    auto* mesh = dynamic_cast<CPRenderObject*>(m_root->GetRepresentation());
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(mesh->IsStatic());
    // Moved a quarter of the screen to the right.
    m_root->SetPosition(D3DXVECTOR3(0.5f, 0, 0));
    m_root->UpdateTransforms();

    const std::vector<DWORD> pixels = Draw();
    ASSERT_EQ(pixels.size(), size_t(WIDTH) * HEIGHT);
    EXPECT_EQ(At(pixels, 3 * WIDTH / 4, HEIGHT / 2), 0xff0000u);
    // Column 46 lies inside the square where it was made, but outside the moved square, whose left
    // edge is at column 60.
    EXPECT_EQ(At(pixels, WIDTH / 2 - 2, HEIGHT / 2), 0u) << "drawn where its object is, not where it was made";
    // The static mesh is drawn with a single call.
    EXPECT_EQ(m_render->GetDrawCallCount(), 1);
}

TEST_F(PRenderObjectLibraryDeviceTest, TheShippedWrongRdfStandsInForAMissingDescription) {
    // The stand-in the build made (data/Meshes), and the engine's error texture.
    for (const char* name : {"wrong.rdf", "wrong.bin"}) {
        const std::string bytes = ReadFile(std::string(QUELLRUN_BINARY_DIR) + "/data/Data/Meshes/" + name);
        ASSERT_FALSE(bytes.empty()) << name << " was not made by the build";
        m_data.Put(std::string("Data/Meshes/") + name, bytes);
    }
    m_data.Put("Data/Textures/error.tga", ReadFile(std::string(QUELLRUN_SOURCE_DIR) + "/data/Data/Textures/error.tga"));
    m_root = m_library.LoadRenderObject("no such thing.rdf", 20, false);
    ASSERT_TRUE(m_root);
    EXPECT_EQ(m_root->GetName(), "wrong");
    m_root->UpdateTransforms();

    // Seen from the front, 3 units away: the checker fills the middle of the screen.
    CPRef<CPPerspectiveCamera> camera = new CPPerspectiveCamera();
    // The eye is 3 units back along y, at the square's height, looking along +y, with z up.
    camera->SetEye(D3DXVECTOR3(0, -3, 0.5f));
    camera->SetLookAt(D3DXVECTOR3(0, 0, 0.5f));
    camera->SetUp(D3DXVECTOR3(0, 0, 1));
    camera->SetFieldOfView(1.0f);
    camera->SetNear(0.1f);
    camera->SetFar(100.0f);
    camera->SetViewDirty();
    camera->SetProjectionDirty();
    camera->Update();
    g_camera = camera.Get();

    const std::vector<DWORD> pixels = Draw();
    ASSERT_EQ(pixels.size(), size_t(WIDTH) * HEIGHT);
    int magenta = 0;
    // Counts pixels in the 16 by 16 centre patch whose red and blue are above 200 and whose green
    // is below 60. More than 40 of the 256 pixels must match.
    for (int y = HEIGHT / 2 - 8; y < HEIGHT / 2 + 8; ++y) {
        for (int x = WIDTH / 2 - 8; x < WIDTH / 2 + 8; ++x) {
            const DWORD p = At(pixels, x, y);
            magenta += ((p >> 16) & 0xff) > 200 && ((p >> 8) & 0xff) < 60 && (p & 0xff) > 200;
        }
    }
    EXPECT_GT(magenta, 40);
    EXPECT_EQ(At(pixels, 2, 2), 0u) << "nothing around it";
    EXPECT_EQ(At(pixels, WIDTH - 3, HEIGHT - 3), 0u);
}

}  // namespace
