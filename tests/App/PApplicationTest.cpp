#include "App/PApplication.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "App/LauncherDialog.h"
#include "App/MainWindow.h"
#include "App/OptionsDialog.h"
#include "App/PWebHost.h"
#include "AppTestSupport.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PPackArchive.h"
#include "Core/Base/PScrambler.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "DynamicSky/PSkyscape.h"
#include "Interface/PFontManager.h"
#include "Level/Data/PGameData.h"
#include "Platform/Dialog/DialogRecorder.h"
#include "Platform/Input/InputSystem.h"
#include "Platform/System/PathResolver.h"
#include "Platform/Window/SysWindow.h"
#include "Render/PAnimationCache.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRenderObjectLibrary.h"
#include "Render/RenderTestSupport.h"
#include "Script/Host/PScriptManager.h"
#include "Sound/NAudio.h"
#include "Support/TempDir.h"
#include "Vehicles/PPhysics.h"

namespace {

// Key bindings and settings as the game writes them, so a run must give back the same bytes.
constexpr char ACTIONS[] = "accelerate;Accelerate;Up;false\r\nfire;Fire;LCtrl;false\r\npad;Pad button;3;true\r\n";

std::string CanonicalConfig() {
    CPSettings settings;
    g_screenWidth = 800;
    g_screenHeight = 600;
    g_psystems = 10;
    g_bloom = 0;
    const CTempDir folder("quellrun-config");
    settings.SaveConfig(folder.Host("config.cfg"));
    return folder.Read("config.cfg");
}

std::string Scrambled(std::string text) {
    ScrambleBuffer(text.data(), text.size());
    return text;
}

// Ends the main loop after a number of frames, as a script's KillAllTasks would, and counts the
// frames it saw.
class CFrameLimit : public CPTask {
public:
    explicit CFrameLimit(int limit) : m_limit(limit) {}
    void Update() override {
        if (++m_frames == m_limit)
            g_taskKernel->KillAllTasks();
    }
    int GetCategory() const override { return TASK_CATEGORY_SYSTEM; }
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CFrameLimit"; }

    int Frames() const { return m_frames; }

private:
    int m_limit;
    int m_frames = 0;
};

// An input system that cannot start, as when DirectInput cannot be set up.
HRESULT FailingInput(std::unique_ptr<CInputSystem>&) {
    return E_FAIL;
}

class PApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPathRoot(m_root.Path());
        m_root.Write("Data/Scripts/list.dat", "main t_system action_listener\n");
        m_root.Write("Data/Scripts/main.lua", "while true do Update() end\n");
        for (const char* table :
             {"Data/particles.dat", "Data/spots.dat", "Data/particlesystems.dat", "Data/flames.dat", "Data/weapons.dat"})
            m_root.Write(table, "");
        m_root.Write("Data/links.txt", Scrambled("Quellrun\nexit.invalid/thanks more\n"));
        m_root.Write("Actions.cfg", ACTIONS);
        m_config = CanonicalConfig();
        m_root.Write("config.cfg", m_config);
        g_webViewUrl = "";
        g_exitUrl = "";
    }

    void TearDown() override {
        if (!m_window && m_log && m_log->createCalls > 0)
            m_window = m_log->params.hDeviceWindow;
        // What the process would take with it: the singletons a run leaves behind.
        apptest::TearDownWindowedRun(m_window);
    }

    // A renderer over a recording device; createResult fails its start.
    CPRender::AdapterFactory RecordingAdapter(HRESULT createResult = D3D_OK) {
        STestAdapterConfig config;
        config.createResult = createResult;
        m_log = std::make_shared<STestAdapterLog>();
        return [config, log = m_log] { return std::unique_ptr<CPDisplayAdapter>(NewTestAdapter(config, log)); };
    }

    // Starts in a window and ends the main loop after frameLimit frames; the task order seen
    // before the loop is kept.
    void RunStarted(SPApplicationSeams seams, int frameLimit = 3) {
        if (!seams.renderAdapter)
            seams.renderAdapter = RecordingAdapter();
        seams.beforeMainLoop = [this, frameLimit] {
            m_window = reinterpret_cast<HWND>(g_taskKernel->GetMainWindow());
            m_limit = new CFrameLimit(frameLimit);
            g_taskKernel->AddTask(m_limit);
            for (const CPRef<CPTask>& task : g_taskKernel->GetActiveTasks())
                m_tasks.push_back(task->GetClassName() + " " + std::to_string(task->GetPriority()));
            m_hadFonts = g_fontManager != nullptr;
            if (CPPhysics* physics = CPPhysics::GetInstance())
                m_physicsPriority = physics->GetPriority();
        };
        CDialogRecorder launcher;
        if (m_beforeLauncherEnds)
            launcher.AddStep([this](HWND) { m_beforeLauncherEnds(); });
        for (int id : m_launcherClicks)
            launcher.Click(id);
        if (m_launcherSteps)
            m_launcherSteps(launcher);
        launcher.Click(IDC_START_WINDOWED);
        m_app.SetSeams(std::move(seams));
        m_app.Run(nullptr, SW_SHOWNORMAL);
    }

    CTempDir m_root{"quellrun-app"};
    std::string m_config;
    CPApplication m_app;
    std::shared_ptr<STestAdapterLog> m_log;
    HWND m_window = nullptr;
    CPRef<CFrameLimit> m_limit;
    std::vector<std::string> m_tasks;
    bool m_hadFonts = false;
    int m_physicsPriority = 0;
    std::function<void()> m_beforeLauncherEnds;
    // Buttons clicked before the windowed start, in the launcher and the dialogs it opens.
    std::vector<int> m_launcherClicks;
    // Steps queued after those clicks, before the windowed start.
    std::function<void(CDialogRecorder&)> m_launcherSteps;
};

