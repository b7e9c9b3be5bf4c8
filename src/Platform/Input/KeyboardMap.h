#pragma once
#include "Platform/System/WinTypes.h"

// The DirectInput key code (the index into the keyboard state) of an SDL scancode, or 0 for a
// scancode that has none. The keys the game names have a code, and so do the ISO "<>" key
// (0x56), the Windows keys (0xDB, 0xDC) and the menu key (0xDD), which have no name but still
// count as a key for "any_key" and key-assign. Keys without a code never go down.
BYTE DikFromScancode(int scancode);
