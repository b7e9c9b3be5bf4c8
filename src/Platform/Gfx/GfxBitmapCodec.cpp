#include "Platform/Gfx/GfxBitmapCodec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

using Color = std::array<BYTE, 4>;   // B, G, R, A

constexpr Color OPAQUE_BLACK = {0, 0, 0, 255};

UINT U16(const BYTE* p) { return UINT(p[0]) | UINT(p[1]) << 8; }
DWORD U32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
std::int32_t S32(const BYTE* p) { return std::int32_t(U32(p)); }

BYTE Expand5(UINT value) { return BYTE((value * 255 + 15) / 31); }

bool Fail(std::string* error, const char* reason) {
    *error = reason;
    return false;
}

void Finish(GfxImage* image, UINT width, UINT height, bool hasAlpha, D3DXIMAGE_FILEFORMAT fileFormat,
            std::vector<BYTE>&& bgra) {
    image->width = width;
    image->height = height;
    image->format = hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    image->faces = 1;
    image->levels = 1;
    image->fileFormat = fileFormat;
    image->data.clear();
    image->data.push_back(std::move(bgra));
}

// ---- TGA

struct TgaLayout {
    UINT kind;          // 1 colour-mapped, 2 true colour, 3 grey
    UINT bits;          // per stored pixel (an index for kind 1)
    bool hasAlphaBit;   // 16-bit colours: the top bit is alpha
};

// One true-colour or grey value of the given bits.
Color TgaColor(const BYTE* p, UINT bits, bool isGrey, bool hasAlphaBit) {
    if (isGrey || bits == 8)
        return {p[0], p[0], p[0], BYTE(bits == 16 ? p[1] : 255)};
    if (bits == 15 || bits == 16) {
        const UINT v = U16(p);
        const BYTE alpha = bits == 16 && hasAlphaBit ? BYTE((v & 0x8000) ? 255 : 0) : BYTE(255);
        return {Expand5(v & 0x1f), Expand5((v >> 5) & 0x1f), Expand5((v >> 10) & 0x1f), alpha};
    }
    return {p[0], p[1], p[2], BYTE(bits == 32 ? p[3] : 255)};
}

}

