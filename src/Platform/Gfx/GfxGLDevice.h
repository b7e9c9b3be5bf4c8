/*
 * Declares the OpenGL device that sits behind the Direct3D 9-shaped CGfxDevice interface, so
 * callers keep passing Direct3D parameter structs and getting HRESULTs back. The constructor and
 * destructor are private, so objects come only from Create. The resource callbacks and timer-query
 * hooks let the shared base class and the resources drive the work that is specific to this
 * library.
 */
#pragma once
#include <memory>

#include "Platform/Gfx/GfxDevice.h"

// The OpenGL 3.3 core implementation of the device; made only by CGfxDirect3D::CreateDevice.
// The graphics-library state lives in the private implementation.
class CGfxGLDevice : public CGfxDevice {
public:
    // Creates the context on the window; null (and the reason in *result) on failure.
    static CGfxGLDevice* Create(HWND window, const D3DPRESENT_PARAMETERS& params, HRESULT* result);

    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirtyRegion) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override;
    HRESULT StretchRect(CGfxSurface* source, const RECT* sourceRect, CGfxSurface* dest, const RECT* destRect,
                        D3DTEXTUREFILTERTYPE filter) override;
    HRESULT GetRenderTargetData(CGfxSurface* renderTarget, CGfxSurface* dest) override;
    HRESULT CreateShaderProgram(const GfxShaderProgramDesc& desc, CGfxShaderProgram** program,
                                std::string* errors) override;

    // Resources call these hooks after a change: the byte range and lock flags of a buffer that
    // was just unlocked, the cube face and mip level of a texture level that was just unlocked, or
    // a resource being destroyed.
    void OnBufferUnlocked(CGfxBuffer* buffer, UINT offset, UINT size, DWORD flags) override;
    void OnTextureLevelUnlocked(CGfxBaseTexture* texture, UINT face, UINT level) override;
    void OnResourceDestroyed(CGfxResource* resource) override;

protected:
    void FinishWork() override;
    // StartTimerQuery returns a handle. The caller passes that handle to StopTimerQuery and then
    // to TakeTimerQuery, which returns the measured time as a double.
    unsigned StartTimerQuery() override;
    void StopTimerQuery(unsigned query) override;
    double TakeTimerQuery(unsigned query) override;

private:
    CGfxGLDevice();
    ~CGfxGLDevice() override;

    struct Impl;
    // The device owns this. Because unique_ptr deletes Impl, the destructor must be defined where
    // Impl is a complete type, not in this header.
    std::unique_ptr<Impl> m_impl;
};
