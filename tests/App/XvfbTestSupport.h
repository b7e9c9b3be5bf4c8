#pragma once
// What the tests that run real windows on an X server of their own (Xvfb) share: finding the
// programs, running xdotool, an Xvfb with an optional framebuffer file, waiting for processes
// with a deadline, and the launcher's control positions.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "App/LauncherDialog.h"
#include "Platform/Dialog/DialogBox.h"

namespace xvfbtest {

using Clock = std::chrono::steady_clock;

inline bool IsOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The standard output of a shell command (the tests' own fixed commands only).
inline std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            text += buffer;
        pclose(pipe);
    }
    return text;
}

// Waits for the process to end, up to the limit; kills it (by its id) after that. The exit
// code, or -1 when it was killed or did not exit normally.
inline int WaitOrKill(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An X server for one test, on a free display number it picks itself, never reset between
// clients; stopped by the destructor.
class CXvfb {
public:
    static constexpr int SCREEN_WIDTH = 1280;
    static constexpr int SCREEN_HEIGHT = 1024;

    ~CXvfb() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            WaitOrKill(m_pid, std::chrono::seconds(10));
        }
    }

    // fbFolder, when given, receives the screen as the file "Xvfb_screen0" (XWD format, kept
    // up to date by the server).
    bool Start(const std::string& fbFolder = "") {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        const std::string screen = std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "x24";
        // -displayfd: the server takes the first display number no other server holds and
        // names it once it accepts clients, so tests side by side never share a display.
        // -noreset: by default the server resets when its last client leaves and drops a
        // connection that arrives meanwhile. A program that closes one connection and opens
        // the next at once (the game's display-mode query, then its launcher) then finds no
        // display, the more often the busier the machine.
        // -r: no key repeat. Tests hold a key until the game has seen it, which on a busy machine
        // outlasts the repeat delay, and the repeats would type a letter twice.
        std::vector<std::string> args = {"Xvfb",    "-displayfd", "3",    "-noreset",  "-r",
                                         "-screen", "0",          screen, "-nolisten", "tcp"};
        if (!fbFolder.empty()) {
            args.push_back("-fbdir");
            args.push_back(fbFolder);
        }
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            m_pid = 0;
            close(fds[0]);
            return false;
        }
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        while (poll(&ready, 1, 60000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        m_display = ":" + number;
        return !number.empty();
    }

    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

// The centre of a control of a dialog, in pixels from the dialog's corner; the launcher's when no
// template is given.
inline std::pair<int, int> ControlCentre(int id, const SDialogTemplate& dialog = GetLauncherTemplate()) {
    for (const SDialogItem& item : dialog.items) {
        if (item.id != id)
            continue;
        RECT rect = {item.x, item.y, item.x + item.width, item.y + item.height};
        MapDialogRect(&rect);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    return {0, 0};
}

// A window's position and size from "xdotool getwindowgeometry"; -1 and 0 when not read.
struct SGeometry {
    int left = -1;
    int top = -1;
    int width = 0;
    int height = 0;
};

inline SGeometry ParseGeometry(const std::string& text) {
    SGeometry geometry;
    const std::size_t position = text.find("Position: ");
    const std::size_t size = text.find("Geometry: ");
    if (position != std::string::npos && size != std::string::npos) {
        std::sscanf(text.c_str() + position, "Position: %d,%d", &geometry.left, &geometry.top);
        std::sscanf(text.c_str() + size, "Geometry: %dx%d", &geometry.width, &geometry.height);
    }
    return geometry;
}

}  // namespace xvfbtest
