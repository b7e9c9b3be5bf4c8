#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

// Faults of the file system that a test sets up on purpose: things other than a file where a
// file is expected, and writes that fail part way.
namespace filefaults {

// What may stand where a file is expected.
enum class NonFile { FOLDER, LINK_TO_FOLDER, FIFO, SOCKET };

inline const char* NonFileName(NonFile kind) {
    switch (kind) {
    case NonFile::FOLDER: return "a folder";
    case NonFile::LINK_TO_FOLDER: return "a link to a folder";
    case NonFile::FIFO: return "a fifo";
    case NonFile::SOCKET: return "a socket";
    }
    return "?";
}

// Puts the thing at the host path (its folder is created); false when it could not be made.
// The link's folder is made beside the path, under the path's name and ".target".
inline bool MakeNonFile(NonFile kind, const std::string& hostPath) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path(), error);
    switch (kind) {
    case NonFile::FOLDER:
        return std::filesystem::create_directory(hostPath, error);
    case NonFile::LINK_TO_FOLDER:
        std::filesystem::create_directory(hostPath + ".target", error);
        std::filesystem::create_directory_symlink(hostPath + ".target", hostPath, error);
        return !error;
    case NonFile::FIFO:
        return mkfifo(hostPath.c_str(), 0600) == 0;
    case NonFile::SOCKET: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (hostPath.size() >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, hostPath.c_str(), hostPath.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const bool isBound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            close(fd);   // the socket's name stays on disk
        return isBound;
    }
    }
    return false;
}

// The file type at the host path, links not followed: for checking that the thing is still there.
inline std::filesystem::file_type TypeAt(const std::string& hostPath) {
    std::error_code error;
    return std::filesystem::symlink_status(hostPath, error).type();
}

// How long work that ought to refuse a fifo at once may take before it counts as waiting on it:
// far more than a loaded machine needs for it, and a hang ends after that.
constexpr auto FIFO_LIMIT = std::chrono::seconds(10);

// Runs the work on this thread (the state it uses may belong to it: a GL context) and gives it
// the limit to end in; whether it did. Work still waiting on the fifo at fifoPath then (opening
// a fifo waits for its other end) is set free by a watchdog thread that opens that end, so that
// a hang fails the test instead of stopping it: a reader is opened and kept until the work ends
// (a writer set free writes into it), and writers are opened and closed (a reader set free
// reads the end of the file).
inline bool EndsWithin(std::chrono::milliseconds limit, const std::string& fifoPath,
                       const std::function<void()>& work) {
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    bool isLate = false;
    std::thread watchdog([&] {
        if (done.wait_for(limit) == std::future_status::ready)
            return;
        isLate = true;
        const int reader = open(fifoPath.c_str(), O_RDONLY | O_NONBLOCK);
        while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            const int writer = open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
        if (reader >= 0)
            close(reader);
    });
    work();
    ended.set_value();
    watchdog.join();
    return !isLate;
}

// While it lives, no file of this process grows past the given size: a write beyond it fails
// (EFBIG; the signal it would raise is ignored meanwhile), as on a full disk.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes) {
        m_previousHandler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit small = m_saved;
        small.rlim_cur = bytes;
        m_isSet = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~CFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_previousHandler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

    bool IsSet() const { return m_isSet; }

private:
    rlimit m_saved{};
    sighandler_t m_previousHandler = SIG_DFL;
    bool m_isSet = false;
};

}
