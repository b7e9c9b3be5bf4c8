// The sky on the real OpenGL device (headless), through the renderer's frame: the dome's colour
// gradient from the horizon up, and the sun quad where it stands.
#include "DynamicSky/PSkyscape.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Core/Base/PPackArchive.h"
#include "Core/Base/PTaskKernel.h"
#include "DynamicSky/PSkyQuad.h"
#include "Platform/System/PathResolver.h"
#include "Render/PPerspectiveCamera.h"
#include "SkyTestSupport.h"

namespace {

constexpr int WIDTH = 96;
constexpr int HEIGHT = 64;

int Red(DWORD colour) { return int((colour >> 16) & 0xff); }
int Blue(DWORD colour) { return int(colour & 0xff); }

std::vector<BYTE> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class PSkyscapeDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        PutEngineEffects(m_data, {"skydome.fx", "skybody.fx", "skybody_glow.fx", "skyscape_light.fx", "volume_cloud.fx"});
        for (const char* name : {"types.txt", "set.txt", "cloud.txt"})
            m_data.Put(std::string("Data/Clouds/") + name, skytest::Fixture(name));
        m_data.Put("Data/Textures/dome.tga", MakeTga(4, 4, 255, 255, 255));
        m_data.Put("Data/Textures/sun.tga", MakeTga(4, 4, 0, 0, 255));
        // The cloud texture the build makes.
        m_data.Put("Data/Textures/cloud.tga", ReadFile(std::string(QUELLRUN_BINARY_DIR) + "/data/Data/Textures/cloud.tga"));

        // Red at the horizon, blue at the zenith; the sun 30 degrees up towards -x.
        skytest::SkySource source;
        source.segments = 64;
        source.centre = D3DXVECTOR3(0.0f, 0.0f, -5.0f);
        source.keyframes[0].gradient = {{255, 0, 0}, {0, 0, 255}};
        source.keyframes[0].domeAlpha = 255.0f;
        source.keyframes[0].bodies = {{0.0f, 1, 1.0f, 0}};
        skytest::QuadSource sun;
        sun.axis = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
        sun.orbitRadius = 100.0f;
        sun.angleOffsetDegrees = 30.0f;
        sun.halfSize = 10.0f;
        sun.textures = {"Data\\Textures\\sun.tga"};
        source.quads = {sun};
        m_data.Put("Data/Clouds/skyscape1.txt", source.Text());

        m_window = OpenTestWindow(m_kernel, WIDTH, HEIGHT);
        ASSERT_NE(m_window, nullptr);
        m_render = new CPRender();
        m_library = std::make_unique<CPMaterialLibrary>();
        ASSERT_TRUE(m_render->Start());
        m_level = std::make_unique<CPLevel>();
        CPSkyscape::InstallFactory();
        m_render->CreateSky(1);
        m_render->PrewarmSky();
        m_camera = new CPPerspectiveCamera();
        m_camera->SetEye(D3DXVECTOR3(0, 0, 0));
        m_camera->SetUp(D3DXVECTOR3(0, 0, 1));
        m_camera->SetFieldOfView(1.0471976f);
        m_camera->SetNear(1.0f);
        m_camera->SetFar(500.0f);
        m_render->SetLevelCamera(m_camera);
        m_render->SetSceneHook([this] { m_pixels = ReadBackBuffer(m_render->GetDevice(), WIDTH, HEIGHT); });
    }
    void TearDown() override {
        m_level.reset();
        m_camera = nullptr;
        m_library.reset();
        if (m_render) {
            m_render->SetSky(nullptr);
            m_render->Stop();
        }
        m_render = nullptr;
        CPSkyBase::s_factory = nullptr;
        g_sunPosition = D3DXVECTOR3(0, 0, 0);
        CollectGarbage();
        if (m_window)
            GfxDestroyWindow(m_window);
    }

    CPSkyscape* Sky() const { return dynamic_cast<CPSkyscape*>(m_render->GetSky()); }
    void LookAt(const D3DXVECTOR3& direction) {
        m_camera->SetLookAt(direction);
        m_camera->SetViewDirty();
        m_camera->SetProjectionDirty();
        m_camera->Update();
    }
    DWORD At(int x, int y) const { return m_pixels[size_t(y) * WIDTH + x]; }

    SRenderSettingsGuard m_settings;
    CTempDataFolder m_data;
    CPTaskKernel m_kernel;
    HWND m_window = nullptr;
    CPRef<CPRender> m_render;
    std::unique_ptr<CPMaterialLibrary> m_library;
    std::unique_ptr<CPLevel> m_level;
    CPRef<CPPerspectiveCamera> m_camera;
    std::vector<DWORD> m_pixels;
};

