#pragma once
#include <string>
#include <vector>

#include "Platform/Gfx/GfxResources.h"
#include "Platform/Gfx/GfxTypes.h"

// A device shaped like Direct3D 9's IDirect3DDevice9: the subset the renderer calls, with the
// same arguments, defaults and result codes. Two implementations: the OpenGL device made by
// CGfxDirect3D::CreateDevice, and CGfxRecordingDevice, which records instead of drawing.
//
// Every device state is kept here, so a Get returns what the last Set stored, whatever the
// back end; the OpenGL device applies the states at the next draw or clear and sends only the
// ones that changed since it last sent them.
//
// Conventions, shared by the fixed-function emulation and by shader programs:
// - Matrices are D3DX matrices: row vectors (v x M), left-handed, world x view x projection.
// - Clip space is Direct3D's: x and y -1..1 with +y up, z 0..1, w as usual.
// - Window origin upper-left: pixel row 0, render-target row 0, texture row 0 (v = 0) and the
//   first row read back from a surface are all the top of the image, as in Direct3D. Render
//   targets therefore need no flipping when they are sampled.
// - Pixel centres are Direct3D 9's: the pixel (x, y) covers the screen square from (x - 0.5,
//   y - 0.5) to (x + 0.5, y + 0.5), so a pre-transformed quad from (-0.5, -0.5) to (W - 0.5,
//   H - 0.5) covers exactly W x H pixels. Transformed geometry is shifted by half a pixel
//   right and down, as Direct3D 9 rasterises it. The device applies that shift to shader
//   programs itself: CreateShaderProgram renames the vertex shader's `main` and appends a
//   `main` that calls it and then adds `qr_HalfPixel.xy * gl_Position.w` to gl_Position.xy,
//   with `uniform vec4 qr_HalfPixel` set by the device to (1/width, -1/height) of the current
//   render target. The sources must therefore define `void main()` once and must not use the
//   name qr_HalfPixel.
// - Front faces: Direct3D's clockwise-on-screen; D3DCULL_CCW (the default) removes triangles
//   whose vertices run counter-clockwise on screen.
// - D3DCOLOR is 0xAARRGGBB; in vertices and A8R8G8B8 memory it is stored as bytes B, G, R, A.
// - Vertex attributes by semantic, the same for the fixed-function emulation and shader
//   programs: POSITION/POSITIONT 0, NORMAL 1, COLOR0 (diffuse) 2, COLOR1 (specular) 3,
//   TEXCOORD0 4, TEXCOORD1 5. Colours arrive as normalised vec4 in r, g, b, a order.
// - Shader programs read their textures from the stage their sampler names; sampler states
//   of that stage apply.

class CGfxDevice {
public:
    CGfxDevice(const CGfxDevice&) = delete;
    CGfxDevice& operator=(const CGfxDevice&) = delete;

    UINT AddRef();
    UINT Release();

