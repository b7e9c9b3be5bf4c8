// Textures from image files in memory, checked through the recording device's memory copies.
#include "Platform/Gfx/GfxTextureLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Platform/Gfx/GfxImageCodec.h"
#include "Platform/Gfx/GfxRecordingDevice.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

using Bytes = std::vector<BYTE>;

// Appends v as four bytes, least significant first, the byte order the TGA, BMP and DDS headers
// built here expect; 0x1007 goes in as 07 10 00 00.
void Put32(Bytes& b, DWORD v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(BYTE(v >> (8 * i)));
}

// Low byte then high byte; bits of v above the sixteenth are dropped.
void Put16(Bytes& b, UINT v) {
    b.push_back(BYTE(v));
    b.push_back(BYTE(v >> 8));
}

// a is taken by value, so the caller's first vector is left as it was and the result is a copy
// with b's bytes after it.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A TGA header of the image type; a map length gives a colour map of entries of mapBits.
Bytes TgaHeader(BYTE type, UINT w, UINT h, BYTE bits, BYTE descriptor, UINT mapLength = 0, BYTE mapBits = 0) {
    // Byte 0 is the image ID length (none) and byte 1 marks a colour map only when mapLength is
    // nonzero. Then come the map's first index and length, the entry size, the x and y origins
    // (both 0), width, height, bits and descriptor, 18 bytes in all.
    Bytes b = {0, BYTE(mapLength ? 1 : 0), type};
    Put16(b, 0);
    Put16(b, mapLength);
    b.push_back(mapBits);
    for (UINT v : {0u, 0u, w, h})
        Put16(b, v);
    b.push_back(bits);
    b.push_back(descriptor);
    return b;
}

// A BMP with a 40-byte info header, the palette (as B, G, R, 0 words) or bit masks after it,
// then the pixel bytes as stored. A negative height stores the rows top first.
Bytes MakeBmp(int w, int h, UINT bits, DWORD compression, const std::vector<DWORD>& palette, const Bytes& pixels,
              const std::vector<DWORD>& masks = {}) {
    // Info header fields in order: its size of 40, width, height (a negative height is stored as
    // its two's-complement DWORD), planes, bit count, compression, image size, 2835 pixels per
    // metre on both axes, colours used, important colours.
    Bytes info;
    for (DWORD v : {40u, DWORD(w), DWORD(h)})
        Put32(info, v);
    Put16(info, 1);
    Put16(info, bits);
    for (DWORD v : {compression, DWORD(pixels.size()), 2835u, 2835u, DWORD(palette.size()), 0u})
        Put32(info, v);
    // Bit masks, given only for compression 3 here, follow the 40-byte header directly, ahead of
    // any palette.
    for (DWORD v : masks)
        Put32(info, v);
    for (DWORD v : palette)
        Put32(info, v & 0xffffff);
    // The pixel offset counts the 14-byte file header plus the info header, masks and palette; an
    // 8-bit image with four palette entries gives 14 + 40 + 16 = 70.
    const DWORD offset = DWORD(14 + info.size());
    Bytes b = {'B', 'M'};
    // File size, two reserved words (zero), then the offset of the pixel bytes.
    for (DWORD v : {DWORD(offset + pixels.size()), 0u, offset})
        Put32(b, v);
    return Cat(Cat(b, info), pixels);
}

