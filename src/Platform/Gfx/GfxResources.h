#pragma once
#include <string>
#include <vector>

#include "Platform/Gfx/GfxTypes.h"

// The device resources: buffers, textures, surfaces and shader programs. They are counted the
// way Direct3D counts its objects: a Create call hands out one reference, AddRef adds one and
// the last Release deletes. A resource may outlive its device; it then keeps only its memory
// copy and every call that needs the device fails with D3DERR_INVALIDCALL.
//
// Memory copies: buffers, textures (outside render targets) and offscreen plain surfaces keep
// their contents in memory too, so that a lock reads back what was written and the recording
// device works without a graphics context. Render targets live only on the device.

class CGfxDevice;
class CGfxBaseTexture;

constexpr D3DRESOURCETYPE GFX_RTYPE_SHADERPROGRAM = static_cast<D3DRESOURCETYPE>(100);

// Handles of the device back end (graphics-library object names), opaque to every caller.
struct GfxNativeHandles {
    UINT object = 0;
    UINT extra = 0;
    void* data = nullptr;
};

class CGfxResource {
public:
    CGfxResource(const CGfxResource&) = delete;
    CGfxResource& operator=(const CGfxResource&) = delete;

    UINT AddRef();
    UINT Release();
    D3DPOOL GetPool() const { return m_pool; }
    D3DRESOURCETYPE GetType() const { return m_type; }
    DWORD GetUsage() const { return m_usage; }
    // The device that made it (no reference added), or null once that device is gone.
    CGfxDevice* GetOwner() const { return m_device; }
    // For the device layer only.
    GfxNativeHandles& Native() { return m_native; }

protected:
    CGfxResource(CGfxDevice* device, D3DRESOURCETYPE type, D3DPOOL pool, DWORD usage);
    virtual ~CGfxResource();

private:
    friend class CGfxDevice;
    CGfxDevice* m_device;
    D3DRESOURCETYPE m_type;
    D3DPOOL m_pool;
    DWORD m_usage;
    UINT m_refs = 1;
    GfxNativeHandles m_native;
};

// Vertex and index buffers: a lock hands out a pointer into the memory copy; the unlock sends
// the locked range to the device. D3DLOCK_DISCARD lets the device orphan its storage.
class CGfxBuffer : public CGfxResource {
public:
    // offset and size in bytes; size 0 locks from offset to the end. D3DERR_INVALIDCALL when
    // already locked or the range does not fit.
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();
    UINT GetSize() const { return static_cast<UINT>(m_data.size()); }
    bool IsLocked() const { return m_isLocked; }
    const BYTE* GetData() const { return m_data.data(); }

protected:
    CGfxBuffer(CGfxDevice* device, D3DRESOURCETYPE type, D3DPOOL pool, DWORD usage, UINT size);

private:
    std::vector<BYTE> m_data;
    bool m_isLocked = false;
    UINT m_lockOffset = 0;
    UINT m_lockSize = 0;
    DWORD m_lockFlags = 0;
};

class CGfxVertexBuffer : public CGfxBuffer {
public:
    CGfxVertexBuffer(CGfxDevice* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool);
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) const;
    DWORD GetFVF() const { return m_fvf; }

private:
    DWORD m_fvf;
};

class CGfxIndexBuffer : public CGfxBuffer {
public:
    CGfxIndexBuffer(CGfxDevice* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) const;
    D3DFORMAT GetFormat() const { return m_format; }

private:
    D3DFORMAT m_format;
};

// One image: a level (and face) of a texture, the back buffer, a depth buffer, a render target
// or an offscreen plain surface in system memory.
class CGfxSurface : public CGfxResource {
public:
    // A standalone surface (back buffer, depth buffer, render target, offscreen plain).
    CGfxSurface(CGfxDevice* device, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                D3DMULTISAMPLE_TYPE multiSample, DWORD multiSampleQuality);
    // A level of a texture; holds a reference on the texture.
    CGfxSurface(CGfxBaseTexture* container, UINT face, UINT level);
    ~CGfxSurface() override;

    HRESULT GetDesc(D3DSURFACE_DESC* desc) const;
    // Only surfaces with a memory copy lock (offscreen plain and texture levels outside render
    // targets); others give D3DERR_INVALIDCALL.
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect();

    CGfxBaseTexture* GetContainer() const { return m_container; }
    UINT GetFace() const { return m_face; }
    UINT GetLevel() const { return m_level; }
    UINT GetWidth() const { return m_width; }
    UINT GetHeight() const { return m_height; }
    D3DFORMAT GetFormat() const { return m_format; }
    D3DMULTISAMPLE_TYPE GetMultiSampleType() const { return m_multiSample; }
    // The memory copy of a standalone surface (offscreen plain), else empty.
    std::vector<BYTE>& Memory() { return m_memory; }

private:
    CGfxBaseTexture* m_container = nullptr;
    UINT m_face = 0;
    UINT m_level = 0;
    UINT m_width;
    UINT m_height;
    D3DFORMAT m_format;
    D3DMULTISAMPLE_TYPE m_multiSample = D3DMULTISAMPLE_NONE;
    DWORD m_multiSampleQuality = 0;
    std::vector<BYTE> m_memory;
    bool m_isLocked = false;
};

