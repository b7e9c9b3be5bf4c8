/*
 * Decodes image files into a GfxImage holding one byte array per face and level in a Direct3D
 * format, and converts pixel data between those formats and 32-bit BGRA. GfxDecodeImage chooses
 * the decoder from the file's leading bytes. PNG goes to stb_image once its chunks are checked,
 * and DDS is parsed here, with DXT data kept compressed. GfxToBGRA and GfxFromBGRA handle DXT
 * through GfxDecodeBlocks and stb_dxt. GfxResizeBGRA box-filters exact mip halvings and hands
 * every other size to stb_image_resize.
 */
#include "Platform/Gfx/GfxImageCodec.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "Platform/Gfx/GfxBitmapCodec.h"
#include "Platform/Gfx/GfxJpegCodec.h"

// The decoders are third-party code; their flow-analysis warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>
#pragma GCC diagnostic pop

namespace {

// Little-endian, as every DDS and DXT field is. The caller must have checked that four bytes
// remain.
DWORD ReadDword(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

UINT Expand(UINT value, UINT bits) {
    // Replicates the top bits so that the maximum maps to 255.
    if (bits == 0)
        return 0;
    // For 5 bits the maximum is 31, so 31 gives (7905 + 15) / 31 = 255 and 16 gives (4080 + 15) /
    // 31 = 132.
    const UINT max = (1u << bits) - 1;
    return (value * 255 + max / 2) / max;
}

void Color565(WORD c, BYTE out[4]) {
    // Blue sits in the low five bits, so writing it first gives BGRA byte order.
    out[0] = BYTE(Expand(c & 0x1f, 5));
    out[1] = BYTE(Expand((c >> 5) & 0x3f, 6));
    out[2] = BYTE(Expand((c >> 11) & 0x1f, 5));
    out[3] = 255;
}

// One DXT colour block into a 4x4 BGRA tile.
void DecodeColorBlock(const BYTE* block, bool isDxt1, BYTE tile[16][4]) {
    // The two endpoint colours are little-endian 16-bit 5:6:5 values.
    const WORD c0 = WORD(block[0] | block[1] << 8), c1 = WORD(block[2] | block[3] << 8);
    BYTE palette[4][4];
    Color565(c0, palette[0]);
    Color565(c1, palette[1]);
    // DXT1 with c0 <= c1 switches to three colours plus transparent black. The other formats
    // always use four colours and take alpha from their own alpha block.
    if (c0 > c1 || !isDxt1) {
        for (int i = 0; i < 3; ++i) {
            palette[2][i] = BYTE((2 * palette[0][i] + palette[1][i] + 1) / 3);
            palette[3][i] = BYTE((palette[0][i] + 2 * palette[1][i] + 1) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    } else {
        for (int i = 0; i < 3; ++i) {
            palette[2][i] = BYTE((palette[0][i] + palette[1][i]) / 2);
            palette[3][i] = 0;
        }
        palette[2][3] = 255;
        palette[3][3] = 0;
    }
    // Each texel has a 2-bit palette index, texel 0 in the lowest bits, in row-major order across
    // the 4x4 tile.
    const DWORD bits = ReadDword(block + 4);
    for (int i = 0; i < 16; ++i)
        std::memcpy(tile[i], palette[(bits >> (2 * i)) & 3], 4);
}

bool IsPng(const BYTE* bytes, size_t size) {
    static const BYTE SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    // Inputs shorter than the eight-byte signature are rejected before memcmp reads them.
    return size >= 8 && std::memcmp(bytes, SIGNATURE, 8) == 0;
}

bool IsJpeg(const BYTE* bytes, size_t size) { return size >= 2 && bytes[0] == 0xff && bytes[1] == 0xd8; }

// Walks the PNG's chunks up to the end chunk before stb_image does: stb_image grows its buffer
// to a chunk's declared length before it reads the chunk, so a few bytes declaring 2 GB would
// get 2 GB. False when a chunk runs past the data. Empty image-data chunks go into cleaned, a
// copy without them (left empty when there are none): stb_image copies an empty first one,
// zero bytes, into a buffer it has not allocated yet (undefined behaviour), and they carry nothing.
bool CheckPngChunks(const BYTE* bytes, size_t size, std::vector<BYTE>* cleaned) {
    std::vector<std::pair<size_t, size_t>> keep;   // byte ranges of the copy
    // Every chunk takes 12 + length bytes: length, type, data and CRC. pos starts after the
    // signature, which IsPng has already checked.
    size_t start = 0, pos = 8;
    for (;;) {
        // pos never passes size, because each step below adds only a length already checked to
        // fit. The subtraction therefore cannot wrap.
        if (size - pos < 12)
            return false;
        const size_t length = size_t(bytes[pos]) << 24 | size_t(bytes[pos + 1]) << 16 | size_t(bytes[pos + 2]) << 8 |
                              bytes[pos + 3];
        // Written as a subtraction from the remaining bytes so that a huge declared length cannot
        // overflow a sum.
        if (length > size - pos - 12)
            return false;
        const BYTE* type = bytes + pos + 4;
        // An empty image-data chunk closes the current kept range before it and starts the next
        // range after its 12 bytes. For such a chunk at 100, [start, 100) is kept and the next
        // range starts at 112.
        if (length == 0 && std::memcmp(type, "IDAT", 4) == 0) {
            keep.emplace_back(start, pos);
            start = pos + 12;
        }
        pos += 12 + length;
        // Walking stops at the end chunk. Bytes after it are not checked, but they are still
        // copied into the last kept range.
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
    }
    cleaned->clear();
    // No empty image-data chunk was found, so the caller decodes the original bytes.
    if (keep.empty())
        return true;
    keep.emplace_back(start, size);
    for (const auto& [from, to] : keep)
        cleaned->insert(cleaned->end(), bytes + from, bytes + to);
    return true;
}

// PNG through stb_image, its size read from the header and checked first.
bool DecodePng(const BYTE* bytes, size_t size, GfxImage* image, std::string* error) {
    std::vector<BYTE> cleaned;
    if (!CheckPngChunks(bytes, size, &cleaned)) {
        *error = "truncated PNG chunk";
        return false;
    }
    if (!cleaned.empty()) {
        bytes = cleaned.data();
        size = cleaned.size();
    }
    // stb_image takes the size as an int.
    if (size > size_t(INT_MAX)) {
        *error = "image too large";
        return false;
    }
    int w = 0, h = 0, comp = 0;
    // Only the header is read here, so the size limit is enforced before any pixel memory is
    // allocated.
    if (!stbi_info_from_memory(bytes, int(size), &w, &h, &comp)) {
        *error = stbi_failure_reason() ? stbi_failure_reason() : "undecodable image";
        return false;
    }
    if (w <= 0 || h <= 0 || UINT(w) > GFX_MAX_IMAGE_EDGE || UINT(h) > GFX_MAX_IMAGE_EDGE) {
        *error = "image size out of range";
        return false;
    }
    // Requesting 4 components always gives RGBA, while comp still reports the file's own channel
    // count.
    stbi_uc* pixels = stbi_load_from_memory(bytes, int(size), &w, &h, &comp, 4);
    if (!pixels) {
        *error = stbi_failure_reason() ? stbi_failure_reason() : "undecodable image";
        return false;
    }
    image->width = UINT(w);
    image->height = UINT(h);
    // Only grey-alpha (2) and RGBA (4) sources carry alpha.
    image->format = (comp == 2 || comp == 4) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    image->faces = 1;
    image->levels = 1;
    image->fileFormat = D3DXIFF_PNG;
    // stb_image returns RGBA. Swapping red and blue gives the BGRA layout of A8R8G8B8 in memory.
    std::vector<BYTE> bgra(size_t(w) * h * 4);
    for (size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i + 0] = pixels[i + 2];
        bgra[i + 1] = pixels[i + 1];
        bgra[i + 2] = pixels[i + 0];
        bgra[i + 3] = pixels[i + 3];
    }
    stbi_image_free(pixels);
    image->data.clear();
    image->data.push_back(std::move(bgra));
    return true;
}

struct DdsPixelFormat {
    DWORD flags, fourCC, bits, r, g, b, a;
};

D3DFORMAT DdsFormat(const DdsPixelFormat& pf, UINT* sourceBytes) {
    constexpr DWORD FOURCC = 0x4, RGB = 0x40, LUMINANCE = 0x20000, ALPHA = 0x2, ALPHAPIXELS = 0x1;
    *sourceBytes = pf.bits / 8;
    // Of the FourCC codes, only DXT1 to DXT5 are accepted, and they become the matching D3D
    // formats.
    if (pf.flags & FOURCC) {
        switch (pf.fourCC) {
        case D3DFMT_DXT1: case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5:
            return D3DFORMAT(pf.fourCC);
        default:
            return D3DFMT_UNKNOWN;
        }
    }
    // Alpha masks count only when ALPHAPIXELS is set, so an alpha mask without that flag yields an
    // X format.
    const DWORD a = (pf.flags & ALPHAPIXELS) ? pf.a : 0;
    if (pf.flags & RGB) {
        // The channel masks tell the byte order apart: red in the high byte is A8R8G8B8, and red
        // in the low byte is A8B8G8R8.
        if (pf.bits == 32 && pf.r == 0xff0000 && pf.g == 0xff00 && pf.b == 0xff)
            return a == 0xff000000u ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        if (pf.bits == 32 && pf.r == 0xff && pf.g == 0xff00 && pf.b == 0xff0000)
            return a == 0xff000000u ? D3DFMT_A8B8G8R8 : D3DFMT_X8B8G8R8;
        if (pf.bits == 24 && pf.r == 0xff0000 && pf.g == 0xff00 && pf.b == 0xff)
            return D3DFMT_R8G8B8;
        if (pf.bits == 16 && pf.r == 0xf800 && pf.g == 0x7e0 && pf.b == 0x1f)
            return D3DFMT_R5G6B5;
        if (pf.bits == 16 && pf.r == 0x7c00 && pf.g == 0x3e0 && pf.b == 0x1f)
            return a == 0x8000 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
        if (pf.bits == 16 && pf.r == 0xf00 && pf.g == 0xf0 && pf.b == 0xf)
            return a == 0xf000 ? D3DFMT_A4R4G4B4 : D3DFMT_X4R4G4B4;
        return D3DFMT_UNKNOWN;
    }
    if ((pf.flags & LUMINANCE) && pf.bits == 8)
        return D3DFMT_L8;
    if ((pf.flags & LUMINANCE) && pf.bits == 16 && a == 0xff00)
        return D3DFMT_A8L8;
    if ((pf.flags & ALPHA) && pf.bits == 8)
        return D3DFMT_A8;
    return D3DFMT_UNKNOWN;
}

size_t LevelBytes(D3DFORMAT format, UINT sourceBytes, UINT w, UINT h) {
    if (GfxIsBlockCompressed(format))
        return size_t((w + 3) / 4) * ((h + 3) / 4) * (format == D3DFMT_DXT1 ? 8 : 16);
    return size_t(w) * h * sourceBytes;
}

bool DecodeDds(const BYTE* bytes, size_t size, GfxImage* image, std::string* error) {
    // 128 bytes: the four-byte magic followed by the 124-byte header.
    if (size < 128) {
        *error = "truncated DDS header";
        return false;
    }
    const BYTE* h = bytes + 4;
    if (ReadDword(h) != 124) {
        *error = "bad DDS header size";
        return false;
    }
    const DWORD flags = ReadDword(h + 4);
    // The header stores height before width.
    const UINT height = ReadDword(h + 8), width = ReadDword(h + 12);
    const DWORD mipCount = ReadDword(h + 24);
    const DdsPixelFormat pf = {ReadDword(h + 76), ReadDword(h + 80), ReadDword(h + 84), ReadDword(h + 88),
                               ReadDword(h + 92), ReadDword(h + 96), ReadDword(h + 100)};
    const DWORD caps2 = ReadDword(h + 108);
    if (width == 0 || height == 0 || width > GFX_MAX_IMAGE_EDGE || height > GFX_MAX_IMAGE_EDGE) {
        *error = "DDS size out of range";
        return false;
    }
    UINT sourceBytes = 0;
    const D3DFORMAT format = DdsFormat(pf, &sourceBytes);
    if (format == D3DFMT_UNKNOWN) {
        *error = "unsupported DDS pixel format";
        return false;
    }
    if (caps2 & 0x200000) {
        *error = "volume DDS not supported";
        return false;
    }
    const bool isCube = (caps2 & 0x200) != 0;
    // A cube map must be square and must declare every face in caps2.
    if (isCube && ((caps2 & 0xfc00) != 0xfc00 || width != height)) {
        *error = "partial or non-square DDS cube map";
        return false;
    }
    // Length of the full mip chain. For 8x2 the levels are 8x2, 4x1, 2x1 and 1x1, so full is 4.
    UINT full = 1;
    for (UINT w = width, hh = height; w > 1 || hh > 1; w = std::max(1u, w / 2), hh = std::max(1u, hh / 2))
        ++full;
    // The file's mip count applies only when a header flag bit is set and the count is nonzero. It
    // is capped at the full chain, so the width and height shifts below never go past 1x1.
    const UINT levels = (flags & 0x20000) && mipCount > 0 ? std::min<UINT>(mipCount, full) : 1;
    const UINT faces = isCube ? 6 : 1;
    image->width = width;
    image->height = height;
    // 24-bit data is widened below to four bytes per pixel, so it is stored as X8R8G8B8.
    image->format = format == D3DFMT_R8G8B8 ? D3DFMT_X8R8G8B8 : format;
    image->faces = faces;
    image->levels = levels;
    image->fileFormat = D3DXIFF_DDS;
    // One array per face and level, indexed face * levels + level to match the file's order: all
    // levels of face 0 come before face 1.
    image->data.assign(size_t(faces) * levels, {});
    size_t offset = 128;
    for (UINT face = 0; face < faces; ++face) {
        for (UINT level = 0; level < levels; ++level) {
            const UINT w = std::max(1u, width >> level), hh = std::max(1u, height >> level);
            const size_t bytesNeeded = LevelBytes(format, sourceBytes, w, hh);
            // offset is tested first, so size - offset cannot wrap. On failure the partly filled
            // data is dropped.
            if (offset > size || size - offset < bytesNeeded) {
                *error = "truncated DDS data";
                image->data.clear();
                return false;
            }
            std::vector<BYTE>& out = image->data[size_t(face) * levels + level];
            const BYTE* src = bytes + offset;
            // The source bytes are already in B, G, R order, so each pixel just gains an alpha of
            // 255.
            if (format == D3DFMT_R8G8B8) {
                out.resize(size_t(w) * hh * 4);
                for (size_t i = 0, n = size_t(w) * hh; i < n; ++i) {
                    out[i * 4 + 0] = src[i * 3 + 0];
                    out[i * 4 + 1] = src[i * 3 + 1];
                    out[i * 4 + 2] = src[i * 3 + 2];
                    out[i * 4 + 3] = 255;
                }
            } else {
                out.assign(src, src + bytesNeeded);
            }
            offset += bytesNeeded;
        }
    }
    return true;
}

}

bool GfxIsBlockCompressed(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

bool GfxDecodeImage(const void* data, size_t size, GfxImage* image, std::string* error) {
    // A null error pointer is swapped for a local string, so the decoders can always write their
    // message.
    std::string ignored;
    if (!error)
        error = &ignored;
    if (!data || size == 0 || !image) {
        *error = "no data";
        return false;
    }
    const BYTE* bytes = static_cast<const BYTE*>(data);
    // Checks run from the most specific signature to the least, and TGA is tried last on anything
    // unmatched.
    if (size >= 4 && std::memcmp(bytes, "DDS ", 4) == 0)
        return DecodeDds(bytes, size, image, error);
    if (IsPng(bytes, size))
        return DecodePng(bytes, size, image, error);
    if (IsJpeg(bytes, size))
        return GfxDecodeJpeg(bytes, size, image, error);
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return GfxDecodeBmp(bytes, size, image, error);
    // TGA has no signature of its own.
    return GfxDecodeTga(bytes, size, image, error);
}

void GfxDecodeBlocks(D3DFORMAT format, const BYTE* blocks, size_t size, UINT width, UINT height,
                     std::vector<BYTE>* pixels) {
    // The output starts zeroed, so blocks missing from short input leave transparent black.
    pixels->assign(size_t(width) * height * 4, 0);
    const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    const UINT bw = (width + 3) / 4, bh = (height + 3) / 4;
    for (UINT by = 0; by < bh; ++by) {
        for (UINT bx = 0; bx < bw; ++bx) {
            const size_t at = (size_t(by) * bw + bx) * blockBytes;
            // Decoding stops at the first block that would read past size. That block and every
            // later one stay zero.
            if (at + blockBytes > size)
                return;
            const BYTE* block = blocks + at;
            BYTE tile[16][4];
            // A DXT1 block is its colour block alone. The other formats put 8 bytes of alpha
            // first.
            DecodeColorBlock(format == D3DFMT_DXT1 ? block : block + 8, format == D3DFMT_DXT1, tile);
            if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
                for (int i = 0; i < 16; ++i) {
                    // Two 4-bit alphas per byte, the even texel in the low nibble. Multiplying by
                    // 17 maps 15 to 255.
                    const UINT nibble = (block[i / 2] >> ((i & 1) * 4)) & 0xf;
                    tile[i][3] = BYTE(nibble * 17);
                }
            } else if (format == D3DFMT_DXT4 || format == D3DFMT_DXT5) {
                const UINT a0 = block[0], a1 = block[1];
                UINT alphas[8] = {a0, a1};
                // With a0 > a1 there are six interpolated alphas: a0 = 255 and a1 = 0 give (6 *
                // 255 + 3) / 7 = 219 for index 2. Otherwise four are interpolated and indices 6
                // and 7 are fixed at 0 and 255.
                if (a0 > a1) {
                    for (UINT i = 1; i < 7; ++i)
                        alphas[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
                } else {
                    for (UINT i = 1; i < 5; ++i)
                        alphas[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
                    alphas[6] = 0;
                    alphas[7] = 255;
                }
                // Sixteen 3-bit indices packed into 48 little-endian bits.
                uint64_t bits = 0;
                for (int i = 0; i < 6; ++i)
                    bits |= uint64_t(block[2 + i]) << (8 * i);
                for (int i = 0; i < 16; ++i)
                    tile[i][3] = BYTE(alphas[(bits >> (3 * i)) & 7]);
            }
            for (UINT y = 0; y < 4; ++y) {
                for (UINT x = 0; x < 4; ++x) {
                    const UINT px = bx * 4 + x, py = by * 4 + y;
                    // Tiles at the right and bottom edges may extend past the image, so texels
                    // outside it are dropped.
                    if (px < width && py < height)
                        std::memcpy(pixels->data() + (size_t(py) * width + px) * 4, tile[y * 4 + x], 4);
                }
            }
        }
    }
}

void GfxToBGRA(D3DFORMAT format, const std::vector<BYTE>& in, UINT width, UINT height, std::vector<BYTE>* out) {
    if (GfxIsBlockCompressed(format)) {
        GfxDecodeBlocks(format, in.data(), in.size(), width, height, out);
        return;
    }
    // Zero-filled first. Input shorter than width * height pixels returns that all-zero buffer.
    const size_t n = size_t(width) * height;
    out->assign(n * 4, 0);
    const UINT bpp = GfxFormatBytesPerPixel(format);
    if (in.size() < n * bpp)
        return;
    BYTE* o = out->data();
    for (size_t i = 0; i < n; ++i, o += 4) {
        const BYTE* p = in.data() + i * bpp;
        const WORD w = bpp == 2 ? WORD(p[0] | p[1] << 8) : 0;
        switch (format) {
        // A8R8G8B8 is already B, G, R, A in memory.
        case D3DFMT_A8R8G8B8: std::memcpy(o, p, 4); break;
        case D3DFMT_X8R8G8B8: o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = 255; break;
        case D3DFMT_A8B8G8R8: o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = p[3]; break;
        case D3DFMT_X8B8G8R8: o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = 255; break;
        case D3DFMT_R5G6B5: Color565(w, o); break;
        case D3DFMT_A1R5G5B5:
        case D3DFMT_X1R5G5B5:
            o[0] = BYTE(Expand(w & 0x1f, 5)), o[1] = BYTE(Expand((w >> 5) & 0x1f, 5)),
            o[2] = BYTE(Expand((w >> 10) & 0x1f, 5));
            // X1R5G5B5's top bit is ignored, so alpha is 255. For A1R5G5B5 the bit gives 0 or 255.
            o[3] = format == D3DFMT_A1R5G5B5 ? ((w & 0x8000) ? 255 : 0) : 255;
            break;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
            o[0] = BYTE((w & 0xf) * 17), o[1] = BYTE(((w >> 4) & 0xf) * 17), o[2] = BYTE(((w >> 8) & 0xf) * 17);
            o[3] = format == D3DFMT_A4R4G4B4 ? BYTE((w >> 12) * 17) : 255;
            break;
        case D3DFMT_L8: o[0] = o[1] = o[2] = p[0], o[3] = 255; break;
        case D3DFMT_A8: o[0] = o[1] = o[2] = 0, o[3] = p[0]; break;
        case D3DFMT_A8L8: o[0] = o[1] = o[2] = p[0], o[3] = p[1]; break;
        // Formats not listed leave their pixels zero.
        default: break;
        }
    }
}

void GfxFromBGRA(D3DFORMAT format, const std::vector<BYTE>& in, UINT width, UINT height, std::vector<BYTE>* out) {
    const size_t n = size_t(width) * height;
    if (GfxIsBlockCompressed(format)) {
        const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
        const UINT bw = (width + 3) / 4, bh = (height + 3) / 4;
        out->assign(size_t(bw) * bh * blockBytes, 0);
        for (UINT by = 0; by < bh; ++by) {
            for (UINT bx = 0; bx < bw; ++bx) {
                BYTE rgba[16 * 4];
                for (UINT y = 0; y < 4; ++y) {
                    for (UINT x = 0; x < 4; ++x) {
                        // Edge blocks repeat the last column and row, so a 5-pixel-wide image
                        // fills the second block's x 5 to 7 with column 4.
                        const UINT px = std::min(bx * 4 + x, width - 1), py = std::min(by * 4 + y, height - 1);
                        const BYTE* p = in.data() + (size_t(py) * width + px) * 4;
                        BYTE* q = rgba + (y * 4 + x) * 4;
                        // stb_dxt takes RGBA, so blue and red swap back.
                        q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
                    }
                }
                BYTE* dest = out->data() + (size_t(by) * bw + bx) * blockBytes;
                if (format == D3DFMT_DXT1) {
                    // No alpha block. Alpha does not reach the DXT1 output.
                    stb_compress_dxt_block(dest, rgba, 0, STB_DXT_HIGHQUAL);
                } else if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
                    // Alpha is cut to its high nibble, two texels per byte with the even one low,
                    // as GfxDecodeBlocks reads it. The colour block follows at byte 8.
                    for (int i = 0; i < 16; i += 2)
                        dest[i / 2] = BYTE((rgba[i * 4 + 3] >> 4) | (rgba[(i + 1) * 4 + 3] & 0xf0));
                    stb_compress_dxt_block(dest + 8, rgba, 0, STB_DXT_HIGHQUAL);
                } else {
                    // DXT4 and DXT5 take stb_dxt's alpha mode, which writes the alpha block and
                    // the colour block, 16 bytes.
                    stb_compress_dxt_block(dest, rgba, 1, STB_DXT_HIGHQUAL);
                }
            }
        }
        return;
    }
    // Formats without a known size get one byte per pixel, which stays zero.
    const UINT bpp = std::max(1u, GfxFormatBytesPerPixel(format));
    out->assign(n * bpp, 0);
    if (in.size() < n * 4)
        return;
    for (size_t i = 0; i < n; ++i) {
        const BYTE* p = in.data() + i * 4;
        BYTE* o = out->data() + i * bpp;
        const UINT b = p[0], g = p[1], r = p[2], a = p[3];
        WORD w = 0;
        switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: std::memcpy(o, p, 4); break;
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8: o[0] = BYTE(r), o[1] = BYTE(g), o[2] = BYTE(b), o[3] = BYTE(a); break;
        // Each channel keeps its top bits: r = 255, g = 128, b = 0 packs to 0xFC00.
        case D3DFMT_R5G6B5: w = WORD((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); break;
        case D3DFMT_A1R5G5B5:
        // The top bit is set from alpha for both formats, 0x8000 when alpha is at least 128.
        case D3DFMT_X1R5G5B5: w = WORD((a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); break;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4: w = WORD((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4)); break;
        // Luminance weights sum to 256, so white (255, 255, 255) stays 255 after the shift.
        case D3DFMT_L8: o[0] = BYTE((r * 77 + g * 150 + b * 29) >> 8); break;
        case D3DFMT_A8: o[0] = BYTE(a); break;
        case D3DFMT_A8L8: o[0] = BYTE((r * 77 + g * 150 + b * 29) >> 8), o[1] = BYTE(a); break;
        default: break;
        }
        // 16-bit results are written little-endian here. A8L8 is excluded because it already wrote
        // its two bytes.
        if (bpp == 2 && format != D3DFMT_A8L8) {
            o[0] = BYTE(w & 0xff);
            o[1] = BYTE(w >> 8);
        }
    }
}

void GfxResizeBGRA(const std::vector<BYTE>& in, UINT width, UINT height, UINT newWidth, UINT newHeight,
                   std::vector<BYTE>* out) {
    // The output is sized and zeroed first, then either replaced by a copy or filled.
    out->assign(size_t(newWidth) * newHeight * 4, 0);
    if (newWidth == width && newHeight == height) {
        *out = in;
        return;
    }
    // Matches only an exact mip halving, with a 1-pixel edge staying at 1. Each output pixel
    // averages its 2x2 source box, with rounding.
    if (newWidth == std::max(1u, width / 2) && newHeight == std::max(1u, height / 2)) {
        // A mip step: a plain box filter over the (up to) 2x2 source pixels.
        for (UINT y = 0; y < newHeight; ++y) {
            for (UINT x = 0; x < newWidth; ++x) {
                const UINT x0 = std::min(x * 2, width - 1), x1 = std::min(x * 2 + 1, width - 1);
                const UINT y0 = std::min(y * 2, height - 1), y1 = std::min(y * 2 + 1, height - 1);
                // A 1-pixel-wide source keeps its width, so only the vertical pair is averaged.
                if (newWidth == width) {
                    const UINT xs = x;
                    for (int c = 0; c < 4; ++c)
                        (*out)[(size_t(y) * newWidth + x) * 4 + c] =
                            BYTE((in[(size_t(y0) * width + xs) * 4 + c] + in[(size_t(y1) * width + xs) * 4 + c] + 1) /
                                 2);
                    continue;
                }
                // A 1-pixel-high source averages only the horizontal pair.
                if (newHeight == height) {
                    for (int c = 0; c < 4; ++c)
                        (*out)[(size_t(y) * newWidth + x) * 4 + c] =
                            BYTE((in[(size_t(y) * width + x0) * 4 + c] + in[(size_t(y) * width + x1) * 4 + c] + 1) / 2);
                    continue;
                }
                for (int c = 0; c < 4; ++c) {
                    const UINT sum = in[(size_t(y0) * width + x0) * 4 + c] + in[(size_t(y0) * width + x1) * 4 + c] +
                                     in[(size_t(y1) * width + x0) * 4 + c] + in[(size_t(y1) * width + x1) * 4 + c];
                    (*out)[(size_t(y) * newWidth + x) * 4 + c] = BYTE((sum + 2) / 4);
                }
            }
        }
        return;
    }
    // Any other size goes to stb_image_resize, with 0 strides meaning tightly packed 4-byte
    // pixels.
    stbir_resize_uint8(in.data(), int(width), int(height), 0, out->data(), int(newWidth), int(newHeight), 0, 4);
}
