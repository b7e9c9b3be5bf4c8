#pragma once
#include <cstdint>
#include <vector>

class CPDisplayAdapter;

// A full-screen mode the options dialog offers.
struct SPDisplayMode {
    std::int32_t height;
    std::int32_t width;
    std::int32_t bitsPerPixel;   // always 32
};

// Filled by EnumDisplayModes before the launcher opens; read by the options dialog.
extern std::vector<SPDisplayMode> g_displayModes;

// Lists the 32-bit modes of the first display in the order the display gives them, skipping
// modes narrower than 1024 or lower than 768 and a mode of the same size as the last one kept
// (its other refresh rates). With no display the list stays empty. The instance handle is
// accepted for the caller's sake.
void EnumDisplayModes(void* instance);
// The same from the given adapter; tests stand in adapters with chosen modes.
void EnumDisplayModes(CPDisplayAdapter& adapter);

// Whether a window of width x height can be used on the first display as the last
// EnumDisplayModes saw it: at least 640 x 480 and no wider or taller than some mode of the
// display (of any size; with no mode listed, any size from 640 x 480 up). When it cannot, false,
// and the size becomes the largest mode of at least 640 x 480 and at most 1024 x 768, or
// 1024 x 768 when the display has no such mode.
bool FitScreenSize(std::int32_t* width, std::int32_t* height);

// Whether width x height is a screen size at all: at least 640 x 480. A smaller one (a damaged
// config.cfg's) is no size that any display would show.
bool IsPlausibleScreenSize(std::int32_t width, std::int32_t height);