// The whole way through: the singletons, the launcher's start, the window, the loading screen,
// the tasks in their order, a few frames, and a shut-down that writes back exactly what was read
// and takes every singleton down.
TEST_F(PApplicationTest, StartsRunsTheMainLoopAndShutsDown) {
    g_fullScreen = 1;
    RunStarted({});
    ASSERT_TRUE(m_limit);
    EXPECT_EQ(m_limit->Frames(), 3);
    EXPECT_EQ(g_fullScreen, 0);
    EXPECT_EQ(m_app.GetLoadingSteps(), (std::vector<int>{10, 20, 30, 40, 50, 60}));
    // Music and input share priority 12 and run in the order they were added.
    EXPECT_EQ(m_tasks, (std::vector<std::string>{"CPGlobalTimer 10", "CPMusic 12", "CNInput 12", "CPLuaScript-main 20",
                                                 "CPWeaponsSystem 390", "CFrameLimit 5000", "CPParticlesManager 9000",
                                                 "CPRender 10000"}));
    EXPECT_TRUE(m_hadFonts);
    // The physics manager is made and held for the level start, not added.
    EXPECT_EQ(m_physicsPriority, 5000);
    ASSERT_NE(m_window, nullptr);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(GetClientSize(m_window, &width, &height));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);

    EXPECT_EQ(g_exitUrl, "http://exit.invalid/thanks");
    EXPECT_EQ(g_webViewUrl, DEFAULT_WEB_VIEW_URL);
    // The renderer makes each level's sky through the factory the sky library installed.
    ASSERT_TRUE(CPSkyBase::s_factory);
    std::unique_ptr<CPSkyBase> sky(CPSkyBase::s_factory());
    EXPECT_NE(dynamic_cast<CPSkyscape*>(sky.get()), nullptr);
    EXPECT_EQ(m_root.Read("config.cfg"), m_config);
    EXPECT_EQ(m_root.Read("Actions.cfg"), ACTIONS);
    EXPECT_EQ(m_root.Names(), (std::vector<std::string>{"Actions.cfg", "Data", "config.cfg"}));

    for (const void* singleton : {static_cast<const void*>(g_settings), static_cast<const void*>(g_taskKernel),
                                  static_cast<const void*>(g_scriptManager), static_cast<const void*>(g_materialLibrary),
                                  static_cast<const void*>(g_audio), static_cast<const void*>(g_animationCache),
                                  static_cast<const void*>(g_renderObjectLibrary),
                                  static_cast<const void*>(CPGameData::GetInstance()),
                                  static_cast<const void*>(g_fontManager)})
        EXPECT_EQ(singleton, nullptr);
}

// The scripts are compiled with the engine's and the game's functions: "main" makes a screen
// (a game function) and ends the game (an engine function) in its first slice.
TEST_F(PApplicationTest, TheScriptsReachTheEngineAndGameFunctions) {
    m_root.Write("Data/Scripts/main.lua",
                 "if CreateInterface(\"none\", 0) then KillAllTasks() end\nwhile true do Update() end\n");
    RunStarted({}, 1000);
    ASSERT_TRUE(m_limit);
    EXPECT_LT(m_limit->Frames(), 2);
    EXPECT_EQ(m_root.Read("config.cfg"), m_config);
}

