#include "Core/Base/PLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/System/DataFile.h"
#include "Platform/System/PlatformLog.h"

namespace {

constexpr const char* TAG = "Log";

void WriteLine(std::FILE* file, int level, const std::string& line) {
    std::fprintf(file, "%d: %s%s", level, line.c_str(), (!line.empty() && line.back() == '\n') ? "" : "\n");
    std::fflush(file);
}

// The file QUELLRUN_LOG names, opened to append as a data file is opened: a fifo there would hold
// the start-up until some other program read it, and a device or a socket is no log file either.
// A target that does not open leaves the log discarding, as with no target, and says so in one
// line on standard error: the log itself is not there to say it.
std::FILE* OpenTarget(const char* target) {
    bool isTold = false;
    const PlatformLogSink previous = SetPlatformLogSink([&isTold](const std::string& line) {
        WriteLine(stderr, 0, line);
        isTold = true;
    });
    std::FILE* file = OpenDataFile(TAG, target, "a");
    const int error = errno;
    SetPlatformLogSink(previous);
    if (!file && !isTold) {
        const std::string line = std::string("[") + TAG + "] " + QuoteForLog(target) + ": cannot open (" +
                                 std::strerror(error) + "), no log";
        WriteLine(stderr, 0, line);
    }
    return file;
}

}

CPLog::CPLog() {
    const char* target = std::getenv("QUELLRUN_LOG");
    if (target && std::strcmp(target, "stderr") == 0) {
        m_file = stderr;
    } else if (target && *target) {
        m_file = OpenTarget(target);
        m_ownsFile = m_file != nullptr;
    }
    // The platform layers stand below the engine and keep no log: their lines come here.
    SetPlatformLogSink([this](const std::string& line) { Printf(0, "%s", line.c_str()); });
}

CPLog::~CPLog() {
    SetPlatformLogSink(nullptr);
    if (m_ownsFile)
        std::fclose(m_file);
}

CPLog* GetLog() {
    static CPLog log;
    return &log;
}

void CPLog::Printf(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VPrintf(level, format, args);
    va_end(args);
}

void CPLog::VPrintf(int level, const char* format, va_list args) {
    if (!m_sink && !m_file)
        return;   // the common case: nothing listens, so nothing is formatted
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size < 0)
        return;
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    std::string line(buffer.data(), static_cast<size_t>(size));
    if (m_sink)
        m_sink(level, line);
    else
        WriteDefault(level, line);
}

void CPLog::WriteDefault(int level, const std::string& line) {
    WriteLine(m_file, level, line);
}

CPLog::Sink CPLog::SetSink(Sink sink) {
    Sink previous = std::move(m_sink);
    m_sink = std::move(sink);
    return previous;
}

void LogWarning(const char* tag, const char* format, ...) {
    std::string tagged = std::string("[") + tag + "] " + format;
    va_list args;
    va_start(args, format);
    GetLog()->VPrintf(0, tagged.c_str(), args);
    va_end(args);
}

std::string QuoteForLog(std::string_view text) {
    constexpr std::size_t MAX_SHOWN = 80;
    const std::string_view shown = text.substr(0, MAX_SHOWN);
    std::string quoted = "\"";
    for (const char c : shown)
        quoted += c >= ' ' && c <= '~' ? c : '?';
    if (text.size() > MAX_SHOWN)
        quoted += "...";
    return quoted + "\"";
}

void CPMissingNames::Report(const std::string& name) {
    if (name.empty())
        return;
    // Kept as the line shows it, at most 85 bytes however long the name: names that show alike
    // would give the same line anyway.
    std::string shown = QuoteForLog(name);
    if (m_reported.count(shown) != 0)
        return;
    if (m_reported.size() >= MAX_TOLD) {
        if (!m_hasReportedUntold)
            LogWarning(m_tag, "%s names not in %s after the first %zu are not told", m_kind, m_table, MAX_TOLD);
        m_hasReportedUntold = true;
        return;
    }
    LogWarning(m_tag, "%s %s: not in %s", m_kind, shown.c_str(), m_table);
    m_reported.insert(std::move(shown));
}
