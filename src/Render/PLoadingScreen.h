#pragma once
#include "Platform/Gfx/GfxDevice.h"

// The loading screen shown outside the normal frame: a background image over the whole screen
// and two progress bars, along the bottom and mirrored along the top, whose right ends rise by
// 0.4 pixel per percent and whose texture repeats once per 6 percent. Each call draws and
// presents one frame. The images "data\textures\back2_.jpg" and "data\textures\load.tga" are
// loaded on the first call and kept; a missing or unreadable image leaves its quads untextured.
class CPLoadingScreen {
public:
    CPLoadingScreen() = default;
    ~CPLoadingScreen();
    CPLoadingScreen(const CPLoadingScreen&) = delete;
    CPLoadingScreen& operator=(const CPLoadingScreen&) = delete;

    // percent 0 to 100 (values outside are drawn as given). The device states it sets stay set.
    void Draw(IDirect3DDevice9* device, int percent);

    IDirect3DTexture9* GetBackground() const { return m_background; }
    IDirect3DTexture9* GetBar() const { return m_bar; }

private:
    void Load(IDirect3DDevice9* device);

    bool m_isLoaded = false;
    IDirect3DTexture9* m_background = nullptr;   // one reference each, released by the destructor
    IDirect3DTexture9* m_bar = nullptr;
};
