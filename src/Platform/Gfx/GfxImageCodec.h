#pragma once
#include <string>
#include <vector>

#include "Platform/Gfx/GfxTypes.h"

// Image files decoded into texture memory layouts. JPG, PNG, TGA and BMP become A8R8G8B8
// (X8R8G8B8 without an alpha channel); DDS keeps its own format (DXT blocks stay compressed,
// 24-bit pixels widen to X8R8G8B8) with its mip levels and cube faces.
struct GfxImage {
    UINT width = 0;
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT faces = 1;    // 6 for a DDS cube map
    UINT levels = 1;   // levels present in the file
    D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
    // face * levels + level, each in the format's memory layout (rows top first).
    std::vector<std::vector<BYTE>> data;
};

// Largest width or height of an image file. A header declaring more is refused before any
// pixel is decoded.
constexpr UINT GFX_MAX_IMAGE_EDGE = 16384;

// False, with a reason, for anything malformed or truncated; never reads past size. A file is
// told by its signature: DDS, PNG, JPEG, BMP; anything else is taken for a TGA.
bool GfxDecodeImage(const void* data, size_t size, GfxImage* image, std::string* error);

bool GfxIsBlockCompressed(D3DFORMAT format);

// DXT1/2/3/4/5 blocks of a width x height image to A8R8G8B8 rows; missing blocks decode black.
void GfxDecodeBlocks(D3DFORMAT format, const BYTE* blocks, size_t size, UINT width, UINT height,
                     std::vector<BYTE>* pixels);

// Pixels of a format to A8R8G8B8 and back (the formats GfxDecodeImage yields). Block formats
// are decoded/encoded through GfxDecodeBlocks and a DXT compressor.
void GfxToBGRA(D3DFORMAT format, const std::vector<BYTE>& in, UINT width, UINT height, std::vector<BYTE>* out);
void GfxFromBGRA(D3DFORMAT format, const std::vector<BYTE>& in, UINT width, UINT height, std::vector<BYTE>* out);

// Resamples A8R8G8B8 pixels to a new size.
void GfxResizeBGRA(const std::vector<BYTE>& in, UINT width, UINT height, UINT newWidth, UINT newHeight,
                   std::vector<BYTE>* out);