// The bytes stb's writers give (TGA run-length encoded, BMP 24-bit or 32-bit with a version-4
// header) for RGB(A) pixels.
Bytes Written(bool isTga, UINT w, UINT h, int channels, const std::vector<BYTE>& rgba) {
    Bytes out;
    // A lambda without captures converts to the plain function pointer stb's writer takes; the
    // vector reaches it through the context pointer.
    auto append = [](void* context, void* data, int size) {
        Bytes* o = static_cast<Bytes*>(context);
        o->insert(o->end(), static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
    };
    if (isTga)
        stbi_write_tga_to_func(append, &out, int(w), int(h), channels, rgba.data());
    else
        stbi_write_bmp_to_func(append, &out, int(w), int(h), channels, rgba.data());
    return out;
}

Bytes MakeJpeg(UINT w, UINT h, int channels, const std::vector<BYTE>& pixels) {
    Bytes out;
    stbi_write_jpg_to_func([](void* context, void* data, int size) {
        Bytes* o = static_cast<Bytes*>(context);
        o->insert(o->end(), static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
    }, &out, int(w), int(h), channels, pixels.data(), 100);
    return out;
}

// A TGA file of 32-bit BGRA pixels given top row first; bottomUp stores the rows reversed,
// as the format's default origin does.
Bytes MakeTga(UINT w, UINT h, const std::vector<DWORD>& topFirst, bool bottomUp) {
    // Type 2 is uncompressed true colour; bytes 12 to 15 hold width and height low byte first.
    // Descriptor 0x08 declares 8 attribute bits with the bottom-left origin, and 0x28 adds bit 5
    // for a top-left origin.
    Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTE(w), BYTE(w >> 8), BYTE(h), BYTE(h >> 8), 32,
               BYTE(bottomUp ? 0x08 : 0x28)};
    for (UINT row = 0; row < h; ++row) {
        // With bottomUp the first stored row is the image's last one: for h = 2, file row 0 reads
        // source row 1.
        const UINT source = bottomUp ? h - 1 - row : row;
        for (UINT x = 0; x < w; ++x)
            Put32(b, topFirst[source * w + x]);
    }
    return b;
}

Bytes MakePng(UINT w, UINT h, int channels, BYTE value) {
    // Every channel of every pixel holds the same value, so the image is flat and any resampling
    // should keep it flat.
    std::vector<BYTE> pixels(size_t(w) * h * channels, value);
    Bytes out;
    stbi_write_png_to_func([](void* context, void* data, int size) {
        Bytes* o = static_cast<Bytes*>(context);
        o->insert(o->end(), static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
    }, &out, int(w), int(h), channels, pixels.data(), int(w) * channels);
    return out;
}

// The DDS pixel-format fields after its size field: flags, FourCC, RGB bit count, then the red,
// green, blue and alpha masks.
struct DdsFormat {
    DWORD flags, fourCC, bits, r, g, b, a;
};
// Flag 0x4 says the FourCC field names the format; the bit count and masks are left zero.
constexpr DdsFormat DDS_DXT1 = {0x4, D3DFMT_DXT1, 0, 0, 0, 0, 0};
constexpr DdsFormat DDS_DXT5 = {0x4, D3DFMT_DXT5, 0, 0, 0, 0, 0};
// 0x41 combines the alpha-present bit (0x1) and the RGB bit (0x40); the masks describe 32-bit
// pixels with alpha in the top byte.
constexpr DdsFormat DDS_ARGB = {0x41, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000};

Bytes MakeDds(UINT w, UINT h, UINT mips, const DdsFormat& f, const Bytes& data, DWORD caps2 = 0) {
    Bytes b = {'D', 'D', 'S', ' '};
    // The header size, 124, follows the 4-byte magic; with the 31 DWORDs written below the pixel
    // data starts at byte 128.
    Put32(b, 124);
    // 0x1007 marks caps, height, width and pixel format as valid; 0x20000 adds the mip-count flag
    // only when more than one level is declared.
    Put32(b, 0x1007 | (mips > 1 ? 0x20000 : 0));
    Put32(b, h);
    Put32(b, w);
    // Pitch and depth are both left 0.
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, mips);
    // Eleven reserved DWORDs come before the pixel-format block.
    for (int i = 0; i < 11; ++i)
        Put32(b, 0);
    // The pixel-format block's own size.
    Put32(b, 32);
    Put32(b, f.flags);
    Put32(b, f.fourCC);
    Put32(b, f.bits);
    Put32(b, f.r);
    Put32(b, f.g);
    Put32(b, f.b);
    Put32(b, f.a);
    // 0x1000 is the texture caps bit; caps2 carries the cube-map bits when a test asks for them.
    Put32(b, 0x1000);
    Put32(b, caps2);
    // caps3, caps4 and the final reserved DWORD.
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// count pixels of one colour as 32-bit words; 16 fills a 4 x 4 A8R8G8B8 level of 64 bytes.
Bytes Solid32(UINT count, DWORD color) {
    Bytes b;
    for (UINT i = 0; i < count; ++i)
        Put32(b, color);
    return b;
}

// Each test gets a new recording device, created before it and released after it, so no texture or
// state carries over between tests.
class GfxTextureLoader : public ::testing::Test {
protected:
    void SetUp() override { device = CGfxRecordingDevice::Create(64, 64); }
    void TearDown() override { device->Release(); }

    // Asks for the same size in both directions, keeps the file's own format (D3DFMT_UNKNOWN), and
    // builds mip levels with a dithered triangle filter. A failed HRESULT is recorded, but the
    // pointer is still returned so callers can ASSERT on null.
    CGfxTexture* Load(const Bytes& file, UINT size = D3DX_DEFAULT, UINT mips = D3DX_DEFAULT) {
        CGfxTexture* texture = nullptr;
        const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), size, size,
                                                               mips, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                               D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, 0, nullptr,
                                                               nullptr, &texture);
        EXPECT_EQ(hr, D3D_OK);
        return texture;
    }

    // Converts the whole level (of the given cube face) to B, G, R, A bytes and reads the four at
    // (y * width + x) * 4 as a DWORD, which on a little-endian machine compares as 0xAARRGGBB: red
    // reads 0xffff0000.
    static DWORD Pixel(CGfxBaseTexture* texture, UINT level, UINT x, UINT y, UINT face = 0) {
        std::vector<BYTE> bgra;
        GfxToBGRA(texture->GetFormat(), texture->LevelMemory(face, level), texture->GetLevelWidth(level),
                  texture->GetLevelHeight(level), &bgra);
        DWORD c;
        std::memcpy(&c, &bgra[(size_t(y) * texture->GetLevelWidth(level) + x) * 4], 4);
        return c;
    }

    CGfxRecordingDevice* device = nullptr;
};

