/*
 * Draws a loading frame straight to the device. Load reads each image once into the managed pool,
 * on the first Draw. Each Draw then clears, sets identity transforms and fixed-function states,
 * and draws the background and two progress bars from user memory as screen-space triangle strips.
 * It ends by presenting.
 */
#include "Render/PLoadingScreen.h"

#include "Core/Base/PInputFile.h"
#include "Core/Base/PSettings.h"
#include "Platform/Gfx/GfxTextureLoader.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PDxError.h"

namespace {

constexpr const char* SOURCE = "PRender";
// Pre-transformed screen vertices with a colour and one texture pair; SScreenVertex must keep this
// field order.
constexpr DWORD SCREEN_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct SScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

// Returns a texture holding one reference, or null after logging. A file that will not load is
// logged as invalid data; a decode failure is logged with its own result.
IDirect3DTexture9* LoadTexture(IDirect3DDevice9* device, const char* path, int errorLine) {
    CPInputFile file(path);
    if (FAILED(file.Load())) {
        LogDxError(SOURCE, errorLine, D3DXERR_INVALIDDATA);
        return nullptr;
    }
    IDirect3DTexture9* texture = nullptr;
    const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
        device, file.GetData(), file.GetSize(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, 0, nullptr, nullptr, &texture);
    if (FAILED(hr)) {
        LogDxError(SOURCE, errorLine, hr);
        return nullptr;
    }
    return texture;
}

void DrawQuad(IDirect3DDevice9* device, const SScreenVertex (&quad)[4]) {
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SScreenVertex));
}

}  // namespace

CPLoadingScreen::~CPLoadingScreen() {
    if (m_background)
        m_background->Release();
    if (m_bar)
        m_bar->Release();
}

void CPLoadingScreen::Load(IDirect3DDevice9* device) {
    // Set before loading, so a missing image is not retried every frame; its quads are then drawn
    // with a null texture.
    m_isLoaded = true;
    m_background = LoadTexture(device, "data\\textures\\back2_.jpg", 110);
    m_bar = LoadTexture(device, "data\\textures\\load.tga", 135);
}

void CPLoadingScreen::Draw(IDirect3DDevice9* device, int percent) {
    if (!device)
        return;
    if (!m_isLoaded)
        Load(device);

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    device->BeginScene();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);

    // Colour and alpha come from the texture alone, so the background's zero vertex colour does
    // not darken it.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetFVF(SCREEN_FVF);

    // The half-pixel offsets line texel centres up with pixel centres for the full-screen
    // background.
    const float w = static_cast<float>(g_screenWidth);
    const float h = static_cast<float>(g_screenHeight);
    device->SetTexture(0, m_background);
    // The top three quarters of the image fill the screen.
    const SScreenVertex background[4] = {
        {w - 0.5f, -0.5f, 1.0f, 1.0f, 0, 1.0f, 0.0f},
        {w - 0.5f, h - 0.5f, 1.0f, 1.0f, 0, 1.0f, 0.75f},
        {-0.5f, -0.5f, 1.0f, 1.0f, 0, 0.0f, 0.0f},
        {-0.5f, h - 0.5f, 1.0f, 1.0f, 0, 0.0f, 0.75f},
    };
    DrawQuad(device, background);

    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTexture(0, m_bar);
    // At 50 percent on an 800-pixel screen, each bar is 400 wide, its right end rises 20 pixels,
    // and the texture repeats about 8.33 times.
    const float p = static_cast<float>(percent);
    const float width = w * p * 0.01f;
    const float rise = 0.4f * p;
    const float repeat = 0.16666667f * p;
    const D3DCOLOR white = 0xffffffff;
    const SScreenVertex bottom[4] = {
        {width, h - 66.0f - rise, 1.0f, 1.0f, white, repeat, 0.0f},
        {width, h - 1.0f - rise, 1.0f, 1.0f, white, repeat, 1.0f},
        {0.0f, h - 66.0f, 1.0f, 1.0f, white, 0.0f, 0.0f},
        {0.0f, h - 1.0f, 1.0f, 1.0f, white, 0.0f, 1.0f},
    };
    DrawQuad(device, bottom);
    // The top bar runs from y 106 up to 41, with v 0 at 106, so its texture is flipped vertically
    // against the bottom bar.
    const SScreenVertex top[4] = {
        {width, 106.0f - rise, 1.0f, 1.0f, white, repeat, 0.0f},
        {width, 41.0f - rise, 1.0f, 1.0f, white, repeat, 1.0f},
        {0.0f, 106.0f, 1.0f, 1.0f, white, 0.0f, 0.0f},
        {0.0f, 41.0f, 1.0f, 1.0f, white, 0.0f, 1.0f},
    };
    DrawQuad(device, top);

    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}
