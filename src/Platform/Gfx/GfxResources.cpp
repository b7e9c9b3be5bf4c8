/*
 * Implements the resource classes. A reference-counted base registers each resource with its
 * device on construction and unregisters it on destruction. Buffers and textures keep a byte copy
 * in memory, and standalone surfaces keep one only in the system-memory and scratch pools. A
 * texture-level surface forwards its locks to its container texture. Each buffer, standalone
 * surface or texture level allows one lock at a time. Buffer unlocks without D3DLOCK_READONLY, and
 * every texture level unlock, report the changed range to the owning device. Level sizes halve per
 * level, and DXT formats are measured in 4x4 blocks.
 */
#include "Platform/Gfx/GfxResources.h"

#include <algorithm>
#include <cstring>

#include "Platform/Gfx/GfxDevice.h"

namespace {

// DXT1 to DXT5 store 4x4 pixel blocks, so the pitch, size and offset math below switches on this
// test.
bool IsBlockCompressed(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

// Bytes per 4x4 block; this is only meaningful for formats that pass IsBlockCompressed.
UINT BlockBytes(D3DFORMAT format) { return format == D3DFMT_DXT1 ? 8 : 16; }

// Counts levels down to 1x1, halving each side and clamping it at 1. For example, 256x64 gives
// 256, 128, 64, 32, 16, 8, 4, 2 and 1 wide, which is 9 levels.
UINT FullChainLength(UINT width, UINT height) {
    UINT levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++levels;
    }
    return levels;
}

}

// ---- CGfxResource ----------------------------------------------------------------------------

CGfxResource::CGfxResource(CGfxDevice* device, D3DRESOURCETYPE type, D3DPOOL pool, DWORD usage)
    : m_device(device), m_type(type), m_pool(pool), m_usage(usage) {
    // Texture-level surfaces pass a null device, so they are neither registered here nor
    // unregistered in the destructor.
    if (m_device)
        m_device->OnResourceCreated(this);
}

CGfxResource::~CGfxResource() {
    if (m_device)
        m_device->OnResourceDestroyed(this);
}

UINT CGfxResource::AddRef() { return ++m_refs; }

// The last Release deletes through the virtual destructor, so after a call that returns 0 the
// object must not be touched.
UINT CGfxResource::Release() {
    const UINT left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

// ---- Buffers ---------------------------------------------------------------------------------

CGfxBuffer::CGfxBuffer(CGfxDevice* device, D3DRESOURCETYPE type, D3DPOOL pool, DWORD usage, UINT size)
    : CGfxResource(device, type, pool, usage), m_data(size, 0) {}

HRESULT CGfxBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    if (!data || m_isLocked)
        return D3DERR_INVALIDCALL;
    const UINT total = GetSize();
    if (offset > total)
        return D3DERR_INVALIDCALL;
    // Size 0 means the rest of the buffer: a total of 100 at offset 40 locks 60 bytes. An offset
    // equal to the total locks 0 bytes and still succeeds.
    if (size == 0)
        size = total - offset;
    // Comparing against total - offset keeps a large size from wrapping around. The subtraction
    // cannot underflow because offset <= total was checked above.
    if (size > total - offset)
        return D3DERR_INVALIDCALL;
    // The range and flags are kept so that Unlock can report exactly what was locked.
    m_isLocked = true;
    m_lockOffset = offset;
    m_lockSize = size;
    m_lockFlags = flags;
    *data = m_data.data() + offset;
    return D3D_OK;
}

HRESULT CGfxBuffer::Unlock() {
    if (!m_isLocked)
        return D3DERR_INVALIDCALL;
    m_isLocked = false;
    // Read-only locks send nothing. A resource with no owner only keeps its memory copy.
    if (GetOwner() && !(m_lockFlags & D3DLOCK_READONLY))
        GetOwner()->OnBufferUnlocked(this, m_lockOffset, m_lockSize, m_lockFlags);
    return D3D_OK;
}

CGfxVertexBuffer::CGfxVertexBuffer(CGfxDevice* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool)
    : CGfxBuffer(device, D3DRTYPE_VERTEXBUFFER, pool, usage, size), m_fvf(fvf) {}

HRESULT CGfxVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) const {
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, GetUsage(), GetPool(), GetSize(), m_fvf};
    return D3D_OK;
}

CGfxIndexBuffer::CGfxIndexBuffer(CGfxDevice* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : CGfxBuffer(device, D3DRTYPE_INDEXBUFFER, pool, usage, size), m_format(format) {}

HRESULT CGfxIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) const {
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {m_format, D3DRTYPE_INDEXBUFFER, GetUsage(), GetPool(), GetSize()};
    return D3D_OK;
}

// ---- Surfaces --------------------------------------------------------------------------------

