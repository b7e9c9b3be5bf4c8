/*
 * Writes a failed DirectX result to the log at level 0, with its name and description taken from
 * the DirectX error helpers.
 */
#include "Render/PDxError.h"

#include "Core/Base/PLog.h"
#include "Platform/Gfx/GfxErrors.h"

void LogDxError(const char* source, int line, HRESULT result) {
    GetLog()->Printf(0, "DXError if %s on line %d\n%s\n%s\n", source, line, DXGetErrorString9A(result),
                     DXGetErrorDescription9A(result));
}