    // ---- The device and its lost state ---------------------------------------------------
    // D3D_OK, D3DERR_DEVICELOST while the device is lost and cannot be reset yet, or
    // D3DERR_DEVICENOTRESET when Reset would now succeed.
    virtual HRESULT TestCooperativeLevel();
    // New back-buffer size, format, window mode. Fails with D3DERR_INVALIDCALL while any
    // default-pool resource (buffers, render targets, surfaces from GetBackBuffer or
    // GetRenderTarget included) is still alive; the device then stays lost. On success every
    // state is back at its default, as after creation.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params);
    // Shows the back buffer; rectangles, window and dirty region must be null.
    virtual HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirtyRegion) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS9* caps);
    virtual HRESULT EvictManagedResources();
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* params) const;

    // For tests of the renderer's recovery: the device behaves as lost (TestCooperativeLevel
    // gives D3DERR_DEVICELOST for lostChecks calls, then D3DERR_DEVICENOTRESET; Present gives
    // D3DERR_DEVICELOST) until a successful Reset. FailNextResets makes the next count Reset
    // calls fail with D3DERR_DEVICELOST.
    void SimulateDeviceLoss(UINT lostChecks = 0);
    void FailNextResets(UINT count);

    // ---- Frames --------------------------------------------------------------------------
    virtual HRESULT BeginScene();
    virtual HRESULT EndScene();
    // rects may be null (count 0): the whole viewport. Flags D3DCLEAR_TARGET/ZBUFFER/STENCIL.
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;

    // ---- States --------------------------------------------------------------------------
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const;
    virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) const;
    // The device holds a reference on each bound texture; null unbinds.
    virtual HRESULT SetTexture(DWORD stage, CGfxBaseTexture* texture);
    // A new reference (or null) in *texture.
    HRESULT GetTexture(DWORD stage, CGfxBaseTexture** texture) const;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const;
    virtual HRESULT SetMaterial(const D3DMATERIAL9* material);
    HRESULT GetMaterial(D3DMATERIAL9* material) const;
    // Any index works; the fixed-function emulation lights with at most GFX_MAX_LIGHTS enabled
    // lights (the lowest indices win). Enabling a light never set gives Direct3D's default: a
    // white directional light along +z.
    virtual HRESULT SetLight(DWORD index, const D3DLIGHT9* light);
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) const;
    virtual HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT GetLightEnable(DWORD index, BOOL* enable) const;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport);
    HRESULT GetViewport(D3DVIEWPORT9* viewport) const;

    // ---- Geometry ------------------------------------------------------------------------
    virtual HRESULT SetFVF(DWORD fvf);
    HRESULT GetFVF(DWORD* fvf) const;
    // Stream 0 only; offset and stride in bytes.
    virtual HRESULT SetStreamSource(UINT stream, CGfxVertexBuffer* buffer, UINT offset, UINT stride);
    HRESULT GetStreamSource(UINT stream, CGfxVertexBuffer** buffer, UINT* offset, UINT* stride) const;
    virtual HRESULT SetIndices(CGfxIndexBuffer* buffer);
    HRESULT GetIndices(CGfxIndexBuffer** buffer) const;

    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                         UINT startIndex, UINT primitiveCount) = 0;
    // Vertices from memory; the stream source is unbound afterwards, as in Direct3D.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                           UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                           const void* vertices, UINT stride) = 0;

    // ---- Resources -----------------------------------------------------------------------
    // sharedHandle must be null. Default-pool resources must be released before Reset.
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       CGfxVertexBuffer** buffer, void* sharedHandle);
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      CGfxIndexBuffer** buffer, void* sharedHandle);
    // levels 0: the full chain. D3DUSAGE_RENDERTARGET needs D3DPOOL_DEFAULT.
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  CGfxTexture** texture, void* sharedHandle);
    virtual HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      CGfxCubeTexture** texture, void* sharedHandle);
    virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                       DWORD quality, BOOL lockable, CGfxSurface** surface, void* sharedHandle);
    virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                              CGfxSurface** surface, void* sharedHandle);
    // A surface in memory (D3DPOOL_SYSTEMMEM or SCRATCH), the target of GetRenderTargetData.
    virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                CGfxSurface** surface, void* sharedHandle);

    // ---- Render targets ------------------------------------------------------------------
    // New references. The back buffer and the automatic depth buffer are default-pool.
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, CGfxSurface** surface);
    HRESULT GetRenderTarget(DWORD index, CGfxSurface** surface);
    HRESULT GetDepthStencilSurface(CGfxSurface** surface);
    // Target 0 only; null is refused for target 0. Resets the viewport to the whole target.
    virtual HRESULT SetRenderTarget(DWORD index, CGfxSurface* surface);
    virtual HRESULT SetDepthStencilSurface(CGfxSurface* surface);
    // Copies (and scales) between render targets, the back buffer and render-target textures;
    // null rectangles mean whole surfaces. filter D3DTEXF_POINT or D3DTEXF_LINEAR.
    virtual HRESULT StretchRect(CGfxSurface* source, const RECT* sourceRect, CGfxSurface* dest, const RECT* destRect,
                                D3DTEXTUREFILTERTYPE filter) = 0;
    // Reads a render target (or the back buffer) into an offscreen plain surface of the same
    // size and format; the first row is the top.
    virtual HRESULT GetRenderTargetData(CGfxSurface* renderTarget, CGfxSurface* dest) = 0;

    // ---- Shader programs -----------------------------------------------------------------
    // Compiles and links; on failure D3DERR_INVALIDCALL with the compiler's log in *errors
    // (when not null) and no program.
    virtual HRESULT CreateShaderProgram(const GfxShaderProgramDesc& desc, CGfxShaderProgram** program,
                                        std::string* errors);
    // Null returns to the fixed-function emulation. The device holds a reference.
    virtual HRESULT SetShaderProgram(CGfxShaderProgram* program);
    CGfxShaderProgram* GetShaderProgram() const { return m_program; }
    // The uniform block contents of the current program (std140 layout, size bytes, copied).
    // D3DERR_INVALIDCALL without a program or when size exceeds its block size.
    virtual HRESULT SetShaderConstants(const void* data, UINT size);

    // ---- Counters ------------------------------------------------------------------------
    struct Stats {
        UINT drawCalls = 0;         // draws that reached the back end
        UINT backendCalls = 0;      // graphics-library calls made (0 for the recording device)
        UINT programsCompiled = 0;  // fixed-function programs generated so far
    };
    const Stats& GetStats() const { return m_stats; }
    void ResetStats() { m_stats = Stats(); }

    // ---- Pass timing ---------------------------------------------------------------------
    // Where a frame's time goes, pass by pass: the caller names each stretch of work as it
    // starts it, and the device measures it by the graphics library's timer query and by the
    // wall and CPU time (every thread of the process: a software rasteriser's workers too)
    // from its start to its end, waiting for the work to finish at each end, so that each
    // figure holds that pass's work alone. That wait slows the frame: timing is for
    // measurements only, off unless switched on (QUELLRUN_PASS_TIMES=1 in the environment
    // switches it on when the device is made), and free while off.
    struct PassTime {
        std::string name;
        double gpuMs = -1.0;   // the timer query's; negative where the device has none
        double wallMs = 0.0;
        double cpuMs = 0.0;
        UINT draws = 0;        // draw calls that reached the back end
    };
    void SetPassTiming(bool isOn);
    bool IsPassTiming() const { return m_isPassTiming; }
    // Ends the pass being timed, if any, and times what follows under the name.
    void BeginPassTime(const char* name) {
        if (m_isPassTiming)
            StartPassTime(name);
    }
    void BeginPassTime(const std::string& name) { BeginPassTime(name.c_str()); }
    void EndPassTime() {
        if (m_isPassTiming)
            StopPassTime();
    }
    // The passes of the last presented frame, in the order they ran; Present itself (the copy
    // to the window and the swap) is the last, "present".
    const std::vector<PassTime>& GetPassTimes() const { return m_passTimes; }

    // ---- For resources -------------------------------------------------------------------
    // Called by buffers and textures when a locked range is handed back.
    virtual void OnBufferUnlocked(CGfxBuffer* buffer, UINT offset, UINT size, DWORD flags) = 0;
    virtual void OnTextureLevelUnlocked(CGfxBaseTexture* texture, UINT face, UINT level) = 0;
    virtual void OnResourceCreated(CGfxResource* resource);
    virtual void OnResourceDestroyed(CGfxResource* resource);

