#pragma once
#include <functional>
#include <string>

#include "Platform/Gfx/GfxDevice.h"
#include "Platform/Math/D3DXTypes.h"

// What the renderer needs of the dynamic sky, which lives above it. The renderer owns the sky
// it is given (CPRender::SetSky) and draws it before the render layers while a level exists.
class CPSkyBase {
public:
    virtual ~CPSkyBase() = default;
    // The per-frame update and drawing; timeStep in seconds. During it the sky sets the fog
    // colour and range, calls CPRender::SetAmbient and CPRender::ApplyLights.
    virtual void Render(float timeStep) = 0;
    // Loads the sky from a file name such as "skyscape3.txt"; the sky adds its own folder.
    virtual bool Load(const std::string& fileName) = 0;
    // The sky's two start flags, set once the warm-up is done.
    virtual void SetStartFlags(int first, int second) = 0;

    // Makes a new, unloaded sky for CPRender::CreateSky; the sky's own code installs it.
    // Without it CreateSky leaves the level without a sky.
    static std::function<CPSkyBase*()> s_factory;

    // The device shared by the sky's drawables; CPRender::Start sets it before the post
    // effects are made, CPRender::Stop clears it.
    static IDirect3DDevice9* s_device;
};

// The sun's position as the sky last computed it (100 times the position of its sun quad), for the
// level's lens flare; zero until a sky has placed its sun.
extern D3DXVECTOR3 g_sunPosition;
