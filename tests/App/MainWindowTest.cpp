#include "App/MainWindow.h"

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "App/PWindowMessagePump.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Platform/System/PathResolver.h"
#include "Platform/Window/MessageQueue.h"
#include "Platform/Window/SysWindow.h"
#include "Render/PDeviceObject.h"
#include "Render/PRender.h"
#include "Script/Host/PScriptManager.h"
#include "Support/TempDir.h"

namespace {

// Far beyond any scenario below: reaching it means the main loop would never have ended.
constexpr int HANG_LIMIT = 10000;

bool s_hasHung = false;
int s_resets = 0;

// Every device reset of the renderer begins by telling each device object of the loss.
class CResetCounter : public CPDeviceObject {
public:
    void OnLostDevice() override { ++s_resets; }
    void OnResetDevice() override {}
};

// Steps 16 ms at every counter read, so each frame lasts 16 ms unless a test moves it further.
// Too many reads mean the frame timer kept running: the clock then ends every task.
class CSteppedClock : public CPClockSource {
public:
    bool QueryFrequency(std::int64_t* countsPerSecond) override {
        *countsPerSecond = 1000;
        return true;
    }
    std::int64_t QueryCounter() override {
        if (++m_reads > HANG_LIMIT && !s_hasHung) {
            s_hasHung = true;
            g_taskKernel->KillAllTasks();
        }
        m_now += 16;
        return m_now;
    }
    DWORD QueryMilliseconds() override { return static_cast<DWORD>(m_now); }
    void Advance(std::int64_t ms) { m_now += ms; }

private:
    std::int64_t m_now = 1000;
    int m_reads = 0;
};

// Records the frame delta each frame it runs.
class CDeltaRecorder : public CPTask {
public:
    CDeltaRecorder() : CPTask(100) {}
    void Update() override { m_deltas.push_back(g_deltaTime); }
    int GetCategory() const override { return TASK_CATEGORY_SYSTEM; }
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CDeltaRecorder"; }

    std::vector<float> m_deltas;
};

// The real pump, with one scripted step run at each main-loop iteration before the peek
// (posting a message, moving the clock, checking state). A loop that outlives its steps by far
// is ended as hung.
class CScriptedPump : public CPMessagePump {
public:
    bool Peek() override {
        if (!m_steps.empty()) {
            std::function<void()> step = std::move(m_steps.front());
            m_steps.pop_front();
            step();
        } else if (++m_idlePeeks > HANG_LIMIT && !s_hasHung) {
            s_hasHung = true;
            PostQuitMessage(0);
            g_taskKernel->KillAllTasks();
            g_appActive = true;
        }
        return m_pump.Peek();
    }
    bool Get() override { return m_pump.Get(); }
    void TranslateAndDispatch() override { m_pump.TranslateAndDispatch(); }

    std::deque<std::function<void()>> m_steps;

private:
    CPWindowMessagePump m_pump;
    int m_idlePeeks = 0;
};

bool IsListed(const std::list<CPRef<CPTask>>& tasks, const CPTask* task) {
    for (const CPRef<CPTask>& entry : tasks)
        if (entry.Get() == task)
            return true;
    return false;
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        s_hasHung = false;
        s_resets = 0;
        g_appActive = true;
        g_exiting = false;
        g_fullScreen = 0;
        m_kernel = std::make_unique<CPTaskKernel>();
    }

    void TearDown() override {
        if (m_window)
            DestroySysWindow(m_window);
        MSG message;
        while (PeekMessageA(&message, true)) {
        }
        m_recorder = nullptr;
        m_timer = nullptr;
        m_renderer = nullptr;
        m_kernel.reset();
        CollectGarbage();
        g_appActive = true;
        g_exiting = false;
        g_fullScreen = 0;
    }

    // The window as the application opens it, the renderer (without a device: the resets
    // reach only the device objects), then the frame timer and a recorder task as the loading
    // phase adds them.
    void OpenWindowAndTasks() {
        ASSERT_EQ(CreateMainWindow(nullptr, SW_SHOWNORMAL, &m_window, true, 640, 480, "Quellrun"), S_OK);
        m_renderer = new CPRender([] { return std::unique_ptr<CPDisplayAdapter>(); });
        s_resets = 0;
        m_timer = new CPGlobalTimer(&m_clock);
        ASSERT_TRUE(m_kernel->AddTask(m_timer));
        m_recorder = new CDeltaRecorder;
        ASSERT_TRUE(m_kernel->AddTask(m_recorder));
    }

    bool IsTimerActive() const { return IsListed(m_kernel->GetActiveTasks(), m_timer.Get()); }
    bool IsTimerSuspended() const { return IsListed(m_kernel->GetSuspendedTasks(), m_timer.Get()); }

    void Post(UINT message, WPARAM wParam) {
        EXPECT_TRUE(PostMessageA(m_window, message, wParam, 0));
    }

