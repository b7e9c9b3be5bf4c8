/*
 * Loads one texture through D3DX into the managed pool, choosing which file to read by probing the
 * loose files in the texture folder. Load splits the specifier and checks that the file name stays
 * inside the folder. It then reads the chosen file and creates a 2D or cube texture on the
 * renderer's device. The destructor releases whatever was made and removes the manager's cache
 * entries for it.
 */
#include "Render/PTexture.h"


#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTokenizer.h"
#include "Platform/Gfx/GfxTextureLoader.h"
#include "Platform/System/DataFile.h"
#include "Platform/System/PathResolver.h"
#include "Render/PDxError.h"
#include "Render/PRender.h"
#include "Render/PTextureManager.h"

namespace {

constexpr const char* FOLDER = "Data\\Textures\\";

// The loose-file test: only the disk counts here, never the pack archives.
bool IsLooseFile(const std::string& path) {
    return CanOpenDataFile("Render", ResolveReadPath(path));
}

}  // namespace

CPTexture::~CPTexture() {
    // A "VIDEO" texture's Direct3D texture belongs to the video player that named it so.
    if (m_spec == "VIDEO")
        return;
    if (m_texture)
        m_texture->Release();
    if (m_cubeTexture)
        m_cubeTexture->Release();
    if (CPTextureManager* manager = CPTextureManager::GetInstance())
        manager->RemoveTexture(this);
}

IDirect3DBaseTexture9* CPTexture::GetBaseTexture() const {
    if (m_isCube)
        return m_cubeTexture;
    return m_texture;
}

std::string CPTexture::ChooseFilePath(const std::string& fileName) {
    // The last three characters are swapped for the extension: "wall.tga" tries "wall.tga", then
    // "wall.jpg", and falls back to "wall.png" without a check. A name under three characters
    // keeps all of it, so "ab" gives "abjpg".
    const std::string base = fileName.size() < 3 ? fileName : fileName.substr(0, fileName.size() - 3);
    const std::string named = FOLDER + fileName;
    if (IsLooseFile(named))
        return named;
    const std::string jpg = FOLDER + base + "jpg";
    if (IsLooseFile(jpg))
        return jpg;
    return FOLDER + base + "png";
}

bool CPTexture::Load(const std::string& specifier) {
    CPTokenizer tokenizer(specifier, ",", true);
    std::string fileName;
    tokenizer.NextToken(fileName);
    // Set before any check, so the class name and the destructor's cache removal use it even after
    // a failed load.
    m_spec = specifier;

    // D3DX_DEFAULT asks for a full mip chain; "nomip" cuts it to one level.
    UINT mipLevels = D3DX_DEFAULT;
    std::string flag;
    // Flags after the name may come in any order, and unknown ones are ignored.
    while (tokenizer.NextToken(flag)) {
        if (flag == "nomip")
            mipLevels = 1;
        else if (flag == "cube")
            m_isCube = true;
    }

    if (!IsContainedFileName(fileName)) {
        LogWarning("Render", "texture %s: the file name leaves the texture folder", QuoteForLog(specifier).c_str());
        return false;
    }
    CPInputFile file(ChooseFilePath(fileName), false);
    if (FAILED(file.Load())) {
        LogWarning("Render", "texture %s: cannot be read", QuoteForLog(specifier).c_str());
        return false;
    }

    CPRender* render = CPRender::GetInstance();
    IDirect3DDevice9* device = render ? render->GetDevice() : nullptr;
    // With no device no texture is made, and no warning is logged.
    if (!device)
        return false;

    HRESULT hr;
    if (m_isCube) {
        hr = D3DXCreateCubeTextureFromFileInMemoryEx(device, file.GetData(), file.GetSize(), D3DX_DEFAULT, mipLevels,
                                                     0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                     D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, 0, nullptr, nullptr,
                                                     &m_cubeTexture);
    } else {
        hr = D3DXCreateTextureFromFileInMemoryEx(device, file.GetData(), file.GetSize(), D3DX_DEFAULT, D3DX_DEFAULT,
                                                 mipLevels, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                 D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, 0, nullptr, nullptr,
                                                 &m_texture);
    }
    // Both pointers are cleared, so GetBaseTexture and the destructor find nothing to use or
    // release.
    if (FAILED(hr)) {
        m_texture = nullptr;
        m_cubeTexture = nullptr;
        LogDxError("PTexture", __LINE__, hr);
        return false;
    }

    IDirect3DBaseTexture9* texture = GetBaseTexture();
    // Level 0 is the full-size image; for a cube map it is the size of one face.
    m_width = static_cast<int>(texture->GetLevelWidth(0));
    m_height = static_cast<int>(texture->GetLevelHeight(0));

    // On a managed texture SetLOD makes that level the most detailed one kept in video memory. The
    // call is skipped for cube maps, for single-level textures and when g_texlod is -1.
    if (!m_isCube && mipLevels != 1 && g_texlod != -1)
        m_texture->SetLOD(static_cast<DWORD>(g_texlod));
    return true;
}