// A renderer that cannot start skips the loading and the main loop and saves nothing.
TEST_F(PApplicationTest, ARendererThatCannotStartWritesNothing) {
    m_root.Write("Actions.cfg", "fire;Fire;LCtrl;false\n");
    m_root.Write("config.cfg", "screenWidth = 1024\n");
    RunStarted({RecordingAdapter(D3DERR_NOTAVAILABLE)});
    EXPECT_FALSE(m_limit);
    EXPECT_TRUE(m_app.GetLoadingSteps().empty());
    EXPECT_EQ(m_root.Read("Actions.cfg"), "fire;Fire;LCtrl;false\n");
    EXPECT_EQ(m_root.Read("config.cfg"), "screenWidth = 1024\n");
    // Case 3: the window's part is taken down; the scripts were never run, their manager stays.
    EXPECT_EQ(g_taskKernel, nullptr);
    EXPECT_EQ(g_settings, nullptr);
    EXPECT_NE(g_scriptManager, nullptr);
}

// Key bindings that cannot be used do not end the game before its main loop: it runs without
// them (the scripts may load their own), and the shut-down writes the bindings in use over a
// missing or empty file but never over the player's file that holds something. An input task
// that fails for its devices ends after the loading and writes back the bindings it read.
TEST_F(PApplicationTest, ActionsThatCannotBeUsedStillLetTheGameRunAndKeepThePlayersFile) {
    const std::string loaded = "fire;Fire;RCtrl;false\r\n";
    const struct {
        const char* name;
        const char* text;   // null: no file
        std::string want;   // Actions.cfg after the run
    } cases[] = {
        {"missing", nullptr, loaded},
        {"empty", "", loaded},
        {"garbled", "\x7f\x45LF\x02\x01;;\n", "\x7f\x45LF\x02\x01;;\n"},
        {"unknown keys", "fire;Fire;Ctrl-L;false\n", "fire;Fire;Ctrl-L;false\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_root.Host("Actions.cfg"));
        if (c.text)
            m_root.Write("Actions.cfg", c.text);
        // The main script loads bindings of its own, as the sample's does.
        m_root.Write("Other.cfg", loaded);
        m_root.Write("Data/Scripts/main.lua", "LoadActions(\"Other.cfg\")\nwhile true do Update() end\n");
        RunStarted({});
        ASSERT_TRUE(m_limit);
        EXPECT_EQ(m_limit->Frames(), 3);
        EXPECT_EQ(m_app.GetLoadingSteps(), (std::vector<int>{10, 20, 30, 40, 50, 60}));
        EXPECT_EQ(m_root.Read("Actions.cfg"), c.want);
        EXPECT_EQ(m_root.Read("config.cfg"), m_config);
        TearDown();
        m_limit = nullptr;
        m_window = nullptr;
        m_log = nullptr;
        SetUp();
    }

    RunStarted({nullptr, FailingInput});
    EXPECT_FALSE(m_limit);
    EXPECT_EQ(m_app.GetLoadingSteps(), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(m_root.Read("Actions.cfg"), ACTIONS);
}

// A config.cfg that sets nothing and a weapon table that gives no weapon are told to the main
// script with its first commands, each with the file's name; files that serve, and no
// config.cfg at all (a first run), are not, nor a config.cfg that the launcher's Options has
// replaced with the settings in use before the start.
TEST_F(PApplicationTest, TheMainScriptIsToldOfAConfigThatSetsNothingAndATableWithoutWeapons) {
    const std::string junk("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe\n\x03", 14);
    const std::string weapon = "hit sparks spark;0;0.1;1;10;0;1;none\n";
    const std::optional<std::string> noFile;
    const struct {
        const char* name;
        std::optional<std::string> config;   // no value: no file
        std::optional<std::string> weapons;
        std::string want;                    // the commands "main" took
        std::vector<int> launcherClicks;
    } cases[] = {
        {"files that serve", m_config, weapon, "", {}},
        {"no config.cfg", noFile, weapon, "", {}},
        {"config.cfg of junk", junk, weapon, "config_unreadable config.cfg\n", {}},
        {"weapon table of junk", m_config, junk, "weapons_none Data\\weapons.dat\n", {}},
        {"no weapon table", m_config, noFile, "weapons_none Data\\weapons.dat\n", {}},
        {"both", junk, "", "config_unreadable config.cfg\nweapons_none Data\\weapons.dat\n", {}},
        {"config.cfg of junk, replaced by Options", junk, weapon, "", {IDC_OPTIONS, IDOK}},
        {"config.cfg of junk, Options cancelled", junk, weapon, "config_unreadable config.cfg\n", {IDC_OPTIONS, IDCANCEL}},
    };
    const std::string commands = m_root.Host("commands.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [file, bytes] : {std::pair{"config.cfg", c.config}, {"Data/weapons.dat", c.weapons}}) {
            std::filesystem::remove(m_root.Host(file));
            if (bytes)
                m_root.Write(file, *bytes);
        }
        std::filesystem::remove(commands);
        // Every command but the shut-down's "release_all".
        m_root.Write("Data/Scripts/main.lua",
                     "while true do\n"
                     "    while SetNextCommand(globalObject) do\n"
                     "        local command = GetCurrentCommand(globalObject)\n"
                     "        if command ~= \"release_all\" then\n"
                     "            local file = io.open(\"" + commands + "\", \"a\")\n"
                     "            file:write(command, \" \", table.concat({GetCurrentParams(globalObject)}, \",\"), \"\\n\")\n"
                     "            file:close()\n"
                     "        end\n"
                     "    end\n"
                     "    Update()\n"
                     "end\n");
        m_launcherClicks = c.launcherClicks;
        RunStarted({});
        ASSERT_TRUE(m_limit);
        EXPECT_EQ(m_limit->Frames(), 3);
        EXPECT_EQ(m_root.Read("commands.txt"), c.want);
        TearDown();
        m_limit = nullptr;
        m_window = nullptr;
        m_log = nullptr;
        SetUp();
    }
}

// An Actions.cfg that is there but cannot be read (here: too large to load) is not replaced by
// the empty bindings; config.cfg is still written.
TEST_F(PApplicationTest, AnUnreadableActionsFileIsLeftAsItWas) {
    const std::string path = m_root.Host("Actions.cfg");
    const std::uintmax_t size = 3ull << 30;   // sparse: takes no room on disk
    std::filesystem::resize_file(path, size);
    RunStarted({});
    EXPECT_EQ(m_app.GetLoadingSteps(), (std::vector<int>{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(std::filesystem::file_size(path), size);
    char head[sizeof(ACTIONS)] = {};
    const int file = open(path.c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    EXPECT_EQ(read(file, head, sizeof(ACTIONS) - 1), static_cast<ssize_t>(sizeof(ACTIONS) - 1));
    close(file);
    EXPECT_STREQ(head, ACTIONS);
    EXPECT_EQ(m_root.Read("config.cfg"), m_config);
}

// A quit that reached the window while it was being shown, before any task existed (here the
// window system's quit, as an interrupt gives it), flagged nothing. The main loop still ends
// after one walk that runs no task, and the shut-down writes the files as usual.
TEST_F(PApplicationTest, AQuitBeforeAnyTaskEndsTheMainLoopAfterOneWalk) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    m_beforeLauncherEnds = [] {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    };
    // Far more frames than the test needs: reaching them means the loop would never have ended.
    RunStarted({}, 1000);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    ASSERT_TRUE(m_limit);
    EXPECT_EQ(m_limit->Frames(), 0);
    EXPECT_TRUE(IsMainWindowClosing());
    EXPECT_EQ(m_root.Read("config.cfg"), m_config);
    EXPECT_EQ(m_root.Read("Actions.cfg"), ACTIONS);
}

// Without a script "main" that compiles nothing could ever run: the game starts, says why in
// one line, ends after one walk that runs no task, and shuts down as usual.
TEST_F(PApplicationTest, WithoutAMainScriptThatCompilesTheGameEnds) {
    const struct {
        const char* name;
        const char* list;   // null: no list
        const char* main;
        std::vector<std::string> lines;
    } cases[] = {
        {"no list", nullptr, "while true do Update() end\n",
         {"[Script] Data\\Scripts\\list.dat cannot be read: no scripts",
          "[App] Data\\Scripts\\list.dat names no script \"main\" that compiles: nothing to run, the game ends"}},
        {"no main in the list", "title t_system\n", "while true do Update() end\n",
         {"[App] Data\\Scripts\\list.dat names no script \"main\" that compiles: nothing to run, the game ends"}},
        {"main does not compile", "main t_system action_listener\n", "while true do Update( end\n",
         {"[Script] \"main\": does not compile: \"[string \"main\"]:1: unexpected symbol near 'end'\"",
          "[App] Data\\Scripts\\list.dat names no script \"main\" that compiles: nothing to run, the game ends",
          "[Script] \"main\": the script did not compile"}},   // its slice at the shut-down
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.list)
            m_root.Write("Data/Scripts/list.dat", c.list);
        else
            std::filesystem::remove(m_root.Host("Data/Scripts/list.dat"));
        m_root.Write("Data/Scripts/title.lua", "while true do Update() end\n");
        m_root.Write("Data/Scripts/main.lua", c.main);
        std::vector<std::string> lines;
        CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) {
            if (line.starts_with("[Script]") || line.starts_with("[App]"))
                lines.push_back(line);
        });
        RunStarted({}, 1000);
        GetLog()->SetSink(previous);
        ASSERT_TRUE(m_limit);
        EXPECT_EQ(m_limit->Frames(), 0);
        EXPECT_EQ(m_app.GetLoadingSteps(), (std::vector<int>{10, 20, 30, 40, 50, 60}));
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(m_root.Read("config.cfg"), m_config);
        EXPECT_EQ(m_root.Read("Actions.cfg"), ACTIONS);
        TearDown();
        SetUp();
    }
}

// A screen size no window can use (here 16384 wide, and "1e9" high, which reads as 1) is
// replaced before the launcher by a display mode that fits, with a line naming config.cfg; the
// replacement is what the window gets and, as a size below 640 x 480 is no size at all (a damaged
// value, not the player's), what is saved.
TEST_F(PApplicationTest, AnUnusableScreenSizeFallsBackToADisplayMode) {
    std::string config = m_config;
    const auto replace = [&](std::string& text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace(config, "screenWidth = 800", "screenWidth = 16384");
    replace(config, "screenHeight = 600", "screenHeight = 1e9");
    m_root.Write("config.cfg", config);
    std::vector<std::string> lines;
    CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) {
        if (line.find("config.cfg") != std::string::npos)
            lines.push_back(line);
    });
    RunStarted({});
    GetLog()->SetSink(previous);

    // The offscreen display has the one mode 1024 x 768.
    EXPECT_EQ(lines, (std::vector<std::string>{"[App] config.cfg: screen size 16384 x 1 cannot be used (at least 640 x "
                                               "480, at most the display's largest mode): 1024 x 768 instead"}));
    ASSERT_NE(m_window, nullptr);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(GetClientSize(m_window, &width, &height));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    std::string saved = m_config;
    replace(saved, "screenWidth = 800", "screenWidth = 1024");
    replace(saved, "screenHeight = 600", "screenHeight = 768");
    EXPECT_EQ(m_root.Read("config.cfg"), saved);
}

