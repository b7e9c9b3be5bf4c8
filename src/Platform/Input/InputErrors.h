#pragma once
#include "Platform/System/WinTypes.h"

// The name ("DIERR_INPUTLOST") and a one-line description of an input result code, for the
// log's DirectX error line. Unknown codes give "Unknown" and a generic text; never null.
const char* DIGetErrorString(HRESULT result);
const char* DIGetErrorDescription(HRESULT result);