TEST_F(GfxTextureLoader, TgaRowsComeOutTopFirstWhateverTheFileOrigin) {
    // Four pixels A, B, C, D in file order; the descriptor's bits 4 and 5 place them.
    const std::vector<DWORD> stored = {0xffff0000, 0xff00ff00, 0x800000ff, 0xffffffff};
    // Bit 4 of the descriptor puts the origin at the right, bit 5 at the top. For bottom left the
    // first stored row is the bottom one, so the top row reads C, D: indices 2 and 3.
    const struct {
        BYTE descriptor;
        const char* origin;
        int topFirst[4];   // indices into stored, top row first
    } cases[] = {{0x08, "bottom left", {2, 3, 0, 1}},
                 {0x28, "top left", {0, 1, 2, 3}},
                 {0x18, "bottom right", {3, 2, 1, 0}},
                 {0x38, "top right", {1, 0, 3, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin);
        Bytes file = TgaHeader(2, 2, 2, 32, c.descriptor);
        for (DWORD pixel : stored)
            Put32(file, pixel);
        CGfxTexture* texture = Load(file);
        ASSERT_NE(texture, nullptr);
        // A 32-bit TGA keeps its alpha, so the texture gets an alpha format rather than X8R8G8B8.
        EXPECT_EQ(texture->GetFormat(), D3DFMT_A8R8G8B8);
        // i % 2 is the column and i / 2 the row of the 2 x 2 image.
        for (UINT i = 0; i < 4; ++i)
            EXPECT_EQ(Pixel(texture, 0, i % 2, i / 2), stored[c.topFirst[i]]) << i;
        // Default mips on 2 x 2 give two levels, 2 x 2 and 1 x 1.
        EXPECT_EQ(texture->GetLevelCount(), 2u);
        texture->Release();
    }
}

TEST_F(GfxTextureLoader, TgaEncodingsAndBmpVariantsDecodeToTheirPixels) {
    // Expected colours are written as 0xAARRGGBB, the way Pixel reads them.
    constexpr DWORD K = 0xff000000, R = 0xffff0000, G = 0xff00ff00, B = 0xff0000ff, W = 0xffffffff;
    // A pattern with runs and single pixels, so that a run-length writer uses both packet kinds.
    const UINT pw = 7, ph = 3;
    std::vector<BYTE> rgba;
    std::vector<DWORD> pattern;
    for (UINT i = 0; i < pw * ph; ++i) {
        // The first nine pixels are one red run, then every third pixel is green and the rest are
        // half-alpha colours that differ from each other; i = 10 gives 0x80000000 | 0x646e78.
        const DWORD color = i < 9 ? R : (i % 3 == 0 ? G : DWORD(0x80000000 | (i * 0x0a0b0c)));
        pattern.push_back(color);
        // Shifts 16, 8, 0, 24 take R, G, B, A in the byte order stb's writers read.
        for (int shift : {16, 8, 0, 24})
            rgba.push_back(BYTE(color >> shift));
    }
    std::vector<BYTE> rgb;
    // Dropping every fourth byte removes alpha for the 3-channel writer.
    for (size_t i = 0; i < rgba.size(); ++i)
        if (i % 4 != 3)
            rgb.push_back(rgba[i]);
    // The 24-bit BMP stores no alpha, so its expected pixels are the pattern made opaque.
    std::vector<DWORD> opaquePattern = pattern;
    for (DWORD& color : opaquePattern)
        color |= 0xff000000;

    // Run of 4 crossing from the bottom row into the top one, then a raw packet of 2.
    Bytes rle = TgaHeader(10, 3, 2, 24, 0);
    // 0x83 is a run packet (high bit set) of 3 + 1 = 4 pixels of B, G, R = 0, 0, 255, red; 0x01 is
    // a raw packet of 2 pixels, green then blue. With the bottom-left origin, the bottom row is R
    // R R and the top row R G B.
    rle.insert(rle.end(), {0x83, 0, 0, 255, 0x01, 0, 255, 0, 255, 0, 0});
    // Type 1 with two 24-bit map entries stored as B, G, R: entry 0 is red and entry 1 is blue.
    // Descriptor 0x20 stores the row top first, and the indices 1, 0 give B, R.
    Bytes mapped = Cat(TgaHeader(1, 3, 1, 8, 0x20, 2, 24), {0, 0, 255, 255, 0, 0});
    mapped.insert(mapped.end(), {1, 0, 7});   // 7 lies outside the map: its first entry
    // Type 3 at 16 bits stores grey then alpha: 0x40 with alpha 0xff gives 0xff404040, and 0x80
    // with alpha 0 gives 0x00808080.
    Bytes grey = Cat(TgaHeader(3, 2, 1, 16, 0x28), {0x40, 0xff, 0x80, 0x00});

    // Entries are 0x00RRGGBB; MakeBmp stores each as B, G, R, 0.
    const std::vector<DWORD> palette = {0x000000, 0xff0000, 0x00ff00, 0x0000ff};
    const struct {
        const char* name;
        Bytes file;
        UINT w, h;
        D3DFORMAT format;
        std::vector<DWORD> topFirst;
    } cases[] = {
        {"tga run-length from a writer", Written(true, pw, ph, 4, rgba), pw, ph, D3DFMT_A8R8G8B8, pattern},
        {"tga packets crossing rows", rle, 3, 2, D3DFMT_X8R8G8B8, {R, G, B, R, R, R}},
        {"tga colour-mapped", mapped, 3, 1, D3DFMT_X8R8G8B8, {B, R, R}},
        {"tga grey with alpha", grey, 2, 1, D3DFMT_A8R8G8B8, {0xff404040, 0x00808080}},
        {"bmp 24-bit from a writer", Written(false, pw, ph, 3, rgb), pw, ph, D3DFMT_X8R8G8B8, opaquePattern},
        {"bmp 32-bit version 4 from a writer", Written(false, pw, ph, 4, rgba), pw, ph, D3DFMT_A8R8G8B8, pattern},
        {"bmp 8-bit top-down", MakeBmp(3, -2, 8, 0, palette, {1, 2, 3, 0, 0, 1, 2, 0}), 3, 2, D3DFMT_X8R8G8B8,
         {R, G, B, K, R, G}},
        {"bmp 4-bit", MakeBmp(3, 1, 4, 0, palette, {0x12, 0x30, 0, 0}), 3, 1, D3DFMT_X8R8G8B8, {R, G, B}},
        {"bmp 1-bit", MakeBmp(3, 1, 1, 0, {0x000000, 0xffffff}, {0xa0, 0, 0, 0}), 3, 1, D3DFMT_X8R8G8B8, {W, K, W}},
        {"bmp 16-bit 5-5-5", MakeBmp(2, 1, 16, 0, {}, {0x00, 0x7c, 0x1f, 0x00}), 2, 1, D3DFMT_X8R8G8B8, {R, B}},
        {"bmp 16-bit 5-6-5 bit fields", MakeBmp(2, 1, 16, 3, {}, {0xe0, 0x07, 0x00, 0xf8}, {0xf800, 0x07e0, 0x001f}),
         2, 1, D3DFMT_X8R8G8B8, {G, R}},
        {"bmp 32-bit with alpha zero everywhere", MakeBmp(1, 1, 32, 0, {}, {0x10, 0x20, 0x30, 0}), 1, 1,
         D3DFMT_A8R8G8B8, {0xff302010}},
        // Bottom row: red, a delta skipping two pixels (palette entry 0), blue, end of line. Top
        // row: an absolute run of three with its pad byte, a run of one, end of bitmap.
        {"bmp rle8", MakeBmp(4, 2, 8, 1, palette, {1, 1, 0, 2, 2, 0, 1, 3, 0, 0, 0, 3, 2, 3, 2, 0, 1, 1, 0, 1}), 4, 2,
         D3DFMT_X8R8G8B8, {G, B, G, R, R, K, K, B}},
        {"bmp rle4", MakeBmp(4, 2, 4, 2, palette, {4, 0x12, 0, 0, 0, 3, 0x30, 0x10, 1, 0x20, 0, 1}), 4, 2,
         D3DFMT_X8R8G8B8, {B, K, R, G, R, G, R, G}},
    };
    // Each case is checked for its format, its exact size and every pixel, with the case name
    // traced so a failure shows which file it came from.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // D3DX_DEFAULT_NONPOW2 keeps sizes such as 7 x 3 unchanged, so level 0 holds the file's
        // own pixels with no resampling.
        CGfxTexture* texture = Load(c.file, D3DX_DEFAULT_NONPOW2);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetFormat(), c.format);
        ASSERT_EQ(texture->GetLevelWidth(0), c.w);
        ASSERT_EQ(texture->GetLevelHeight(0), c.h);
        for (UINT i = 0; i < c.w * c.h; ++i)
            EXPECT_EQ(Pixel(texture, 0, i % c.w, i / c.w), c.topFirst[i]) << "pixel " << i;
        texture->Release();
    }
}

