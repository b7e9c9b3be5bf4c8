#pragma once
#include "Platform/System/WinTypes.h"

// The DirectInput key code (the index into the keyboard state) of an SDL scancode, or 0 for a
// scancode that has none. Only keys that the game names have a code: keys without a
// counterpart on either side never go down.
BYTE DikFromScancode(int scancode);
