#pragma once
#include "Platform/Window/WindowTypes.h"

// Moves a dialog to the middle of the primary display: left = (screen width - dialog width) / 2
// and top likewise, each rounded toward zero.
void CenterDialogOnScreen(HWND dialog);