TEST_F(GfxTextureLoader, Tga16BitPixelsCarryAlphaWhenTheDescriptorDeclaresIt) {
    // Blue with the top bit set, red without it.
    const Bytes pixels = {0x1f, 0x80, 0x00, 0x7c};
    // 0x801f is blue with bit 15 set and 0x7c00 is red with it clear; descriptor 0x21 declares one
    // alpha bit and a top-left origin, so bit 15 becomes full or zero alpha.
    CGfxTexture* withAlpha = Load(Cat(TgaHeader(2, 2, 1, 16, 0x21), pixels));
    ASSERT_NE(withAlpha, nullptr);
    EXPECT_EQ(withAlpha->GetFormat(), D3DFMT_A8R8G8B8);
    EXPECT_EQ(Pixel(withAlpha, 0, 0, 0), 0xff0000ffu);
    EXPECT_EQ(Pixel(withAlpha, 0, 1, 0), 0x00ff0000u);
    withAlpha->Release();

    // Descriptor 0x20 declares no alpha bits, so bit 15 is ignored and red comes out opaque.
    CGfxTexture* opaque = Load(Cat(TgaHeader(2, 2, 1, 16, 0x20), pixels));
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(opaque->GetFormat(), D3DFMT_X8R8G8B8);
    EXPECT_EQ(Pixel(opaque, 0, 1, 0), 0xffff0000u);
    opaque->Release();
}

