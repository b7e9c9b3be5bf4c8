#pragma once
#include "Platform/System/WinTypes.h"

// Writes the error line of a failed sound-layer call to the diagnostic log:
// "DXError if <file> on line <n>\n<error name>\n<description>\n". Level 1 for the sounds'
// own failures, 0 for the audio system and the music task.
void LogSoundError(int level, const char* file, int line, HRESULT hr);

#define LOG_SOUND_ERROR(level, hr) LogSoundError((level), __FILE__, __LINE__, (hr))
