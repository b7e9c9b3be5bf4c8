/*
 * Writes one formatted error line, with the call site and the name and description of the result,
 * through the global log.
 */
#include "Sound/SoundErrorLog.h"

#include "Core/Base/PLog.h"
#include "Platform/Audio/SoundTypes.h"

void LogSoundError(int level, const char* file, int line, HRESULT hr) {
    GetLog()->Printf(level, "DXError if %s on line %d\n%s\n%s\n", file, line, SoundErrorName(hr),
                     SoundErrorDescription(hr));
}