TEST_F(GfxTextureLoader, PngSizeRoundsUpToPowersOfTwoUnlessAskedNotTo) {
    const struct {
        UINT size;
        UINT mips;
        UINT wantWidth, wantHeight, wantLevels;
    } cases[] = {{D3DX_DEFAULT, D3DX_DEFAULT, 4, 8, 4},
                 {D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT, 3, 5, 3},
                 {D3DX_DEFAULT, 1, 4, 8, 1}};
    const Bytes png = MakePng(3, 5, 3, 200);
    for (const auto& c : cases) {
        CGfxTexture* texture = Load(png, c.size, c.mips);
        ASSERT_NE(texture, nullptr);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, c.wantWidth);
        EXPECT_EQ(desc.Height, c.wantHeight);
        EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(texture->GetLevelCount(), c.wantLevels);
        // A flat image stays flat through resampling and every mip level.
        EXPECT_EQ(Pixel(texture, c.wantLevels - 1, 0, 0), 0xffc8c8c8u);
        texture->Release();
    }
    // An empty image-data chunk before the real one (after the 8-byte signature and the
    // 25-byte header chunk) changes nothing.
    Bytes withEmptyChunk = MakePng(2, 2, 4, 100);
    // A chunk of length zero, type IDAT, and its 4-byte CRC.
    const Bytes emptyChunk = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xaf, 0x06, 0x1e};
    // Offset 33 is 8 signature bytes plus the 25-byte header chunk (length, type, 13 data bytes,
    // CRC).
    withEmptyChunk.insert(withEmptyChunk.begin() + 33, emptyChunk.begin(), emptyChunk.end());
    for (const Bytes& file : {MakePng(2, 2, 4, 100), withEmptyChunk}) {
        CGfxTexture* withAlpha = Load(file);
        ASSERT_NE(withAlpha, nullptr);
        EXPECT_EQ(withAlpha->GetFormat(), D3DFMT_A8R8G8B8);
        // Value 100 (0x64) is written to all four channels, alpha included.
        EXPECT_EQ(Pixel(withAlpha, 0, 1, 1), 0x64646464u);
        withAlpha->Release();
    }
}

