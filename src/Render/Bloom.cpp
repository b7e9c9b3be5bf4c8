#include "Render/Bloom.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PSettings.h"
#include "Platform/Gfx/GfxTextureLoader.h"
#include "Render/PDxError.h"
#include "Render/PRender.h"

namespace {

constexpr const char* SOURCE = "Bloom";
constexpr const char* BLOOM_EFFECT = "data/effects/bloom.fx";
constexpr const char* BLOOM2_EFFECT = "data/effects/bloom2.fx";
constexpr const char* BLUR_EFFECT = "data/effects/blur.fx";
constexpr const char* MASK_TEXTURE = "data/TEXTUREs/blurmask_2.tga";
constexpr const char* NOISE_TEXTURE = "data/TEXTUREs/noise.png";

// Motion blur's target strength per unit of car speed, and how far the smoothed ratio reaches
// above it.
constexpr float SPEED_SCALE = 0.04f;
constexpr float RATIO_REACH = 1.5f;

// A quad from (-0.5, -0.5) to (right, bottom) as a strip: top right, bottom right, top left,
// bottom left, white, z and rhw 1.
void SetQuad(SPScreenVertex* quad, float right, float bottom) {
    quad[0] = {right, -0.5f, 1.0f, 1.0f, 0xffffffff, 1.0f, 0.0f};
    quad[1] = {right, bottom, 1.0f, 1.0f, 0xffffffff, 1.0f, 1.0f};
    quad[2] = {-0.5f, -0.5f, 1.0f, 1.0f, 0xffffffff, 0.0f, 0.0f};
    quad[3] = {-0.5f, bottom, 1.0f, 1.0f, 0xffffffff, 0.0f, 1.0f};
}

// The largest rectangle of texels about the middle of the mask whose alpha is 0 (right and
// bottom exclusive); empty when there is none or the mask is not 32-bit with alpha.
RECT FindClearMiddle(CGfxTexture* mask) {
    RECT clear = {0, 0, 0, 0};
    if (!mask || mask->GetFormat() != D3DFMT_A8R8G8B8)
        return clear;
    const int width = static_cast<int>(mask->GetLevelWidth(0));
    const int height = static_cast<int>(mask->GetLevelHeight(0));
    D3DLOCKED_RECT locked{};
    if (FAILED(mask->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return clear;
    // seen[(y * (width + 1)) + x]: texels of alpha above 0 above and left of (x, y).
    const int stride = width + 1;
    std::vector<int> seen(size_t(stride) * (height + 1), 0);
    for (int y = 0; y < height; ++y) {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + size_t(y) * locked.Pitch;
        for (int x = 0; x < width; ++x) {
            seen[size_t(y + 1) * stride + x + 1] = (row[x * 4 + 3] != 0) + seen[size_t(y) * stride + x + 1] +
                                                   seen[size_t(y + 1) * stride + x] - seen[size_t(y) * stride + x];
        }
    }
    mask->UnlockRect(0);
    auto isClear = [&](int left, int top, int right, int bottom) {
        return seen[size_t(bottom) * stride + right] - seen[size_t(top) * stride + right] -
                   seen[size_t(bottom) * stride + left] + seen[size_t(top) * stride + left] ==
               0;
    };
    // Wider rectangles can only be as tall or less: one pass over the half widths.
    const int cx = width / 2, cy = height / 2;
    int halfHeight = std::min(cy, height - cy);
    int bestArea = 0;
    for (int halfWidth = 1; halfWidth <= std::min(cx, width - cx); ++halfWidth) {
        while (halfHeight > 0 && !isClear(cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight))
            --halfHeight;
        if (halfHeight == 0)
            break;
        if (halfWidth * halfHeight > bestArea) {
            bestArea = halfWidth * halfHeight;
            clear = {cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight};
        }
    }
    return clear;
}

// Two triangles, in the full-screen quad's winding, over the pixels whose edges are x0..x1 and
// y0..y1, with the texture coordinates the full-screen quad gives them on a width x height
// frame.
void AddBand(std::vector<SPScreenVertex>& area, float x0, float y0, float x1, float y1, float width, float height) {
    auto vertex = [&](float x, float y) {
        return SPScreenVertex{x, y, 1.0f, 1.0f, 0xffffffff, (x + 0.5f) / width, (y + 0.5f) / height};
    };
    area.insert(area.end(),
                {vertex(x1, y0), vertex(x1, y1), vertex(x0, y0), vertex(x0, y0), vertex(x1, y1), vertex(x0, y1)});
}

template <class T>
void ReleaseOf(T*& resource) {
    if (resource)
        resource->Release();
    resource = nullptr;
}

CPBloom::SpeedProvider& SpeedProviderHook() {
    static CPBloom::SpeedProvider provider;
    return provider;
}

}  // namespace

void CPBloom::SetSpeedProvider(SpeedProvider provider) { SpeedProviderHook() = std::move(provider); }

CPBloom::CPBloom() {
    SetQuad(m_fullQuad, m_rightEdge, m_bottomEdge);
    SetQuad(m_smallQuad, SMALL_WIDTH - 0.5f, SMALL_HEIGHT - 0.5f);
}

CPBloom::~CPBloom() { Release(); }

float CPBloom::TargetSpeed(float carSpeed) {
    const float s = carSpeed * SPEED_SCALE;
    if (!(s > 0.0f))   // below 0 or not a number
        return 0.0f;
    return s < 1.0f ? s : 1.0f;
}

float CPBloom::SmoothSpeedRatio(float ratio, float target, float deltaTime) {
    return ratio + (target * RATIO_REACH - ratio) * deltaTime;
}

HRESULT CPBloom::Init(IDirect3DDevice9* device) {
    if (!device)
        return E_FAIL;
    // A second Init without the loss in between must not leak what the first one made.
    if (m_device)
        OnLostDevice();
    m_device = device;
    LoadEffect(BLOOM_EFFECT, &m_bloom);
    LoadEffect(BLOOM2_EFFECT, &m_bloom2);
    if (g_blur) {
        m_maskTexture = LoadTexture(MASK_TEXTURE);
        m_maskClear = FindClearMiddle(m_maskTexture);
        LoadEffect(BLUR_EFFECT, &m_blur);
    }
    m_noiseTexture = LoadTexture(NOISE_TEXTURE);
    CreateTargets();
    return S_OK;
}

CGfxTexture* CPBloom::LoadTexture(const char* path) {
    CPInputFile file(path, false);
    if (FAILED(file.Load())) {
        LogWarning("Render", "%s: missing, drawn without it", path);
        return nullptr;
    }
    CGfxTexture* texture = nullptr;
    const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
        m_device, file.GetData(), file.GetSize(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, 0, nullptr, nullptr, &texture);
    if (FAILED(hr)) {
        LogDxError(SOURCE, 1135, hr);
        return nullptr;
    }
    return texture;
}

void CPBloom::LoadEffect(const char* path, SEffect* effect) {
    CPInputFile file(path, false);
    if (FAILED(file.Load())) {
        LogWarning("Render", "%s: missing, its pass is left out", path);
        return;
    }
    std::string errors;
    const HRESULT hr =
        D3DXCreateEffect(m_device, file.GetData(), file.GetSize(), nullptr, nullptr, 0, nullptr, &effect->effect, &errors);
    if (FAILED(hr)) {
        effect->effect = nullptr;
        LogDxError(SOURCE, 1163, hr);
        if (!errors.empty())
            GetLog()->Printf(0, "%s: %s\n", path, errors.c_str());
        return;
    }
    D3DXHANDLE technique = nullptr;
    if (SUCCEEDED(effect->effect->FindNextValidTechnique(nullptr, &technique)) && technique)
        effect->effect->SetTechnique(technique);

    D3DXEFFECT_DESC desc{};
    effect->effect->GetDesc(&desc);
    for (UINT i = 0; i < desc.Parameters; ++i) {
        D3DXHANDLE parameter = effect->effect->GetParameter(nullptr, i);
        if (!parameter)
            break;
        D3DXPARAMETER_DESC parameterDesc{};
        if (SUCCEEDED(effect->effect->GetParameterDesc(parameter, &parameterDesc)) &&
            parameterDesc.Type == D3DXPT_TEXTURE)
            effect->textureParameters.push_back(parameter);
    }
}

HRESULT CPBloom::CreateTargets() {
    if (!m_device)
        return S_OK;
    ReleaseTargets();
    m_device->GetRenderTarget(0, &m_backBuffer);
    m_device->GetDepthStencilSurface(&m_depthStencil);

    D3DSURFACE_DESC back{};
    back.Width = 1024;
    back.Height = 768;
    back.Format = D3DFMT_A8R8G8B8;
    if (m_backBuffer)
        m_backBuffer->GetDesc(&back);
    m_rightEdge = static_cast<float>(back.Width) - 0.5f;
    m_bottomEdge = static_cast<float>(back.Height) - 0.5f;
    for (SPScreenVertex& vertex : m_fullQuad) {
        if (vertex.x != -0.5f)
            vertex.x = m_rightEdge;
        if (vertex.y != -0.5f)
            vertex.y = m_bottomEdge;
    }

    auto makeTarget = [&](UINT width, UINT height, CGfxTexture** texture, CGfxSurface** surface) {
        if (FAILED(m_device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, back.Format, D3DPOOL_DEFAULT,
                                           texture, nullptr))) {
            *texture = nullptr;
            GetLog()->Printf(0, "CPBloom: a %ux%u render target could not be made\n", width, height);
            return;
        }
        if (FAILED((*texture)->GetSurfaceLevel(0, surface))) {
            *surface = nullptr;
            ReleaseOf(*texture);
        }
    };
    makeTarget(SMALL_WIDTH, SMALL_HEIGHT, &m_smallTexture, &m_smallSurface);
    makeTarget(back.Width, back.Height, &m_textureA, &m_surfaceA);
    makeTarget(back.Width, back.Height, &m_textureB, &m_surfaceB);
    MakeBlurArea(back.Width, back.Height);
    return S_OK;
}

void CPBloom::MakeBlurArea(UINT width, UINT height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    m_maskHole = {0, 0, 0, 0};
    if (m_maskTexture && m_maskClear.left < m_maskClear.right) {
        // Pixel x samples at u = (x + 0.5) / width and reads the texels floor(u * size - 0.5)
        // and the next one; a pixel more on each side leaves room for the rasteriser's rounding.
        auto firstPixel = [](LONG texel, float pixels, float texels) {
            return static_cast<LONG>(std::ceil((static_cast<float>(texel) + 0.5f) * pixels / texels - 0.5f)) + 1;
        };
        auto endPixel = [](LONG texelEnd, float pixels, float texels) {
            return static_cast<LONG>(std::ceil((static_cast<float>(texelEnd - 1) + 0.5f) * pixels / texels - 0.5f)) - 1;
        };
        const float maskW = static_cast<float>(m_maskTexture->GetLevelWidth(0));
        const float maskH = static_cast<float>(m_maskTexture->GetLevelHeight(0));
        const RECT hole = {firstPixel(m_maskClear.left, w, maskW), firstPixel(m_maskClear.top, h, maskH),
                           endPixel(m_maskClear.right, w, maskW), endPixel(m_maskClear.bottom, h, maskH)};
        if (hole.left < hole.right && hole.top < hole.bottom)
            m_maskHole = hole;
    }
    m_blurArea.clear();
    const float right = w - 0.5f, bottom = h - 0.5f;
    if (m_maskHole.left >= m_maskHole.right) {
        AddBand(m_blurArea, -0.5f, -0.5f, right, bottom, w, h);
        return;
    }
    const float holeLeft = static_cast<float>(m_maskHole.left) - 0.5f;
    const float holeTop = static_cast<float>(m_maskHole.top) - 0.5f;
    const float holeRight = static_cast<float>(m_maskHole.right) - 0.5f;
    const float holeBottom = static_cast<float>(m_maskHole.bottom) - 0.5f;
    AddBand(m_blurArea, -0.5f, -0.5f, right, holeTop, w, h);
    AddBand(m_blurArea, -0.5f, holeBottom, right, bottom, w, h);
    AddBand(m_blurArea, -0.5f, holeTop, holeLeft, holeBottom, w, h);
    AddBand(m_blurArea, holeRight, holeTop, right, holeBottom, w, h);
}

void CPBloom::ReleaseTargets() {
    ReleaseOf(m_smallSurface);
    ReleaseOf(m_smallTexture);
    ReleaseOf(m_surfaceA);
    ReleaseOf(m_textureA);
    ReleaseOf(m_surfaceB);
    ReleaseOf(m_textureB);
    ReleaseOf(m_backBuffer);
    ReleaseOf(m_depthStencil);
}

HRESULT CPBloom::OnLostDevice() {
    // The device must hold none of the targets either, or its Reset refuses: the passes leave
    // the last one they drew with bound to stage 0, and effects restore it there at their End.
    if (m_device) {
        for (DWORD stage = 0; stage < GFX_MAX_TEXTURE_STAGES; ++stage) {
            CGfxBaseTexture* bound = nullptr;
            m_device->GetTexture(stage, &bound);
            if (bound && (bound == m_smallTexture || bound == m_textureA || bound == m_textureB))
                m_device->SetTexture(stage, nullptr);
            ReleaseOf(bound);
        }
    }
    ReleaseTargets();
    return Release();
}

HRESULT CPBloom::Release() {
    // The targets go too: the renderer's Stop ends here without a loss first.
    ReleaseTargets();
    ReleaseOf(m_maskTexture);
    m_maskClear = {0, 0, 0, 0};
    ReleaseOf(m_noiseTexture);
    for (SEffect* effect : {&m_bloom, &m_bloom2, &m_blur}) {
        ReleaseOf(effect->effect);
        effect->textureParameters.clear();
    }
    m_device = nullptr;
    return S_OK;
}

void CPBloom::SetCommonState() {
    IDirect3DDevice9* d = m_device;
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    for (DWORD sampler = 0; sampler < 2; ++sampler) {
        d->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    }
    d->SetFVF(SPScreenVertex::FVF);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}

void CPBloom::RestoreState() {
    IDirect3DDevice9* d = m_device;
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    // Fog stays off for the rest of the frame's layers (the interface and the shot lights).
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetFVF(0x2d2);
    if (CPRender* render = CPRender::GetInstance())
        render->SetTextureFilters();
}

void CPBloom::DrawQuad(const SPScreenVertex* quad) {
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SPScreenVertex));
}

