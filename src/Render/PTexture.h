#pragma once
#include <string>

#include "Core/Base/PObject.h"
#include "Platform/Gfx/GfxDevice.h"

// One texture, 2D or cube map, read from Data\Textures and named by a texture specifier: a file
// name followed by optional comma-separated flags, "nomip" (a single level) and "cube" (a cube
// map). Made only by CPTextureManager, which caches it by specifier without counting; the
// destructor removes the cache entry.
class CPTexture : public CPObject {
public:
    CPTexture() = default;
    ~CPTexture() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPTexture - " + m_spec; }

    // True when the Direct3D texture was made on the renderer's device. The file is the named
    // one when it lies loose on disk, else its "jpg" variant when that does, else its "png"
    // variant, which is read from disk or from a pack archive.
    bool Load(const std::string& specifier);

    // The path Load reads for that file name (see Load).
    static std::string ChooseFilePath(const std::string& fileName);

    // The cube texture for a cube map, else the 2D texture; null when none was made.
    IDirect3DBaseTexture9* GetBaseTexture() const;
    IDirect3DTexture9* GetTexture() const { return m_texture; }
    IDirect3DCubeTexture9* GetCubeTexture() const { return m_cubeTexture; }
    const std::string& GetSpec() const { return m_spec; }
    bool IsCube() const { return m_isCube; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

private:
    IDirect3DTexture9* m_texture = nullptr;
    IDirect3DCubeTexture9* m_cubeTexture = nullptr;
    std::string m_spec;
    bool m_isCube = false;
    int m_width = 0;
    int m_height = 0;
};
