#pragma once
#include <functional>
#include <vector>

#include "Platform/Gfx/GfxDevice.h"
#include "Platform/Gfx/GfxEffect.h"
#include "Render/PScreenVertex.h"

// The renderer's screen-space post processing, a member of CPRender. The frame runs
// RenderMotionBlur before the first render layer keyed 120 or more and RenderBloom before the
// first later layer keyed 195 or more, both only while the setting `bloom` is on:
// - motion blur (also needing the setting `blur`) smears what the layers below 120 drew, by
//   the speed of the player's car: a copy of the frame goes through blur.fx into target A,
//   which is then blended over the frame;
// - bloom copies the frame into a 256 x 192 target, runs bloom.fx and bloom2.fx on it, adds
//   the result onto the frame and lays the noise texture over it.
//
// Its assets are loose files: "data/effects/bloom.fx", "data/effects/bloom2.fx", with `blur`
// "data/effects/blur.fx" and "data/TEXTUREs/blurmask_2.tga", and "data/TEXTUREs/noise.png". A
// missing file leaves that resource empty and the passes draw with what exists; a pass whose
// render target could not be made is skipped.
//
// Lifecycle: Init after the device exists and after every successful reset; OnLostDevice
// (which releases everything) before every reset; Release when the renderer stops.
class CPBloom {
public:
    static constexpr UINT SMALL_WIDTH = 256;
    static constexpr UINT SMALL_HEIGHT = 192;

    CPBloom();
    ~CPBloom();
    CPBloom(const CPBloom&) = delete;
    CPBloom& operator=(const CPBloom&) = delete;

    // E_FAIL without a device (nothing loaded); otherwise loads the effects and textures in
    // the order bloom.fx, bloom2.fx, (with `blur`: blurmask_2.tga, blur.fx), noise.png, makes
    // the targets and returns S_OK whatever could not be made.
    HRESULT Init(IDirect3DDevice9* device);
    // Takes the device's render target and depth buffer, reads the back buffer's size and
    // format, sizes the full-screen quad and makes the small target and targets A and B.
    // S_OK; a target that cannot be made stays missing.
    HRESULT CreateTargets();
    // Releases the targets and the saved surfaces, then everything else (Release).
    HRESULT OnLostDevice();
    // Releases textures and effects, forgets the device and empties the handle lists.
    HRESULT Release();

    // isFrameBlank: nothing has been drawn since the frame was cleared to black. Either pass
    // then leaves out the draws that could only leave the picture as it was (the frame's
    // alpha aside, which nothing reads): motion blur all of its draws, also when its coverage
    // rounds to nothing in an 8-bit frame (IsBlurSeen); bloom its highlights, keeping the
    // grain. Motion blur never draws the mask's hole (GetMaskHole). The device states the
    // passes leave behind are the same either way.
    HRESULT RenderMotionBlur(bool isFrameBlank = false);
    HRESULT RenderBloom(bool isFrameBlank = false);

    // Whether motion blur at this speed ratio changes an 8-bit frame at all: its coverage
    // (the mask's alpha times the ratio clamped to 0..1) must reach half of one step of 255
    // somewhere.
    static bool IsBlurSeen(float speedRatio);
    // Off, the passes draw everything even where it cannot be seen: the tests and benchmarks
    // compare the two. On at construction.
    void SetSkipsUnseenDraws(bool isSkipping) { m_isSkippingUnseen = isSkipping; }

    // The pixels (right and bottom exclusive) where the mask's alpha is 0 for every texel a
    // sample reads, so that the blur has no coverage whatever the speed: motion blur neither
    // blurs nor blends them. Empty without a mask or where it has no clear middle.
    const RECT& GetMaskHole() const { return m_maskHole; }

    // The speed motion blur follows, in units per second: the player car's. The level stands
    // above the renderer, so it installs the provider for its lifetime; without one it is 0.
    using SpeedProvider = std::function<float()>;
    static void SetSpeedProvider(SpeedProvider provider);

    // The smoothed motion-blur strength, 0 at construction.
    float GetSpeedRatio() const { return m_speedRatio; }
    void SetSpeedRatio(float ratio) { m_speedRatio = ratio; }

    // Motion blur's target strength for a car speed (units per second): speed x 0.04, clamped
    // to 0..1.
    static float TargetSpeed(float carSpeed);
    // The ratio moved towards 1.5 x target at the rate of the frame time:
    // ratio + (target x 1.5 - ratio) x deltaTime.
    static float SmoothSpeedRatio(float ratio, float target, float deltaTime);

    // What Init and CreateTargets made, for tests.
    bool HasSmallTarget() const { return m_smallTexture != nullptr; }
    bool HasTargetA() const { return m_textureA != nullptr; }
    bool HasTargetB() const { return m_textureB != nullptr; }
    ID3DXEffect* GetBloomEffect() const { return m_bloom.effect; }
    ID3DXEffect* GetBloom2Effect() const { return m_bloom2.effect; }
    ID3DXEffect* GetBlurEffect() const { return m_blur.effect; }
    CGfxTexture* GetMaskTexture() const { return m_maskTexture; }
    CGfxTexture* GetNoiseTexture() const { return m_noiseTexture; }
    CGfxTexture* GetSmallTexture() const { return m_smallTexture; }
    CGfxTexture* GetTextureA() const { return m_textureA; }
    CGfxTexture* GetTextureB() const { return m_textureB; }
    CGfxSurface* GetSmallSurface() const { return m_smallSurface; }
    CGfxSurface* GetSurfaceA() const { return m_surfaceA; }
    const SPScreenVertex* GetFullScreenQuad() const { return m_fullQuad; }

private:
    // An effect with the handles of its texture parameters, in parameter order.
    struct SEffect {
        ID3DXEffect* effect = nullptr;
        std::vector<D3DXHANDLE> textureParameters;
    };

    void LoadEffect(const char* path, SEffect* effect);
    CGfxTexture* LoadTexture(const char* path);
    void ReleaseTargets();
    void SetCommonState();
    void RestoreState();
    void DrawQuad(const SPScreenVertex* quad);
    // The full-screen quad, or with skipping the triangles of the frame around the mask hole.
    void DrawBlurArea();
    void MakeBlurArea(UINT width, UINT height);

    IDirect3DDevice9* m_device = nullptr;   // not counted: the renderer owns the device
    float m_speedRatio = 0.0f;
    bool m_isSkippingUnseen = true;

    CGfxTexture* m_smallTexture = nullptr;
    CGfxSurface* m_smallSurface = nullptr;
    CGfxTexture* m_textureA = nullptr;
    CGfxSurface* m_surfaceA = nullptr;
    CGfxTexture* m_textureB = nullptr;
    CGfxSurface* m_surfaceB = nullptr;
    CGfxSurface* m_backBuffer = nullptr;
    CGfxSurface* m_depthStencil = nullptr;

    CGfxTexture* m_maskTexture = nullptr;
    CGfxTexture* m_noiseTexture = nullptr;
    SEffect m_bloom;
    SEffect m_bloom2;
    SEffect m_blur;

    float m_rightEdge = 1024.0f - 0.5f;    // back-buffer width - 0.5
    float m_bottomEdge = 768.0f - 0.5f;    // back-buffer height - 0.5
    SPScreenVertex m_fullQuad[4];
    SPScreenVertex m_smallQuad[4];
    RECT m_maskClear = {0, 0, 0, 0};   // texels of alpha 0 in the mask's middle, right and bottom exclusive
    RECT m_maskHole = {0, 0, 0, 0};
    std::vector<SPScreenVertex> m_blurArea;   // a triangle list
};
