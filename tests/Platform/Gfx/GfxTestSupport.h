#pragma once
// What the graphics tests share: their fixture files and the device they draw on.
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/Gfx/GfxTypes.h"

// The text of an effect file under tests/Platform/Gfx/fx; empty when it cannot be read.
inline std::string ReadFxFixture(const char* name) {
    std::ifstream file(std::string(QUELLRUN_SOURCE_DIR) + "/tests/Platform/Gfx/fx/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A windowed A8R8G8B8 back buffer of width x height with a D16 depth buffer, presented at once.
inline D3DPRESENT_PARAMETERS GfxTestParams(UINT width, UINT height, HWND window) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}
