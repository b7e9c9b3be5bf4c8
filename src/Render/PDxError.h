#pragma once
#include "Platform/System/WinTypes.h"

// Writes the DirectX error line of a failed call ("DXError if <source> on line <n>" with the
// result's name and description) to the diagnostic log.
void LogDxError(const char* source, int line, HRESULT result);