TEST_F(GfxTextureLoader, JpegDecodesOpaqueInColourAndGrey) {
    // Left half red, right half blue, 16 x 8: two flat 8 x 8 blocks survive compression nearly exactly.
    std::vector<BYTE> rgb;
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 16; ++x)
            rgb.insert(rgb.end(), {BYTE(x < 8 ? 255 : 0), 0, BYTE(x < 8 ? 0 : 255)});
    const struct {
        const char* name;
        Bytes file;
        DWORD left, right;
    } cases[] = {{"colour", MakeJpeg(16, 8, 3, rgb), 0xffff0000, 0xff0000ff},
                 {"grey", MakeJpeg(16, 8, 1, std::vector<BYTE>(128, 0x80)), 0xff808080, 0xff808080}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGfxTexture* texture = Load(c.file, D3DX_DEFAULT_NONPOW2, 1);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetFormat(), D3DFMT_X8R8G8B8);
        // x = 2 lies in the red block and x = 13 in the blue one; row 4 is the middle of the 8
        // rows.
        for (const auto& [x, want] : {std::pair<UINT, DWORD>{2, c.left}, {13, c.right}}) {
            const DWORD got = Pixel(texture, 0, x, 4);
            // Each of the four bytes may differ by up to 3, enough to absorb JPEG rounding.
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(int((got >> shift) & 0xff), int((want >> shift) & 0xff), 3) << std::hex << got;
        }
        texture->Release();
    }
}

