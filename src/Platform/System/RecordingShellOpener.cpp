#include "Platform/System/RecordingShellOpener.h"

std::intptr_t CRecordingShellOpener::Open(const char* verb, const char* file, const char* parameters,
                                          const char* directory, int showCommand) {
    // Null texts are recorded as empty ones: the callers pass either.
    auto text = [](const char* value) { return std::string(value ? value : ""); };
    m_calls.push_back({text(verb), text(file), text(parameters), text(directory), showCommand});
    return m_result;
}
