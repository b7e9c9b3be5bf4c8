#pragma once
#include <cstdint>

// Opening files and web addresses with the desktop's own programs, shaped like ShellExecuteA.
// The system opener starts "xdg-open" with the file or address as its one argument, through no
// shell, in the working folder when one is given, and does not wait for it. Tests put a
// recording opener in its place (Platform/System/RecordingShellOpener.h). Main thread only.

// ShellExecuteA's results: above 32 when the opener was started, else an error code.
constexpr std::intptr_t SHELL_EXECUTE_STARTED = 42;
constexpr std::intptr_t SE_ERR_FNF = 2;            // no such file, or no opener program
constexpr std::intptr_t SE_ERR_PNF = 3;            // no such working folder
constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;   // the opener program may not be run
constexpr std::intptr_t SE_ERR_NOASSOC = 31;       // a verb other than "open"

class CShellOpener {
public:
    virtual ~CShellOpener() = default;
    // See ShellExecuteA.
    virtual std::intptr_t Open(const char* verb, const char* file, const char* parameters, const char* directory,
                               int showCommand) = 0;
};

// The opener used from now on; null puts the system opener back. The caller keeps ownership.
void SetShellOpener(CShellOpener* opener);

// Opens file with the verb "open" (null or empty means "open"; any other verb is refused).
// file is a web address (a scheme such as "http:" before the first colon) passed on unchanged,
// or a data path (backslashes, any letter case): a local file that must exist, looked up in the
// working folder when one is given, else in the current folder (see PathResolver). An address
// "http://" followed by the data path of a regular file there that stays inside that folder
// (no "..", not absolute) opens that file instead: the game's exit address is "http://" and the
// links file's field, so a game can end on a page it ships without a web server. directory,
// when neither null nor empty, is a data path of the folder the program starts in. parameters
// and the show command are accepted for the caller's sake: the desktop's opener takes neither.
// The window is unused.
std::intptr_t ShellExecuteA(void* window, const char* verb, const char* file, const char* parameters,
                            const char* directory, int showCommand);
