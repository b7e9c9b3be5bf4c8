// scripts/run on a run folder that exists: it keeps the player's settings and key bindings, and
// puts the sample's key bindings back when the folder's are empty (a run that found none writes
// an empty file, and the game has no keys then). The game itself starts without a display, so
// its launcher ends at once with Exit and it writes nothing; a stand-in for xdg-open records the
// exit launch.
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "App/ProgramTestSupport.h"
#include "App/XvfbTestSupport.h"
#include "Support/TempDir.h"

namespace {

const std::string SOURCE = QUELLRUN_SOURCE_DIR;
const std::string BUILD = QUELLRUN_BINARY_DIR;

// Runs scripts/run on the folder with the environment given and no display; its exit code, or -1.
int RunScript(const std::string& run, const std::vector<std::string>& extra) {
    std::vector<std::string> environment = extra;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "PATH" && name != "QUELLRUN_BUILD")
            environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string script = SOURCE + "/scripts/run";
    std::string folder = run;
    char* argv[] = {script.data(), folder.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, script.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    return xvfbtest::WaitOrKill(pid, std::chrono::minutes(4));
}

}

TEST(RunScript, KeepsTheRunFoldersFilesAndRestoresEmptyKeyBindings) {
    const CTempDir temp("quellrun-run-script");
    programtest::WriteOpener(temp);
    std::ifstream in(BUILD + "/game/Actions.cfg", std::ios::binary);
    const std::string sampleActions((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(sampleActions.empty());
    const std::string ownConfig = "screenWidth = 800\nscreenHeight = 600\n";
    const std::string ownActions = "fire;Fire;Space;false\r\n";

    const struct {
        const char* name;
        std::string actions;
        std::string want;
    } cases[] = {
        {"empty key bindings are restored", "", sampleActions},
        {"the player's key bindings stay", ownActions, ownActions},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string run = std::string("run-") + (c.actions.empty() ? "empty" : "own");
        temp.Write(run + "/config.cfg", ownConfig);
        temp.Write(run + "/Actions.cfg", c.actions);
        const std::string opened = temp.Host(run + ".opened");
        const char* path = std::getenv("PATH");
        EXPECT_EQ(RunScript(temp.Host(run), {"PATH=" + temp.Host("bin") + ":" + (path ? path : "/usr/bin:/bin"),
                                             "QUELLRUN_BUILD=" + BUILD, "QR_OPENED=" + opened}),
                  0);
        EXPECT_EQ(temp.Read(run + "/Actions.cfg"), c.want);
        EXPECT_EQ(temp.Read(run + "/config.cfg"), ownConfig);
        EXPECT_TRUE(std::filesystem::is_regular_file(temp.Host(run + "/Data/game1.dat")));   // the sample's pack
        // The launcher's Exit still ends on the sample's page, opened as a file of the folder. The
        // game does not wait for the opener, which may write its record after the game ended.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (temp.Read(run + ".opened").empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(temp.Read(run + ".opened"), "Data/Launcher/thanks.html\n");
    }
}
