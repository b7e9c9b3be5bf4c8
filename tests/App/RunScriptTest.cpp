// scripts/run on a run folder that exists: it keeps the player's settings and key bindings, and
// puts the sample's key bindings back when the folder's are empty (a run that found none writes
// an empty file, and the game has no keys then). The game itself starts without a display, so
// its launcher ends at once with Exit and it writes nothing; a stand-in for xdg-open records the
// exit launch. What stands in the run folder's data where the sample has a file or a folder and
// is not one is passed by with a line, and the game starts all the same.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "App/ProgramTestSupport.h"
#include "Support/FileFaults.h"
#include "Support/TempDir.h"

namespace {

const std::string SOURCE = QUELLRUN_SOURCE_DIR;
const std::string BUILD = QUELLRUN_BINARY_DIR;

// Runs scripts/run on the folder with the environment given and no display, its messages into
// `run`.messages; its exit code, or -1 when it did not end within the limit. It runs in a process
// group of its own, killed whole at the limit: a copy waiting on a fifo would otherwise stay.
int RunScript(const std::string& run, const std::vector<std::string>& extra,
              std::chrono::milliseconds limit = std::chrono::minutes(4)) {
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
    const std::string messages = run + ".messages";
    char* argv[] = {script.data(), folder.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const bool isStarted = posix_spawn(&pid, script.c_str(), &actions, &attributes, argv, envp.data()) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (!isStarted)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The environment of a run: the opener's stand-in first on the path, the test's build, the
// opener's record in `run`.opened.
std::vector<std::string> RunEnvironment(const CTempDir& temp, const std::string& run) {
    const char* path = std::getenv("PATH");
    return {"PATH=" + temp.Host("bin") + ":" + (path ? path : "/usr/bin:/bin"), "QUELLRUN_BUILD=" + BUILD,
            "QR_OPENED=" + temp.Host(run + ".opened")};
}

// Waits for the opener's record of the run, which the game's exit writes; the game does not wait
// for the opener, which may write it after the game ended.
std::string AwaitOpened(const CTempDir& temp, const std::string& run) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (temp.Read(run + ".opened").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return temp.Read(run + ".opened");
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
        EXPECT_EQ(RunScript(temp.Host(run), RunEnvironment(temp, run)), 0);
        EXPECT_EQ(temp.Read(run + "/Actions.cfg"), c.want);
        EXPECT_EQ(temp.Read(run + "/config.cfg"), ownConfig);
        EXPECT_TRUE(std::filesystem::is_regular_file(temp.Host(run + "/Data/game1.dat")));   // the sample's pack
        // The launcher's Exit still ends on the sample's page, opened as a file of the folder.
        EXPECT_EQ(AwaitOpened(temp, run), "Data/Launcher/thanks.html\n");
    }
}

TEST(RunScript, PassesByWhatIsNoFileOrFolderWhereTheSampleHasOne) {
    namespace fs = std::filesystem;
    const CTempDir temp("quellrun-run-script");
    programtest::WriteOpener(temp);
    using filefaults::NonFile;
    const auto makeNonFile = [](NonFile kind) {
        return [kind](const std::string& path) { return filefaults::MakeNonFile(kind, path); };
    };
    const auto isStill = [](fs::file_type type) {
        return [type](const std::string& path) { return filefaults::TypeAt(path) == type; };
    };

    // Each run folder holds only its obstacle (under Data/) beside the player's settings; `kept`
    // says whether the obstacle is still as it was made, and `copied` names a file of the sample
    // beside it, which the copy must have brought all the same.
    const struct {
        const char* name;
        const char* obstacle;
        std::function<bool(const std::string& path)> make;
        std::function<bool(const std::string& path)> kept;
        const char* line;
        const char* copied;
    } cases[] = {
        {"a fifo at the launcher's page", "Data/Launcher/index.html",
         makeNonFile(NonFile::FIFO), isStill(fs::file_type::fifo),
         "Data/Launcher/index.html is a fifo, not a file", "Data/Launcher/thanks.html"},
        {"a fifo at a sound", "Data/Sounds/hit.wav",
         makeNonFile(NonFile::FIFO), isStill(fs::file_type::fifo),
         "Data/Sounds/hit.wav is a fifo, not a file", "Data/Sounds/crash.wav"},
        {"a socket at a sound", "Data/Sounds/crash.wav", makeNonFile(NonFile::SOCKET), isStill(fs::file_type::socket),
         "Data/Sounds/crash.wav is a socket, not a file", "Data/Sounds/hit.wav"},
        {"a folder of the player's at an effect", "Data/Effects/blur.fx",
         [](const std::string& path) {
             return fs::create_directory(path) && std::ofstream(path + "/notes.txt") << "mine";
         },
         [](const std::string& path) { return programtest::ReadFile(path + "/notes.txt") == "mine"; },
         "Data/Effects/blur.fx is a folder, not a file", "Data/Effects/bloom.fx"},
        {"a file of the player's at the music folder", "Data/Music",
         [](const std::string& path) { return static_cast<bool>(std::ofstream(path) << "mine"); },
         [](const std::string& path) { return programtest::ReadFile(path) == "mine"; },
         "Data/Music is a file, not a folder", "Data/Sounds/hit.wav"},
        // The links lead out of the run folder, which the copy must not write to.
        {"a link to a folder outside at the textures", "Data/Textures",
         [&](const std::string& path) {
             fs::create_directory(temp.Host("outside-textures"));
             fs::create_directory_symlink(temp.Host("outside-textures"), path);
             return fs::is_symlink(path);
         },
         [&](const std::string&) { return temp.Names("outside-textures").empty(); },
         "Data/Textures is a link, not a folder", "Data/Effects/bloom.fx"},
        {"a link to a file outside at an effect", "Data/Effects/bloom.fx",
         [&](const std::string& path) {
             temp.Write("outside-bloom.fx", "mine");
             fs::create_symlink(temp.Host("outside-bloom.fx"), path);
             return fs::is_symlink(path);
         },
         [&](const std::string&) { return temp.Read("outside-bloom.fx") == "mine"; },
         "Data/Effects/bloom.fx is a link, not a file", "Data/Effects/blur.fx"},
        // The player's settings: a link there is left as it is (once led nowhere, cp failed the
        // run).
        {"a link to nowhere at the settings", "config.cfg",
         [](const std::string& path) {
             fs::remove(path);
             fs::create_symlink("gone.cfg", path);
             return fs::is_symlink(path);
         },
         [](const std::string& path) { return fs::is_symlink(path); },
         "config.cfg is a link", "Data/Launcher/thanks.html"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string run = "run-" + std::to_string(index++);
        temp.Write(run + "/config.cfg", "screenWidth = 800\nscreenHeight = 600\n");
        const std::string obstacle = temp.Host(run + "/" + c.obstacle);
        temp.MakeFolder(fs::path(run + "/" + c.obstacle).parent_path().string());
        ASSERT_TRUE(c.make(obstacle));

        // A run takes seconds; the limit fails a copy that waits on the obstacle. The game's exit
        // opens the sample's page: it ran to its end.
        const int code = RunScript(temp.Host(run), RunEnvironment(temp, run), std::chrono::seconds(100));
        EXPECT_EQ(code, 0);
        if (code == 0) {
            EXPECT_EQ(AwaitOpened(temp, run), "Data/Launcher/thanks.html\n");
        }
        EXPECT_TRUE(c.kept(obstacle));
        EXPECT_TRUE(fs::is_regular_file(temp.Host(run + "/" + c.copied))) << c.copied;
        EXPECT_TRUE(fs::is_regular_file(temp.Host(run + "/Data/game1.dat")));
        EXPECT_NE(temp.Read(run + ".messages").find(std::string("run: ") + c.line + ":"), std::string::npos)
            << temp.Read(run + ".messages");
    }
}