void CPBloom::DrawBlurArea() {
    if (!m_isSkippingUnseen || m_blurArea.empty()) {
        DrawQuad(m_fullQuad);
        return;
    }
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(m_blurArea.size() / 3), m_blurArea.data(),
                              sizeof(SPScreenVertex));
}

bool CPBloom::IsBlurSeen(float speedRatio) {
    // The mask's alpha is at most 1, so the ratio bounds the coverage; below half a step
    // every pixel of target A gets alpha 0 and blending it changes nothing. Not a number is
    // not seen either.
    return speedRatio * 255.0f >= 0.5f;
}

HRESULT CPBloom::RenderMotionBlur(bool isFrameBlank) {
    if (!g_blur || !m_device)
        return S_OK;
    // Without its targets there is nothing to copy the frame to or blend from.
    if (!m_backBuffer || !m_surfaceA || !m_surfaceB)
        return S_OK;
    SetCommonState();

    float target = 0.0f;
    if (const SpeedProvider& speed = SpeedProviderHook())
        target = TargetSpeed(speed());
    m_speedRatio = SmoothSpeedRatio(m_speedRatio, target, g_deltaTime);

    // Target A holds a blurred frame only when blur.fx drew it; blending a target never drawn
    // would lay stale or undefined pixels over the frame. A black frame blurs to black, which
    // blended over black is black again. Neither draw covers the mask's hole, where the blend
    // would leave every pixel as it is.
    ID3DXEffect* blur = m_blur.effect;
    const bool isDrawn = blur && (!m_isSkippingUnseen || (!isFrameBlank && IsBlurSeen(m_speedRatio)));
    if (isDrawn) {
        m_device->BeginPassTime("motion blur: copy");
        m_device->StretchRect(m_backBuffer, nullptr, m_surfaceB, nullptr, D3DTEXF_LINEAR);
        m_device->BeginPassTime("motion blur: blur.fx");
        m_device->SetRenderTarget(0, m_surfaceA);
        UINT passes = 0;
        if (SUCCEEDED(blur->Begin(&passes, 0))) {
            blur->SetTexture("tex0", m_textureB);
            blur->SetTexture("tex1", m_maskTexture);
            blur->SetFloat("SpeedRatio", m_speedRatio);
            blur->SetBool("Forward", TRUE);
            for (UINT pass = 0; pass < passes; ++pass) {
                if (FAILED(blur->BeginPass(pass)))
                    continue;
                DrawBlurArea();
                blur->EndPass();
            }
            blur->End();
        }
    }

    if (m_depthStencil)
        m_device->SetDepthStencilSurface(m_depthStencil);
    m_device->SetRenderTarget(0, m_backBuffer);
    if (blur) {
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_device->SetTexture(0, m_textureA);
        if (isDrawn) {
            m_device->BeginPassTime("motion blur: blend");
            // Target A has the back buffer's size and the quad maps its texels one to one onto
            // the pixels, so each pixel reads its texel's centre, where filtering finds nothing
            // to mix: the nearest texel is the same picture for less work.
            m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
            m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
            m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
            DrawBlurArea();
            // Back to the common state's filtering, so that the pass leaves the same states
            // whether it drew or not.
            for (D3DSAMPLERSTATETYPE filter : {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER})
                m_device->SetSamplerState(0, filter, D3DTEXF_LINEAR);
        }
    }
    m_device->EndPassTime();
    RestoreState();
    return S_OK;
}

