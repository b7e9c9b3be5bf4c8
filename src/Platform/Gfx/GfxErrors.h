#pragma once
#include "Platform/System/WinTypes.h"

// The name ("D3DERR_DEVICELOST") and a one-line description of a result code, for the log's
// DirectX error line. Unknown codes give "Unknown" and a generic text; never null.
const char* DXGetErrorString9A(HRESULT result);
const char* DXGetErrorDescription9A(HRESULT result);
