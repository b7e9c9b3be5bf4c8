#include "Core/Base/PLog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/System/PlatformLog.h"
#include "Support/FileFaults.h"
#include "Support/TempDir.h"

extern char** environ;

namespace {

struct SLogRun {
    bool hasEndedInTime = false;
    int exitCode = -1;
    std::string errors;   // what the run wrote to standard error
};

// Runs DISABLED_WritesOneLine in a process of its own, whose log is made from QUELLRUN_LOG (unset
// when the target is null), with a limit: a run still opening a fifo at the limit is set free by
// opening the fifo's other end, so that a hang fails the row instead of holding the test.
SLogRun RunWithLogTarget(const CTempDir& folder, const char* target, const std::string& fifo) {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("QUELLRUN_LOG=", 0) != 0)
            environment.push_back(*variable);
    if (target)
        environment.push_back(std::string("QUELLRUN_LOG=") + target);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=PLog.DISABLED_WritesOneLine";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    const std::string errors = folder.Host("errors.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    SLogRun run;
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    run.hasEndedInTime = filefaults::EndsWithin(filefaults::FIFO_LIMIT, fifo, [&] { waitpid(child, &status, 0); });
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = folder.Read("errors.txt");
    return run;
}

}

// Run only by the test below, in a process of its own: the log is made at its first use.
TEST(PLog, DISABLED_WritesOneLine) {
    GetLog()->Printf(0, "one line");
}

// The log's target is standard error or a regular file. Anything else is refused at once (a fifo
// would hold the start-up until something read it), with one line on standard error, and the
// program goes on without a log.
TEST(PLog, TheTargetIsStandardErrorOrARegularFile) {
    CTempDir folder("quellrun-log");
    const std::string fifo = folder.Host("log.fifo");
    const std::string socketPath = folder.Host("log.socket");
    ASSERT_TRUE(filefaults::MakeNonFile(filefaults::NonFile::FIFO, fifo));
    ASSERT_TRUE(filefaults::MakeNonFile(filefaults::NonFile::SOCKET, socketPath));
    const std::string logFolder = folder.MakeFolder("logs");
    const std::string missing = folder.Host("missing/new.log");
    folder.Write("old.log", "0: before\n");
    const struct {
        const char* name;
        const char* target;
        std::string wantErrors;
        const char* file;       // relative to the folder: the file that gets the line
        std::string wantFile;
    } cases[] = {
        {"unset", nullptr, "", nullptr, ""},
        {"empty", "", "", nullptr, ""},
        {"stderr", "stderr", "0: one line\n", nullptr, ""},
        {"new file", nullptr, "", "new.log", "0: one line\n"},
        {"old file", nullptr, "", "old.log", "0: before\n0: one line\n"},
        {"fifo", fifo.c_str(), "0: [Log] \"" + fifo + "\" is a fifo, not a file: taken as missing\n", nullptr, ""},
        {"socket", socketPath.c_str(), "0: [Log] \"" + socketPath + "\" is a socket, not a file: taken as missing\n", nullptr,
         ""},
        {"folder", logFolder.c_str(), "0: [Log] \"" + logFolder + "\": cannot open (Is a directory), no log\n",
         nullptr, ""},
        {"missing folder", missing.c_str(),
         "0: [Log] \"" + missing + "\": cannot open (No such file or directory), no log\n", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.file ? folder.Host(c.file) : "";
        const SLogRun run = RunWithLogTarget(folder, c.file ? file.c_str() : c.target, fifo);
        EXPECT_TRUE(run.hasEndedInTime) << "waited on the target";
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errors, c.wantErrors);
        if (c.file) {
            EXPECT_EQ(folder.Read(c.file), c.wantFile);
        }
    }
    EXPECT_EQ(filefaults::TypeAt(fifo), std::filesystem::file_type::fifo);
}

TEST(PLog, DiscardsWithoutSinkAndFormatsForSink) {
    GetLog()->Printf(0, "DXError if %s on line %d\n%s\n%s\n", "file.cpp", 12, "E_FAIL", "failed");

    std::vector<std::pair<int, std::string>> lines;
    CPLog::Sink previous = GetLog()->SetSink([&](int level, const std::string& line) { lines.emplace_back(level, line); });
    GetLog()->Printf(1, "%dx%dx%d", 1024, 768, 32);
    LogWarning("Pack", "%s: bad directory", "game1.dat");
    PlatformLogWarning("Gfx", "image not loaded: %s", "sky.jpg");
    GetLog()->SetSink(previous);
    GetLog()->Printf(0, "after");

    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::make_pair(1, std::string("1024x768x32")));
    EXPECT_EQ(lines[1], std::make_pair(0, std::string("[Pack] game1.dat: bad directory")));
    EXPECT_EQ(lines[2], std::make_pair(0, std::string("[Gfx] image not loaded: sky.jpg")))
        << "the platform's lines reach the engine's log";
}

TEST(PLog, QuotesOutsideTextPrintableAndShort) {
    const std::string eighty(80, 'k');
    const struct {
        std::string text;
        std::string want;
    } cases[] = {
        {"Up", "\"Up\""},
        {"", "\"\""},
        {std::string("a\0b\x1b[2J\r\n\x7f\xc3\xa4", 12), "\"a?b?[2J?????\""},
        {eighty, "\"" + eighty + "\""},
        {eighty + "x", "\"" + eighty + "...\""},
        {std::string(1 << 20, '\xff'), "\"" + std::string(80, '?') + "...\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(QuoteForLog(c.text), c.want);
    }
}

// Scripts may fire, play or emit a new unknown name in every frame: each is told once, names
// that would show alike once in all, and past the bound one line says the rest go untold.
TEST(PLog, MissingNamesAreToldOnceEachAndOnlyUpToABound) {
    std::vector<std::string> lines;
    CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });
    CPMissingNames missing("Weapons", "weapon", "Data\\weapons.dat");
    const auto numbered = [](int i) {
        std::string name = "w";
        return name += std::to_string(i);
    };
    const std::string eighty(80, 'k');
    for (const std::string& name : {std::string("w0"), std::string("w0"), std::string(), eighty + "a", eighty + "b",
                                    std::string(1 << 20, 'k')})
        missing.Report(name);
    for (int i = 0; i < 100000; ++i)
        missing.Report(numbered(i));
    missing.Report("w0");
    GetLog()->SetSink(previous);

    const std::size_t told = CPMissingNames::MAX_TOLD;
    ASSERT_EQ(lines.size(), told + 1);
    EXPECT_EQ(lines[0], "[Weapons] weapon \"w0\": not in Data\\weapons.dat");
    EXPECT_EQ(lines[1], "[Weapons] weapon \"" + eighty + "...\": not in Data\\weapons.dat");
    EXPECT_EQ(lines[told - 1], "[Weapons] weapon \"" + numbered(int(told) - 2) + "\": not in Data\\weapons.dat");
    EXPECT_EQ(lines[told], "[Weapons] weapon names not in Data\\weapons.dat after the first " + std::to_string(told) +
                               " are not told");
}
