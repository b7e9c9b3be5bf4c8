/*
 * Builds device textures from encoded image bytes. The arguments are checked and the bytes decoded
 * into a GfxImage; size, mip count and format are then chosen from the request and the file, and
 * the device creates the texture. FillFace writes every level of each face. A level the file
 * already holds in the chosen format and size is copied raw; any other level is converted to BGRA,
 * optionally colour-keyed, resampled from the level above and converted back. A failed fill
 * releases the new texture, and once the out pointer has been checked it stays null on any
 * failure.
 */
#include "Platform/Gfx/GfxTextureLoader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/Gfx/GfxImageCodec.h"
#include "Platform/System/PlatformLog.h"

namespace {

// Returns the smallest power of two not below v, capped at 1 << 30 so the doubling cannot wrap to
// 0 and loop forever: 300 gives 512, 256 stays 256, and 0 gives 1.
UINT NextPowerOfTwo(UINT v) {
    UINT p = 1;
    while (p < v && p < (1u << 30))
        p <<= 1;
    return p;
}

// Resolves one requested dimension. 0 and D3DX_DEFAULT round the file's size up to a power of two,
// so a 300x200 file becomes 512x256. D3DX_DEFAULT_NONPOW2 and D3DX_FROM_FILE keep the file's size,
// and any other value is used as it is.
UINT ChooseSize(UINT requested, UINT fromFile) {
    if (requested == 0 || requested == D3DX_DEFAULT)
        return NextPowerOfTwo(fromFile);
    if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE)
        return fromFile;
    return requested;
}

// Counts the levels of a full chain by halving both sides, each clamped at 1, until both reach 1:
// 512x256 gives 10 levels, and 1x1 or 0x0 gives 1.
UINT FullChain(UINT w, UINT h) {
    UINT levels = 1;
    while (w > 1 || h > 1) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        ++levels;
    }
    return levels;
}

// The result never exceeds the full chain of the texture's own size. 0 or D3DX_DEFAULT take the
// full chain, D3DX_FROM_FILE takes the file's count, and anything else takes the request, so
// asking for 20 levels on 512x256 yields 10.
UINT ChooseLevels(UINT requested, UINT fromFile, UINT w, UINT h) {
    const UINT full = FullChain(w, h);
    if (requested == 0 || requested == D3DX_DEFAULT)
        return full;
    if (requested == D3DX_FROM_FILE)
        return std::min(fromFile, full);
    return std::min(requested, full);
}

// The format the texture gets: the file's unless the caller names one of the formats we can
// convert to.
D3DFORMAT ChooseFormat(D3DFORMAT requested, D3DFORMAT fromFile) {
    if (requested == D3DFMT_UNKNOWN || requested == D3DFMT_FROM_FILE || requested == fromFile)
        return fromFile;
    // Formats outside this list, such as R8G8B8 or DXT2, fall back to the file's format without an
    // error.
    switch (requested) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_R5G6B5: case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5: case D3DFMT_A4R4G4B4: case D3DFMT_L8: case D3DFMT_A8: case D3DFMT_A8L8:
    case D3DFMT_DXT1: case D3DFMT_DXT3: case D3DFMT_DXT5:
        return requested;
    default:
        return fromFile;
    }
}

// Each four bytes are read as a little-endian D3DCOLOR, so bytes FF, 00, FF, FF match key
// 0xFFFF00FF. A match, alpha included, becomes all-zero transparent black. A trailing partial
// pixel is left alone.
void ApplyColorKey(std::vector<BYTE>& bgra, D3DCOLOR key) {
    for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
        const D3DCOLOR c = D3DCOLOR(bgra[i]) | D3DCOLOR(bgra[i + 1]) << 8 | D3DCOLOR(bgra[i + 2]) << 16 |
                           D3DCOLOR(bgra[i + 3]) << 24;
        if (c == key)
            std::memset(&bgra[i], 0, 4);
    }
}

// Fills every level of one face: file levels that fit are copied as they are, the others are
// made from the level above.
bool FillFace(CGfxBaseTexture* texture, UINT face, const GfxImage& image, UINT imageFace, D3DFORMAT format,
              D3DCOLOR colorKey) {
    const UINT levels = texture->GetLevelCount();
    std::vector<BYTE> previous;   // BGRA of the level above
    UINT previousW = 0, previousH = 0;
    // A level is copied raw only when the file has it, in the target format, with no colour key,
    // and at exactly the texture level's size. A non-zero colour key therefore makes every level
    // generated.
    auto isFromFile = [&](UINT level) {
        return level < image.levels && image.format == format && colorKey == 0 &&
               std::max(1u, image.width >> level) == texture->GetLevelWidth(level) &&
               std::max(1u, image.height >> level) == texture->GetLevelHeight(level);
    };
    for (UINT level = 0; level < levels; ++level) {
        const UINT w = texture->GetLevelWidth(level), h = texture->GetLevelHeight(level);
        std::vector<BYTE> bytes;
        if (isFromFile(level)) {
            // Image data is face-major: face f, level l sits at index f * image.levels + l.
            bytes = image.data[size_t(imageFace) * image.levels + level];
            // Raw bytes are decoded to BGRA only when the next level must be generated from them.
            if (level + 1 < levels && !isFromFile(level + 1))
                GfxToBGRA(format, bytes, w, h, &previous);
        } else {
            std::vector<BYTE> bgra;
            // Level 0 is built from the file's top level at the file's own size. Lower generated
            // levels are resampled from the BGRA kept for the level above, not from the file.
            if (level == 0) {
                std::vector<BYTE> source;
                GfxToBGRA(image.format, image.data[size_t(imageFace) * image.levels], image.width, image.height,
                          &source);
                if (colorKey != 0)
                    ApplyColorKey(source, colorKey);
                GfxResizeBGRA(source, image.width, image.height, w, h, &bgra);
            } else {
                GfxResizeBGRA(previous, previousW, previousH, w, h, &bgra);
            }
            GfxFromBGRA(format, bgra, w, h, &bytes);
            previous = std::move(bgra);
        }
        // Recorded for every level, raw or generated, because the next generated level resamples
        // from these sizes.
        previousW = w;
        previousH = h;
        D3DLOCKED_RECT locked;
        // A lock failure returns at once, leaving earlier levels written; both callers then
        // release the texture.
        if (FAILED(texture->LockLevel(face, level, &locked, nullptr, 0)))
            return false;
        // The copy is clipped to the level's byte size, so a longer produced buffer is cut off.
        const size_t size = std::min<size_t>(bytes.size(), texture->GetLevelByteSize(level));
        std::memcpy(locked.pBits, bytes.data(), size);
        texture->UnlockLevel(face, level);
    }
    return true;
}

