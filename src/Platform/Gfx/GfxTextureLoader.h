#pragma once
#include "Platform/Gfx/GfxDevice.h"
#include "Platform/Gfx/GfxTypes.h"

// Textures from image files in memory, in the shape of the D3DX calls: JPG, TGA, PNG and BMP
// (decoded to A8R8G8B8, or X8R8G8B8 for images without alpha) and DDS (DXT1/3/5 kept
// compressed; A8R8G8B8, X8R8G8B8, R5G6B5, A1R5G5B5, A4R4G4B4, L8 and A8 uncompressed).
//
// width/height D3DX_DEFAULT take the file's size rounded up to powers of two (the image is
// resampled), D3DX_DEFAULT_NONPOW2 or 0 keep it. mipLevels D3DX_DEFAULT or 0 make a full chain
// (a DDS file's own levels first, the rest generated), 1 a single level. format D3DFMT_UNKNOWN
// keeps the file's. usage, filter, mipFilter and colorKey are accepted; colour key 0 means none.
// A malformed or truncated file gives D3DXERR_INVALIDDATA and no texture, never a crash.
// info (may be null) receives the file's own description; palette must be null.
HRESULT D3DXCreateTextureFromFileInMemoryEx(CGfxDevice* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* info, void* palette, CGfxTexture** texture);

// A cube texture from a DDS cube map; a plain image is placed on all six faces.
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(CGfxDevice* device, const void* data, UINT size, UINT edge,
                                                UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                                D3DXIMAGE_INFO* info, void* palette, CGfxCubeTexture** texture);

HRESULT D3DXCreateTextureFromFileInMemory(CGfxDevice* device, const void* data, UINT size, CGfxTexture** texture);
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info);