HRESULT CPBloom::RenderBloom(bool isFrameBlank) {
    if (!m_device || !m_backBuffer || !m_smallSurface)
        return S_OK;
    SetCommonState();
    // Black has no highlights: nothing brighter than the threshold, so nothing to add.
    const bool isGlowDrawn = !m_isSkippingUnseen || !isFrameBlank;
    if (isGlowDrawn) {
        m_device->BeginPassTime("bloom: copy");
        m_device->StretchRect(m_backBuffer, nullptr, m_smallSurface, nullptr, D3DTEXF_LINEAR);
        m_device->SetRenderTarget(0, m_smallSurface);
    }
    // Both steps read the target they draw to; the device samples a copy taken before the draw.
    for (const SEffect* step : {&m_bloom, &m_bloom2}) {
        UINT passes = 0;
        if (!isGlowDrawn || !step->effect || FAILED(step->effect->Begin(&passes, 0)))
            continue;
        m_device->BeginPassTime(step == &m_bloom ? "bloom: bloom.fx" : "bloom: bloom2.fx");
        for (D3DXHANDLE parameter : step->textureParameters)
            step->effect->SetTexture(parameter, m_smallTexture);
        for (UINT pass = 0; pass < passes; ++pass) {
            if (FAILED(step->effect->BeginPass(pass)))
                continue;
            DrawQuad(m_smallQuad);
            step->effect->EndPass();
        }
        step->effect->End();
    }

    if (m_depthStencil)
        m_device->SetDepthStencilSurface(m_depthStencil);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderTarget(0, m_backBuffer);
    // The blurred highlights are added onto the frame, weighted by themselves.
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    m_device->SetTexture(0, m_smallTexture);
    // The highlights and the grain are drawn magnified, so only their first level is ever
    // read: without the mip filter the rasteriser is spared choosing one per pixel (the grain
    // quad takes a quarter less time on llvmpipe), and the picture stays the same.
    m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    if (isGlowDrawn) {
        m_device->BeginPassTime("bloom: add");
        DrawQuad(m_fullQuad);
    }

    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Without its texture the grain quad would be plain opaque white over the whole frame.
    if (m_noiseTexture) {
        SPScreenVertex grain[4];
        SetQuad(grain, m_rightEdge, m_bottomEdge);
        m_device->SetTexture(0, m_noiseTexture);
        m_device->BeginPassTime("bloom: grain");
        DrawQuad(grain);
    }
    m_device->EndPassTime();
    m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    RestoreState();
    return S_OK;
}