// Describes the file, not the created texture: depth is always 1, and six faces mark a cube
// texture. A null info is ignored.
void FillInfo(const GfxImage& image, D3DXIMAGE_INFO* info) {
    if (!info)
        return;
    *info = {image.width, image.height, 1, image.levels, image.format,
             image.faces == 6 ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE, image.fileFormat};
}

bool Decode(const void* data, UINT size, GfxImage* image) {
    std::string error;
    if (!GfxDecodeImage(data, size, image, &error)) {
        // The decoder's message goes only to the warning log; the caller just sees false.
        PlatformLogWarning("Gfx", "image not loaded: %s", error.c_str());
        return false;
    }
    return true;
}

// What both texture loaders check first, then the image: D3DERR_INVALIDCALL for a missing
// argument or a palette, D3DXERR_INVALIDDATA for bytes that do not decode.
HRESULT DecodeFor(CGfxDevice* device, const void* data, UINT size, void* palette, GfxImage* image) {
    if (!device || !data || size == 0 || palette)
        return D3DERR_INVALIDCALL;
    return Decode(data, size, image) ? D3D_OK : D3DXERR_INVALIDDATA;
}

}

HRESULT D3DXCreateTextureFromFileInMemoryEx(CGfxDevice* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD, DWORD, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                            void* palette, CGfxTexture** texture) {
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    GfxImage image;
    // Argument errors return before anything is decoded. On success, image holds what the size,
    // level and format choices below read.
    if (const HRESULT checked = DecodeFor(device, data, size, palette, &image); FAILED(checked))
        return checked;
    const UINT w = ChooseSize(width, image.width), h = ChooseSize(height, image.height);
    const D3DFORMAT chosen = ChooseFormat(format, image.format);
    const UINT levels = ChooseLevels(mipLevels, image.levels, w, h);
    CGfxTexture* created = nullptr;
    // Render-target usage is stripped from the request. The filter and mipFilter arguments are
    // unnamed and unused.
    const HRESULT hr = device->CreateTexture(w, h, levels, usage & ~D3DUSAGE_RENDERTARGET, chosen, pool, &created,
                                             nullptr);
    if (FAILED(hr))
        return hr;
    // Only face 0 of the file is used for a plain texture.
    if (!FillFace(created, 0, image, 0, chosen, colorKey)) {
        created->Release();
        return D3DERR_INVALIDCALL;
    }
    FillInfo(image, info);
    *texture = created;
    return D3D_OK;
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(CGfxDevice* device, const void* data, UINT size, UINT edge,
                                                UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD,
                                                DWORD, D3DCOLOR colorKey, D3DXIMAGE_INFO* info, void* palette,
                                                CGfxCubeTexture** texture) {
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    GfxImage image;
    if (const HRESULT checked = DecodeFor(device, data, size, palette, &image); FAILED(checked))
        return checked;
    // Cube faces are square, so the edge comes from the larger image side: a 256x128 image with
    // D3DX_DEFAULT gives 256 and is stretched to fill each face.
    const UINT e = ChooseSize(edge, std::max(image.width, image.height));
    const D3DFORMAT chosen = ChooseFormat(format, image.format);
    const UINT levels = ChooseLevels(mipLevels, image.levels, e, e);
    CGfxCubeTexture* created = nullptr;
    const HRESULT hr = device->CreateCubeTexture(e, levels, usage & ~D3DUSAGE_RENDERTARGET, chosen, pool, &created,
                                                 nullptr);
    if (FAILED(hr))
        return hr;
    // A plain image goes on all six faces.
    for (UINT face = 0; face < 6; ++face) {
        // A six-face file maps its face i to cube face i; any other file repeats its face 0.
        if (!FillFace(created, face, image, image.faces == 6 ? face : 0, chosen, colorKey)) {
            created->Release();
            return D3DERR_INVALIDCALL;
        }
    }
    FillInfo(image, info);
    *texture = created;
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileInMemory(CGfxDevice* device, const void* data, UINT size, CGfxTexture** texture) {
    // Uses every default: power-of-two size, full mip chain, the file's format, managed pool, no
    // colour key and no info.
    return D3DXCreateTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                               nullptr, texture);
}

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
    // Needs no device; the whole image is decoded only to read its description.
    if (!data || size == 0 || !info)
        return D3DERR_INVALIDCALL;
    GfxImage image;
    if (!Decode(data, size, &image))
        return D3DXERR_INVALIDDATA;
    FillInfo(image, info);
    return D3D_OK;
}