bool GfxDecodeTga(const BYTE* bytes, std::size_t size, GfxImage* image, std::string* error) {
    if (size < 18)
        return Fail(error, "truncated TGA header");
    const UINT idLength = bytes[0], mapType = bytes[1], type = bytes[2];
    const UINT mapFirst = U16(bytes + 3), mapLength = U16(bytes + 5), mapBits = bytes[7];
    const UINT width = U16(bytes + 12), height = U16(bytes + 14), bits = bytes[16], descriptor = bytes[17];
    const bool isRle = type >= 9;
    const UINT kind = isRle ? type - 8 : type;
    if (mapType > 1 || kind < 1 || kind > 3)
        return Fail(error, "not a TGA image");
    const bool isMapped = kind == 1;
    const bool isMapBitsValid = mapBits == 8 || mapBits == 15 || mapBits == 16 || mapBits == 24 || mapBits == 32;
    if (isMapped && (mapType != 1 || (bits != 8 && bits != 16) || mapLength == 0 || !isMapBitsValid))
        return Fail(error, "bad TGA colour map");
    if (mapType == 1 && !isMapBitsValid)
        return Fail(error, "bad TGA colour map");
    if (kind == 2 && bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32)
        return Fail(error, "unsupported TGA pixel size");
    if (kind == 3 && bits != 8 && bits != 16)
        return Fail(error, "unsupported TGA pixel size");
    if (width == 0 || height == 0 || width > GFX_MAX_IMAGE_EDGE || height > GFX_MAX_IMAGE_EDGE)
        return Fail(error, "TGA size out of range");

    // One attribute bit in the descriptor: 16-bit colours are A1R5G5B5.
    const bool hasAlphaBit = (descriptor & 0x0f) == 1;
    std::size_t pos = 18 + std::size_t(idLength);
    const std::size_t mapEntryBytes = (mapBits + 7) / 8;
    const std::size_t mapBytes = mapType == 1 ? std::size_t(mapLength) * mapEntryBytes : 0;
    if (pos > size || size - pos < mapBytes)
        return Fail(error, "truncated TGA colour map");
    std::vector<Color> palette;
    if (isMapped) {
        palette.reserve(mapLength);
        for (UINT i = 0; i < mapLength; ++i)
            palette.push_back(TgaColor(bytes + pos + i * mapEntryBytes, mapBits, false, hasAlphaBit));
    }
    pos += mapBytes;

    // Whatever the encoding, the pixels must be there before any memory is taken for them: raw
    // data needs every pixel, run-length data at least one packet per 128 pixels.
    const std::size_t pixelBytes = (bits + 7) / 8;
    const std::size_t count = std::size_t(width) * height;
    const std::size_t least = isRle ? (count + 127) / 128 * (1 + pixelBytes) : count * pixelBytes;
    if (size - pos < least)
        return Fail(error, "truncated TGA pixels");

    const bool hasAlpha = (kind == 3 && bits == 16) || (kind == 2 && bits == 32) ||
                          (kind == 2 && bits == 16 && hasAlphaBit) ||
                          (isMapped && (mapBits == 32 || (mapBits == 16 && hasAlphaBit)));
    auto decode = [&](const BYTE* p) -> Color {
        if (!isMapped)
            return TgaColor(p, bits, kind == 3, hasAlphaBit);
        const UINT index = bits == 8 ? p[0] : U16(p);
        // An index outside the map takes its first entry.
        return index >= mapFirst && index - mapFirst < mapLength ? palette[index - mapFirst] : palette[0];
    };

    // Pixels come in file order: rows bottom first unless the descriptor's bit 5 is set, each
    // row left to right unless bit 4 is.
    const bool isTopFirst = (descriptor & 0x20) != 0, isRightFirst = (descriptor & 0x10) != 0;
    std::vector<BYTE> bgra(count * 4);
    auto put = [&](std::size_t i, const Color& color) {
        const std::size_t row = i / width, column = i % width;
        const std::size_t y = isTopFirst ? row : height - 1 - row, x = isRightFirst ? width - 1 - column : column;
        std::copy(color.begin(), color.end(), bgra.begin() + std::ptrdiff_t((y * width + x) * 4));
    };
    if (!isRle) {
        for (std::size_t i = 0; i < count; ++i)
            put(i, decode(bytes + pos + i * pixelBytes));
    } else {
        for (std::size_t i = 0; i < count;) {
            if (pos >= size)
                return Fail(error, "truncated TGA pixels");
            const UINT packet = bytes[pos++];
            // A packet may cross rows; the part past the last pixel is ignored.
            const std::size_t run = std::min<std::size_t>((packet & 0x7f) + 1, count - i);
            const std::size_t need = (packet & 0x80) ? pixelBytes : run * pixelBytes;
            if (size - pos < need)
                return Fail(error, "truncated TGA pixels");
            if (packet & 0x80) {
                const Color color = decode(bytes + pos);
                for (std::size_t k = 0; k < run; ++k)
                    put(i + k, color);
            } else {
                for (std::size_t k = 0; k < run; ++k)
                    put(i + k, decode(bytes + pos + k * pixelBytes));
            }
            pos += need;
            i += run;
        }
    }
    Finish(image, width, height, hasAlpha, D3DXIFF_TGA, std::move(bgra));
    return true;
}

// ---- BMP

namespace {

constexpr DWORD BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;
constexpr std::size_t MAX_RLE_PIXELS_PER_BYTE = 4096;

// One channel of a bit-field pixel scaled to 0..255; a channel without a mask is 0.
struct Channel {
    DWORD mask = 0;
    UINT shift = 0;
    DWORD max = 0;

