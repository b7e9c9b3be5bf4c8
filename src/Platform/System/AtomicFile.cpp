#include "Platform/System/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Makes the rename itself durable. Best effort: the new file is complete either way.
void SyncFolderOf(const std::string& hostPath) {
    std::string::size_type slash = hostPath.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : hostPath.substr(0, slash));
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

mode_t NewFileMode() {
    mode_t mask = ::umask(0);   // umask can only be read by setting it; put it straight back
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}

bool WriteFileAtomic(const std::string& hostPath, const void* data, std::size_t size, AtomicWriteFailure* failure) {
    AtomicWriteFailure unused;
    AtomicWriteFailure& why = failure ? *failure : unused;
    why = AtomicWriteFailure::FOLDER;
    if (hostPath.empty())
        return false;
    std::string pattern = hostPath + ".tmpXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    why = AtomicWriteFailure::CONTENT;

    // mkstemp creates the file private to its owner; give it the mode the old file had, or the
    // mode a freshly created file would get.
    struct stat old {};
    mode_t mode = (::stat(hostPath.c_str(), &old) == 0) ? (old.st_mode & 07777) : NewFileMode();
    bool ok = ::fchmod(fd, mode) == 0;
    ok = ok && WriteAll(fd, static_cast<const unsigned char*>(data), size);
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(name.data(), hostPath.c_str()) == 0;
    if (!ok) {
        std::remove(name.data());
        return false;
    }
    SyncFolderOf(hostPath);
    why = AtomicWriteFailure::NONE;
    return true;
}