    // Runs the main loop over the real message queue with the given steps.
    void Run(std::deque<std::function<void()>> steps) {
        CScriptedPump pump;
        pump.m_steps = std::move(steps);
        m_kernel->SetMessagePump(&pump);
        m_kernel->Execute();
        m_kernel->SetMessagePump(nullptr);
        EXPECT_FALSE(s_hasHung) << "the main loop did not end";
    }

    std::unique_ptr<CPTaskKernel> m_kernel;
    CSteppedClock m_clock;
    CPRef<CPGlobalTimer> m_timer;
    CPRef<CDeltaRecorder> m_recorder;
    CPRef<CPRender> m_renderer;
    CResetCounter m_resetCounter;
    HWND m_window = nullptr;
};

TEST_F(MainWindow, CreationShowsTheWindowAndSettlesItsFirstSize) {
    // Before the timer and the renderer exist, the first size message only marks the
    // application active.
    g_appActive = false;
    ASSERT_EQ(CreateMainWindow(nullptr, SW_SHOWNORMAL, &m_window, true, 800, 600, "Quellrun"), S_OK);
    ASSERT_NE(m_window, nullptr);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(GetClientSize(m_window, &width, &height));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_TRUE(g_appActive);

    HWND untouched = m_window;
    EXPECT_EQ(CreateMainWindow(nullptr, SW_SHOWNORMAL, &untouched, true, 0, 600, "Quellrun"), E_FAIL);
    EXPECT_EQ(untouched, m_window);
}

// Minimising (or being hidden) stops the frame clock and the tasks; restoring resets the device
// once and resumes with a first delta that leaves out the time spent minimised.
TEST_F(MainWindow, MinimiseSuspendsAndRestoreResetsAndResumes) {
    for (WPARAM hide : {SIZE_MINIMIZED, SIZE_MAXHIDE}) {
        SCOPED_TRACE(hide);
        OpenWindowAndTasks();
        std::size_t framesBeforeRestore = 0;
        Run({
            [] {},
            [&] { Post(WM_SIZE, hide); },
            [&] {
                EXPECT_FALSE(g_appActive);
                EXPECT_TRUE(IsTimerSuspended());
                EXPECT_EQ(s_resets, 0);
                framesBeforeRestore = m_recorder->m_deltas.size();
                m_clock.Advance(10000);
            },
            [] {},
            [&] {
                EXPECT_EQ(m_recorder->m_deltas.size(), framesBeforeRestore) << "no task runs while minimised";
                Post(WM_SIZE, SIZE_RESTORED);
            },
            [&] {
                EXPECT_TRUE(g_appActive);
                EXPECT_TRUE(IsTimerActive());
            },
            [&] { Post(WM_CLOSE, 0); },
        });
        EXPECT_EQ(s_resets, 1);
        ASSERT_GT(m_recorder->m_deltas.size(), framesBeforeRestore);
        for (float delta : m_recorder->m_deltas)
            EXPECT_LE(delta, 0.05f);
        TearDown();
        SetUp();
    }
}

// The window system's own events, translated by the message queue and pumped one per iteration
// by the main loop, reach the procedure: the pointer entering is hidden, minimising pauses,
// restoring resets and resumes, and a close request ends the loop. Each event is handled in the
// iteration of its push, so the next step sees its effect.
TEST_F(MainWindow, WindowSystemEventsDriveTheProcedure) {
    OpenWindowAndTasks();
    SDL_ShowCursor(SDL_ENABLE);
    const auto push = [this](Uint8 kind) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(m_window));
        event.window.event = kind;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    };
    Run({
        [&] { push(SDL_WINDOWEVENT_ENTER); },
        [&] {
            EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
            push(SDL_WINDOWEVENT_MINIMIZED);
        },
        [&] {
            EXPECT_FALSE(g_appActive);
            EXPECT_TRUE(IsTimerSuspended());
            push(SDL_WINDOWEVENT_RESTORED);
        },
        [&] {
            EXPECT_TRUE(g_appActive);
            EXPECT_TRUE(IsTimerActive());
            EXPECT_EQ(s_resets, 1);
            push(SDL_WINDOWEVENT_CLOSE);
        },
    });
    EXPECT_TRUE(m_kernel->GetActiveTasks().empty());
}

TEST_F(MainWindow, CloseAndDestroyPostQuitAndFlagEveryTask) {
    for (UINT message : {WM_CLOSE, WM_DESTROY}) {
        SCOPED_TRACE(message);
        OpenWindowAndTasks();
        EXPECT_EQ(MainWndProc(m_window, message, 0, 0), 0);
        for (const CPRef<CPTask>& task : m_kernel->GetActiveTasks())
            EXPECT_TRUE(task->IsStopRequested()) << task->GetClassName();
        MSG quit{};
        ASSERT_TRUE(PeekMessageA(&quit, false));
        EXPECT_EQ(quit.message, WM_QUIT);
        Run({});
        EXPECT_TRUE(m_kernel->GetActiveTasks().empty());
        TearDown();
        SetUp();
    }
}

