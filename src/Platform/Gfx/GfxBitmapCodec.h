#pragma once
#include <cstddef>
#include <string>

#include "Platform/Gfx/GfxImageCodec.h"

// The two uncompressed-or-run-length image formats, decoded by hand rather than by a general
// image library so that every size is checked against the bytes before anything is allocated:
// a file shorter than the pixels its header declares is refused, never filled with made-up ones.
//
// Both give one level of A8R8G8B8 rows, top first, in GfxImage; the format is A8R8G8B8 when the
// file carries alpha, else X8R8G8B8. Each returns false, with a reason, for anything malformed,
// truncated or larger than GFX_MAX_IMAGE_EDGE on a side.

// TGA: colour-mapped (8- or 16-bit indices into 15/16/24/32-bit entries, or 8-bit grey ones),
// true colour (15, 16, 24, 32 bits; 8 bits reads as grey) and grey (8 bits, 16 with alpha), raw
// or run-length encoded, any of the four origins. 32-bit pixels carry alpha; 16-bit ones carry
// their top bit as alpha when the descriptor declares one attribute bit.
bool GfxDecodeTga(const BYTE* bytes, std::size_t size, GfxImage* image, std::string* error);

// BMP: core and info headers up to version 5; 1, 4 and 8 bits through the palette, RLE8 and
// RLE4, 16 and 32 bits with the default or given bit masks, 24 bits; bottom-up or top-down.
// A bit mask for alpha makes it an alpha image, except that an alpha channel that is zero
// everywhere reads as opaque (32-bit writers leave it unset). Pixels that a run-length bitmap
// skips take palette entry 0; one with fewer than a byte of codes per 4096 pixels is refused.
bool GfxDecodeBmp(const BYTE* bytes, std::size_t size, GfxImage* image, std::string* error);
