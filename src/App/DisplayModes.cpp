#include "App/DisplayModes.h"

#include <memory>

#include "Render/PDisplayAdapter.h"

std::vector<SPDisplayMode> g_displayModes;

namespace {

bool IsFullScreenFormat(CPDisplayAdapter& adapter, D3DFORMAT format) {
    return SUCCEEDED(adapter.CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, format, FALSE));
}

}

void EnumDisplayModes(void*) {
    g_displayModes.clear();
    if (std::unique_ptr<CPDisplayAdapter> adapter = CPDisplayAdapter::CreateDefault())
        EnumDisplayModes(*adapter);
}

void EnumDisplayModes(CPDisplayAdapter& adapter) {
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    if (!IsFullScreenFormat(adapter, D3DFMT_A8R8G8B8) && IsFullScreenFormat(adapter, D3DFMT_X8R8G8B8))
        format = D3DFMT_X8R8G8B8;
    g_displayModes.clear();
    const UINT count = adapter.GetAdapterModeCount(D3DADAPTER_DEFAULT, format);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        if (FAILED(adapter.EnumAdapterModes(D3DADAPTER_DEFAULT, format, i, &mode)))
            continue;
        const auto width = static_cast<std::int32_t>(mode.Width);
        const auto height = static_cast<std::int32_t>(mode.Height);
        if (width < 1024 || height < 768)
            continue;
        // Refresh-rate variants follow each other; only the first of a size is kept.
        if (!g_displayModes.empty() && g_displayModes.back().width == width && g_displayModes.back().height == height)
            continue;
        g_displayModes.push_back({height, width, 32});
    }
}