CGfxSurface::CGfxSurface(CGfxDevice* device, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                         D3DMULTISAMPLE_TYPE multiSample, DWORD multiSampleQuality)
    : CGfxResource(device, D3DRTYPE_SURFACE, pool, usage),
      m_width(width),
      m_height(height),
      m_format(format),
      m_multiSample(multiSample),
      m_multiSampleQuality(multiSampleQuality) {
    // Other pools get no memory copy, so LockRect fails on them. Formats reporting 0 bytes per
    // pixel count as 1. For example, 64x32 at 4 bytes allocates 8192 bytes.
    if (pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH)
        m_memory.assign(size_t(width) * height * std::max(1u, GfxFormatBytesPerPixel(format)), 0);
}

// Takes its size and format from the container's level. The reference added below keeps the
// texture alive until this surface's destructor releases it.
CGfxSurface::CGfxSurface(CGfxBaseTexture* container, UINT face, UINT level)
    : CGfxResource(nullptr, D3DRTYPE_SURFACE, container->GetPool(), container->GetUsage()),
      m_container(container),
      m_face(face),
      m_level(level),
      m_width(container->GetLevelWidth(level)),
      m_height(container->GetLevelHeight(level)),
      m_format(container->GetFormat()) {
    m_container->AddRef();
}

CGfxSurface::~CGfxSurface() {
    if (m_container)
        m_container->Release();
}

HRESULT CGfxSurface::GetDesc(D3DSURFACE_DESC* desc) const {
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {m_format, D3DRTYPE_SURFACE, GetUsage(), GetPool(), m_multiSample, m_multiSampleQuality, m_width, m_height};
    return D3D_OK;
}

HRESULT CGfxSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    // Lock state for a texture level lives in the texture's per-level flags, not in m_isLocked.
    if (m_container)
        return m_container->LockLevel(m_face, m_level, locked, rect, flags);
    // Surfaces with an empty memory copy, such as default-pool ones, cannot be locked.
    if (!locked || m_isLocked || m_memory.empty())
        return D3DERR_INVALIDCALL;
    const UINT bpp = std::max(1u, GfxFormatBytesPerPixel(m_format));
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > LONG(m_width) || rect->bottom > LONG(m_height) ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        // Rows are width * bpp bytes apart. For example, top 2 and left 3 on a 64-wide, 4-byte
        // surface give 2 * 256 + 3 * 4 = 524.
        offset = size_t(rect->top) * m_width * bpp + size_t(rect->left) * bpp;
    }
    // Pitch is always the full row, even for a sub-rectangle, so callers step rows by Pitch from
    // pBits.
    locked->Pitch = INT(m_width * bpp);
    locked->pBits = m_memory.data() + offset;
    m_isLocked = true;
    return D3D_OK;
}

HRESULT CGfxSurface::UnlockRect() {
    if (m_container)
        return m_container->UnlockLevel(m_face, m_level);
    if (!m_isLocked)
        return D3DERR_INVALIDCALL;
    m_isLocked = false;
    return D3D_OK;
}

// ---- Textures --------------------------------------------------------------------------------