protected:
    CGfxDevice();
    virtual ~CGfxDevice();

    // Dirty groups: which kinds of state changed since the back end last looked.
    enum : UINT {
        DIRTY_RENDER = 1u << 0,
        DIRTY_TRANSFORM = 1u << 1,
        DIRTY_LIGHTS = 1u << 2,
        DIRTY_MATERIAL = 1u << 3,
        DIRTY_STAGES = 1u << 4,
        DIRTY_SAMPLERS = 1u << 5,
        DIRTY_TEXTURES = 1u << 6,
        DIRTY_TARGETS = 1u << 7,
        DIRTY_VIEWPORT = 1u << 8,
        DIRTY_PROGRAM = 1u << 9,
        DIRTY_CONSTANTS = 1u << 10,
        DIRTY_ALL = 0xffffffffu,
    };

    struct LightSlot {
        D3DLIGHT9 light;
        bool isEnabled = false;
        bool isSet = false;   // by SetLight, or by enabling it (which gives the default light)
    };

    // Pass timing's back-end part: the base measures the wall and CPU time around a wait for
    // the device's work (FinishWork); a device with timer queries adds their figures.
    void StartPassTime(const char* name);
    void StopPassTime();
    // Ends the open pass and makes the frame's passes the ones GetPassTimes returns.
    void PublishPassTimes();
    virtual void FinishWork() {}
    // Starts a timer query and returns its id (0: none); ends it; reads it in milliseconds
    // (negative when unanswered) and frees it.
    virtual unsigned StartTimerQuery() { return 0; }
    virtual void StopTimerQuery(unsigned) {}
    virtual double TakeTimerQuery(unsigned) { return -1.0; }

    // Every state back at Direct3D's defaults; targets back at the back buffer and the
    // automatic depth buffer.
    void ResetStates();
    // Replaces the implicit back buffer and depth buffer (the device keeps one reference).
    void SetImplicitSurfaces(CGfxSurface* backBuffer, CGfxSurface* depthStencil);
    // Default-pool resources alive besides the implicit surfaces and the device's own.
    UINT CountDefaultPoolResources() const;
    bool IsLost() const { return m_isLost; }
    void SetLost(bool lost) { m_isLost = lost; m_lostChecks = 0; }
    bool TakeResetFailure();
    // Writes the current program's device values (GfxShaderDeviceValue) into m_constants from
    // the states as they are now, marking the constants dirty when they change. Back ends call
    // it just before each draw.
    void WriteDeviceValues();
    static UINT PrimitiveVertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount);
    // Whether vertices [first, first + count) of the stream source, or indices [first, first +
    // count) of the index buffer, lie inside the bound buffer: draws beyond its end are refused
    // rather than read past it.
    bool StreamHolds(UINT first, UINT count) const;
    bool IndicesHold(UINT first, UINT count) const;

    D3DPRESENT_PARAMETERS m_params{};
    DWORD m_renderStates[GFX_RENDER_STATE_COUNT] = {};
    DWORD m_stageStates[GFX_MAX_TEXTURE_STAGES][GFX_STAGE_STATE_COUNT] = {};
    DWORD m_samplerStates[GFX_MAX_SAMPLERS][GFX_SAMPLER_STATE_COUNT] = {};
    CGfxBaseTexture* m_textures[GFX_MAX_SAMPLERS] = {};
    D3DMATRIX m_world;
    D3DMATRIX m_view;
    D3DMATRIX m_projection;
    D3DMATRIX m_textureTransforms[GFX_MAX_TEXTURE_STAGES];
    D3DMATERIAL9 m_material{};
    std::vector<LightSlot> m_lights;
    D3DVIEWPORT9 m_viewport{};
    DWORD m_fvf = 0;
    CGfxVertexBuffer* m_stream = nullptr;
    UINT m_streamOffset = 0;
    UINT m_streamStride = 0;
    CGfxIndexBuffer* m_indices = nullptr;
    CGfxSurface* m_renderTarget = nullptr;
    CGfxSurface* m_depthStencil = nullptr;
    CGfxSurface* m_backBuffer = nullptr;
    CGfxSurface* m_autoDepthStencil = nullptr;
    CGfxShaderProgram* m_program = nullptr;
    std::vector<BYTE> m_constants;
    bool m_isInScene = false;
    UINT m_dirty = DIRTY_ALL;
    Stats m_stats;
    std::vector<CGfxResource*> m_resources;   // every live resource made by this device

private:
    struct OpenPass {
        std::string name;
        unsigned query = 0;
        double wallStart = 0.0;
        double cpuStart = 0.0;
        UINT drawStart = 0;
    };
    UINT m_refs = 1;
    bool m_isPassTiming = false;
    bool m_isPassOpen = false;
    OpenPass m_openPass;
    std::vector<std::pair<PassTime, unsigned>> m_framePasses;   // with their queries, unread
    std::vector<PassTime> m_passTimes;
    bool m_isLost = false;
    UINT m_lostChecks = 0;
    UINT m_resetFailures = 0;
};

using IDirect3DDevice9 = CGfxDevice;
using LPDIRECT3DDEVICE9 = CGfxDevice*;
