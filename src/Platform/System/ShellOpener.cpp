#include "Platform/System/ShellOpener.h"

#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/System/ChildProcess.h"
#include "Platform/System/PathResolver.h"
#include "Platform/System/PlatformLog.h"

namespace {

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A scheme of two or more characters before the first colon, so that a drive letter is none.
bool IsAddress(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2 || !IsAsciiAlpha(text[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!IsAsciiAlpha(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// What follows "http://" (any letter case) in the text, or "" for any other text.
std::string AfterHttpScheme(const std::string& text) {
    const char* const scheme = "http://";
    const std::size_t length = std::strlen(scheme);
    return text.size() > length && strncasecmp(text.c_str(), scheme, length) == 0 ? text.substr(length) : "";
}

// The host path of a data path: in the folder (a host path) unless the data path is absolute.
std::string ResolveInFolder(const std::string& folder, const char* directory, const std::string& file) {
    const bool isInFolder = !folder.empty() && file[0] != '/';
    return ResolveReadPath(isInFolder ? std::string(directory) + "\\" + file : file);
}

class CSystemShellOpener final : public CShellOpener {
public:
    std::intptr_t Open(const char* verb, const char* file, const char* parameters, const char* directory,
                       int showCommand) override;

private:
    // Children are never waited for, but each finished one is collected at the next call, so
    // they do not linger as zombies while the game runs.
    void CollectFinishedChildren();

    std::vector<pid_t> m_children;
};

CShellOpener* s_opener = nullptr;

std::intptr_t CSystemShellOpener::Open(const char* verb, const char* file, const char*, const char* directory,
                                       int) {
    CollectFinishedChildren();
    if (verb && *verb && strcasecmp(verb, "open") != 0)
        return SE_ERR_NOASSOC;
    if (!file || !*file)
        return SE_ERR_FNF;

    std::error_code error;
    std::string folder;
    if (directory && *directory) {
        folder = ResolveReadPath(directory);
        if (!std::filesystem::is_directory(folder, error))
            return SE_ERR_PNF;
    }
    std::string argument = file;
    std::string localFile = file;
    if (IsAddress(argument)) {
        // An address naming a file the game ships opens that file (see the header).
        localFile = AfterHttpScheme(argument);
        if (!IsContainedFileName(localFile) ||
            !std::filesystem::is_regular_file(ResolveInFolder(folder, directory, localFile), error))
            localFile.clear();
    }
    if (!localFile.empty()) {
        const std::string path = ResolveInFolder(folder, directory, localFile);
        if (!std::filesystem::exists(path, error))
            return SE_ERR_FNF;
        const bool isInFolder = !folder.empty() && localFile[0] != '/';
        // The opener starts in the folder, so the file is named relative to it.
        argument = isInFolder && path.starts_with(folder + "/") ? path.substr(folder.size() + 1) : path;
        // A name beginning with '-' would be read as an option of the opener.
        if (argument[0] == '-')
            argument = "./" + argument;
    }

    SChildProcessStart start;
    start.folder = folder.c_str();
    char program[] = "xdg-open";
    char* arguments[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    const int result = StartChildProcess(program, arguments, start, &child);
    if (result != 0) {
        PlatformLogWarning("System", "%s not opened: the desktop's opener xdg-open cannot be started (%s)",
                           argument.c_str(), std::strerror(result));
        if (result == ENOENT)
            return SE_ERR_FNF;
        return result == EACCES ? SE_ERR_ACCESSDENIED : 0;
    }
    m_children.push_back(child);
    return SHELL_EXECUTE_STARTED;
}

void CSystemShellOpener::CollectFinishedChildren() {
    std::erase_if(m_children, [](pid_t child) {
        int status = 0;
        return waitpid(child, &status, WNOHANG) != 0;
    });
}

CShellOpener& CurrentOpener() {
    static CSystemShellOpener systemOpener;
    return s_opener ? *s_opener : systemOpener;
}

}

void SetShellOpener(CShellOpener* opener) { s_opener = opener; }

std::intptr_t ShellExecuteA(void*, const char* verb, const char* file, const char* parameters,
                            const char* directory, int showCommand) {
    return CurrentOpener().Open(verb, file, parameters, directory, showCommand);
}
