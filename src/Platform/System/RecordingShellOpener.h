#pragma once
#include <string>
#include <vector>

#include "Platform/System/ShellOpener.h"

// An opener that starts nothing and records each call, for tests. Takes the system opener's
// place on construction and puts it back when it goes.
class CRecordingShellOpener : public CShellOpener {
public:
    struct SCall {
        std::string verb;
        std::string file;
        std::string parameters;
        std::string directory;
        int showCommand = 0;
    };

    CRecordingShellOpener() { SetShellOpener(this); }
    ~CRecordingShellOpener() override { SetShellOpener(nullptr); }
    CRecordingShellOpener(const CRecordingShellOpener&) = delete;
    CRecordingShellOpener& operator=(const CRecordingShellOpener&) = delete;

    // Every call returns this; SHELL_EXECUTE_STARTED unless set.
    void SetResult(std::intptr_t result) { m_result = result; }
    const std::vector<SCall>& Calls() const { return m_calls; }

    std::intptr_t Open(const char* verb, const char* file, const char* parameters, const char* directory,
                       int showCommand) override;

private:
    std::vector<SCall> m_calls;
    std::intptr_t m_result = SHELL_EXECUTE_STARTED;
};
