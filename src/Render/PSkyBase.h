#pragma once
#include "Platform/Gfx/GfxDevice.h"

// What the renderer needs of the dynamic sky, which lives above it. The renderer owns the sky
// it is given (CPRender::SetSky) and draws it before the render layers while a level exists.
class CPSkyBase {
public:
    virtual ~CPSkyBase() = default;
    // The per-frame update and drawing; timeStep in seconds. During it the sky sets the fog
    // colour and range, calls CPRender::SetAmbient and CPRender::ApplyLights.
    virtual void Render(float timeStep) = 0;

    // The device shared by the sky's drawables; CPRender::Start sets it before the post
    // effects are made, CPRender::Stop clears it.
    static IDirect3DDevice9* s_device;
};
