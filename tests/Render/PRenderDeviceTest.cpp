// The renderer on the real OpenGL device, headless (offscreen video driver), read back pixel
// by pixel.
#include "Render/PRender.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Base/PPackArchive.h"
#include "Core/Base/PPackWriter.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Render/PEffect.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PTexture.h"
#include "Render/PTextureBlock.h"
#include "Render/PTextureManager.h"
#include "RenderTestSupport.h"

namespace {

// The window and back buffer are opened at this size, and At indexes pixels by it.
constexpr int WIDTH = 96;
constexpr int HEIGHT = 64;

// The 48-byte vertex of format 0x2d2.
struct SVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR diffuse;
    D3DCOLOR specular;
    float u0, v0;
    float u1, v1;
};
// DrawPrimitiveUP is given sizeof(SVertex) as the stride, so the layout must stay exactly 48
// bytes: 3 + 3 floats, 2 colours, and 2 pairs of texture coordinates.
static_assert(sizeof(SVertex) == 48);

class PRenderDeviceTest : public ::testing::Test {
protected:
    // The engine effects must be in the data folder and the window open before Start, because the
    // device renders into that window and compiles its shadow effect then.
    void SetUp() override {
        PutEngineEffects(m_data);
        m_window = OpenTestWindow(m_kernel, WIDTH, HEIGHT);
        ASSERT_NE(m_window, nullptr);
        m_render = new CPRender();
        m_library = std::make_unique<CPMaterialLibrary>();
        ASSERT_TRUE(m_render->Start());
    }
    // Teardown runs in reverse order: the library goes first, then the renderer is stopped and
    // released before garbage is collected, packs are unmounted, and the window is destroyed last.
    // The null checks cover a SetUp that failed early.
    void TearDown() override {
        m_library.reset();
        if (m_render)
            m_render->Stop();
        m_render = nullptr;
        CollectGarbage();
        UnmountPacks();
        if (m_window)
            GfxDestroyWindow(m_window);
    }

    std::vector<DWORD> ReadBackBuffer() const { return ::ReadBackBuffer(m_render->GetDevice(), WIDTH, HEIGHT); }
    static DWORD At(const std::vector<DWORD>& pixels, int x, int y) { return pixels[size_t(y) * WIDTH + x]; }

    // Declared first, the settings guard is built first and destroyed last, after every other
    // member has gone.
    SRenderSettingsGuard m_settings;
    CTempDataFolder m_data;
    CPTaskKernel m_kernel;
    HWND m_window = nullptr;
    CPRef<CPRender> m_render;
    std::unique_ptr<CPMaterialLibrary> m_library;
};

TEST_F(PRenderDeviceTest, TheDeviceRendersIntoTheWindowAtTheConfiguredSize) {
    IDirect3DDevice9* device = m_render->GetDevice();
    ASSERT_NE(device, nullptr);
    CGfxSurface* back = nullptr;
    // GetBackBuffer hands out a reference, which is released once the description has been read.
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    back->Release();
    EXPECT_EQ(desc.Width, UINT(WIDTH));
    EXPECT_EQ(desc.Height, UINT(HEIGHT));
    EXPECT_EQ(m_render->GetPresentParameters().hDeviceWindow, m_window);
    // The shadow material came from the engine's own shad2.fx.
    ASSERT_NE(m_render->GetShadowMaterial(), nullptr);
    EXPECT_EQ(m_render->GetShadowMaterial()->GetEffect()->GetSpec(), "shad2.fx");
    EXPECT_NE(m_render->GetShadowMaterial()->GetEffect()->GetEffect(), nullptr);
}

TEST_F(PRenderDeviceTest, TheEngineEffectsCompileOnTheDevice) {
    for (const char* name : {"simple.fx", "error.fx", "shad2.fx"}) {
        SCOPED_TRACE(name);
        CPRef<CPMaterial> material = CPMaterialLibrary::GetInstance()->GetMaterial(16, name, {});
        CPEffect* effect = material->GetEffect();
        EXPECT_EQ(effect->GetSpec(), name);   // not a stand-in
        ASSERT_NE(effect->GetEffect(), nullptr);
        EXPECT_NE(effect->GetEffect()->GetCurrentTechnique(), nullptr);
        // Compiling the effect is not enough: its current technique must also validate on this
        // device.
        EXPECT_EQ(effect->GetEffect()->ValidateTechnique(effect->GetEffect()->GetCurrentTechnique()), D3D_OK);
    }
}

// The scene hook runs inside each Update. The first frame paints the buffer red after reading it
// back, and the second frame's read-back shows whether the frame clears before calling the hook.
TEST_F(PRenderDeviceTest, EachFrameIsClearedAndPresented) {
    IDirect3DDevice9* device = m_render->GetDevice();
    std::vector<DWORD> seen;
    m_render->SetSceneHook([&] {
        seen = ReadBackBuffer();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffff0000, 1.0f, 0);
    });
    m_render->Update();
    ASSERT_EQ(seen.size(), size_t(WIDTH) * HEIGHT);
    m_render->Update();
    // What the last frame left red was cleared to black by this one.
    EXPECT_EQ(At(seen, 0, 0) & 0xffffff, 0u);
    EXPECT_EQ(At(seen, WIDTH - 1, HEIGHT - 1) & 0xffffff, 0u);
}