CGfxBaseTexture::CGfxBaseTexture(CGfxDevice* device, D3DRESOURCETYPE type, UINT faces, UINT width, UINT height,
                                 UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : CGfxResource(device, type, pool, usage), m_faces(faces), m_width(std::max(1u, width)),
      m_height(std::max(1u, height)), m_format(format) {
    const UINT full = FullChainLength(m_width, m_height);
    // A request of 0, or one larger than the full chain, gives the full chain.
    m_levels = (levels == 0 || levels > full) ? full : levels;
    // A render-target texture keeps the full chain only when 0 levels were requested; any other
    // request gives 1 level. For 256x256, levels 0 gives 9 and levels 4 gives 1.
    if (usage & D3DUSAGE_RENDERTARGET)
        m_levels = levels == 0 ? m_levels : 1;
    // Memory and lock flags are flat arrays indexed face * m_levels + level, the same indexing
    // LevelMemory uses.
    m_memory.resize(size_t(m_faces) * m_levels);
    m_isLevelLocked.assign(size_t(m_faces) * m_levels, false);
    // Render-target levels keep empty vectors, so LockLevel rejects them.
    if (!(usage & D3DUSAGE_RENDERTARGET)) {
        for (UINT face = 0; face < m_faces; ++face)
            for (UINT level = 0; level < m_levels; ++level)
                LevelMemory(face, level).assign(GetLevelByteSize(level), 0);
    }
}

DWORD CGfxBaseTexture::SetLOD(DWORD lod) {
    const DWORD previous = m_lod;
    // A non-managed texture returns 0 and leaves m_lod unchanged.
    if (GetPool() != D3DPOOL_MANAGED)
        return 0;
    // Clamped to the last level, and m_levels is at least 1, so this cannot underflow. With 9
    // levels, a request of 20 gives 8.
    m_lod = std::min<DWORD>(lod, m_levels - 1);
    if (GetOwner())
        GetOwner()->OnTextureLevelUnlocked(this, 0, UINT(-1));   // re-reads the level range
    return previous;
}

// The shift is capped at 31 to avoid shifting by 32 or more, and the result is clamped to 1. For
// example, width 256 at level 3 gives 32, and at level 10 gives 1.
UINT CGfxBaseTexture::GetLevelWidth(UINT level) const { return std::max(1u, m_width >> std::min(level, 31u)); }

UINT CGfxBaseTexture::GetLevelHeight(UINT level) const { return std::max(1u, m_height >> std::min(level, 31u)); }

HRESULT CGfxBaseTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const {
    if (!desc || level >= m_levels)
        return D3DERR_INVALIDCALL;
    *desc = {m_format, D3DRTYPE_SURFACE, GetUsage(), GetPool(), D3DMULTISAMPLE_NONE, 0, GetLevelWidth(level),
             GetLevelHeight(level)};
    return D3D_OK;
}

UINT CGfxBaseTexture::GetLevelPitch(UINT level) const {
    // Compressed rows count blocks: a 10-wide DXT1 level has (10 + 3) / 4 = 3 blocks of 8 bytes,
    // which is 24 bytes.
    if (IsBlockCompressed(m_format))
        return ((GetLevelWidth(level) + 3) / 4) * BlockBytes(m_format);
    return GetLevelWidth(level) * std::max(1u, GfxFormatBytesPerPixel(m_format));
}

UINT CGfxBaseTexture::GetLevelByteSize(UINT level) const {
    // For example, 10x10 DXT5 is 3 block rows of 48 bytes, giving 144 bytes. 10x10 at 4 bytes per
    // pixel gives 400 bytes.
    const UINT rows = IsBlockCompressed(m_format) ? (GetLevelHeight(level) + 3) / 4 : GetLevelHeight(level);
    return GetLevelPitch(level) * rows;
}

// The lock flags are ignored. Render-target textures are rejected because their levels have no
// memory.
HRESULT CGfxBaseTexture::LockLevel(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    if (!locked || face >= m_faces || level >= m_levels || IsRenderTarget())
        return D3DERR_INVALIDCALL;
    const size_t index = size_t(face) * m_levels + level;
    if (m_isLevelLocked[index])
        return D3DERR_INVALIDCALL;
    std::vector<BYTE>& memory = m_memory[index];
    size_t offset = 0;
    if (rect) {
        const LONG w = LONG(GetLevelWidth(level)), h = LONG(GetLevelHeight(level));
        if (rect->left < 0 || rect->top < 0 || rect->right > w || rect->bottom > h || rect->left >= rect->right ||
            rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        if (IsBlockCompressed(m_format))
            offset = size_t(rect->top / 4) * GetLevelPitch(level) + size_t(rect->left / 4) * BlockBytes(m_format);
        else
            offset = size_t(rect->top) * GetLevelPitch(level) +
                     size_t(rect->left) * std::max(1u, GfxFormatBytesPerPixel(m_format));
    }
    locked->Pitch = INT(GetLevelPitch(level));
    locked->pBits = memory.data() + offset;
    m_isLevelLocked[index] = true;
    return D3D_OK;
}

HRESULT CGfxBaseTexture::UnlockLevel(UINT face, UINT level) {
    if (face >= m_faces || level >= m_levels)
        return D3DERR_INVALIDCALL;
    const size_t index = size_t(face) * m_levels + level;
    if (!m_isLevelLocked[index])
        return D3DERR_INVALIDCALL;
    m_isLevelLocked[index] = false;
    // Every level unlock notifies the device; unlike buffers, read-only locks are not skipped.
    if (GetOwner())
        GetOwner()->OnTextureLevelUnlocked(this, face, level);
    return D3D_OK;
}

CGfxTexture::CGfxTexture(CGfxDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool)
    : CGfxBaseTexture(device, D3DRTYPE_TEXTURE, 1, width, height, levels, usage, format, pool) {}

HRESULT CGfxTexture::GetSurfaceLevel(UINT level, CGfxSurface** surface) {
    if (!surface || level >= GetLevelCount())
        return D3DERR_INVALIDCALL;
    *surface = new CGfxSurface(this, 0, level);
    return D3D_OK;
}

HRESULT CGfxTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    return LockLevel(0, level, locked, rect, flags);
}

HRESULT CGfxTexture::UnlockRect(UINT level) { return UnlockLevel(0, level); }

CGfxCubeTexture::CGfxCubeTexture(CGfxDevice* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                 D3DPOOL pool)
    : CGfxBaseTexture(device, D3DRTYPE_CUBETEXTURE, 6, edge, edge, levels, usage, format, pool) {}

HRESULT CGfxCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, CGfxSurface** surface) {
    // Faces run from 0 to 5. Casting to UINT makes any out-of-range value fail this check.
    if (!surface || level >= GetLevelCount() || UINT(face) >= 6)
        return D3DERR_INVALIDCALL;
    *surface = new CGfxSurface(this, UINT(face), level);
    return D3D_OK;
}

HRESULT CGfxCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                  DWORD flags) {
    return LockLevel(UINT(face), level, locked, rect, flags);
}

HRESULT CGfxCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) { return UnlockLevel(UINT(face), level); }

// ---- Shader programs -------------------------------------------------------------------------

CGfxShaderProgram::CGfxShaderProgram(CGfxDevice* device, const GfxShaderProgramDesc& desc)
    : CGfxResource(device, GFX_RTYPE_SHADERPROGRAM, D3DPOOL_MANAGED, 0), m_desc(desc) {}
