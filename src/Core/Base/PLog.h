#pragma once
#include <cstdarg>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>

// The process-wide diagnostic log. Every diagnostic path of the engine makes its call with
// its own format, but by default the lines are discarded: the game never depends on them and
// the player never sees one. For debugging, QUELLRUN_LOG=stderr sends them to standard error
// and QUELLRUN_LOG=<path> appends them to a file; tests can install a sink to see them. The path
// is opened as a data file is (Platform/System/DataFile.h): a fifo, a device or a socket there is
// refused at once. A path that does not open leaves the lines discarded, and one line on standard
// error says why; the start-up goes on.
class CPLog {
public:
    using Sink = std::function<void(int level, const std::string& line)>;

    // printf-style; level 0 for nearly everything, 1 for the sounds' device failures.
    void Printf(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void VPrintf(int level, const char* format, va_list args);

    // Replaces the sink (an empty one restores the default); returns the previous sink.
    Sink SetSink(Sink sink);

private:
    friend CPLog* GetLog();
    CPLog();
    ~CPLog();
    void WriteDefault(int level, const std::string& line);

    Sink m_sink;
    std::FILE* m_file = nullptr;   // from QUELLRUN_LOG; null discards
    bool m_ownsFile = false;
};

// The log, created on first use and destroyed at process exit.
CPLog* GetLog();

// One tagged diagnostic line ("[Pack] game1.dat: bad directory") for malformed outside data.
void LogWarning(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Text from outside data (a name, key, value, path or message read from or made of a file) as
// a diagnostic line shows it: in double quotes, every byte that is not printable ASCII as '?',
// and past 80 characters cut, ending in "..." inside the quotes. A line never echoes such text
// raw: it may be huge, binary, or hold line breaks and terminal controls.
std::string QuoteForLog(std::string_view text);

// Names that code asks a table for and the table lacks (a weapon fired, a sound played, a
// particle type emitted by a name no data file defines): the first miss of each name gives one
// tagged line, "[Weapons] weapon "x": not in Data\weapons.dat", so a broken name shows without
// flooding the log from a per-frame path. An empty name asks for nothing and is not reported.
// Scripts may ask for a new name in every frame, so only the first MAX_TOLD names are kept (as
// their lines show them, at most 85 bytes each) and told; the next one gives one line
// saying that further names are not told.
class CPMissingNames {
public:
    // Over twice the largest of the sample's tables (27 weapons), so that a table missing
    // altogether still has every name asked of it told.
    static constexpr std::size_t MAX_TOLD = 64;

    CPMissingNames(const char* tag, const char* kind, const char* table) : m_tag(tag), m_kind(kind), m_table(table) {}
    void Report(const std::string& name);

private:
    const char* m_tag;
    const char* m_kind;
    const char* m_table;
    std::set<std::string> m_reported;
    bool m_hasReportedUntold = false;
};
