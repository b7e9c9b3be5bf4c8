#include "Platform/System/DataFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/System/PlatformLog.h"

namespace {

constexpr std::size_t MAX_SHOWN = 120;

// The path in quotes, as one line can show it: other bytes than printable ASCII as '?'.
std::string Shown(const std::string& path) {
    std::string shown = "\"";
    for (std::size_t i = 0; i < path.size() && i < MAX_SHOWN; ++i)
        shown += path[i] >= ' ' && path[i] <= '~' ? path[i] : '?';
    if (path.size() > MAX_SHOWN)
        shown += "...";
    return shown + "\"";
}

NonFileKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return NonFileKind::NONE;
    if (S_ISDIR(mode))
        return NonFileKind::FOLDER;
    if (S_ISFIFO(mode))
        return NonFileKind::FIFO;
    if (S_ISSOCK(mode))
        return NonFileKind::SOCKET;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return NonFileKind::DEVICE;
    return NonFileKind::OTHER;
}

// Whether the type is refused as missing: everything but a regular file and a folder.
bool IsRefused(NonFileKind kind) { return kind != NonFileKind::NONE && kind != NonFileKind::FOLDER; }

int Refuse(const char* tag, const std::string& hostPath, NonFileKind kind) {
    PlatformLogWarning(tag, "%s is %s, not a file: taken as missing", Shown(hostPath).c_str(), NonFileKindWords(kind));
    errno = ENOENT;
    return -1;
}

int CloseKeepingErrno(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

}

int OpenDataFileDescriptor(const char* tag, const std::string& hostPath, int flags) {
    const int fd = ::open(hostPath.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A fifo nobody reads, opened to write, and a socket fail to open at all (ENXIO): they
        // are refused as the others are. The look at the path comes after the opening failed,
        // so nothing is opened on its word.
        const int error = errno;
        struct stat info {};
        if (::stat(hostPath.c_str(), &info) == 0 && IsRefused(KindOfMode(info.st_mode)))
            return Refuse(tag, hostPath, KindOfMode(info.st_mode));
        errno = error;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return CloseKeepingErrno(fd);
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        return Refuse(tag, hostPath, KindOfMode(info.st_mode));
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0)
        return CloseKeepingErrno(fd);
    return fd;
}

std::FILE* OpenDataFile(const char* tag, const std::string& hostPath, const char* mode) {
    int flags = 0;
    switch (mode ? mode[0] : '\0') {
    case 'r':
        flags = O_RDONLY;
        break;
    case 'w':
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_WRONLY | O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    // The flags after the first letter, as the C library reads them (up to a ',').
    bool isUpdate = false;
    for (const char* c = mode + 1; *c && *c != ','; ++c) {
        if (*c == '+')
            isUpdate = true;
        else if (*c == 'x')
            flags |= O_EXCL;
    }
    if (isUpdate)
        flags = (flags & ~O_ACCMODE) | O_RDWR;
    const int fd = OpenDataFileDescriptor(tag, hostPath, flags);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, mode);
    if (!file) {
        CloseKeepingErrno(fd);
        return nullptr;
    }
    // fopen starts a stream that only appends at the end of the file, as its position tells.
    if (mode[0] == 'a' && !isUpdate)
        std::fseek(file, 0, SEEK_END);
    return file;
}

bool CanOpenDataFile(const char* tag, const std::string& hostPath) {
    const int fd = OpenDataFileDescriptor(tag, hostPath, O_RDONLY);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

NonFileKind NonFileKindAt(const std::string& hostPath) {
    struct stat info {};
    if (::stat(hostPath.c_str(), &info) != 0)
        return NonFileKind::NONE;
    return KindOfMode(info.st_mode);
}

const char* NonFileKindWords(NonFileKind kind) {
    switch (kind) {
    case NonFileKind::NONE: return "a file";
    case NonFileKind::FOLDER: return "a folder";
    case NonFileKind::FIFO: return "a fifo";
    case NonFileKind::SOCKET: return "a socket";
    case NonFileKind::DEVICE: return "a device";
    case NonFileKind::OTHER: break;
    }
    return "of another kind";
}