TEST_F(PRenderDeviceTest, TexturesLoadBySpecFromLooseFilesAndPacks) {
    m_data.Put("Data/Textures/loose.tga", MakeTga(4, 2, 0, 255, 0));
    CPPackWriter writer;
    // The pack stores the file under a backslash path and a .png name, yet the spec "packed.tga"
    // below must find it.
    ASSERT_TRUE(writer.AddFile("Data\\Textures\\packed.png", MakeTga(2, 8, 255, 0, 0)));
    // The empty file creates the lower-case data folder that the pack is saved into before
    // mounting.
    m_data.Put("data/.keep", std::vector<BYTE>{});
    ASSERT_TRUE(writer.Save(m_data.Path() + "/data/game0.dat"));
    ASSERT_EQ(MountPacks(), S_OK);

    CPRef<CPTextureBlock> block = CPTextureManager::GetInstance()->GetTextureBlock({"loose.tga,nomip", "packed.tga"});
    ASSERT_EQ(block->GetTextureCount(), 2);
    CPTexture* loose = block->GetTexture(0);
    CPTexture* packed = block->GetTexture(1);
    // The spec keeps its ",nomip" option as given.
    EXPECT_EQ(loose->GetSpec(), "loose.tga,nomip");
    ASSERT_NE(loose->GetTexture(), nullptr);
    EXPECT_EQ(loose->GetWidth(), 4);
    EXPECT_EQ(loose->GetHeight(), 2);
    EXPECT_EQ(packed->GetSpec(), "packed.tga");
    ASSERT_NE(packed->GetTexture(), nullptr);
    EXPECT_EQ(packed->GetWidth(), 2);
    EXPECT_EQ(packed->GetHeight(), 8);
}

TEST_F(PRenderDeviceTest, AMaterialDrawsItsTextureThroughItsEffect) {
    m_data.Put("Data/Textures/red.tga", MakeTga(2, 2, 0, 0, 255));
    CPRef<CPMaterial> material = CPMaterialLibrary::GetInstance()->GetMaterial(20, "simple.fx", {"red.tga"});
    ID3DXEffect* effect = material->GetEffect()->GetEffect();
    ASSERT_NE(effect, nullptr);

    // A quad over the left half of the screen, in clip space (identity world, view and
    // projection: simple.fx draws through the device's transforms).
    const D3DCOLOR white = 0xffffffff;
    // Strip order is top-left, top-right, bottom-left, bottom-right; x runs from -1 to 0, which
    // covers the left half, and u and v run from 0 to 1.
    const SVertex quad[4] = {
        {-1, 1, 0.5f, 0, 0, -1, white, 0, 0, 0, 0, 0},
        {0, 1, 0.5f, 0, 0, -1, white, 0, 1, 0, 0, 0},
        {-1, -1, 0.5f, 0, 0, -1, white, 0, 0, 1, 0, 0},
        {0, -1, 0.5f, 0, 0, -1, white, 0, 1, 1, 0, 0},
    };
    std::vector<DWORD> seen;
    m_render->SetSceneHook([&] {
        IDirect3DDevice9* device = m_render->GetDevice();
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
        material->GetEffect()->SetTextures(material->GetTextureBlock());
        for (D3DTRANSFORMSTATETYPE transform : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
            device->SetTransform(transform, &identity);
        // With culling off, the strip's winding cannot hide the quad.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        for (UINT pass = 0; pass < passes; ++pass) {
            ASSERT_EQ(effect->BeginPass(pass), D3D_OK);
            device->SetFVF(0x2d2);
            EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex)), D3D_OK);
            effect->EndPass();
        }
        effect->End();
        seen = ReadBackBuffer();
    });
    m_render->Update();
    ASSERT_FALSE(seen.empty());
    // x = 24 lies inside the quad and must show the texture's colour; x = 72 lies outside it and
    // stays black.
    EXPECT_EQ(At(seen, WIDTH / 4, HEIGHT / 2) & 0xffffff, 0xff0000u);
    EXPECT_EQ(At(seen, 3 * WIDTH / 4, HEIGHT / 2) & 0xffffff, 0u);
}

// The material is held across the reset. Afterwards the device must be usable, fog must be
// switched back on, and frames must still reach the scene hook.
TEST_F(PRenderDeviceTest, TheDeviceResetsWithItsBuffersAndEffectsInPlace) {
    CPRef<CPMaterial> material = CPMaterialLibrary::GetInstance()->GetMaterial(20, "simple.fx", {});
    m_render->ResetDevice();
    IDirect3DDevice9* device = m_render->GetDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    DWORD fog = FALSE;
    device->GetRenderState(D3DRS_FOGENABLE, &fog);
    EXPECT_EQ(fog, DWORD(TRUE));
    bool isDrawn = false;
    m_render->SetSceneHook([&] { isDrawn = true; });
    m_render->Update();
    EXPECT_TRUE(isDrawn);
}

}  // namespace