TEST_F(GfxTextureLoader, DdsKeepsItsFormatBlocksAndMipLevels) {
    // DXT1: colour 0 pure red, colour 1 pure blue, every index 0.
    const Bytes redBlock = {0x00, 0xf8, 0x1f, 0x00, 0, 0, 0, 0};
    CGfxTexture* dxt1 = Load(MakeDds(4, 4, 1, DDS_DXT1, redBlock));
    ASSERT_NE(dxt1, nullptr);
    EXPECT_EQ(dxt1->GetFormat(), D3DFMT_DXT1);
    // The compressed block of level 0 is kept byte for byte rather than decoded and encoded again.
    EXPECT_EQ(dxt1->LevelMemory(0, 0), redBlock);
    // A 4 x 4 texture with default mips has three levels: 4 x 4, 2 x 2, 1 x 1.
    EXPECT_EQ(dxt1->GetLevelCount(), 3u);
    EXPECT_EQ(Pixel(dxt1, 0, 3, 3), 0xffff0000u);
    EXPECT_EQ(Pixel(dxt1, 2, 0, 0), 0xffff0000u);   // generated level, compressed again
    dxt1->Release();

    // DXT5: alpha endpoints 0x40 and 0x10, every alpha index 0; colour block green.
    const Bytes alphaBlock = {0x40, 0x10, 0, 0, 0, 0, 0, 0, 0xe0, 0x07, 0xe0, 0x07, 0, 0, 0, 0};
    CGfxTexture* dxt5 = Load(MakeDds(4, 4, 1, DDS_DXT5, alphaBlock), D3DX_DEFAULT, 1);
    ASSERT_NE(dxt5, nullptr);
    // Alpha index 0 picks the first endpoint, 0x40, and 0x07e0 is pure green in 5-6-5, giving
    // 0x4000ff00.
    EXPECT_EQ(Pixel(dxt5, 0, 1, 2), 0x4000ff00u);
    dxt5->Release();

    // A8R8G8B8 with its own levels: the file's second level is used, not a generated one.
    Bytes levels = Solid32(16, 0xff0000ff);
    const Bytes second = Solid32(4, 0xff00ff00), third = Solid32(1, 0xffff0000);
    levels.insert(levels.end(), second.begin(), second.end());
    levels.insert(levels.end(), third.begin(), third.end());
    CGfxTexture* argb = Load(MakeDds(4, 4, 3, DDS_ARGB, levels));
    ASSERT_NE(argb, nullptr);
    EXPECT_EQ(argb->GetFormat(), D3DFMT_A8R8G8B8);
    EXPECT_EQ(Pixel(argb, 0, 0, 0), 0xff0000ffu);
    EXPECT_EQ(Pixel(argb, 1, 1, 1), 0xff00ff00u);
    EXPECT_EQ(Pixel(argb, 2, 0, 0), 0xffff0000u);
    argb->Release();
}