TEST_F(MainWindow, ClosingWhileMinimisedEndsTheLoop) {
    OpenWindowAndTasks();
    Run({
        [&] { Post(WM_SIZE, SIZE_MINIMIZED); },
        [&] { Post(WM_CLOSE, 0); },
    });
    EXPECT_TRUE(m_kernel->GetActiveTasks().empty());
}

// A restore or a full-screen activation handled after the close but before the quit message
// is read must not bring the suspended frame timer back as an active, unflagged task.
TEST_F(MainWindow, NothingResumesOnceClosingHasBegun) {
    g_fullScreen = 1;
    OpenWindowAndTasks();
    MainWndProc(m_window, WM_SIZE, SIZE_MINIMIZED, 0);
    MainWndProc(m_window, WM_CLOSE, 0, 0);
    MainWndProc(m_window, WM_SIZE, SIZE_RESTORED, 0);
    MainWndProc(m_window, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_FALSE(IsTimerActive());
    EXPECT_EQ(s_resets, 0);
    Run({});
    EXPECT_TRUE(m_kernel->GetActiveTasks().empty());

    // A new window starts a new run: restoring works again.
    DestroySysWindow(m_window);
    m_window = nullptr;
    ASSERT_EQ(CreateMainWindow(nullptr, SW_SHOWNORMAL, &m_window, true, 640, 480, "Quellrun"), S_OK);
    s_resets = 0;
    MainWndProc(m_window, WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_EQ(s_resets, 1);
}

TEST_F(MainWindow, FullScreenActivationRules) {
    const struct {
        const char* name;
        int fullScreen;
        bool isExiting;
        WPARAM wParam;
        bool startsSuspended;
        bool wantActive;
        bool wantTimerActive;
        int wantResets;
    } cases[] = {
        {"plain activation resumes", 1, false, WA_ACTIVE, true, true, true, 1},
        {"click activation pauses", 1, false, WA_CLICKACTIVE, false, false, false, 0},
        {"deactivation pauses", 1, false, WA_INACTIVE, false, false, false, 0},
        {"activation while minimised pauses", 1, false, MAKEWPARAM(WA_ACTIVE, 1), false, false, false, 0},
        {"windowed: ignored", 0, false, WA_INACTIVE, false, true, true, 0},
        {"windowed activation: ignored", 0, false, WA_ACTIVE, true, false, false, 0},
        {"exiting: ignored", 1, true, WA_INACTIVE, false, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_fullScreen = c.fullScreen;
        OpenWindowAndTasks();
        if (c.startsSuspended)
            MainWndProc(m_window, WM_SIZE, SIZE_MINIMIZED, 0);
        g_exiting = c.isExiting;
        MainWndProc(m_window, WM_ACTIVATE, c.wParam, 0);
        EXPECT_EQ(g_appActive, c.wantActive);
        EXPECT_EQ(IsTimerActive(), c.wantTimerActive);
        EXPECT_EQ(IsTimerSuspended(), !c.wantTimerActive);
        EXPECT_EQ(s_resets, c.wantResets);
        TearDown();
        SetUp();
    }
}

// Typed characters, control codes included, reach every running script of the category
// "interface" as "key" with the code in decimal, and no other script.
TEST_F(MainWindow, CharactersGoToTheInterfaceScripts) {
    const CTempDir root("quellrun-app");
    root.Write("Data/Scripts/list.dat", "menu t_interface interface\nhud t_interface game_interface\n");
    root.Write("Data/Scripts/menu.lua", "while true do Update() end\n");
    root.Write("Data/Scripts/hud.lua", "while true do Update() end\n");
    SetPathRoot(root.Path());
    {
        CPScriptManager manager;
        ASSERT_TRUE(manager.LoadList());
        CPRef<CPLuaScript> menu = manager.GetScript("menu");
        CPRef<CPLuaScript> hud = manager.GetScript("hud");
        ASSERT_TRUE(menu && hud);
        ASSERT_TRUE(menu->Start());
        ASSERT_TRUE(hud->Start());

        const struct {
            WPARAM code;
            const char* want;
        } cases[] = {{'a', "97"}, {0xE9, "233"}, {8, "8"}, {9, "9"}, {13, "13"}, {27, "27"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.want);
            MainWndProc(nullptr, WM_CHAR, c.code, 1);
            ASSERT_TRUE(menu->SetNextCommand());
            const CPScriptMessage* message = menu->GetCurrentMessage();
            EXPECT_EQ(message->command, "key");
            EXPECT_EQ(message->params, std::vector<std::string>{c.want});
        }
        EXPECT_EQ(hud->GetQueueSize(), 0u);
        menu->Stop();
        hud->Stop();
    }
    CollectGarbage();
    SetPathRoot("");
}

}
