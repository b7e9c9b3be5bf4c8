// Textures from image files in memory, checked through the recording device's memory copies.
#include "Platform/Gfx/GfxTextureLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/Gfx/GfxImageCodec.h"
#include "Platform/Gfx/GfxRecordingDevice.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

using Bytes = std::vector<BYTE>;

void Put32(Bytes& b, DWORD v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(BYTE(v >> (8 * i)));
}

// A TGA file of 32-bit BGRA pixels given top row first; bottomUp stores the rows reversed,
// as the format's default origin does.
Bytes MakeTga(UINT w, UINT h, const std::vector<DWORD>& topFirst, bool bottomUp) {
    Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTE(w), BYTE(w >> 8), BYTE(h), BYTE(h >> 8), 32,
               BYTE(bottomUp ? 0x08 : 0x28)};
    for (UINT row = 0; row < h; ++row) {
        const UINT source = bottomUp ? h - 1 - row : row;
        for (UINT x = 0; x < w; ++x)
            Put32(b, topFirst[source * w + x]);
    }
    return b;
}

Bytes MakePng(UINT w, UINT h, int channels, BYTE value) {
    std::vector<BYTE> pixels(size_t(w) * h * channels, value);
    Bytes out;
    stbi_write_png_to_func([](void* context, void* data, int size) {
        Bytes* o = static_cast<Bytes*>(context);
        o->insert(o->end(), static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
    }, &out, int(w), int(h), channels, pixels.data(), int(w) * channels);
    return out;
}

struct DdsFormat {
    DWORD flags, fourCC, bits, r, g, b, a;
};
constexpr DdsFormat DDS_DXT1 = {0x4, D3DFMT_DXT1, 0, 0, 0, 0, 0};
constexpr DdsFormat DDS_DXT5 = {0x4, D3DFMT_DXT5, 0, 0, 0, 0, 0};
constexpr DdsFormat DDS_ARGB = {0x41, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000};

Bytes MakeDds(UINT w, UINT h, UINT mips, const DdsFormat& f, const Bytes& data, DWORD caps2 = 0) {
    Bytes b = {'D', 'D', 'S', ' '};
    Put32(b, 124);
    Put32(b, 0x1007 | (mips > 1 ? 0x20000 : 0));
    Put32(b, h);
    Put32(b, w);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, mips);
    for (int i = 0; i < 11; ++i)
        Put32(b, 0);
    Put32(b, 32);
    Put32(b, f.flags);
    Put32(b, f.fourCC);
    Put32(b, f.bits);
    Put32(b, f.r);
    Put32(b, f.g);
    Put32(b, f.b);
    Put32(b, f.a);
    Put32(b, 0x1000);
    Put32(b, caps2);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes Solid32(UINT count, DWORD color) {
    Bytes b;
    for (UINT i = 0; i < count; ++i)
        Put32(b, color);
    return b;
}

class GfxTextureLoader : public ::testing::Test {
protected:
    void SetUp() override { device = CGfxRecordingDevice::Create(64, 64); }
    void TearDown() override { device->Release(); }

    CGfxTexture* Load(const Bytes& file, UINT size = D3DX_DEFAULT, UINT mips = D3DX_DEFAULT) {
        CGfxTexture* texture = nullptr;
        const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), size, size,
                                                               mips, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                               D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, 0, nullptr,
                                                               nullptr, &texture);
        EXPECT_EQ(hr, D3D_OK);
        return texture;
    }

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
    const std::vector<DWORD> pixels = {0xffff0000, 0xff00ff00, 0x800000ff, 0xffffffff};
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        CGfxTexture* texture = Load(MakeTga(2, 2, pixels, bottomUp));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetFormat(), D3DFMT_A8R8G8B8);
        EXPECT_EQ(Pixel(texture, 0, 0, 0), 0xffff0000u);
        EXPECT_EQ(Pixel(texture, 0, 1, 0), 0xff00ff00u);
        EXPECT_EQ(Pixel(texture, 0, 0, 1), 0x800000ffu);
        EXPECT_EQ(texture->GetLevelCount(), 2u);
        texture->Release();
    }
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
    CGfxTexture* withAlpha = Load(MakePng(2, 2, 4, 100));
    ASSERT_NE(withAlpha, nullptr);
    EXPECT_EQ(withAlpha->GetFormat(), D3DFMT_A8R8G8B8);
    EXPECT_EQ(Pixel(withAlpha, 0, 1, 1), 0x64646464u);
    withAlpha->Release();
}

TEST_F(GfxTextureLoader, DdsKeepsItsFormatBlocksAndMipLevels) {
    // DXT1: colour 0 pure red, colour 1 pure blue, every index 0.
    const Bytes redBlock = {0x00, 0xf8, 0x1f, 0x00, 0, 0, 0, 0};
    CGfxTexture* dxt1 = Load(MakeDds(4, 4, 1, DDS_DXT1, redBlock));
    ASSERT_NE(dxt1, nullptr);
    EXPECT_EQ(dxt1->GetFormat(), D3DFMT_DXT1);
    EXPECT_EQ(dxt1->LevelMemory(0, 0), redBlock);
    EXPECT_EQ(dxt1->GetLevelCount(), 3u);
    EXPECT_EQ(Pixel(dxt1, 0, 3, 3), 0xffff0000u);
    EXPECT_EQ(Pixel(dxt1, 2, 0, 0), 0xffff0000u);   // generated level, compressed again
    dxt1->Release();

    // DXT5: alpha endpoints 0x40 and 0x10, every alpha index 0; colour block green.
    const Bytes alphaBlock = {0x40, 0x10, 0, 0, 0, 0, 0, 0, 0xe0, 0x07, 0xe0, 0x07, 0, 0, 0, 0};
    CGfxTexture* dxt5 = Load(MakeDds(4, 4, 1, DDS_DXT5, alphaBlock), D3DX_DEFAULT, 1);
    ASSERT_NE(dxt5, nullptr);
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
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