    explicit Channel(DWORD m) : mask(m) {
        if (!mask)
            return;
        while (!((mask >> shift) & 1))
            ++shift;
        max = mask >> shift;
    }
    BYTE Get(DWORD pixel) const {
        return max ? BYTE((std::uint64_t((pixel & mask) >> shift) * 255 + max / 2) / max) : BYTE(0);
    }
};

// The run-length codes of RLE8 and RLE4 into palette colours, rows bottom first. Skipped pixels
// keep what the caller filled in. False when the codes end before the bitmap does.
bool DecodeBmpRle(const BYTE* bytes, std::size_t size, std::size_t pos, bool isRle8, UINT width, UINT height,
                  const std::vector<Color>& palette, std::vector<BYTE>& bgra) {
    std::size_t x = 0, y = 0;   // y counts stored rows, bottom first
    auto put = [&](std::size_t at, UINT index) {
        if (at < width && y < height) {
            const Color& color = index < palette.size() ? palette[index] : OPAQUE_BLACK;
            std::copy(color.begin(), color.end(), bgra.begin() + std::ptrdiff_t(((height - 1 - y) * width + at) * 4));
        }
    };
    auto nibble = [](BYTE value, std::size_t k) { return UINT(k & 1 ? value & 0x0f : value >> 4); };
    while (y < height) {
        if (size - pos < 2)
            return y == height - 1 && x >= width;   // the last row is complete; its end code is missing
        const UINT first = bytes[pos], second = bytes[pos + 1];
        pos += 2;
        if (first > 0) {
            for (UINT k = 0; k < first; ++k)
                put(x + k, isRle8 ? second : nibble(BYTE(second), k));
            x += first;
        } else if (second == 0) {
            x = 0;
            ++y;
        } else if (second == 1) {
            return true;
        } else if (second == 2) {
            if (size - pos < 2)
                return false;
            x += bytes[pos];
            y += bytes[pos + 1];
            pos += 2;
        } else {
            // Absolute run: that many indices, padded to a 16-bit boundary.
            const std::size_t stored = isRle8 ? second : (second + 1) / 2;
            if (size - pos < stored)
                return false;
            for (UINT k = 0; k < second; ++k)
                put(x + k, isRle8 ? bytes[pos + k] : nibble(bytes[pos + k / 2], k));
            x += second;
            pos += std::min(size - pos, (stored + 1) & ~std::size_t(1));
        }
    }
    return true;
}

}

