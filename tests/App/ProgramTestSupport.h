#pragma once
// What the whole-program tests share: the game program started on a copy of the sample's data
// folder, on an X server of its own (Xvfb) whose screen is read from the framebuffer file it
// keeps, driven with xdotool as a player would (keys held until the game reports them, see
// HoldInputUntil); under a locale with a decimal comma, without sound (OpenAL's null output) and
// with a stand-in for xdg-open that records what the game opens.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "App/LauncherDialog.h"
#include "App/XvfbTestSupport.h"
#include "Support/CareerTrace.h"
#include "Support/TempDir.h"

namespace programtest {

using xvfbtest::Clock;

inline const std::string PROGRAM = QUELLRUN_BINARY_DIR "/quellrun";
inline const std::string SAMPLE = QUELLRUN_BINARY_DIR "/game";

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool IsNear(std::uint32_t pixel, std::uint32_t want, int tolerance = 12) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

// The screen of the X server, read from the XWD file that Xvfb keeps in its -fbdir folder: a
// header of big-endian 32-bit fields, a colour map, then the pixels (32 bits, the server's byte
// order, which is this machine's).
class CFrameBuffer {
public:
    explicit CFrameBuffer(std::string path) : m_path(std::move(path)) {}

    // Takes a fresh copy of the screen; false when the file is not (yet) readable.
    bool Read() {
        m_bytes = ReadFile(m_path);
        if (m_bytes.size() < 100)
            return false;
        m_width = static_cast<int>(Field(4));
        m_height = static_cast<int>(Field(5));
        m_pitch = Field(12);
        m_pixels = Field(0) + Field(19) * 12;
        return Field(11) == 32 && m_pixels + m_pitch * static_cast<std::size_t>(m_height) <= m_bytes.size();
    }

    // 0xRRGGBB; 0 outside the screen.
    std::uint32_t Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return 0;
        std::uint32_t value = 0;
        std::memcpy(&value, m_bytes.data() + m_pixels + m_pitch * static_cast<std::size_t>(y) + 4 * static_cast<std::size_t>(x), 4);
        return value & 0xFFFFFF;
    }

    // The smallest rectangle holding every pixel of the colour; width 0 when there is none.
    xvfbtest::SGeometry FindColour(std::uint32_t colour) const {
        int left = m_width, top = m_height, right = -1, bottom = -1;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                if (!IsNear(Pixel(x, y), colour, 2))
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (right < 0)
            return {};
        return {left, top, right - left + 1, bottom - top + 1};
    }

private:
    std::size_t Field(int index) const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_bytes.data()) + 4 * index;
        return (std::size_t(bytes[0]) << 24) | (std::size_t(bytes[1]) << 16) | (std::size_t(bytes[2]) << 8) | bytes[3];
    }

    std::string m_path;
    std::string m_bytes;
    int m_width = 0;
    int m_height = 0;
    std::size_t m_pitch = 0;
    std::size_t m_pixels = 0;
};