// 2D and cube textures. Level 0 is the largest; each further level halves both sides (never
// below 1). Block-compressed formats keep their blocks in the memory copy.
class CGfxBaseTexture : public CGfxResource {
public:
    // The most detailed level drawn from (Direct3D's level of detail); returns the previous one.
    // Only managed textures keep it; others stay at 0.
    DWORD SetLOD(DWORD lod);
    DWORD GetLOD() const { return m_lod; }
    DWORD GetLevelCount() const { return m_levels; }
    D3DFORMAT GetFormat() const { return m_format; }
    UINT GetFaceCount() const { return m_faces; }
    UINT GetLevelWidth(UINT level) const;
    UINT GetLevelHeight(UINT level) const;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const;
    bool IsRenderTarget() const { return (GetUsage() & D3DUSAGE_RENDERTARGET) != 0; }

    // Bytes of one row of blocks (compressed) or pixels, and the byte size of a level.
    UINT GetLevelPitch(UINT level) const;
    UINT GetLevelByteSize(UINT level) const;
    // The memory copy of one face's level (empty for render targets).
    std::vector<BYTE>& LevelMemory(UINT face, UINT level) { return m_memory[face * m_levels + level]; }

    // Lock and unlock of one face's level; the unlock sends the level to the device.
    HRESULT LockLevel(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockLevel(UINT face, UINT level);

protected:
    CGfxBaseTexture(CGfxDevice* device, D3DRESOURCETYPE type, UINT faces, UINT width, UINT height,
                    UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);

private:
    UINT m_faces;
    UINT m_width;
    UINT m_height;
    UINT m_levels;
    D3DFORMAT m_format;
    DWORD m_lod = 0;
    std::vector<std::vector<BYTE>> m_memory;
    std::vector<bool> m_isLevelLocked;
};

class CGfxTexture : public CGfxBaseTexture {
public:
    // levels 0 makes the full chain down to 1x1.
    CGfxTexture(CGfxDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                D3DPOOL pool);
    // A new reference to a surface of that level.
    HRESULT GetSurfaceLevel(UINT level, CGfxSurface** surface);
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);
};

class CGfxCubeTexture : public CGfxBaseTexture {
public:
    CGfxCubeTexture(CGfxDevice* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, CGfxSurface** surface);
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level);
};

// A sampler of a shader program: the sampler uniform's name in the GLSL source and the texture
// stage (texture unit, SetTexture index) it reads.
struct GfxShaderSampler {
    std::string name;
    DWORD stage = 0;
};

// Device state a program can ask the device to write into its uniform block before each draw.
// Programs that stand in for a fixed-function stage need them: Direct3D reads its transforms,
// viewport, vertex format and stage-0 texture at every draw, so Set calls made after the
// program's constants must still reach the next draw.
enum class EGfxDeviceValue {
    WorldViewProjection,   // 4 x 4: world x view x projection, D3DX rows
    Viewport,              // X, Y, 2 / Width, 2 / Height
    FixedMode,             // 1 for pre-transformed (XYZRHW) vertices, 1 when stage 0 has a texture, 0, 0
};

// Where the device writes one such value: element [row][column] (a vector is one row) at
// offset + row * rowStride + column * columnStride bytes of the block, as 32-bit floats.
struct GfxShaderDeviceValue {
    EGfxDeviceValue value = EGfxDeviceValue::Viewport;
    UINT offset = 0;
    UINT rowStride = 0;
    UINT columnStride = 4;
};

// What CGfxDevice::CreateShaderProgram needs: GLSL 330 core sources of both stages, the one
// std140 uniform block holding every global parameter (its name and byte size; size 0 when the
// shaders have no parameters), the samplers, and the block members the device fills at draws.
struct GfxShaderProgramDesc {
    std::string vertexSource;
    std::string fragmentSource;
    std::string uniformBlockName = "_Global";
    UINT uniformBlockSize = 0;
    std::vector<GfxShaderSampler> samplers;
    std::vector<GfxShaderDeviceValue> deviceValues;
};

// A linked program. Not in any pool: it survives Reset like a managed resource.
class CGfxShaderProgram : public CGfxResource {
public:
    CGfxShaderProgram(CGfxDevice* device, const GfxShaderProgramDesc& desc);
    const GfxShaderProgramDesc& GetDesc() const { return m_desc; }

private:
    GfxShaderProgramDesc m_desc;
};

// Direct3D's interface names, so renderer code reads as it does against Direct3D 9.
using IDirect3DResource9 = CGfxResource;
using IDirect3DVertexBuffer9 = CGfxVertexBuffer;
using IDirect3DIndexBuffer9 = CGfxIndexBuffer;
using IDirect3DSurface9 = CGfxSurface;
using IDirect3DBaseTexture9 = CGfxBaseTexture;
using IDirect3DTexture9 = CGfxTexture;
using IDirect3DCubeTexture9 = CGfxCubeTexture;
using LPDIRECT3DVERTEXBUFFER9 = CGfxVertexBuffer*;
using LPDIRECT3DINDEXBUFFER9 = CGfxIndexBuffer*;
using LPDIRECT3DSURFACE9 = CGfxSurface*;
using LPDIRECT3DBASETEXTURE9 = CGfxBaseTexture*;
using LPDIRECT3DTEXTURE9 = CGfxTexture*;
using LPDIRECT3DCUBETEXTURE9 = CGfxCubeTexture*;
