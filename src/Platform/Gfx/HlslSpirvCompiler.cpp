/*
 * Runs glslang in a separate helper process over one Unix socket pair. Compile sends a request
 * header, the entry point's name and the source, then reads an answer header and its payload, all
 * under one deadline. Start launches the helper on demand, and Stop closes the socket, reaps or
 * kills the helper and says how it ended, which becomes the compile error. The mutex serializes
 * every exchange, so m_child and m_socket change only under it.
 */
#include "Platform/Gfx/HlslSpirvCompiler.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Platform/System/ChildProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SHARED_TIMEOUT_MS = 10000;

// Milliseconds left until the deadline, clamped at 0 so that a passed deadline means no wait at
// all rather than a negative poll timeout, which would wait forever.
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

enum class ETransfer { Done, Closed, TimedOut };

// Sends or receives all bytes by the deadline. The socket stays blocking for the helper's side;
// this side never blocks past the deadline, and a helper gone never raises SIGPIPE here.
ETransfer Transfer(int socket, bool isSending, void* data, size_t bytes, Clock::time_point deadline) {
    char* at = static_cast<char*>(data);
    while (bytes > 0) {
        const ssize_t done = isSending ? send(socket, at, bytes, MSG_NOSIGNAL | MSG_DONTWAIT)
                                       : recv(socket, at, bytes, MSG_DONTWAIT);
        if (done > 0) {
            at += done;
            bytes -= static_cast<size_t>(done);
            continue;
        }
        // recv gives 0 only when the helper's end of the connection is closed, that is, when the
        // helper ended.
        if (done == 0) return ETransfer::Closed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return ETransfer::Closed;
        const int waitMs = RemainingMs(deadline);
        if (waitMs == 0) return ETransfer::TimedOut;
        pollfd ready{socket, static_cast<short>(isSending ? POLLOUT : POLLIN), 0};
        poll(&ready, 1, waitMs);
    }
    return ETransfer::Done;
}

std::string HelperPath() {
    std::error_code error;
    // Uses the running program's own path. If that cannot be read, or no executable helper lies
    // beside it, the build's QUELLRUN_HLSL_HELPER path is used.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = self.parent_path() / HLSL_SPIRV_HELPER_NAME;
        if (access(beside.c_str(), X_OK) == 0) return beside.string();
    }
    return QUELLRUN_HLSL_HELPER;
}

}  // namespace

CHlslSpirvCompiler::CHlslSpirvCompiler(std::string helper, int timeoutMs)
    : m_helper(std::move(helper)), m_timeoutMs(timeoutMs) {}

CHlslSpirvCompiler::~CHlslSpirvCompiler() {
    // At the end of its input the helper ends by itself.
    if (m_child > 0) Stop(1000);
}

CHlslSpirvCompiler& CHlslSpirvCompiler::Shared() {
    // Built on first use as a function-local static and destroyed at exit, when the destructor
    // stops the helper.
    static CHlslSpirvCompiler compiler(HelperPath(), SHARED_TIMEOUT_MS);
    return compiler;
}

void CHlslSpirvCompiler::StartEarly() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string ignored;
    // Start's message is dropped; m_child stays -1, so the next Compile tries again and reports
    // its own reason.
    if (m_child <= 0) Start(&ignored);
}

bool CHlslSpirvCompiler::Start(std::string* messages) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *messages = std::string("error: cannot connect to the shader compiler: ") + std::strerror(errno);
        return false;
    }
    SChildProcessStart start;
    start.input = ends[1];
    start.output = ends[1];
    start.closesOtherFiles = true;
    std::string name = HLSL_SPIRV_HELPER_NAME;
    char* arguments[] = {name.data(), nullptr};
    const int result = StartChildProcess(m_helper.c_str(), arguments, start, &m_child);
    // This process's copy of the helper's end is closed so that the helper holds the only one.
    // When the helper ends, reads here see the connection closed instead of waiting out the
    // deadline.
    close(ends[1]);
    if (result != 0) {
        close(ends[0]);
        m_child = -1;
        *messages = "error: cannot start the shader compiler " + m_helper + ": " + std::strerror(result);
        return false;
    }
    m_socket = ends[0];
    return true;
}