// Polls until the check holds or the limit passes; whether it held.
template <class Check>
bool WaitFor(std::chrono::milliseconds limit, Check check) {
    const auto deadline = Clock::now() + limit;
    while (!check()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Processes whose environment holds the tag: the game and everything it started.
inline std::vector<pid_t> TaggedProcesses(const std::string& tag) {
    std::vector<pid_t> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string environment = ReadFile(it->path().string() + "/environ");
        if (environment.find(tag) != std::string::npos)
            found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

// A visible window titled "Quellrun" of the given width, looked for until the limit passes;
// its id ("" when none was found) and geometry. Windows may come and go while xdotool walks the
// window tree, so a failed walk is simply tried again.
inline std::string FindWindow(const std::string& xdotool, int width, std::chrono::milliseconds limit,
                              xvfbtest::SGeometry* geometry) {
    std::string found;
    WaitFor(limit, [&] {
        const std::string ids = xvfbtest::Output(xdotool + "search --onlyvisible --name '^Quellrun$' 2>/dev/null");
        std::size_t start = 0;
        while (start < ids.size()) {
            const std::size_t end = std::min(ids.find('\n', start), ids.size());
            const std::string id = ids.substr(start, end - start);
            start = end + 1;
            *geometry = xvfbtest::ParseGeometry(xvfbtest::Output(xdotool + "getwindowgeometry " + id + " 2>/dev/null"));
            if (!id.empty() && geometry->width == width) {
                found = id;
                return true;
            }
        }
        return false;
    });
    return found;
}

inline double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// One start of the game in a run folder: its environment (everything of ours, a tag to find
// what it starts, the trace and log files given), its process, ended by the destructor if the
// test did not see it end.
class CGame {
public:
    CGame(const std::string& display, const std::string& run, const std::string& bin, const std::string& files,
          const std::string& tag)
        : m_files(files) {
        std::vector<std::string> environment = {
            "DISPLAY=" + display,
            "LC_ALL=de_DE.UTF-8",
            "ALSOFT_CONF=" + files + "/alsoft.conf",
            "SDL_VIDEODRIVER=x11",
            "PATH=" + bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
            "QR_OPENED=" + files + "/opened.txt",
            "QUELLRUN_LOG=" + files + "/game.log",
            "QUELLRUN_TRACE=" + files + "/trace.txt",
            tag,
        };
        for (char** variable = environ; *variable; ++variable) {
            const std::string entry = *variable;
            const std::string name = entry.substr(0, entry.find('='));
            if (name != "DISPLAY" && name != "LC_ALL" && name != "ALSOFT_CONF" && name != "SDL_VIDEODRIVER" &&
                name != "PATH" && name != "QUELLRUN_LOG" && name != "QUELLRUN_TRACE" && name != "WAYLAND_DISPLAY")
                environment.push_back(entry);
        }
        std::ofstream(files + "/alsoft.conf") << "[general]\ndrivers=null\n";
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, run.c_str());
        const std::string output = files + "/game.out";
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::string program = PROGRAM;
        char* argv[] = {program.data(), nullptr};
        if (posix_spawn(&m_pid, PROGRAM.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CGame() {
        if (m_pid > 0)
            xvfbtest::WaitOrKill(m_pid, std::chrono::milliseconds(0));
    }
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    bool IsStarted() const { return m_pid > 0; }
    // Sends the signal to the game (by its id) while it runs; false once it has been waited for.
    bool Signal(int signal) { return m_pid > 0 && kill(m_pid, signal) == 0; }
    // Its exit code once it ended within the limit, else -1 (it is then killed).
    int Wait(std::chrono::milliseconds limit) {
        const int code = xvfbtest::WaitOrKill(m_pid, limit);
        m_pid = 0;
        return code;
    }
    std::string Trace() const { return ReadFile(m_files + "/trace.txt"); }
    std::string Log() const { return ReadFile(m_files + "/game.log"); }
    std::string Output() const { return ReadFile(m_files + "/game.out"); }
    std::string Report() const {
        return "game output:\n" + Output() + "\ngame log:\n" + Log();
    }

private:
    std::string m_files;
    pid_t m_pid = 0;
};

// Driving the game with keys. The game reads the keyboard once a frame, and a frame may take
// 200 ms or more on a busy machine, so nothing here waits a fixed time: a key is held down until
// the game has reported the press (its scripts' trace), let go, and, where something reports the
// release, waited on until the game has seen that too. The contract for the reports:
// - `pressed` (or the check) is looked for in the trace written after the key went down, so a
//   report left by an earlier press does not count;
// - `released` is looked for in the trace written after the key was let go. Wait for it before
//   the same key goes down again: a key let go and pressed anew between two of the game's reads
//   stays down for the game, and the second press is lost. A press of another key needs no such
//   wait: the read that sees the later press sees the earlier release with it;
// - a report that does not come within the limit fails the hold; the key is let go in any case;
// - a press that nothing reports is held until its effect shows (the check may read the screen);
//   a key let go at once is still seen down by one read, but only a report shows it was.
// Limits are generous: a report comes within a few frames, but a frame may take seconds while a
// level loads on a loaded machine.
constexpr auto REPORT_LIMIT = std::chrono::seconds(90);

// A stand-in for the desktop's opener in the folder's bin/ (put first on the game's PATH by
// CGame): it appends what it is asked to open to the file QR_OPENED names.
inline void WriteOpener(const CTempDir& temp) {
    temp.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$QR_OPENED\"\n");
    std::filesystem::permissions(temp.Host("bin/xdg-open"), std::filesystem::perms::owner_all);
}

// What a whole-program run needs before the game starts: the built sample copied into `run`, the
// opener's stand-in, and an X server on the folder's fb/ that answers its clients within the limit
// (a display that cannot be opened ends the launcher at once); `xdotool` gets the command that
// reaches that display. Call it through ASSERT_NO_FATAL_FAILURE, once the test has skipped itself
// where Xvfb or xdotool is missing.
inline void PrepareRun(const CTempDir& temp, const std::string& run, xvfbtest::CXvfb& server, std::string* xdotool,
                       std::chrono::milliseconds limit = REPORT_LIMIT) {
    ASSERT_TRUE(std::filesystem::exists(PROGRAM)) << PROGRAM;
    ASSERT_TRUE(std::filesystem::exists(SAMPLE + "/Data/links.txt")) << SAMPLE;
    std::filesystem::copy(SAMPLE, run, std::filesystem::copy_options::recursive);
    temp.MakeFolder("fb");
    WriteOpener(temp);
    ASSERT_TRUE(server.Start(temp.Host("fb")));
    *xdotool = "DISPLAY=" + server.Display() + " timeout 60 xdotool ";
    ASSERT_TRUE(WaitFor(limit, [&] { return !xvfbtest::Output(*xdotool + "getdisplaygeometry 2>/dev/null").empty(); }))
        << "display " << server.Display() << " does not answer";
}

// Waits until the career screen shown last takes clicks and keys (a screen takes none for a
// moment after it comes up, careertrace::IsScreenTakingInput); whether it did within the limit.
inline bool AwaitScreenTakingInput(const CGame& game, std::chrono::milliseconds limit = REPORT_LIMIT) {
    return WaitFor(limit, [&] { return careertrace::IsScreenTakingInput(game.Trace()); });
}

// Holds an input down ("xdotool <down>", such as "keydown Up" or "mousedown 1") until the check
// holds for the trace written since it went down, then lets it go ("xdotool <up>") and waits for
// `released` ("" for none) as above; whether every report came. The input goes down once the
// screen on show takes it (AwaitScreenTakingInput).
template <class Check>
bool HoldInputUntil(const std::string& xdotool, const CGame& game, const std::string& down, const std::string& up,
                    Check isDone, const std::string& released = "", std::chrono::milliseconds limit = REPORT_LIMIT) {
    if (!AwaitScreenTakingInput(game, limit))
        return false;
    std::size_t mark = game.Trace().size();
    xvfbtest::Output(xdotool + down);
    const bool isPressed = WaitFor(limit, [&] {
        const std::string trace = game.Trace();
        if (trace.size() < mark || !isDone(trace.substr(mark)))
            return false;
        mark = trace.size();
        return true;
    });
    xvfbtest::Output(xdotool + up);
    if (!isPressed || released.empty())
        return isPressed;
    return WaitFor(limit, [&] { return game.Trace().find(released, mark) != std::string::npos; });
}

// A key ("xdotool keydown" names it) held until the check holds, as HoldInputUntil.
template <class Check>
bool HoldKeyUntil(const std::string& xdotool, const CGame& game, const std::string& key, Check isDone,
                  const std::string& released = "", std::chrono::milliseconds limit = REPORT_LIMIT) {
    return HoldInputUntil(xdotool, game, "keydown " + key, "keyup " + key, isDone, released, limit);
}

// A key held until the trace shows `pressed` (whole lines, "\n" included, are the surest), as
// HoldInputUntil.
inline bool HoldKey(const std::string& xdotool, const CGame& game, const std::string& key, const std::string& pressed,
                    const std::string& released = "", std::chrono::milliseconds limit = REPORT_LIMIT) {
    return HoldKeyUntil(
        xdotool, game, key, [&](const std::string& since) { return since.find(pressed) != std::string::npos; },
        released, limit);
}

// Moves the game's own cursor to (x, y) of its window. The game takes the mouse's moves relative
// and adds up those of a frame, so the cursor is first put into the window's corner by a long
// move up and left, and the move onto the point waits until the game has reported the cursor
// there (interface scripts trace "got mouse_move 0.00,0.00"): both moves seen in one frame would
// leave it in the corner. Whether the corner was reported within the limit; the caller waits
// for what the point shows (such as "got mouse_button_over <name>").
inline bool MoveGameCursor(const std::string& xdotool, const CGame& game, int x, int y,
                           std::chrono::milliseconds limit = REPORT_LIMIT) {
    const std::string corner = "got mouse_move 0.00,0.00\n";
    std::string trace = game.Trace();
    const std::size_t last = trace.rfind("got mouse_move ");
    // A cursor already in the corner does not move, and nothing would report it.
    if (last == std::string::npos || trace.compare(last, corner.size(), corner) != 0) {
        const std::size_t mark = trace.size();
        xvfbtest::Output(xdotool + "mousemove_relative -- -3000 -3000");
        if (!WaitFor(limit, [&] {
                trace = game.Trace();
                return trace.size() >= mark && trace.find(corner, mark) != std::string::npos;
            }))
            return false;
    }
    xvfbtest::Output(xdotool + "mousemove_relative " + std::to_string(x) + " " + std::to_string(y));
    return true;
}

// A screen's panel as the sample draws it (sample/make_textures.py): its colour as 0xRRGGBB and
// its size in the 1024 x 768 window.
struct SPanel {
    std::uint32_t colour;
    int width, height;
};
constexpr SPanel MENU_PANEL = {0x2060A0, 320, 440};
// The question the sample asks when Escape on the menu would leave a career not saved
// (sample/Data/Interface/exit1024.int): its panel and its "leave" button in the 1024 x 768
// layout. The career's screens are centred: in another window they move by half the difference.
constexpr SPanel EXIT_PANEL = {0x807020, 320, 340};
constexpr int EXIT_LEAVE_X = 512, EXIT_LEAVE_Y = 420;
constexpr std::uint32_t LAUNCHER_PAGE_COLOUR = 0x183050;

// Escape on the sample's menu with a career not saved: held until the game asks, then the
// question's "leave" clicked; whether the game then quit. The window's size places the button.
// The click is not held until the button shows pressed: a press let go at once is still seen by
// the game's next read.
inline bool EscapeAndLeaveUnsaved(const std::string& xdotool, const CGame& game, int width = 1024, int height = 768) {
    if (!HoldKey(xdotool, game, "Escape", "main: screen exit\n"))
        return false;
    std::size_t mark = game.Trace().size();
    if (!MoveGameCursor(xdotool, game, EXIT_LEAVE_X + (width - 1024) / 2, EXIT_LEAVE_Y + (height - 768) / 2) ||
        !WaitFor(REPORT_LIMIT, [&] { return game.Trace().find("exit: got mouse_button_over leave\n", mark) != std::string::npos; }))
        return false;
    if (!AwaitScreenTakingInput(game))
        return false;
    mark = game.Trace().size();
    xvfbtest::Output(xdotool + "click 1");
    return WaitFor(REPORT_LIMIT, [&] { return game.Trace().find("main: quit\n", mark) != std::string::npos; });
}

// The launcher started in windowed mode once its page shows: the seconds from the click until
// the panel showed in the main window of that width (whose id and geometry are given back, and
// which gets the focus), -1 when it did not.
inline double StartWindowed(const std::string& xdotool, const CFrameBuffer& screenIn, const SPanel& panel,
                            xvfbtest::SGeometry* window, std::string* windowId = nullptr, int windowWidth = 1024) {
    constexpr auto limit = REPORT_LIMIT;
    CFrameBuffer screen = screenIn;
    xvfbtest::SGeometry dialog;
    if (FindWindow(xdotool, 665, limit, &dialog).empty())
        return -1;
    const auto [buttonX, buttonY] = xvfbtest::ControlCentre(IDC_START_WINDOWED);
    // The page first: the dialog takes clicks once it shows.
    WaitFor(limit, [&] { return screen.Read() && screen.FindColour(LAUNCHER_PAGE_COLOUR).width > 0; });
    const auto clicked = Clock::now();
    xvfbtest::Output(xdotool + "mousemove " + std::to_string(dialog.left + buttonX) + " " +
                     std::to_string(dialog.top + buttonY) + " click 1");
    const bool isShown = WaitFor(limit, [&] {
        if (!screen.Read())
            return false;
        const xvfbtest::SGeometry found = screen.FindColour(panel.colour);
        return found.width == panel.width && found.height == panel.height;
    });
    const double seconds = Seconds(Clock::now() - clicked);
    if (!isShown)
        return -1;
    const std::string id = FindWindow(xdotool, windowWidth, limit, window);
    if (id.empty())
        return -1;
    xvfbtest::Output(xdotool + "windowfocus " + id);
    if (windowId)
        *windowId = id;
    return seconds;
}

}  // namespace programtest