TEST_F(GfxTextureLoader, MalformedFilesFailCleanly) {
    const Bytes png = MakePng(8, 8, 3, 1);
    const Bytes dds = MakeDds(8, 8, 1, DDS_ARGB, Solid32(64, 0xffffffff));
    const Bytes tga = MakeTga(2, 2, std::vector<DWORD>(4, 0xff102030), false);
    const Bytes tgaRle = Written(true, 4, 4, 4, std::vector<BYTE>(64, 7));
    const Bytes bmp = Written(false, 3, 2, 3, std::vector<BYTE>(18, 9));
    const Bytes jpeg = MakeJpeg(32, 32, 3, std::vector<BYTE>(32 * 32 * 3, 77));
    // The same file claiming the largest size allowed: the data ends after its first blocks.
    Bytes jpegHuge = jpeg;
    // Searches for the baseline start-of-frame marker 0xff 0xc0. After the marker come a 2-byte
    // length and a precision byte, so height is at +5 and width at +7, both big-endian, and both
    // are set to 0x4000 (16384).
    for (size_t i = 0; i + 8 < jpegHuge.size(); ++i) {
        if (jpegHuge[i] == 0xff && jpegHuge[i + 1] == 0xc0) {   // start of frame: height, width at +5
            jpegHuge[i + 5] = 0x40, jpegHuge[i + 6] = 0x00, jpegHuge[i + 7] = 0x40, jpegHuge[i + 8] = 0x00;
            break;
        }
    }
    Bytes pngHugeChunk = png;
    // Byte 33 is the first byte of the next chunk's big-endian length, so 0x7f raises it to at
    // least 0x7f000000.
    pngHugeChunk[33] = 0x7f;   // the length of the chunk after the header
    Bytes pngWide = png;
    // The header chunk's width is big-endian at bytes 16 to 19; 0x4e20 is 20000.
    pngWide[16] = 0, pngWide[17] = 0, pngWide[18] = 0x4e, pngWide[19] = 0x20;   // IHDR width
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"garbage", Bytes(100, 0x5a)},
        {"truncated png", Bytes(png.begin(), png.begin() + long(png.size() / 2))},
        {"dds magic only", Bytes{'D', 'D', 'S', ' '}},
        {"truncated dds header", Bytes(dds.begin(), dds.begin() + 60)},
        {"truncated dds data", Bytes(dds.begin(), dds.end() - 4)},
        {"dds missing mip level", MakeDds(8, 8, 4, DDS_ARGB, Solid32(64, 0))},
        {"dds zero size", MakeDds(0, 8, 1, DDS_ARGB, {})},
        {"dds huge size", MakeDds(0x7fffffff, 0x7fffffff, 1, DDS_ARGB, {})},
        {"dds unknown format", MakeDds(4, 4, 1, {0x4, GfxMakeFourCC('A', 'T', 'I', '2'), 0, 0, 0, 0, 0}, Bytes(16))},
        {"dds partial cube", MakeDds(4, 4, 1, DDS_ARGB, Solid32(16 * 6, 0), 0x200 | 0x400)},
        // Sizes come from the header and are checked against the bytes before any decoding.
        {"tga header only", TgaHeader(2, 2, 2, 32, 0x28)},
        {"tga raw cut short", Bytes(tga.begin(), tga.end() - 1)},
        {"tga run-length cut short", Bytes(tgaRle.begin(), tgaRle.end() - 1)},
        {"tga colour map cut short", Cat(TgaHeader(1, 1, 1, 8, 0, 256, 24), Bytes(100))},
        {"tga of 8192 x 8192 in 22 bytes", Cat(TgaHeader(10, 8192, 8192, 32, 0), Bytes(4))},
        {"tga zero width", TgaHeader(2, 0, 4, 32, 0)},
        {"bmp cut short", Bytes(bmp.begin(), bmp.end() - 4)},
        {"bmp of 4194307 x 2", MakeBmp(4194307, 2, 24, 0, {}, Bytes(64))},
        {"bmp rle8 ending early", MakeBmp(4, 2, 8, 1, {0, 0xff}, {4, 1, 0, 0})},
        {"bmp rle8 of 16384 x 16384 skipped by one code", MakeBmp(16384, 16384, 8, 1, {0, 0xff}, {0, 1})},
        {"bmp palette image without a palette", MakeBmp(2, 1, 8, 0, {}, Bytes(4))},
        {"png declaring 20000 wide", pngWide},
        {"png chunk declaring 2 GB", pngHugeChunk},
        {"jpeg cut short", Bytes(jpeg.begin(), jpeg.begin() + long(jpeg.size() * 2 / 3))},
        {"jpeg of 16384 x 16384 with one block of data", jpegHuge},
        {"jpeg header only", Bytes(jpeg.begin(), jpeg.begin() + 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer starts non-null so the check below shows that the loader itself sets the
        // output to null on failure.
        CGfxTexture* texture = reinterpret_cast<CGfxTexture*>(1);
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, c.file.data(), UINT(c.file.size()), D3DX_DEFAULT,
                                                      D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                      D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
                  D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
    }
}

TEST_F(GfxTextureLoader, CubeTexturesTakeDdsFacesOrRepeatAPlainImage) {
    Bytes faces;
    for (DWORD face = 0; face < 6; ++face) {
        const Bytes one = Solid32(4, 0xff000000 | (face * 40));
        faces.insert(faces.end(), one.begin(), one.end());
    }
    CGfxCubeTexture* cube = nullptr;
    // caps2 0x200 marks a cube map and 0xfc00 sets the bits of all six faces; the failing "partial
    // cube" case sets only 0x400. The six 2 x 2 faces are stored one after another, face n filled
    // with 0xff000000 | n * 40.
    const Bytes dds = MakeDds(2, 2, 1, DDS_ARGB, faces, 0x200 | 0xfc00);
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(device, dds.data(), UINT(dds.size()), D3DX_DEFAULT, 1, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      &info, nullptr, &cube),
              D3D_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    for (UINT face = 0; face < 6; ++face)
        EXPECT_EQ(Pixel(cube, 0, 1, 1, face), 0xff000000u | (face * 40));
    cube->Release();

    // A plain 2 x 2 TGA has no faces of its own; the loader is expected to copy it into each of
    // the six.
    const Bytes tga = MakeTga(2, 2, {0xff123456, 0xff123456, 0xff123456, 0xff123456}, false);
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(device, tga.data(), UINT(tga.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                                                      0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      nullptr, nullptr, &cube),
              D3D_OK);
    for (UINT face = 0; face < 6; ++face)
        EXPECT_EQ(Pixel(cube, 0, 0, 0, face), 0xff123456u);
    cube->Release();
}

}
