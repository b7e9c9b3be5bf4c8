/*
 * Enumerates the default adapter's 32-bit display modes into two lists. g_displayModes holds the
 * full-screen choices of at least 1024 x 768 for the options dialog. s_allModes holds every size,
 * and FitScreenSize checks a window against it. When a requested size is too small or too large,
 * FitScreenSize falls back to the largest listed mode no bigger than 1024 x 768. Until
 * EnumDisplayModes has run, any size of at least 640 x 480 fits.
 */
#include "App/DisplayModes.h"

#include <algorithm>
#include <memory>

#include "Render/PDisplayAdapter.h"

std::vector<SPDisplayMode> g_displayModes;

namespace {

constexpr std::int32_t MIN_SCREEN_WIDTH = 640;
constexpr std::int32_t MIN_SCREEN_HEIGHT = 480;
constexpr std::int32_t FALLBACK_SCREEN_WIDTH = 1024;
constexpr std::int32_t FALLBACK_SCREEN_HEIGHT = 768;

// Every mode size of the last enumeration, small ones included: the bounds of a window.
std::vector<SPDisplayMode> s_allModes;

bool IsFullScreenFormat(CPDisplayAdapter& adapter, D3DFORMAT format) {
    return SUCCEEDED(adapter.CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, format, FALSE));
}

}

void EnumDisplayModes(void*) {
    g_displayModes.clear();
    s_allModes.clear();
    // Both lists are cleared first, so when no adapter can be created they stay empty rather than
    // keep an earlier enumeration.
    if (std::unique_ptr<CPDisplayAdapter> adapter = CPDisplayAdapter::CreateDefault())
        EnumDisplayModes(*adapter);
}

void EnumDisplayModes(CPDisplayAdapter& adapter) {
    // A8R8G8B8 is preferred. X8R8G8B8 is taken only when the adapter rejects the first as a
    // full-screen format and accepts the second; when it accepts neither, A8R8G8B8 is still
    // enumerated.
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    if (!IsFullScreenFormat(adapter, D3DFMT_A8R8G8B8) && IsFullScreenFormat(adapter, D3DFMT_X8R8G8B8))
        format = D3DFMT_X8R8G8B8;
    g_displayModes.clear();
    s_allModes.clear();
    const UINT count = adapter.GetAdapterModeCount(D3DADAPTER_DEFAULT, format);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        if (FAILED(adapter.EnumAdapterModes(D3DADAPTER_DEFAULT, format, i, &mode)))
            continue;
        const auto width = static_cast<std::int32_t>(mode.Width);
        const auto height = static_cast<std::int32_t>(mode.Height);
        // The fields follow SPDisplayMode's order, height before width.
        s_allModes.push_back({height, width, 32});
        if (width < 1024 || height < 768)
            continue;
        // Refresh-rate variants follow each other; only the first of a size is kept.
        if (!g_displayModes.empty() && g_displayModes.back().width == width && g_displayModes.back().height == height)
            continue;
        g_displayModes.push_back({height, width, 32});
    }
}

bool IsPlausibleScreenSize(std::int32_t width, std::int32_t height) {
    return width >= MIN_SCREEN_WIDTH && height >= MIN_SCREEN_HEIGHT;
}

bool FitScreenSize(std::int32_t* width, std::int32_t* height) {
    const bool isLargeEnough = IsPlausibleScreenSize(*width, *height);
    const bool fits = s_allModes.empty() ||
                      std::any_of(s_allModes.begin(), s_allModes.end(), [&](const SPDisplayMode& mode) {
                          return *width <= mode.width && *height <= mode.height;
                      });
    if (isLargeEnough && fits)
        return true;
    *width = FALLBACK_SCREEN_WIDTH;
    *height = FALLBACK_SCREEN_HEIGHT;
    const SPDisplayMode* best = nullptr;
    for (const SPDisplayMode& mode : s_allModes) {
        if (mode.width < MIN_SCREEN_WIDTH || mode.height < MIN_SCREEN_HEIGHT || mode.width > FALLBACK_SCREEN_WIDTH ||
            mode.height > FALLBACK_SCREEN_HEIGHT)
            continue;
        // Areas are compared in 64 bits, and a tie keeps the earlier mode. Example: 800 x 600 and
        // 1024 x 768 both pass the filter, and 1024 x 768 wins with 786432 pixels against 480000.
        if (!best || std::int64_t{mode.width} * mode.height > std::int64_t{best->width} * best->height)
            best = &mode;
    }
    if (best) {
        *width = best->width;
        *height = best->height;
    }
    return false;
}