std::string CHlslSpirvCompiler::Stop(int waitMs) {
    close(m_socket);
    m_socket = -1;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    int status = 0;
    pid_t ended = 0;
    for (;;) {
        ended = waitpid(m_child, &status, WNOHANG);
        if (ended < 0 && errno == EINTR) continue;
        // Checks every millisecond until the helper is reaped or the deadline passes. With waitMs
        // 0 it checks once.
        if (ended != 0 || RemainingMs(deadline) == 0) break;
        poll(nullptr, 0, 1);
    }
    // If the helper is still running, it is sent SIGKILL and then waited on without a timeout, so
    // no zombie is left.
    if (ended == 0) {
        kill(m_child, SIGKILL);
        while ((ended = waitpid(m_child, &status, 0)) < 0 && errno == EINTR) {
        }
    }
    m_child = -1;
    if (ended > 0 && WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // Worded to fit Compile's message, e.g. "the shader compiler was ended by signal 9
        // (Killed) on this shader".
        return "was ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    }
    if (ended > 0 && WIFEXITED(status)) return "ended with exit code " + std::to_string(WEXITSTATUS(status));
    return "ended";
}

bool CHlslSpirvCompiler::Compile(EHlslSpirvStage stage, const std::string& entry, const std::string& source,
                                 std::vector<uint32_t>* spirv, std::string* messages) {
    spirv->clear();
    if (entry.size() > HLSL_SPIRV_MAX_BYTES || source.size() > HLSL_SPIRV_MAX_BYTES) {
        *messages = "error: the shader source is too large";
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // A helper ended between compilations (killed from outside) is replaced.
    if (m_child > 0 && waitpid(m_child, nullptr, WNOHANG) != 0) {
        close(m_socket);
        m_socket = -1;
        m_child = -1;
    }
    if (m_child <= 0 && !Start(messages)) return false;

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs);
    SHlslSpirvRequestHeader request;
    request.stage = stage;
    request.entryBytes = static_cast<uint32_t>(entry.size());
    request.sourceBytes = static_cast<uint32_t>(source.size());
    std::string sent(reinterpret_cast<const char*>(&request), sizeof(request));
    sent += entry;
    sent += source;
    SHlslSpirvAnswerHeader answer;
    ETransfer result = Transfer(m_socket, true, sent.data(), sent.size(), deadline);
    if (result == ETransfer::Done) result = Transfer(m_socket, false, &answer, sizeof(answer), deadline);
    std::string payload;
    // If the header never arrived, answer keeps its defaults (Failed, 0 bytes) and counts as well
    // formed; the result checks below decide the outcome.
    const bool isWellFormed =
        answer.status == EHlslSpirvStatus::Failed ||
        (answer.status == EHlslSpirvStatus::Compiled && answer.bytes > 0 && answer.bytes % sizeof(uint32_t) == 0);
    if (result == ETransfer::Done && isWellFormed && answer.bytes <= HLSL_SPIRV_MAX_BYTES) {
        payload.resize(answer.bytes);
        result = Transfer(m_socket, false, payload.data(), payload.size(), deadline);
    }
    if (result == ETransfer::TimedOut) {
        // The deadline has passed, so the helper is killed at once; an answer it sent later would
        // be out of step with the next request.
        Stop(0);
        *messages = "error: the shader compiler gave no answer within " + std::to_string(m_timeoutMs) + " ms";
        return false;
    }
    if (result == ETransfer::Closed) {
        *messages = "error: the shader compiler " + Stop(RemainingMs(deadline)) + " on this shader";
        return false;
    }
    if (!isWellFormed || answer.bytes > HLSL_SPIRV_MAX_BYTES) {
        Stop(0);
        *messages = "error: the shader compiler's answer is malformed";
        return false;
    }
    if (answer.status == EHlslSpirvStatus::Failed) {
        *messages = std::move(payload);
        return false;
    }
    // Here the byte count is a nonzero multiple of 4: 1024 bytes give 256 words.
    spirv->resize(payload.size() / sizeof(uint32_t));
    std::memcpy(spirv->data(), payload.data(), payload.size());
    return true;
}
