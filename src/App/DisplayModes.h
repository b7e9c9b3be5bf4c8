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