bool GfxDecodeBmp(const BYTE* bytes, std::size_t size, GfxImage* image, std::string* error) {
    if (size < 18 || bytes[0] != 'B' || bytes[1] != 'M')
        return Fail(error, size < 18 ? "truncated BMP header" : "not a BMP file");
    const std::size_t dataOffset = U32(bytes + 10);
    const std::size_t headerSize = U32(bytes + 14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        return Fail(error, "unsupported BMP header");
    if (size - 14 < headerSize)
        return Fail(error, "truncated BMP header");
    const BYTE* h = bytes + 14;
    const bool isCore = headerSize == 12;
    // Signed in the info headers (a negative height stores the rows top first), not in the core one.
    const std::int64_t storedWidth = isCore ? std::int64_t(U16(h + 4)) : std::int64_t(S32(h + 4));
    const std::int64_t storedHeight = isCore ? std::int64_t(U16(h + 6)) : std::int64_t(S32(h + 8));
    const UINT planes = U16(h + (isCore ? 8 : 12)), bits = U16(h + (isCore ? 10 : 14));
    const DWORD compression = isCore ? BI_RGB : U32(h + 16);
    const DWORD colorsUsed = isCore ? 0 : U32(h + 32);
    const bool isTopFirst = storedHeight < 0;
    const std::int64_t absHeight = isTopFirst ? -storedHeight : storedHeight;
    if (planes != 1)
        return Fail(error, "bad BMP plane count");
    if (storedWidth <= 0 || absHeight == 0 || storedWidth > GFX_MAX_IMAGE_EDGE || absHeight > GFX_MAX_IMAGE_EDGE)
        return Fail(error, "BMP size out of range");
    const UINT width = UINT(storedWidth), height = UINT(absHeight);

    const bool isRle = compression == BI_RLE8 || compression == BI_RLE4;
    const bool hasMasks = compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
    const bool isValid = (compression == BI_RGB && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
                                                     bits == 32)) ||
                         (compression == BI_RLE8 && bits == 8) || (compression == BI_RLE4 && bits == 4) ||
                         (hasMasks && (bits == 16 || bits == 32));
    if (!isValid)
        return Fail(error, "unsupported BMP compression or pixel size");
    if (isRle && isTopFirst)
        return Fail(error, "top-down run-length BMP");

    // Bit masks: in the header from version 2 on, else (bit fields only) right after it.
    std::size_t headerEnd = 14 + headerSize;
    DWORD masks[4] = {};
    if (hasMasks) {
        const std::size_t inHeader = headerSize >= 56 ? 4 : headerSize >= 52 ? 3 : 0;
        const std::size_t wanted = compression == BI_ALPHABITFIELDS ? 4 : 3;
        const BYTE* at = h + 40;
        if (inHeader == 0) {
            if (size - headerEnd < wanted * 4)
                return Fail(error, "truncated BMP bit masks");
            at = bytes + headerEnd;
            headerEnd += wanted * 4;
        }
        // A version-2 header has no alpha mask to give, even for alpha bit fields.
        const std::size_t given = inHeader ? inHeader : wanted;
        for (std::size_t i = 0; i < given; ++i)
            masks[i] = U32(at + i * 4);
        if (!masks[0] && !masks[1] && !masks[2])
            return Fail(error, "bad BMP bit masks");
    } else if (bits == 16) {
        masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f;
    } else if (bits == 32) {
        masks[0] = 0x00ff0000, masks[1] = 0x0000ff00, masks[2] = 0x000000ff, masks[3] = 0xff000000;
    }
    if (dataOffset < headerEnd || dataOffset > size)
        return Fail(error, "bad BMP data offset");

    // The palette lies between the header and the data; it has as many entries as the header
    // says (all 2^bits when it says 0) and as fit there.
    std::vector<Color> palette;
    if (bits <= 8) {
        const std::size_t entryBytes = isCore ? 3 : 4;
        std::size_t entries = colorsUsed ? std::min<std::size_t>(colorsUsed, 256) : std::size_t(1) << bits;
        entries = std::min(entries, (dataOffset - headerEnd) / entryBytes);
        if (entries == 0)
            return Fail(error, "BMP without a palette");
        for (std::size_t i = 0; i < entries; ++i) {
            const BYTE* p = bytes + headerEnd + i * entryBytes;
            palette.push_back({p[0], p[1], p[2], 255});
        }
    }

    if (isRle) {
        // The densest real encoding packs 255 pixels in two bytes; only skipping past pixels
        // goes further, and would let a few bytes claim a gigabyte. So some code bytes must
        // stand for every MAX_RLE_PIXELS_PER_BYTE pixels.
        if (std::size_t(width) * height / MAX_RLE_PIXELS_PER_BYTE > size - dataOffset)
            return Fail(error, "truncated BMP run-length data");
        std::vector<BYTE> bgra(std::size_t(width) * height * 4);
        for (std::size_t i = 0; i < bgra.size(); i += 4)
            std::copy(palette[0].begin(), palette[0].end(), bgra.begin() + std::ptrdiff_t(i));
        if (!DecodeBmpRle(bytes, size, dataOffset, compression == BI_RLE8, width, height, palette, bgra))
            return Fail(error, "truncated BMP run-length data");
        Finish(image, width, height, false, D3DXIFF_BMP, std::move(bgra));
        return true;
    }

    // Rows are padded to 32 bits; the last row's padding may be missing.
    const std::size_t rowBytes = (std::size_t(width) * bits + 31) / 32 * 4;
    const std::size_t lastRowBytes = (std::size_t(width) * bits + 7) / 8;
    if (size - dataOffset < rowBytes * (height - 1) + lastRowBytes)
        return Fail(error, "truncated BMP pixels");

    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    const bool hasAlpha = masks[3] != 0;
    const bool isPlain32 = bits == 32 && masks[0] == 0x00ff0000 && masks[1] == 0x0000ff00 && masks[2] == 0x000000ff &&
                           (masks[3] == 0xff000000 || masks[3] == 0);
    bool isAlphaZero = true;
    std::vector<BYTE> bgra(std::size_t(width) * height * 4);
    for (std::size_t row = 0; row < height; ++row) {
        const BYTE* src = bytes + dataOffset + row * rowBytes;
        BYTE* out = bgra.data() + (isTopFirst ? row : height - 1 - row) * width * 4;
        for (std::size_t x = 0; x < width; ++x, out += 4) {
            Color color;
            if (bits <= 8) {
                const UINT shift = UINT(8 - bits - (x * bits) % 8);
                const UINT index = (src[x * bits / 8] >> shift) & ((1u << bits) - 1);
                color = index < palette.size() ? palette[index] : OPAQUE_BLACK;
            } else if (bits == 24) {
                color = {src[x * 3], src[x * 3 + 1], src[x * 3 + 2], 255};
            } else if (isPlain32) {
                const BYTE* p = src + x * 4;
                color = {p[0], p[1], p[2], hasAlpha ? p[3] : BYTE(255)};
            } else {
                const DWORD v = bits == 16 ? U16(src + x * 2) : U32(src + x * 4);
                color = {blue.Get(v), green.Get(v), red.Get(v), hasAlpha ? alpha.Get(v) : BYTE(255)};
            }
            isAlphaZero = isAlphaZero && color[3] == 0;
            std::copy(color.begin(), color.end(), out);
        }
    }
    if (hasAlpha && isAlphaZero) {
        for (std::size_t i = 3; i < bgra.size(); i += 4)
            bgra[i] = 255;
    }
    Finish(image, width, height, hasAlpha, D3DXIFF_BMP, std::move(bgra));
    return true;
}
