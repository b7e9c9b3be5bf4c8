#pragma once
#include <string>
#include <vector>

#include "Platform/Gfx/GfxDevice.h"

// A device that draws nothing: it keeps every state like the OpenGL device, creates resources
// with their memory copies, and records each call, so renderer logic can be tested without a
// graphics context. Reset, loss and failure injection behave as on the OpenGL device.
class CGfxRecordingDevice : public CGfxDevice {
public:
    // One recorded call: its name and its arguments as text ("SetRenderState(137, 0)").
    struct Call {
        std::string name;
        std::string args;
    };
    // One draw with the states it would have drawn with.
    struct Draw {
        std::string call;                 // "DrawIndexedPrimitive", "DrawPrimitiveUP", ...
        D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
        INT baseVertex = 0;
        UINT minIndex = 0;
        UINT numVertices = 0;
        UINT startIndex = 0;
        UINT primitiveCount = 0;
        UINT stride = 0;
        DWORD fvf = 0;
        CGfxVertexBuffer* stream = nullptr;   // not counted: compare, do not dereference later
        CGfxIndexBuffer* indices = nullptr;
        CGfxBaseTexture* textures[GFX_MAX_SAMPLERS] = {};
        CGfxSurface* renderTarget = nullptr;
        CGfxShaderProgram* program = nullptr;
        std::vector<BYTE> constants;       // the program's uniform block as the draw reads it
        D3DMATRIX world;
        D3DMATRIX view;
        D3DMATRIX projection;
        std::vector<DWORD> renderStates;   // indexed by D3DRENDERSTATETYPE
        std::vector<BYTE> vertices;        // the vertex bytes of DrawPrimitiveUP calls
    };

    // A device as CreateDevice would make it, without a window or context.
    explicit CGfxRecordingDevice(const D3DPRESENT_PARAMETERS& params);
    static CGfxRecordingDevice* Create(UINT width, UINT height);

    const std::vector<Call>& GetCalls() const { return m_calls; }
    const std::vector<Draw>& GetDraws() const { return m_draws; }
    // Calls of one name, in order.
    std::vector<Call> FindCalls(const std::string& name) const;
    void ClearRecord();
    UINT GetPresentCount() const { return m_presents; }

    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirtyRegion) override;
    HRESULT EvictManagedResources() override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetTexture(DWORD stage, CGfxBaseTexture* texture) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT SetStreamSource(UINT stream, CGfxVertexBuffer* buffer, UINT offset, UINT stride) override;
    HRESULT SetIndices(CGfxIndexBuffer* buffer) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override;
    HRESULT SetRenderTarget(DWORD index, CGfxSurface* surface) override;
    HRESULT SetDepthStencilSurface(CGfxSurface* surface) override;
    HRESULT StretchRect(CGfxSurface* source, const RECT* sourceRect, CGfxSurface* dest, const RECT* destRect,
                        D3DTEXTUREFILTERTYPE filter) override;
    HRESULT GetRenderTargetData(CGfxSurface* renderTarget, CGfxSurface* dest) override;
    HRESULT CreateShaderProgram(const GfxShaderProgramDesc& desc, CGfxShaderProgram** program,
                                std::string* errors) override;
    HRESULT SetShaderProgram(CGfxShaderProgram* program) override;
    HRESULT SetShaderConstants(const void* data, UINT size) override;

    void OnBufferUnlocked(CGfxBuffer* buffer, UINT offset, UINT size, DWORD flags) override;
    void OnTextureLevelUnlocked(CGfxBaseTexture* texture, UINT face, UINT level) override;

private:
    ~CGfxRecordingDevice() override;
    void Record(const char* name, const char* format, ...) __attribute__((format(printf, 3, 4)));
    HRESULT RecordDraw(const char* call, D3DPRIMITIVETYPE type, UINT primitiveCount, Draw draw);
    void CreateImplicitSurfaces();

    std::vector<Call> m_calls;
    std::vector<Draw> m_draws;
    UINT m_presents = 0;
};
