#include "App/WinMain.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "App/LauncherDialog.h"
#include "App/MainWindow.h"
#include "App/PApplication.h"
#include "AppTestSupport.h"
#include "Core/Base/PPackArchive.h"
#include "Core/Base/PScrambler.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Level/Data/PGameData.h"
#include "Platform/Dialog/DialogRecorder.h"
#include "Platform/System/PathResolver.h"
#include "Platform/System/RecordingShellOpener.h"
#include "Render/PAnimationCache.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRenderObjectLibrary.h"
#include "Script/Host/PScriptManager.h"
#include "Sound/NAudio.h"
#include "Support/FileFaults.h"
#include "Support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// What a call of the opener was asked to open, and where.
std::string Describe(const CRecordingShellOpener::SCall& call) {
    return call.verb + " " + call.file + " in \"" + call.directory + "\"";
}

std::vector<std::string> Describe(const std::vector<CRecordingShellOpener::SCall>& calls) {
    std::vector<std::string> described;
    for (const auto& call : calls)
        described.push_back(Describe(call));
    return described;
}

class WinMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPathRoot(m_root.Path());
        g_exiting = false;
    }
    void TearDown() override {
        // The launcher's Exit leaves the singletons to the end of the process.
        apptest::DeleteRunSingletons();
        UnmountPacks();
        SetPathRoot("");
        g_exiting = false;
        g_exitUrl.clear();
    }

    CTempDir m_root{"quellrun-winmain"};
};

// Leaving from the launcher creates no window and writes nothing, and the exit launches still
// happen: the exit address is that of the links file.
TEST_F(WinMainTest, ExitFromTheLauncherSavesNothingAndStillLaunches) {
    std::string links = "Quellrun\nexit.invalid/bye\n";
    ScrambleBuffer(links.data(), links.size());
    m_root.Write("data/links.txt", links);
    m_root.Write("play.url", "[InternetShortcut]\n");
    m_root.Write("config.cfg", "screenWidth = 1024\n");
    CRecordingShellOpener opener;
    CDialogRecorder launcher;
    launcher.Click(IDC_EXIT);

    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL), 0);
    EXPECT_TRUE(g_exiting);
    EXPECT_EQ(g_app, nullptr);
    EXPECT_EQ(g_taskKernel->GetMainWindow(), nullptr);
    EXPECT_EQ(m_root.Read("config.cfg"), "screenWidth = 1024\n");
    EXPECT_EQ(m_root.Names(), (std::vector<std::string>{"config.cfg", "data", "play.url"}));
    EXPECT_EQ(Describe(opener.Calls()),
              (std::vector<std::string>{"open play.url in \"\"", "open http://exit.invalid/bye in \"\""}));
}

// "play.url" when it can be read, a wait of 100 ms either way, "fscommand\tovrix.exe" started in
// its folder when it can be read, then the exit address, always; names in any letter case. A
// fifo is no file, and is passed over without waiting on it.
TEST_F(WinMainTest, ExitLaunches) {
    const struct {
        const char* name;
        std::vector<const char*> files;   // made under the folder; a trailing '/' makes a folder, '|' a fifo
        std::vector<std::string> want;
    } cases[] = {
        {"nothing but the address", {}, {"open http://x.invalid in \"\""}},
        {"play.url", {"PLAY.URL"}, {"open play.url in \"\"", "open http://x.invalid in \"\""}},
        {"tovrix.exe", {"FSCommand/TovRix.exe"}, {"open tovrix.exe in \".\\fscommand\"", "open http://x.invalid in \"\""}},
        {"both",
         {"play.url", "fscommand/tovrix.exe"},
         {"open play.url in \"\"", "open tovrix.exe in \".\\fscommand\"", "open http://x.invalid in \"\""}},
        {"folders are not files", {"play.url/", "fscommand/tovrix.exe/"}, {"open http://x.invalid in \"\""}},
        {"a fifo is no file", {"play.url|"}, {"open http://x.invalid in \"\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir folder("quellrun-launches");
        SetPathRoot(folder.Path());
        for (const std::string file : c.files) {
            if (file.back() == '/')
                folder.MakeFolder(file);
            else if (file.back() == '|')
                ASSERT_TRUE(filefaults::MakeNonFile(filefaults::NonFile::FIFO, folder.Host(file.substr(0, file.size() - 1))));
            else
                folder.Write(file, "x");
        }
        g_exitUrl = "http://x.invalid";
        CRecordingShellOpener opener;
        const auto start = Clock::now();
        EXPECT_TRUE(filefaults::EndsWithin(filefaults::FIFO_LIMIT, folder.Host("play.url"), [] { PerformExitLaunches(); }))
            << "the launches waited on the fifo";
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));
        EXPECT_EQ(Describe(opener.Calls()), c.want);
    }
}

}