// A screen size that is only too large for the display (1024 x 768 on one of 640 x 480 at most)
// is replaced for this run only: the window gets a size the display shows, and config.cfg keeps
// the player's, both at the exit and at the launcher's Options' OK (which writes it at once; its
// list of modes from 1024 x 768 up is empty there). A mode chosen in the Options is the player's
// and is written, also where it is the size the run took.
TEST_F(PApplicationTest, ASizeTooLargeForTheDisplayIsReplacedForThisRunOnly) {
    const auto mode = [](UINT width, UINT height) { return D3DDISPLAYMODE{width, height, 60, D3DFMT_A8R8G8B8}; };
    const std::vector<D3DDISPLAYMODE> small = {mode(320, 240), mode(640, 480)};
    const std::vector<D3DDISPLAYMODE> large = {mode(800, 600), mode(1024, 768), mode(1280, 1024)};
    struct SSize {
        int width, height;
    };
    const struct {
        const char* name;
        const std::vector<D3DDISPLAYMODE>& modes;
        SSize config;
        std::vector<int> choices;   // Options: each an item of its list chosen, then OK; -1: OK alone
        SSize wantWindow;
        SSize wantSaved;
        const char* wantLine;       // null: not looked at; "": none
    } cases[] = {
        {"a small display", small, {1024, 768}, {}, {640, 480}, {1024, 768},
         "[App] config.cfg: screen size 1024 x 768 cannot be used (at least 640 x 480, at most the display's largest "
         "mode): 640 x 480 instead, for this run only"},
        {"a small display, Options' OK", small, {1024, 768}, {-1}, {640, 480}, {1024, 768}, nullptr},
        {"a size that fits", large, {1024, 768}, {}, {1024, 768}, {1024, 768}, ""},
        {"too large, Options' OK on the size the run took", large, {1600, 1200}, {0}, {1024, 768}, {1024, 768}, nullptr},
        {"too large, another mode chosen", large, {1600, 1200}, {1}, {1280, 1024}, {1280, 1024}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The canonical file with another size.
        const auto setSize = [&](SSize size) {
            std::string text = m_config;
            const auto replace = [&](const std::string& from, const std::string& to) {
                const std::size_t at = text.find(from);
                EXPECT_NE(at, std::string::npos) << from;
                text.replace(at, from.size(), to);
            };
            replace("screenWidth = 800", "screenWidth = " + std::to_string(size.width));
            replace("screenHeight = 600", "screenHeight = " + std::to_string(size.height));
            return text;
        };
        m_root.Write("config.cfg", setSize(c.config));
        std::string wantSaved = setSize(c.wantSaved);
        // A mode chosen sets the colour depth too (the canonical file has 16).
        if (!c.choices.empty() && c.choices.back() >= 0)
            wantSaved.replace(wantSaved.find("screenBPP = 16"), 14, "screenBPP = 32");
        std::vector<std::string> afterOk;
        m_launcherSteps = [&](CDialogRecorder& launcher) {
            for (int choice : c.choices) {
                launcher.Click(IDC_OPTIONS);
                if (choice >= 0)
                    launcher.Choose(IDC_RESOLUTION, choice);
                launcher.Click(IDOK);
                launcher.AddStep([&](HWND) { afterOk.push_back(m_root.Read("config.cfg")); });
            }
        };
        std::vector<std::string> lines;
        CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) {
            if (line.find("screen size") != std::string::npos)
                lines.push_back(line);
        });
        SPApplicationSeams seams;
        seams.displayAdapter = [modes = c.modes] {
            STestAdapterConfig display;
            display.modes = modes;
            return std::unique_ptr<CPDisplayAdapter>(NewTestAdapter(display, std::make_shared<STestAdapterLog>()));
        };
        RunStarted(std::move(seams));
        GetLog()->SetSink(previous);

        if (c.wantLine) {
            const std::vector<std::string> wantLines = *c.wantLine ? std::vector<std::string>{c.wantLine}
                                                                   : std::vector<std::string>{};
            EXPECT_EQ(lines, wantLines);
        }
        ASSERT_NE(m_window, nullptr);
        int width = 0;
        int height = 0;
        ASSERT_TRUE(GetClientSize(m_window, &width, &height));
        EXPECT_EQ(width, c.wantWindow.width);
        EXPECT_EQ(height, c.wantWindow.height);
        ASSERT_EQ(afterOk.size(), c.choices.size());
        if (!afterOk.empty()) {
            EXPECT_EQ(afterOk.back(), wantSaved) << "at the Options' OK";
        }
        EXPECT_EQ(m_root.Read("config.cfg"), wantSaved) << "at the exit";
        TearDown();
        m_limit = nullptr;
        m_window = nullptr;
        m_log = nullptr;
        SetUp();
    }
}