TEST_F(PSkyscapeDeviceTest, TheDomeRunsFromTheHorizonColourUpwardsAndEndsAtTheHorizon) {
    ASSERT_NE(Sky(), nullptr);
    ASSERT_TRUE(Sky()->IsUsable());
    ASSERT_NE(Sky()->GetFirstEffect(), nullptr);
    EXPECT_NE(Sky()->GetSecondEffect(), nullptr);
    EXPECT_NE(Sky()->GetVolumeCloud().GetTexture(), nullptr) << "the generated cloud.tga decodes";
    EXPECT_NE(Sky()->GetVolumeCloud().GetFirstEffect(), nullptr);

    LookAt(D3DXVECTOR3(1, 0, 0));
    m_render->Update();
    ASSERT_EQ(m_pixels.size(), size_t(WIDTH) * HEIGHT);
    // Just above the horizon the dome is nearly the first stop; 30 degrees up it is bluer; below
    // the dome's lowest ring there is no sky.
    const DWORD horizon = At(WIDTH / 2, HEIGHT / 2 - 2);
    const DWORD high = At(WIDTH / 2, 1);
    EXPECT_GT(Red(horizon), 200);
    EXPECT_LT(Blue(horizon), 60);
    EXPECT_GT(Blue(high), Blue(horizon) + 60);
    EXPECT_LT(Red(high), Red(horizon) - 60);
    for (int y = HEIGHT / 2 - 2; y > 1; --y)
        EXPECT_LE(Blue(At(WIDTH / 2, y)), Blue(At(WIDTH / 2, y - 1)) + 2) << "row " << y;
    EXPECT_EQ(At(WIDTH / 2, HEIGHT - 2) & 0xffffffu, 0u);
}

TEST_F(PSkyscapeDeviceTest, TheSunQuadDrawsItsTextureWhereItStands) {
    const D3DXVECTOR3 sun = Sky()->GetSkyQuads()[0]->GetPosition();
    EXPECT_NEAR(sun.x, -86.6f, 0.1f);
    EXPECT_NEAR(sun.z, 50.0f, 0.1f);
    LookAt(sun);
    m_render->Update();
    ASSERT_EQ(m_pixels.size(), size_t(WIDTH) * HEIGHT);
    // The glow adds the red texture onto the dome; the sky around it keeps the dome's colours.
    const DWORD centre = At(WIDTH / 2, HEIGHT / 2);
    EXPECT_GE(Red(centre), 250);
    const DWORD corner = At(2, 2);
    EXPECT_LT(Red(corner), 200);
    EXPECT_GT(Blue(corner), 60);
    EXPECT_NE(At(WIDTH / 2, HEIGHT / 2) & 0xffffffu, At(2, 2) & 0xffffffu);
}

// The sample game's sky files, as the build assembles them (most of them in its pack): every
// sky number a level can have draws a sky with its sun.
TEST_F(PSkyscapeDeviceTest, TheSampleSkyShowsForEverySkyNumber) {
    SetPathRoot(std::string(QUELLRUN_BINARY_DIR) + "/game");
    UnmountPacks();
    ASSERT_EQ(MountPacks(), S_OK);
    struct SUnmount {
        ~SUnmount() { UnmountPacks(); }
    } unmount;
    for (int number : {0, 18}) {
        SCOPED_TRACE(number);
        m_render->CreateSky(number);
        m_render->PrewarmSky();
        ASSERT_NE(Sky(), nullptr);
        ASSERT_TRUE(Sky()->IsUsable());
        EXPECT_NE(Sky()->GetTexture(), nullptr);
        EXPECT_NE(Sky()->GetFirstEffect(), nullptr);
        EXPECT_NE(Sky()->GetVolumeCloud().GetTexture(), nullptr);
        ASSERT_EQ(Sky()->GetSkyQuads().size(), 1u);
        EXPECT_NE(Sky()->GetSkyQuads()[0]->GetTexture(), nullptr);
        // The sun stands above the horizon and lights the level from above.
        const D3DXVECTOR3 sun = Sky()->GetSkyQuads()[0]->GetPosition();
        EXPECT_GT(sun.z, 0.0f);
        EXPECT_LT(m_level->GetLight().Direction.z, 0.0f);

        LookAt(sun);
        m_render->Update();
        ASSERT_EQ(m_pixels.size(), size_t(WIDTH) * HEIGHT);
        EXPECT_GE(Red(At(WIDTH / 2, HEIGHT / 2)), 250) << "the sun";
        EXPECT_GT(Blue(At(2, 2)), Red(At(2, 2))) << "blue sky around it";
    }
}

}  // namespace

