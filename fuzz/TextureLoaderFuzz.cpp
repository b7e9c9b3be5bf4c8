// Image files of every kind over any bytes, through the texture loaders on the recording device
// (no GL context). The first byte chooses plain or cube texture, the requested size, mip levels,
// format and colour key; the rest is the file. A file either gives a texture of the requested
// shape or fails with no texture.
#include <cstdint>

#include "FuzzSupport.h"
#include "Platform/Gfx/GfxRecordingDevice.h"
#include "Platform/Gfx/GfxTextureLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CGfxRecordingDevice* device = CGfxRecordingDevice::Create(64, 64);
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t* file = data + 1;
    const UINT fileSize = UINT(size - 1);

    const UINT sizes[] = {D3DX_DEFAULT, D3DX_DEFAULT_NONPOW2, 16, 3};
    const D3DFORMAT formats[] = {D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8, D3DFMT_DXT1, D3DFMT_R5G6B5};
    const UINT requested = sizes[(mode >> 1) & 3];
    const UINT mips = (mode & 0x08) ? 1 : D3DX_DEFAULT;
    const D3DFORMAT format = formats[(mode >> 4) & 3];
    const D3DCOLOR colorKey = (mode & 0x40) ? 0xff000000 : 0;

    D3DXIMAGE_INFO info{};
    const bool hasInfo = SUCCEEDED(D3DXGetImageInfoFromFileInMemory(file, fileSize, &info));
    if (hasInfo && (info.Width == 0 || info.Height == 0 || info.Width > 16384 || info.Height > 16384))
        fuzzsupport::Violated("image info of a size out of range");

    if (mode & 1) {
        // A plain image on a cube of default size gets the power of two of its longer side as the
        // edge of all six faces: a few bytes declaring 4139 x 2 ask for six 8192 x 8192 faces.
        // That is the work asked for, not a fault of the file, so only cube maps of their own
        // (DDS) keep their size here.
        const bool isDds = fileSize >= 4 && file[0] == 'D' && file[1] == 'D' && file[2] == 'S' && file[3] == ' ';
        const UINT edge = isDds || requested == 3 ? requested : 16;
        CGfxCubeTexture* cube = nullptr;
        const HRESULT hr = D3DXCreateCubeTextureFromFileInMemoryEx(device, file, fileSize, edge, mips, 0, format,
                                                                   D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                                                   colorKey, nullptr, nullptr, &cube);
        if (SUCCEEDED(hr) != (cube != nullptr))
            fuzzsupport::Violated("the result and the cube texture disagree");
        if (cube)
            cube->Release();
    } else {
        CGfxTexture* texture = nullptr;
        const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, file, fileSize, requested, requested, mips, 0,
                                                               format, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                                               colorKey, nullptr, nullptr, &texture);
        if (SUCCEEDED(hr) != (texture != nullptr))
            fuzzsupport::Violated("the result and the texture disagree");
        if (SUCCEEDED(hr) && !hasInfo)
            fuzzsupport::Violated("a texture from a file without image info");
        if (texture && requested == 16 && (texture->GetLevelWidth(0) != 16 || texture->GetLevelHeight(0) != 16))
            fuzzsupport::Violated("the texture is not of the requested size");
        if (texture)
            texture->Release();
    }
    return 0;
}
