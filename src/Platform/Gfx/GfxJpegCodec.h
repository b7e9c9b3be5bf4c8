#pragma once
#include <cstddef>
#include <string>

#include "Platform/Gfx/GfxImageCodec.h"

// JPEG files (baseline and progressive; grey, YCbCr, RGB and Adobe CMYK/YCCK) decoded through
// libjpeg-turbo into one level of X8R8G8B8 rows, top first.
//
// The size is read from the header and checked against GFX_MAX_IMAGE_EDGE before any pixel is
// decoded, and rows are kept only as they arrive: data that ends before the image does (the
// entropy-coded data running out, or a marker where pixels should be) refuses the file instead
// of padding it with made-up pixels. Progressive files hold their coefficients in memory while
// decoding; one needing more than 512 MB for them is refused. False, with a reason, otherwise.
bool GfxDecodeJpeg(const BYTE* bytes, std::size_t size, GfxImage* image, std::string* error);
