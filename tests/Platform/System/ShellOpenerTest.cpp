#include "Platform/System/ShellOpener.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/System/PathResolver.h"
#include "Platform/System/PlatformLog.h"
#include "Platform/System/RecordingShellOpener.h"
#include "Support/TempDir.h"

namespace {

// Stands in for the desktop's opener: writes its arguments and working folder to the file named
// by QR_OPEN_RECORD, in one piece.
const char* const FAKE_OPENER = R"SH(#!/bin/sh
{
    printf 'argc=%s\n' "$#"
    for argument in "$@"; do printf 'arg=%s\n' "$argument"; done
    printf 'cwd=%s\n' "$(pwd -P)"
} > "$QR_OPEN_RECORD.part" && mv "$QR_OPEN_RECORD.part" "$QR_OPEN_RECORD"
)SH";

class ShellOpenerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        const std::string opener = m_bin.Write("xdg-open", FAKE_OPENER);
        chmod(opener.c_str(), 0755);
        setenv("PATH", (m_bin.Path() + ":" + m_oldPath).c_str(), 1);
        SetPathRoot(m_data.Path());
    }
    void TearDown() override {
        setenv("PATH", m_oldPath.c_str(), 1);
        SetPathRoot("");
    }

    // What the fake opener recorded, waiting for it to run; empty when it never did.
    std::string Open(const char* file, const char* directory, std::intptr_t* result = nullptr) {
        const std::string record = m_bin.Host("record-" + std::to_string(++m_calls));
        setenv("QR_OPEN_RECORD", record.c_str(), 1);
        const std::intptr_t started = ShellExecuteA(nullptr, "open", file, "", directory, 1);
        if (result)
            *result = started;
        if (started <= 32)
            return {};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_bin.Read("record-" + std::to_string(m_calls));
    }

    static std::string Real(const std::string& path) { return std::filesystem::canonical(path).string(); }

    CTempDir m_bin{"quellrun-opener-bin"};
    CTempDir m_data{"quellrun-opener-data"};
    std::string m_oldPath;
    int m_calls = 0;
};

}

TEST_F(ShellOpenerFixture, StartsXdgOpenWithTheFileOrAddressAsItsOneArgument) {
    m_data.Write("FSCommand/Tovrix.exe", "x");
    m_data.Write("play.url", "x");
    m_data.Write("Sub/-x.url", "x");
    m_data.Write("Data/Launcher/Thanks.html", "x");
    m_data.Write("outside.html", "x");
    const std::string here = Real(std::filesystem::current_path().string());
    const struct {
        const char* file;
        const char* directory;
        std::string want;
    } cases[] = {
        // An address passes unchanged, shell characters and all.
        {"http://quellrun.invalid/a b?c=1&d=$(x)", nullptr,
         "argc=1\narg=http://quellrun.invalid/a b?c=1&d=$(x)\ncwd=" + here + "\n"},
        {"play.url", "", "argc=1\narg=" + m_data.Host("play.url") + "\ncwd=" + here + "\n"},
        // Names in the working folder are matched without regard to case and given relative to it.
        {"tovrix.exe", ".\\fscommand", "argc=1\narg=Tovrix.exe\ncwd=" + Real(m_data.Host("FSCommand")) + "\n"},
        // A name that would read as an option is given as a path.
        {"-x.url", "sub", "argc=1\narg=./-x.url\ncwd=" + Real(m_data.Host("Sub")) + "\n"},
        // "http://" and a file that lies in the folder: the file. Outside it, or missing: the
        // address as it is.
        {"HTTP://data\\launcher\\thanks.html", nullptr,
         "argc=1\narg=" + m_data.Host("Data/Launcher/Thanks.html") + "\ncwd=" + here + "\n"},
        {"http://..\\outside.html", "sub",
         "argc=1\narg=http://..\\outside.html\ncwd=" + Real(m_data.Host("Sub")) + "\n"},
        {"http://data\\launcher", nullptr, "argc=1\narg=http://data\\launcher\ncwd=" + here + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::intptr_t result = 0;
        EXPECT_EQ(Open(c.file, c.directory, &result), c.want);
        EXPECT_EQ(result, SHELL_EXECUTE_STARTED);
    }
}

TEST_F(ShellOpenerFixture, RefusesWhatItCannotOpenWithoutStartingAnything) {
    m_data.Write("here.url", "x");
    const struct {
        const char* verb;
        const char* file;
        const char* directory;
        std::intptr_t want;
    } cases[] = {
        {"open", "missing.url", nullptr, SE_ERR_FNF},
        {"open", "", nullptr, SE_ERR_FNF},
        {"open", "here.url", "no-such-folder", SE_ERR_PNF},
        {"print", "here.url", nullptr, SE_ERR_NOASSOC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ShellExecuteA(nullptr, c.verb, c.file, nullptr, c.directory, 1), c.want);
    }
    // No xdg-open anywhere: one line through the log names what was not opened, and nothing
    // is written to the player's terminal.
    setenv("PATH", m_data.Path().c_str(), 1);
    std::vector<std::string> lines;
    const PlatformLogSink previous = SetPlatformLogSink([&](const std::string& line) { lines.push_back(line); });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ShellExecuteA(nullptr, nullptr, "here.url", nullptr, nullptr, 1), SE_ERR_FNF);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    SetPlatformLogSink(previous);
    EXPECT_EQ(printed, "");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[System] ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("here.url"), std::string::npos) << lines[0];
}

TEST(ShellOpener, RecordingOpenerTakesTheSystemOpenersPlaceWhileItLives) {
    {
        CRecordingShellOpener recorder;
        EXPECT_EQ(ShellExecuteA(nullptr, "open", "fscommand\\missing.exe", nullptr, ".\\fscommand", 1),
                  SHELL_EXECUTE_STARTED);
        ASSERT_EQ(recorder.Calls().size(), 1u);
        EXPECT_EQ(recorder.Calls()[0].file, "fscommand\\missing.exe");
        EXPECT_EQ(recorder.Calls()[0].directory, ".\\fscommand");
        EXPECT_EQ(recorder.Calls()[0].parameters, "");
    }
    EXPECT_EQ(ShellExecuteA(nullptr, "open", "fscommand\\missing.exe", nullptr, nullptr, 1), SE_ERR_FNF);
}