// The links file is stored scrambled; the first field of its second line (as the text reader
// yields lines) becomes the exit address. The launcher's Exit leaves at once: no window, nothing
// written.
TEST_F(PApplicationTest, TheLinksFileGivesTheExitAddress) {
    const struct {
        const char* name;
        const char* text;   // null: no file
        const char* want;
    } cases[] = {
        {"two lines", "Quellrun\nexample.invalid/page extra\n", "http://example.invalid/page"},
        {"comments and blank lines hold no place", "// links\n\nQuellrun\n\n  quellrun.invalid  \n", "http://quellrun.invalid"},
        {"quoted field", "a\n\"quoted field\" b\n", "http://quoted field"},
        {"one line", "Quellrun\n", "http://"},
        {"empty file", "", "http://"},
        {"no file", nullptr, "http://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text)
            m_root.Write("Data/links.txt", Scrambled(c.text));
        else
            std::filesystem::remove(m_root.Host("Data/links.txt"));
        CDialogRecorder launcher;
        launcher.Click(IDC_EXIT);
        m_app.Run(nullptr, SW_SHOWNORMAL);
        EXPECT_EQ(g_exitUrl, c.want);
        EXPECT_EQ(g_webViewUrl, DEFAULT_WEB_VIEW_URL);
        EXPECT_EQ(m_root.Read("config.cfg"), m_config);
        EXPECT_EQ(m_root.Read("Actions.cfg"), ACTIONS);
        EXPECT_EQ(g_taskKernel->GetMainWindow(), nullptr);
        TearDown();
        SetUp();
    }
}

}
