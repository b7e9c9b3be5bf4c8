// The sample's career script ("main") run in this process on its real screens, with the game's
// function tables, in a copy of the built game folder (its save files are written there). The
// commands the screens' scripts would hand on for the player's clicks and keys are sent to it
// directly, a frame at a time (a key once the screen on show takes keys, as a player presses it
// once the screen is up); what it shows is read from its screens, what it did from its trace and
// from the save files. The double-clicks go through the screens and their scripts as the input
// task hands them on, in frames run in the kernel's order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Input/NInput.h"
#include "Interface/PButton.h"
#include "Interface/PEditBox.h"
#include "Interface/PInterface.h"
#include "Level/Race/PSaveFile.h"
#include "Level/Race/PSaveGames.h"
#include "Render/PRenderBlock.h"
#include "Sample/SampleTestSupport.h"
#include "Script/Functions/PEngineScriptFunctions.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptFunctions.h"
#include "ScriptApi/PGameScriptFunctions.h"
#include "Support/CareerTrace.h"
#include "Support/FileFaults.h"
#include "Support/SaveFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace filefaults;
using namespace sampletest;
using namespace savefixtures;

// A slot's file as a row gives it: none, a damaged save (cut short), a folder or a fifo in its
// place, or the bytes themselves.
const std::string NO_FILE = "(no file)";
const std::string CUT = "(cut short)";
const std::string FOLDER = "(folder)";
const std::string FIFO = "(fifo)";
// The career's second race is its last: a save that passed it is a complete career.
constexpr int COMPLETE = 3;

class SampleCareer : public SampleLevel {
protected:
    void SetUp() override {
        SetScriptFunctionTable(ScriptFunctionTable::ENGINE, g_engineScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME, g_gameScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME2, g_gameScriptFunctions2);
        std::filesystem::copy(GAME, m_run, std::filesystem::copy_options::recursive);
        setenv("QUELLRUN_TRACE", m_temp.Host("trace.txt").c_str(), 1);
        SampleLevel::SetUp();
        // The game's files and the script's own reads (the save files, through the current
        // folder) both in the copy.
        UnmountPacks();
        SetPathRoot(m_run);
        ASSERT_EQ(MountPacks(), S_OK);
        m_previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_run);
        // The tasks the script starts (the screens' scripts, the level's) go to a kernel of
        // their own, which nothing walks; it goes before the managers they use.
        m_tasks = std::make_unique<CPTaskKernel>();
    }
    void TearDown() override {
        g_timeScale = 1.0f;
        if (m_main)
            m_main->Stop();
        m_main = nullptr;
        delete CPLevel::GetInstance();
        if (m_tasks) {
            const std::vector<CPRef<CPTask>> tasks(m_tasks->GetActiveTasks().begin(), m_tasks->GetActiveTasks().end());
            for (const CPRef<CPTask>& task : tasks)
                if (task->IsRunning())
                    task->Stop();
        }
        m_tasks.reset();
        g_taskKernel = &m_kernel;
        std::filesystem::current_path(m_previousFolder);
        unsetenv("QUELLRUN_TRACE");
        SampleLevel::TearDown();
        for (ScriptFunctionTable table : {ScriptFunctionTable::ENGINE, ScriptFunctionTable::GAME, ScriptFunctionTable::GAME2})
            SetScriptFunctionTable(table, nullptr);
    }

    // The slot files (slot 1 first) as the row gives them.
    void PutSlots(const std::vector<std::string>& slots) {
        std::filesystem::remove_all(m_run + "/Data/Saves");
        for (std::size_t n = 0; n < slots.size(); ++n) {
            if (slots[n] == NO_FILE)
                continue;
            if (slots[n] == FOLDER)
                m_temp.MakeFolder("run/Data/Saves/" + CPSaveGames::SlotFileName(int(n)));
            else if (slots[n] == FIFO)
                EXPECT_TRUE(MakeNonFile(NonFile::FIFO, m_run + "/Data/Saves/" + CPSaveGames::SlotFileName(int(n))));
            else
                m_temp.Write("run/Data/Saves/" + CPSaveGames::SlotFileName(int(n)), slots[n] == CUT ? Cut() : slots[n]);
        }
    }
    static std::string Cut() {
        const std::string whole = Save("CUT", "jeep", At(8, 0, 0), 1, 0);
        return whole.substr(0, whole.size() - 3);
    }
    // Slot n's file (n from 1), NO_FILE when there is none.
    std::string SlotFile(int n) const {
        const std::string path = m_run + "/Data/Saves/" + CPSaveGames::SlotFileName(n - 1);
        return std::filesystem::is_regular_file(path) ? m_temp.Read("run/Data/Saves/" + CPSaveGames::SlotFileName(n - 1)) : NO_FILE;
    }
    // The profile name saved in slot n, "" when it holds no whole save.
    std::string SavedName(int n) const {
        CPSaveFile save;
        const std::string bytes = SlotFile(n);
        return ReadSaveFile(bytes.data(), bytes.size(), save, nullptr) ? save.profileName : "";
    }

    // The script started: the menu over the fly-over.
    void StartMain() {
        m_main = m_scripts->GetScript("main");
        ASSERT_TRUE(m_main && m_main->Start());
        Frame();
        ASSERT_TRUE(IsShown("menu")) << Trace();
    }
    // The same with the screens laid out for a window of that size (the test's own is smaller):
    // they take their places as main creates them.
    void StartMainAt(int width, int height) {
        const int savedWidth = g_screenWidth, savedHeight = g_screenHeight;
        g_screenWidth = width;
        g_screenHeight = height;
        StartMain();
        g_screenWidth = savedWidth;
        g_screenHeight = savedHeight;
    }
    void Frame(float seconds = 0.05f) {
        g_deltaTime = seconds;
        m_main->Update();
    }
    // A command as a screen's script hands it on, taken in the next frame. A key goes down once
    // the screen on show takes keys.
    void Send(const std::string& command, const std::string& params = "") {
        if (command == "standart_action" && params.ends_with(",1"))
            AwaitClicksTaken();
        m_scripts->SendCommandByName("main", command, params);
        Frame();
    }
    // Frames until the screen shown last takes clicks and keys, as main says ("main: <screen>
    // takes clicks"); none in a race.
    void AwaitClicksTaken() {
        for (int i = 0; i < 100 && !careertrace::IsScreenTakingInput(Trace()); ++i)
            Frame();
        ASSERT_TRUE(careertrace::IsScreenTakingInput(Trace())) << Trace();
    }
    // Enter pressed and let go once the screen on show takes keys: its press reaches main, its
    // character (13) the screens' scripts, the menu's of which answers main with the name Enter
    // ends.
    void PressEnter() {
        AwaitClicksTaken();
        KeyRead("enter", true)();
        Frame();
        RunScreens();
        Frame();
        KeyRead("enter", false)();
        Frame();
    }
    // Enter or Escape as the input task and the window's messages hand it on in a frame: its
    // press or release to main, and, for Enter, to the focused button of every screen; a press's
    // character (13 or 27) to the screens' scripts.
    std::function<void()> KeyRead(const std::string& key, bool isDown) {
        return [this, key, isDown] {
            const bool isEnter = key == "enter";
            if (isDown)
                m_scripts->SendCommandByCategory("interface", "key", isEnter ? "13" : "27");
            m_scripts->SendCommandByName("main", "standart_action", key + (isDown ? ",1" : ",0"));
            if (isEnter && isDown)
                BroadcastPressFocused();
            else if (isEnter)
                BroadcastReleaseFocused();
        };
    }
    // The screens' scripts run once, as they do after main in every frame of the game.
    void RunScreens() {
        for (const char* name : {"menu", "saves", "options", "results", "exit"})
            if (CPRef<CPLuaScript> script = m_scripts->GetScript(name); script && script->IsRunning())
                script->Update();
    }
    void PressEscape() {
        Send("standart_action", "escape,1");
        Send("standart_action", "escape,0");
    }
    // The answers given in turn: "escape" the key, else the command a screen's script hands on.
    void Answer(const std::vector<std::string>& answers) {
        for (const std::string& answer : answers) {
            if (answer == "escape")
                PressEscape();
            else
                Send(answer);
        }
    }
    // From the menu, "New career" (a career not saved on is dropped: the question that asks first
    // answered "Start without saving").
    void NewCareer() {
        Send("menu_new");
        if (IsShown("exit"))
            Send("exit_leave");
    }
    // From the menu, a new career's first race driven to the results: the level says "finish!"
    // and the script's clock runs on to the results, in the world's time (at most 0.05 s a frame).
    void RaceToTheResults() {
        const std::size_t mark = Mark();
        NewCareer();
        ASSERT_NE(TraceSince(mark).find("main: start race level1\n"), std::string::npos) << Trace();
        Send("race_show_message", "finish!");
        for (int i = 0; i < 400 && !IsShown("results"); ++i)
            Frame(0.05f);
        ASSERT_TRUE(IsShown("results")) << Trace();
    }

    std::string Trace() const { return m_temp.Read("trace.txt"); }
    bool TraceHas(const std::string& text) const { return Trace().find(text) != std::string::npos; }
    // The trace written since the mark (the trace's length when an action began).
    std::size_t Mark() const { return Trace().size(); }
    std::string TraceSince(std::size_t mark) const {
        const std::string trace = Trace();
        return mark < trace.size() ? trace.substr(mark) : "";
    }

    // From the menu, a new career's first race started and left with Escape: the menu with a
    // career not saved.
    void NewCareerLeftUnsaved() {
        const std::size_t mark = Mark();
        NewCareer();
        ASSERT_NE(TraceSince(mark).find("main: start race level1\n"), std::string::npos) << Trace();
        PressEscape();
        ASSERT_TRUE(IsShown("menu")) << Trace();
    }
    // Slot n's career loaded from the menu (a career not saved on is dropped: the question that
    // asks first answered "Load without saving").
    void Load(int n) {
        Send("menu_load");
        Send("saves_slot" + std::to_string(n));
        if (IsShown("exit"))
            Send("exit_leave");
        ASSERT_TRUE(IsShown("menu")) << Trace();
    }
    // Back to the menu by the screens' ways back (nothing saved, loaded or left unasked); a race
    // is left with Escape.
    void BackToMenu() {
        for (int i = 0; i < 10 && !IsShown("menu"); ++i) {
            if (IsShown("saves")) {
                Send("saves_back");
            } else if (IsShown("exit")) {
                Send("exit_stay");
            } else if (IsShown("options")) {
                Send("options_back");
            } else if (IsShown("results")) {
                Send("results_menu");
            } else {
                PressEscape();
            }
        }
        ASSERT_TRUE(IsShown("menu")) << Trace();
    }

    // One frame of the game in its kernel's order: the input task's read (`read`: what the
    // player did since the last one), main, then the screens' scripts. The frame's time is the
    // world's, the real seconds times the time scale, as the timer gives it.
    void GameFrame(float seconds, const std::function<void()>& read = nullptr) {
        g_deltaTime = seconds * g_timeScale;
        if (read)
            read();
        m_main->Update();
        RunScreens();
    }
    // The pointer moved to the point (or resting there: the game puts the hover of a screen that
    // comes up under it) as the input task hands it to the screens.
    static std::function<void()> MoveTo(std::pair<float, float> at) {
        return [at] { BroadcastMouseMove(at.first, at.second); };
    }
    // A click at the point as the input task hands it to the screens.
    static std::function<void()> ClickAt(std::pair<float, float> at) {
        return [at] {
            BroadcastMouseMove(at.first, at.second);
            BroadcastMouseDown(0, at.first, at.second);
            BroadcastMouseUp(0, at.first, at.second);
        };
    }
    // Two clicks at the point `gap` real seconds apart in frames of `frame` real seconds: the
    // first read in the first frame, the second in the first read `gap` or more after it (a
    // click comes just before the read that sees it); then frames for what it did to reach main.
    // The trace since the second click.
    std::string DoubleClick(std::pair<float, float> at, float gap, float frame) {
        GameFrame(frame, ClickAt(at));
        const int reads = std::max(1, static_cast<int>(std::ceil(gap / frame - 0.001f)));
        for (int i = 1; i < reads; ++i)
            GameFrame(frame);
        const std::size_t mark = Mark();
        GameFrame(frame, ClickAt(at));
        for (int i = 0; i < 3; ++i)
            GameFrame(frame);
        return TraceSince(mark);
    }
    // The screen pixels a control's quad covers: left, top, right, bottom.
    struct SRect {
        float left, top, right, bottom;
    };
    static SRect Rect(const std::string& screen, const std::string& name) {
        const CPWindow* control = Screen(screen) ? Screen(screen)->FindControl(name) : nullptr;
        constexpr float FAR = std::numeric_limits<float>::max();
        SRect rect = {FAR, FAR, -FAR, -FAR};
        for (int i = 0; control && i < 4; ++i) {
            const float x = control->GetX() + control->GetVertices()[i].position.x;
            const float y = control->GetY() + control->GetVertices()[i].position.y;
            rect = {std::min(rect.left, x), std::min(rect.top, y), std::max(rect.right, x), std::max(rect.bottom, y)};
        }
        return rect;
    }
    // The career's race driven to the results: the level says "finish!" or "lost!" and the
    // script's clock runs on to the results.
    void DriveToTheResults(const std::string& outcome) {
        Send("race_show_message", outcome);
        for (int i = 0; i < 400 && !IsShown("results"); ++i)
            Frame(0.05f);
        ASSERT_TRUE(IsShown("results")) << Trace();
    }
    // The texts status, status2, ... of a screen joined by blanks, the empty ones left out.
    static std::string Status(const std::string& screen) {
        std::string joined;
        for (const char* name : {"status", "status2", "status3", "status4"}) {
            const std::string text = Text(screen, name);
            if (!text.empty() && text != "(none)")
                joined += (joined.empty() ? "" : " ") + text;
        }
        return joined;
    }

    // A point inside a control's quad.
    static std::pair<float, float> Inside(const std::string& screen, const std::string& name) {
        const CPWindow* control = Screen(screen) ? Screen(screen)->FindControl(name) : nullptr;
        EXPECT_NE(control, nullptr) << screen << " " << name;
        return control ? std::pair<float, float>{control->GetX() + control->GetVertices()[0].position.x + 10.0f,
                                                 control->GetY() + control->GetVertices()[0].position.y + 10.0f}
                       : std::pair<float, float>{-1.0f, -1.0f};
    }
    // A click as the input task hands it to the screens, once the screen on show takes clicks,
    // then frames for the screens' scripts to pass it on and for main to take it.
    void Click(std::pair<float, float> at) {
        AwaitClicksTaken();
        BroadcastMouseMove(at.first, at.second);
        BroadcastMouseDown(0, at.first, at.second);
        BroadcastMouseUp(0, at.first, at.second);
        for (int i = 0; i < 3; ++i) {
            RunScreens();
            Frame();
        }
    }
    // The buttons of a screen drawn in another look than their normal one (hovered, pressed),
    // by name, in file order: what its quads hold, not what the buttons' states say.
    static std::string LitButtons(const std::string& screenName) {
        const CPInterface* screen = Screen(screenName);
        if (!screen)
            return "(no screen)";
        const std::vector<CPVertex>& drawn = screen->GetQuads()->GetVertices();
        std::string lit;
        std::size_t k = 0;
        for (const CPRef<CPWindow>& control : screen->GetControls()) {
            if (!control->IsVisible())
                continue;
            if (control->GetClassName() == "CPButton" && k * 4 < drawn.size()) {
                const CPWindow* normal = static_cast<const CPButton*>(control.Get())->GetLook(CPButton::STATE_NORMAL);
                if (normal && drawn[k * 4].u != normal->GetVertices()[0].u)
                    lit += (lit.empty() ? "" : " ") + control->GetName();
            }
            ++k;
        }
        return lit;
    }

    static CPInterface* Screen(const std::string& name) {
        for (CPInterface* screen : g_interfaces)
            if (screen->GetName() == name)
                return screen;
        return nullptr;
    }
    static bool IsShown(const std::string& name) {
        const CPInterface* screen = Screen(name);
        return screen && screen->IsScreenActive();
    }
    static std::string Text(const std::string& screenName, const std::string& text) {
        CPInterface* screen = Screen(screenName);
        const SPTextEntry* entry = screen ? screen->FindText(text) : nullptr;
        return entry ? entry->text : "(none)";
    }

    CTempDir m_temp{"qr-career"};
    const std::string m_run = m_temp.Host("run");
    std::filesystem::path m_previousFolder;
    std::unique_ptr<CPTaskKernel> m_tasks;
    CPRef<CPLuaScript> m_main;
};

// A new career saved while slots hold damaged saves or folders: into the first free slot, or,
// with none free, into the slot the player chooses, a damaged one too; the results say "saved"
// exactly when the slot's file holds the career, and why not otherwise. Every other slot keeps
// its bytes, and a folder stays.
TEST_F(SampleCareer, ACareerIsSavedOnlyWhereThePlayerMeansAndTheResultsSayWhetherItWas) {
    const std::string anna = Save("ANNA", "jeep", At(9, 5, 0), 2, 0), bert = Save("BERT", "jeep", At(9, 6, 0), 1, 0);
    const std::string damaged = "(damaged save) (cannot be loaded)";
    const std::string folder = "(not a save file) (save2.sav is a folder, not a file)";
    const struct {
        const char* name;
        std::vector<std::string> slots;
        int chosen;          // the slot clicked on the saves screen, 0 when it does not ask
        std::string listed;  // what the saves screen lists when it asks
        int written;         // 0: nothing written
        const char* status;  // the results' text when nothing was written
    } cases[] = {
        {"damaged first", {CUT, anna, NO_FILE}, 0, "", 3, ""},
        {"damaged in the middle", {anna, CUT, NO_FILE}, 0, "", 3, ""},
        {"a damaged slot before the one chosen", {CUT, anna, bert}, 3, damaged, 3, ""},
        {"the damaged slot chosen", {anna, CUT, bert}, 2, damaged, 2, ""},
        {"a folder in slot 1", {FOLDER, NO_FILE, NO_FILE}, 0, "", 2, ""},
        {"a folder in slot 1, slot 2 taken", {FOLDER, anna, NO_FILE}, 0, "", 3, ""},
        {"the folder chosen: refused, then Back", {anna, bert, FOLDER}, 3, folder, 0, ""},
    };
    ASSERT_NO_FATAL_FAILURE(StartMain());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutSlots(c.slots);
        std::vector<std::string> before;
        for (int n = 1; n <= 3; ++n)
            before.push_back(SlotFile(n));
        ASSERT_NO_FATAL_FAILURE(RaceToTheResults());
        Send("results_save");
        if (c.chosen) {
            ASSERT_TRUE(IsShown("saves")) << Trace();
            EXPECT_NE(Trace().rfind("main: saves "), std::string::npos);
            const std::string listing = Trace().substr(Trace().rfind("main: saves "));
            EXPECT_NE(listing.find(c.listed), std::string::npos) << listing;
            Send("saves_slot" + std::to_string(c.chosen));
            if (!c.written) {
                EXPECT_TRUE(IsShown("saves")) << Trace();
                Send("saves_back");
            }
        }
        EXPECT_TRUE(IsShown("results")) << Trace();
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE(n);
            if (c.slots[n - 1] == FOLDER)
                EXPECT_TRUE(std::filesystem::is_directory(m_run + "/Data/Saves/" + CPSaveGames::SlotFileName(n - 1)));
            else if (n == c.written)
                EXPECT_EQ(SavedName(n), "PLAYER");
            else
                EXPECT_EQ(SlotFile(n), before[n - 1]);
        }
        EXPECT_EQ(Text("results", "status"), c.written ? "Career saved in slot " + std::to_string(c.written) + "." : c.status);
        Send("results_menu");
        ASSERT_TRUE(IsShown("menu")) << Trace();
    }
}

// The results say why a save was not written, the folder's text only when the save folder
// cannot be written (a file in its place), another for a write cut short (as on a full disk;
// here a file-size limit). Once the fault is gone, Save on the same results writes the career.
TEST_F(SampleCareer, AFailedSaveSaysWhyAndTheNextSaveTriesAgain) {
    const struct {
        const char* name;
        bool isFileAtTheFolder;
        const char* status;
    } cases[] = {
        {"a file at the save folder", true, "Not saved: the save folder Data/Saves cannot be written."},
        {"a write cut short", false, "Not saved: the file of slot 1 could not be written in full."},
    };
    ASSERT_NO_FATAL_FAILURE(StartMain());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutSlots({});
        if (c.isFileAtTheFolder)
            m_temp.Write("run/Data/Saves", "not a folder");
        ASSERT_NO_FATAL_FAILURE(RaceToTheResults());
        {
            // Below the save's size; the trace, already longer, loses its lines meanwhile.
            std::optional<CFileSizeLimit> limit;
            if (!c.isFileAtTheFolder) {
                limit.emplace(200);
                ASSERT_TRUE(limit->IsSet());
            }
            Send("results_save");
        }
        EXPECT_EQ(Text("results", "status"), c.status);
        EXPECT_EQ(SlotFile(1), NO_FILE);
        EXPECT_EQ(m_gameData->GetProfileSlot(), -1);

        PutSlots({});
        Send("results_save");
        EXPECT_EQ(Text("results", "status"), "Career saved in slot 1.");
        EXPECT_EQ(SavedName(1), "PLAYER");
        Send("results_menu");
        ASSERT_TRUE(IsShown("menu")) << Trace();
    }
}

// A damaged save, or a folder in a slot, cannot be loaded: the saves screen lists each as what
// it is and, clicked, says why it cannot be loaded; the career loaded before stays, in its own
// slot.
TEST_F(SampleCareer, ADamagedSaveIsNotLoadedAndTheCareerOnStays) {
    PutSlots({Save("ANNA", "jeep", At(9, 5, 0), 2, 0), CUT, FOLDER});
    ASSERT_NO_FATAL_FAILURE(StartMain());
    Send("menu_load");
    ASSERT_TRUE(IsShown("saves"));
    EXPECT_EQ(Text("saves", "slot1_label"), "Slot 1: ANNA");
    EXPECT_EQ(Text("saves", "slot2_label"), "Slot 2: (damaged save)");
    EXPECT_EQ(Text("saves", "slot2_info"), "cannot be loaded");
    Send("saves_slot1");
    ASSERT_TRUE(IsShown("menu")) << Trace();

    Send("menu_load");
    Send("saves_slot2");
    EXPECT_TRUE(IsShown("saves")) << Trace();
    EXPECT_EQ(Text("saves", "status"), "Slot 2 cannot be loaded:");
    EXPECT_EQ(Text("saves", "status2"), "its save is damaged.");
    EXPECT_TRUE(TraceHas("main: load failed slot 2 damaged\n")) << Trace();
    EXPECT_EQ(Text("saves", "slot3_label"), "Slot 3: (not a save file)");
    Send("saves_slot3");
    EXPECT_TRUE(IsShown("saves")) << Trace();
    EXPECT_EQ(Text("saves", "status"), "Slot 3 cannot be loaded:");
    EXPECT_EQ(Text("saves", "status2"), "save2.sav is a folder, not a file.");
    EXPECT_TRUE(TraceHas("main: load failed slot 3 blocked\n")) << Trace();
    Send("saves_back");
    ASSERT_TRUE(IsShown("menu"));
    EXPECT_EQ(Text("menu", "profile"), "Career of ANNA: race 2 of 2, slot 1");
    EXPECT_EQ(m_gameData->GetProfileSlot(), 0);
    EXPECT_EQ(SlotFile(2), Cut());
}

// Actions.cfg a fifo: the career script's own look at why the game started without bindings
// takes it as missing at once, as the game does, and the menu comes up.
TEST_F(SampleCareer, AFifoAtTheKeyBindingsIsTakenAsMissingAtOnce) {
    const std::string actions = m_run + "/Actions.cfg";
    std::filesystem::remove(actions);
    ASSERT_TRUE(MakeNonFile(NonFile::FIFO, actions));
    EXPECT_TRUE(EndsWithin(FIFO_LIMIT, actions, [&] { StartMain(); })) << "the script waited on the fifo";
    EXPECT_TRUE(TraceHas("main: bindings missing, 0 from Data\\keys.cfg\n")) << Trace();
    EXPECT_TRUE(IsShown("menu"));
}

// The menu lists the keys the game answers to, each with what it does, as the key bindings give
// them: among them "LAlt: Super weapon" and "M: Drop mine", the super weapon's and the mine's keys.
// The screens laid out for a 1024 x 768 window, where the list stands below the menu's panel.
TEST_F(SampleCareer, TheMenuListsTheKeysWithWhatEachDoes) {
    CPRef<CNInput> input = new CNInput();
    ASSERT_EQ(input->LoadActions("Actions.cfg"), 0);
    StartMainAt(1024, 768);
    const std::string keys = Text("menu", "keys");
    for (const char* item : {"Up: Accelerate", "LCtrl: Fire", "LAlt: Super weapon", "M: Drop mine", "Space: Nitro"})
        EXPECT_NE(keys.find(item), std::string::npos) << item << " in\n" << keys;
}

// A complete career, loaded: Enter with the name box empty starts nothing and says the career
// is complete and that a name starts a new one; with a name typed, Enter starts that career.
TEST_F(SampleCareer, EnterOnACompleteCareerSaysSoAndANameStartsANewOne) {
    PutSlots({Save("CARA", "jeep", At(9, 5, 0), COMPLETE, 0)});
    ASSERT_NO_FATAL_FAILURE(StartMain());
    Send("menu_load");
    Send("saves_slot1");
    ASSERT_TRUE(IsShown("menu")) << Trace();
    EXPECT_EQ(Text("menu", "profile"), "Career of CARA: every race driven, slot 1");

    PressEnter();
    EXPECT_TRUE(IsShown("menu")) << Trace();
    EXPECT_FALSE(TraceHas("main: new career")) << Trace();
    EXPECT_FALSE(TraceHas("main: start race")) << Trace();
    EXPECT_EQ(Text("menu", "hint") + " " + Text("menu", "hint2"),
              "This career is complete: type a name to start a new one.");
    EXPECT_EQ(m_gameData->GetProfileName(), "CARA");

    CPEditBox* box = Screen("menu")->FindEditBox("name");
    ASSERT_NE(box, nullptr);
    box->SetText("DORA");
    PressEnter();
    EXPECT_TRUE(TraceHas("main: new career DORA car jeep\n")) << Trace();
    EXPECT_TRUE(TraceHas("main: start race level1\n")) << Trace();
}

// With the saves screen last left while its slot 3 was hovered, a career not saved on the menu,
// one click on "Load career" opens the saves screen and nothing more: the screen out of sight
// takes no part in the click, so nothing is loaded and the career on stays. The mouse goes
// through the screens as the input task hands it on, and the clicks through their scripts, each
// once the screen takes clicks.
TEST_F(SampleCareer, AClickReachesOnlyTheScreenOnShow) {
    PutSlots({Save("ANNA", "jeep", At(9, 5, 0), 2, 0), Save("BERT", "jeep", At(9, 6, 0), 1, 0),
              Save("CARA", "jeep", At(9, 7, 0), 2, 0)});
    ASSERT_NO_FATAL_FAILURE(StartMain());
    ASSERT_NO_FATAL_FAILURE(NewCareerLeftUnsaved());
    const auto inside = Inside;
    const auto click = [&](std::pair<float, float> at) { Click(at); };
    Send("menu_load");
    ASSERT_TRUE(IsShown("saves")) << Trace();
    BroadcastMouseMove(inside("saves", "slot3").first, inside("saves", "slot3").second);
    ASSERT_EQ(Screen("saves")->GetHovered(), Screen("saves")->FindControl("slot3"));
    Send("saves_back");
    ASSERT_TRUE(IsShown("menu")) << Trace();

    ASSERT_NO_FATAL_FAILURE(AwaitClicksTaken());
    const std::size_t mark = Mark();
    click(inside("menu", "load"));
    std::string since = TraceSince(mark);
    EXPECT_NE(since.find("menu: got button load\n"), std::string::npos) << since;
    EXPECT_EQ(since.find("saves: got button"), std::string::npos) << since;
    EXPECT_EQ(since.find("main: loaded slot"), std::string::npos) << since;
    EXPECT_TRUE(IsShown("saves")) << since;
    EXPECT_EQ(m_gameData->GetProfileName(), "PLAYER");
    // The player's next click, on slot 3, would load it: the career on is not saved, so the
    // game asks first.
    ASSERT_NO_FATAL_FAILURE(AwaitClicksTaken());
    click(inside("saves", "slot3"));
    since = TraceSince(mark);
    EXPECT_NE(since.find("main: ask before loading slot 3 CARA: unsaved\n"), std::string::npos) << since;
    EXPECT_TRUE(IsShown("exit")) << since;
}

// A car put back on the road fades the picture to black and back as it is drawn; a race left
// within that half second, with Escape or to the results, leaves the next screen clear, not dimmed
// for good. Nor is it under the start shot's letterbox, when the race was left during the shot.
TEST_F(SampleCareer, ARaceLeftWhileTheScreenFadesLeavesTheMenuClear) {
    ASSERT_NO_FATAL_FAILURE(StartMain());
    const struct {
        const char* start;
        const char* end;   // Escape, or the race's outcome
        const char* screen;
    } cases[] = {{"menu_new", "escape", "menu"}, {"menu_continue", "finish!", "results"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        const std::size_t mark = Mark();
        Send(c.start);
        ASSERT_NE(TraceSince(mark).find("main: start race "), std::string::npos) << Trace();
        // Where the fade of a car put back stands a few frames in, and the start shot's letterbox
        // (the cinema camera switches it on for the shot).
        m_render->SetFade(0.3f);
        CPRef<CPLuaScript> letterbox = m_scripts->GetScript("stripes");
        ASSERT_TRUE(letterbox && letterbox->IsRunning());
        m_scripts->SendCommandByName("stripes", "set_active", "true");
        const std::size_t before = m_render->GetRenderBlock()->GetQueuedCount();
        letterbox->Update();
        ASSERT_GT(m_render->GetRenderBlock()->GetQueuedCount(), before) << "the letterbox drawn in the shot";
        if (std::string(c.end) == "escape") {
            PressEscape();
        } else {
            ASSERT_NO_FATAL_FAILURE(DriveToTheResults(c.end));
        }
        ASSERT_TRUE(IsShown(c.screen)) << Trace();
        EXPECT_EQ(m_render->GetFade(), 256.0f);
        const std::size_t after = m_render->GetRenderBlock()->GetQueuedCount();
        letterbox->Update();
        EXPECT_EQ(m_render->GetRenderBlock()->GetQueuedCount(), after) << "the letterbox drawn over " << c.screen;
    }
}

// Escape on the menu asks first while the career is not saved: a new one until it is saved, a
// loaded one once it has passed a race since its save. With nothing unsaved (no career, a career
// as loaded, one whose race was lost, one saved since) it ends the game at once. Each row is a
// player's way through a career, Escape tried on the menu at each step ("?" and the question's
// words where it asks; "stay" answers it).
TEST_F(SampleCareer, EscapeOnTheMenuAsksFirstWhileTheCareerIsNotSaved) {
    const std::string newUnsaved = "?PLAYER's career is not saved yet.";
    const std::string annaChanged = "?ANNA's career has passed a race since its save in slot 1.";
    const struct {
        const char* name;
        std::vector<std::string> steps;   // the player's, and "quit" or a question after Escape
    } cases[] = {
        {"a new career",
         {"quit", "new", "leave race", newUnsaved, "continue", "lost!", "menu", newUnsaved, "continue", "finish!",
          "save", "menu", "quit"}},
        {"a loaded career",
         {"load", "quit", "continue", "lost!", "menu", "quit", "continue", "finish!", "menu", annaChanged, "continue",
          "lost!", "save", "menu", "quit"}},
        // The menu's Exit button leaves the game as Escape does, and asks as Escape does.
        {"the Exit button",
         {"button:quit", "new", "leave race", "button:" + newUnsaved, "continue", "finish!", "save", "menu",
          "button:quit"}},
    };
    ASSERT_NO_FATAL_FAILURE(StartMain());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutSlots({Save("ANNA", "jeep", At(9, 5, 0), 1, 0)});
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const std::string& step = c.steps[i];
            SCOPED_TRACE(std::to_string(i) + ": " + step);
            if (step == "new" || step == "continue") {
                const std::size_t mark = Mark();
                Send(step == "new" ? "menu_new" : "menu_continue");
                ASSERT_NE(TraceSince(mark).find("main: start race "), std::string::npos) << Trace();
            } else if (step == "load") {
                ASSERT_NO_FATAL_FAILURE(Load(1));
            } else if (step == "leave race") {
                PressEscape();
                ASSERT_TRUE(IsShown("menu")) << Trace();
            } else if (step == "lost!" || step == "finish!") {
                ASSERT_NO_FATAL_FAILURE(DriveToTheResults(step));
            } else if (step == "save") {
                Send("results_save");
                EXPECT_EQ(Text("results", "status").substr(0, 15), "Career saved in") << Trace();
            } else if (step == "menu") {
                Send("results_menu");
                ASSERT_TRUE(IsShown("menu")) << Trace();
            } else {
                // Escape, or the menu's Exit button ("button:" before the outcome).
                const bool isButton = step.rfind("button:", 0) == 0;
                const std::string outcome = isButton ? step.substr(7) : step;
                const std::size_t mark = Mark();
                if (isButton) {
                    Send("menu_quit");
                } else {
                    PressEscape();
                }
                const std::string since = TraceSince(mark);
                if (outcome == "quit") {
                    EXPECT_NE(since.find("main: quit\n"), std::string::npos) << since;
                    EXPECT_FALSE(IsShown("exit"));
                    continue;
                }
                // Without the question the row goes no further (the next one starts anew).
                if (!IsShown("exit")) {
                    ADD_FAILURE() << "no question: " << since;
                    break;
                }
                EXPECT_EQ(since.find("main: quit\n"), std::string::npos) << since;
                EXPECT_EQ(Status("exit"), outcome.substr(1));
                Send("exit_stay");
                ASSERT_TRUE(IsShown("menu")) << Trace();
            }
        }
    }
}

// The question's answers. Stay (or Escape on the question) goes back to the menu with the career
// kept; leave ends the game without saving; save and leave ends it once the career is written,
// into the first free slot, or the slot the player chooses when none is free (Back returns to
// the question; a slot that is not a file is refused there). A save not written is told on the
// question, which stays.
TEST_F(SampleCareer, TheQuestionOnLeavingSavesLeavesOrStays) {
    const std::string anna = Save("ANNA", "jeep", At(9, 5, 0), 2, 0), bert = Save("BERT", "jeep", At(9, 6, 0), 1, 0);
    const std::string unsaved = "PLAYER's career is not saved yet.";
    const struct {
        const char* name;
        std::vector<std::string> slots;
        bool isFileAtTheFolder;
        std::vector<std::string> answers;   // the screens' commands, "escape" the key
        bool isQuit;
        int written;              // the slot that holds the career at the end, 0 none
        const char* shown;        // the screen on show when the game goes on
        std::string status;       // the question's or the chooser's text when it shows at the end
    } cases[] = {
        {"stay", {}, false, {"exit_stay"}, false, 0, "menu", ""},
        {"Escape on the question", {}, false, {"escape"}, false, 0, "menu", ""},
        {"leave", {anna}, false, {"exit_leave"}, true, 0, "", ""},
        {"save and leave", {anna, NO_FILE, bert}, false, {"exit_save"}, true, 2, "", ""},
        {"save and leave, the save folder not writable", {}, true, {"exit_save"}, false, 0, "exit",
         "Not saved: the save folder Data/Saves cannot be written. " + unsaved},
        {"save and leave, no slot free, back", {anna, CUT, bert}, false, {"exit_save", "saves_back"}, false, 0, "exit",
         unsaved},
        {"save and leave, no slot free, Escape", {anna, CUT, bert}, false, {"exit_save", "escape"}, false, 0, "exit",
         unsaved},
        {"save and leave into the slot chosen", {anna, CUT, bert}, false, {"exit_save", "saves_slot2"}, true, 2, "", ""},
        {"save and leave, a folder chosen: refused", {anna, bert, FOLDER}, false, {"exit_save", "saves_slot3"}, false, 0,
         "saves", "Slot 3 (Data/Saves/save2.sav) is a folder, not a file, and cannot be replaced: click slot 1 or 2, or Back."},
    };
    ASSERT_NO_FATAL_FAILURE(StartMain());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutSlots(c.slots);
        if (c.isFileAtTheFolder)
            m_temp.Write("run/Data/Saves", "not a folder");
        std::vector<std::string> before;
        for (int n = 1; n <= 3; ++n)
            before.push_back(SlotFile(n));
        ASSERT_NO_FATAL_FAILURE(NewCareerLeftUnsaved());
        PressEscape();
        if (!IsShown("exit")) {
            ADD_FAILURE() << "no question: " << Trace();
            continue;
        }
        const std::size_t mark = Mark();
        Answer(c.answers);
        const std::string since = TraceSince(mark);
        EXPECT_EQ(since.find("main: quit\n") != std::string::npos, c.isQuit) << since;
        if (!c.isQuit) {
            EXPECT_TRUE(IsShown(c.shown)) << since;
            if (std::string(c.shown) != "menu") {
                EXPECT_EQ(Status(c.shown), c.status);
            }
        }
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE(n);
            if (n == c.written) {
                EXPECT_EQ(SavedName(n), "PLAYER");
            } else if (!c.isFileAtTheFolder && (n > int(c.slots.size()) || c.slots[n - 1] != FOLDER)) {
                EXPECT_EQ(SlotFile(n), before[n - 1]);
            }
        }
        if (!c.isQuit && std::string(c.shown) == "menu") {
            // The career is kept: still not saved, and asked about again.
            EXPECT_EQ(Text("menu", "profile"), "Career of PLAYER: race 1 of 2, not saved yet");
            PressEscape();
            EXPECT_TRUE(IsShown("exit")) << Trace();
        }
        // Back to the menu for the next row (a game that ended goes on in this test).
        if (IsShown("saves"))
            Send("saves_back");
        if (IsShown("exit"))
            Send("exit_stay");
        std::filesystem::remove_all(m_run + "/Data/Saves");
    }
}

// The texts say what is so: a lost race says what finishing it opens (the last race has no next
// race to open: it completes the career); the menu goes on with a career started or loaded; the
// saves screen, asking which slot to replace, says what the slots hold.
TEST_F(SampleCareer, TheResultsTheMenuAndTheSavesScreenSayWhatIsSo) {
    const std::string anna = Save("ANNA", "jeep", At(9, 5, 0), 2, 0), bert = Save("BERT", "jeep", At(9, 6, 0), 1, 0);
    ASSERT_NO_FATAL_FAILURE(StartMain());
    const struct {
        const char* name;
        bool isLoaded;   // ANNA at her last race, else a new career at its first
        const char* race;
        const char* results;
        const char* menu;
    } careers[] = {
        {"the first race lost", false, "lost!", "Finish inside the time to open the next race.",
         "Enter goes on with the started career;"},
        {"the last race lost", true, "lost!", "Finish inside the time to complete the career.",
         "Enter goes on with the loaded career;"},
    };
    for (const auto& c : careers) {
        SCOPED_TRACE(c.name);
        PutSlots({anna});
        if (c.isLoaded) {
            ASSERT_NO_FATAL_FAILURE(Load(1));
            Send("menu_continue");
        } else {
            Send("menu_new");
        }
        ASSERT_TRUE(TraceHas(c.isLoaded ? "main: start race level2 time run\n" : "main: start race level1\n")) << Trace();
        ASSERT_NO_FATAL_FAILURE(DriveToTheResults(c.race));
        EXPECT_EQ(Text("results", "status2"), c.results);
        Send("results_menu");
        ASSERT_TRUE(IsShown("menu")) << Trace();
        EXPECT_EQ(Text("menu", "hint"), c.menu);
    }

    const struct {
        const char* name;
        std::vector<std::string> slots;
        const char* hint;
    } slotRows[] = {
        {"three careers", {anna, bert, anna},
         "Every slot holds a career: click slot 1, 2 or 3 to replace it with this one, or Back."},
        {"two careers and a damaged save", {anna, CUT, bert},
         "No slot is free: they hold 2 careers and a damaged save. Click slot 1, 2 or 3 to replace it with this "
         "career, or Back."},
        {"a damaged save, a career and a folder", {CUT, anna, FOLDER},
         "No slot is free: they hold a damaged save, a career and a folder. Click slot 1 or 2 to replace it with "
         "this career, or Back."},
        // What the slots hold in the order the screen shows the slots.
        {"a career, a fifo and a folder", {anna, FIFO, FOLDER},
         "No slot is free: they hold a career, a fifo and a folder. Click slot 1 to replace it with this career, or "
         "Back."},
        {"two damaged saves and a folder", {CUT, FOLDER, CUT},
         "No slot is free: they hold 2 damaged saves and a folder. Click slot 1 or 3 to replace it with this "
         "career, or Back."},
        {"two fifos and a career", {FIFO, FIFO, bert},
         "No slot is free: they hold 2 fifos and a career. Click slot 3 to replace it with this career, or Back."},
        {"nothing to replace", {FOLDER, FIFO, FOLDER},
         "No slot is free: they hold 2 folders and a fifo, and none of them can be replaced. Back returns without "
         "saving."},
    };
    for (const auto& c : slotRows) {
        SCOPED_TRACE(c.name);
        PutSlots(c.slots);
        ASSERT_NO_FATAL_FAILURE(RaceToTheResults());
        Send("results_save");
        ASSERT_TRUE(IsShown("saves")) << Trace();
        EXPECT_EQ(Status("saves"), c.hint);
        Send("saves_back");
        Send("results_menu");
        ASSERT_TRUE(IsShown("menu")) << Trace();
    }
}

// Something other than a file in slot 3 is told for what it is, as the game names it, and by the
// slot the player sees (numbered from 1; its file from 0): on the saves screen, when it is
// clicked to load, and when the chooser, which says it cannot be replaced, refuses its click.
TEST_F(SampleCareer, ASlotThatIsNotAFileIsToldForWhatItIs) {
    const std::string anna = Save("ANNA", "jeep", At(9, 5, 0), 2, 0), bert = Save("BERT", "jeep", At(9, 6, 0), 1, 0);
    const struct {
        NonFile kind;
        const char* words;
    } cases[] = {{NonFile::FIFO, "a fifo"}, {NonFile::FOLDER, "a folder"}, {NonFile::SOCKET, "a socket"}};
    ASSERT_NO_FATAL_FAILURE(StartMain());
    for (const auto& c : cases) {
        SCOPED_TRACE(NonFileName(c.kind));
        PutSlots({anna, bert});
        const std::string slot3 = m_run + "/Data/Saves/" + CPSaveGames::SlotFileName(2);
        ASSERT_TRUE(MakeNonFile(c.kind, slot3));
        const std::string words = c.words;
        // A fifo read or written would hold the script for ever: a hang fails the row instead.
        EXPECT_TRUE(EndsWithin(FIFO_LIMIT, slot3, [&] {
            Send("menu_load");
            ASSERT_TRUE(IsShown("saves")) << Trace();
            EXPECT_EQ(Text("saves", "slot3_label"), "Slot 3: (not a save file)");
            EXPECT_EQ(Text("saves", "slot3_info"), "save2.sav is " + words + ", not a file");
            Send("saves_slot3");
            EXPECT_TRUE(IsShown("saves")) << Trace();
            EXPECT_EQ(Status("saves"), "Slot 3 cannot be loaded: save2.sav is " + words + ", not a file.");
            Send("saves_back");

            ASSERT_NO_FATAL_FAILURE(RaceToTheResults());
            Send("results_save");
            ASSERT_TRUE(IsShown("saves")) << Trace();
            EXPECT_EQ(Status("saves"), "No slot is free: they hold 2 careers and " + words +
                                           ". Click slot 1 or 2 to replace it with this career, or Back.");
            // Refused there, with its reason: the chooser said it cannot be replaced.
            Send("saves_slot3");
            ASSERT_TRUE(IsShown("saves")) << Trace();
            EXPECT_EQ(Status("saves"), "Slot 3 (Data/Saves/save2.sav) is " + words +
                                           ", not a file, and cannot be replaced: click slot 1 or 2, or Back.");
            Send("saves_back");
            ASSERT_TRUE(IsShown("results")) << Trace();
            EXPECT_EQ(Text("results", "status"), "");
            Send("results_menu");
        })) << "the script waited on the fifo";
        EXPECT_EQ(TypeAt(slot3), c.kind == NonFile::FIFO     ? std::filesystem::file_type::fifo
                                 : c.kind == NonFile::FOLDER ? std::filesystem::file_type::directory
                                                             : std::filesystem::file_type::socket);
        ASSERT_TRUE(IsShown("menu")) << Trace();
    }

    // The chooser refuses each slot it says it cannot replace, naming the ones it can, or none.
    const struct {
        const char* name;
        std::vector<std::string> slots;
        int clicked;
        const char* refusal;
    } refusals[] = {
        {"a fifo beside a career", {anna, FIFO, FOLDER}, 2,
         "Slot 2 (Data/Saves/save1.sav) is a fifo, not a file, and cannot be replaced: click slot 1, or Back."},
        {"a folder beside a career", {anna, FIFO, FOLDER}, 3,
         "Slot 3 (Data/Saves/save2.sav) is a folder, not a file, and cannot be replaced: click slot 1, or Back."},
        {"nothing to replace", {FOLDER, FIFO, FOLDER}, 2,
         "Slot 2 (Data/Saves/save1.sav) is a fifo, not a file, and cannot be replaced. Back returns without saving."},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        PutSlots(c.slots);
        const std::string fifo = m_run + "/Data/Saves/" + CPSaveGames::SlotFileName(1);
        EXPECT_TRUE(EndsWithin(FIFO_LIMIT, fifo, [&] {
            ASSERT_NO_FATAL_FAILURE(RaceToTheResults());
            Send("results_save");
            Send("saves_slot" + std::to_string(c.clicked));
            EXPECT_TRUE(IsShown("saves")) << Trace();
            EXPECT_EQ(Status("saves"), c.refusal);
            Send("saves_back");
            Send("results_menu");
        })) << "the script waited on the fifo";
        EXPECT_EQ(TypeAt(fifo), std::filesystem::file_type::fifo);
        ASSERT_TRUE(IsShown("menu")) << Trace();
    }
}

// The menu's career line says what the career passed since its save is not in it (a race passed
// since, the last one too), on a line of its own below (the panel's line has no room beside);
// once saved again, or with nothing passed (a race lost), the line is the slot alone. Each row is
// a player's way, the line read on the menu at its end.
TEST_F(SampleCareer, TheMenuSaysWhatTheCareerPassedSinceItsSave) {
    const struct {
        const char* name;
        std::vector<std::string> steps;
        const char* profile;
    } cases[] = {
        {"loaded, a race passed", {"load", "continue", "finish!", "menu"},
         "Career of ANNA: race 2 of 2, slot 1^(not saved since race 1)"},
        {"loaded, a race passed, saved", {"load", "continue", "finish!", "save", "menu"},
         "Career of ANNA: race 2 of 2, slot 1"},
        {"loaded, a race lost", {"load", "continue", "lost!", "menu"}, "Career of ANNA: race 1 of 2, slot 1"},
        {"new, saved, the last race passed", {"new", "finish!", "save", "next", "finish!", "menu"},
         "Career of PLAYER: every race driven, slot 2^(not saved since race 2)"},
        {"new, saved, the last race passed, saved", {"new", "finish!", "save", "next", "finish!", "save", "menu"},
         "Career of PLAYER: every race driven, slot 2"},
    };
    ASSERT_NO_FATAL_FAILURE(StartMain());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutSlots({Save("ANNA", "jeep", At(9, 5, 0), 1, 0)});
        for (const std::string& step : c.steps) {
            SCOPED_TRACE(step);
            const std::size_t mark = Mark();
            if (step == "load") {
                ASSERT_NO_FATAL_FAILURE(Load(1));
            } else if (step == "new" || step == "continue" || step == "next") {
                if (step == "new")
                    NewCareer();
                else
                    Send(step == "continue" ? "menu_continue" : "results_next");
                ASSERT_NE(TraceSince(mark).find("main: start race "), std::string::npos) << Trace();
            } else if (step == "finish!" || step == "lost!") {
                ASSERT_NO_FATAL_FAILURE(DriveToTheResults(step));
            } else if (step == "save") {
                Send("results_save");
                ASSERT_NE(TraceSince(mark).find("main: saved "), std::string::npos) << Trace();
            } else {
                Send("results_menu");
                ASSERT_TRUE(IsShown("menu")) << Trace();
            }
        }
        EXPECT_EQ(Text("menu", "profile"), c.profile);
    }
}

// A time run has no places: its results say that it was finished or lost, what it gave (a
// medal), and its time as the run's time (its one lap). A race after it shows its place again,
// under "Place:", and its best lap.
TEST_F(SampleCareer, ATimeRunsResultsSayWhatItGave) {
    const struct {
        const char* name;
        int racesPassed;   // of the save loaded: 2 goes on at the time run
        bool isLapDone;    // the level's lap count at the outcome: the lap finished
        std::vector<std::pair<std::string, std::string>> outcome;   // what the level sends
        std::vector<std::string> results;   // place label, place, medal, time label
    } cases[] = {
        {"a time run finished", 2, true, {{"race_medals", "silver"}, {"race_show_message", "finish!"}},
         {"Time run:", "Finished", "Silver medal", "Run time:"}},
        {"a time run lost", 2, false, {{"race_checkpoint", "timeout!"}, {"race_show_message", "lost!"}},
         {"Time run:", "Lost", "No medal", "Lap (unfinished):"}},
        {"a race placed", 1, true, {{"race_place", "2nd"}, {"race_show_message", "finish!"}, {"race_medals", "silver"}},
         {"Place:", "2nd", "Silver medal", "Best lap:"}},
    };
    ASSERT_NO_FATAL_FAILURE(StartMain());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutSlots({Save("ANNA", "jeep", At(9, 5, 0), c.racesPassed, 0)});
        ASSERT_NO_FATAL_FAILURE(Load(1));
        const std::size_t mark = Mark();
        Send("menu_continue");
        ASSERT_NE(TraceSince(mark).find(c.racesPassed == 2 ? "main: start race level2 time run\n"
                                                          : "main: start race level1\n"),
                  std::string::npos)
            << Trace();
        m_gameData->GetRoundTimes().roundCounter = c.isLapDone ? 2 : 1;
        for (const auto& [command, params] : c.outcome)
            m_scripts->SendCommandByName("main", command, params);
        for (int i = 0; i < 400 && !IsShown("results"); ++i)
            Frame(0.05f);
        ASSERT_TRUE(IsShown("results")) << Trace();
        EXPECT_EQ((std::vector<std::string>{Text("results", "place_label"), Text("results", "place"),
                                            Text("results", "medal"), Text("results", "time_label")}),
                  c.results);
        Send("results_menu");
        ASSERT_TRUE(IsShown("menu")) << Trace();
    }
}

// A screen that comes back shows lit only the button under the cursor: not the one clicked to
// leave it. The mouse goes through the screens as the input task hands it on, the clicks through
// their scripts; the screen that comes back is told where the cursor is, as its activation tells
// it. Each row clicks its way to the screen and names the button it left by.
TEST_F(SampleCareer, OnlyTheButtonUnderTheCursorIsLitWhenItsScreenComesBack) {
    const std::string anna = Save("ANNA", "jeep", At(9, 5, 0), 2, 0), bert = Save("BERT", "jeep", At(9, 6, 0), 1, 0);
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> clicks;   // screen, button; "escape": the key
        const char* back;       // the screen that came back
        const char* control;    // on it, the button then moved onto: lit alone
    } cases[] = {
        {"Save and leave after Back", {{"escape", ""}, {"exit", "save"}, {"saves", "back"}}, "exit", "leave"},
        {"Stay", {{"escape", ""}, {"exit", "stay"}, {"menu", "panel"}, {"escape", ""}}, "exit", "save"},
        {"the results' Save after a save", {{"results", "save"}, {"saves", "slot2"}}, "results", "menu"},
    };
    ASSERT_NO_FATAL_FAILURE(StartMain());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutSlots({anna, bert, anna});
        if (std::string(c.back) == "results")
            ASSERT_NO_FATAL_FAILURE(RaceToTheResults());
        else
            ASSERT_NO_FATAL_FAILURE(NewCareerLeftUnsaved());
        std::pair<float, float> cursor{0.0f, 0.0f};
        for (const auto& [screen, button] : c.clicks) {
            SCOPED_TRACE(screen + " " + button);
            if (screen == "escape") {
                PressEscape();
            } else if (Screen(screen)->FindControl(button)->GetClassName() == "CPButton") {
                ASSERT_TRUE(IsShown(screen)) << Trace();
                cursor = Inside(screen, button);
                Click(cursor);
            } else {
                // Only moved onto: the menu's panel, where the question has no button.
                cursor = Inside(screen, button);
                BroadcastMouseMove(cursor.first, cursor.second);
            }
            // Without the input task the game's own replay puts the cursor at 0, 0: the
            // screen on show is told where it is.
            BroadcastMouseMove(cursor.first, cursor.second);
        }
        ASSERT_TRUE(IsShown(c.back)) << Trace();
        EXPECT_EQ(LitButtons(c.back), "");
        // What lights a button shows in the quads: the one moved onto is lit.
        const std::pair<float, float> onto = Inside(c.back, c.control);
        BroadcastMouseMove(onto.first, onto.second);
        EXPECT_EQ(LitButtons(c.back), c.control);
        // Back to the menu for the next row.
        if (IsShown("exit"))
            Send("exit_stay");
        if (IsShown("results"))
            Send("results_menu");
        ASSERT_TRUE(IsShown("menu")) << Trace();
    }
}

// A click that lands on a screen within the double-click time of the click that brought it up is
// not the player's answer to that screen. For each button whose screen brings up another with a
// button under the same point (their quads in the .int files overlap), the second click of a
// double-click 0.05 to 0.3 s apart does nothing, and a deliberate click after the screen took
// clicks acts. In frames of 1/60 s; the issue's two (a slot under "Load career", the chooser's
// slot under "Save and leave") also in frames of 0.25 s, where what a frame reads may have come
// at any time during it, and in the slow motion of the time pick-up, which slows the world's
// clock but not the player.
TEST_F(SampleCareer, TheSecondClickOfADoubleClickDoesNothingOnTheScreenItBroughtUp) {
    const std::string anna = Save("ANNA", "jeep", At(9, 5, 0), 1, 0), bert = Save("BERT", "jeep", At(9, 6, 0), 1, 0),
                      cara = Save("CARA", "jeep", At(9, 7, 0), 1, 0);
    const std::vector<std::string> full = {anna, bert, cara}, oneFree = {anna, NO_FILE, cara};
    struct SPair {
        std::string career;   // "unsaved" (PLAYER's, new), "loaded" (ANNA's, as saved), "results" (PLAYER's race)
        std::vector<std::string> slots;
        bool isFileAtTheFolder;
        std::vector<std::string> reach;   // commands from there to the first screen, "escape" the key
        std::string first, a;             // the screen and the button clicked
        std::string second, b;            // the screen the click brings up, and its button under the point
        bool isIssue;
    };
    const SPair pairs[] = {
        {"unsaved", full, false, {}, "menu", "load", "saves", "slot3", true},
        {"unsaved", full, false, {}, "menu", "quit", "exit", "stay", false},
        {"unsaved", full, false, {}, "menu", "new", "exit", "save", false},
        {"unsaved", full, false, {"menu_load"}, "saves", "slot2", "exit", "save", false},
        {"unsaved", full, false, {"menu_load"}, "saves", "slot3", "exit", "save", false},
        {"unsaved", full, false, {"menu_load"}, "saves", "slot3", "exit", "leave", false},
        {"unsaved", full, false, {"escape"}, "exit", "save", "saves", "slot2", false},
        {"unsaved", full, false, {"escape"}, "exit", "save", "saves", "slot3", true},
        {"unsaved", full, false, {"escape"}, "exit", "stay", "menu", "quit", false},
        {"unsaved", full, false, {"escape"}, "exit", "stay", "menu", "options", false},
        // The save not written: the question again, under the same point.
        {"unsaved", {}, true, {"escape"}, "exit", "save", "exit", "save", false},
        {"unsaved", full, false, {"menu_load", "saves_slot3"}, "exit", "leave", "menu", "load", false},
        {"unsaved", full, false, {"menu_load", "saves_slot3"}, "exit", "leave", "menu", "options", false},
        {"unsaved", oneFree, false, {"menu_load", "saves_slot3"}, "exit", "save", "menu", "new", false},
        {"unsaved", oneFree, false, {"menu_load", "saves_slot3"}, "exit", "save", "menu", "load", false},
        {"loaded", full, false, {"menu_load"}, "saves", "slot1", "menu", "continue", false},
        {"loaded", full, false, {"menu_load"}, "saves", "slot2", "menu", "continue", false},
        {"loaded", full, false, {"menu_load"}, "saves", "slot2", "menu", "new", false},
        {"loaded", full, false, {"menu_load"}, "saves", "slot3", "menu", "load", false},
        {"results", full, false, {"results_save"}, "saves", "back", "results", "menu", false},
    };
    const struct {
        const char* name;
        float frame, scale;
        float deliberate;   // the gap of a deliberate second click
    } kinds[] = {
        {"frames of 1/60 s", 1.0f / 60.0f, 1.0f, 0.6f},
        {"frames of 0.25 s", 0.25f, 1.0f, 1.0f},
        {"slow motion", 1.0f / 60.0f, 0.5f, 0.6f},
    };
    ASSERT_NO_FATAL_FAILURE(StartMain());
    // The first screen of the pair on show, taking clicks, over the pair's career made anew (a
    // click may have loaded or saved one).
    const auto reachFirst = [&](const SPair& pair) {
        ASSERT_NO_FATAL_FAILURE(BackToMenu());
        PutSlots(pair.slots);
        if (pair.isFileAtTheFolder)
            m_temp.Write("run/Data/Saves", "not a folder");
        if (pair.career == "loaded") {
            ASSERT_NO_FATAL_FAILURE(Load(1));
        } else if (pair.career == "unsaved") {
            ASSERT_NO_FATAL_FAILURE(NewCareerLeftUnsaved());
        } else {
            ASSERT_NO_FATAL_FAILURE(RaceToTheResults());
        }
        for (const std::string& command : pair.reach) {
            if (command == "escape") {
                PressEscape();
            } else {
                Send(command);
            }
        }
        ASSERT_TRUE(IsShown(pair.first)) << Trace();
        ASSERT_NO_FATAL_FAILURE(AwaitClicksTaken());
    };
    for (const SPair& pair : pairs) {
        const std::string name = pair.first + " " + pair.a + ", then " + pair.second + " " + pair.b;
        SCOPED_TRACE(name + " (" + pair.career + ")");
        const std::string firstCommand = pair.first + "_" + pair.a, secondCommand = pair.second + "_" + pair.b;
        // The middle of where the two buttons overlap.
        const SRect a = Rect(pair.first, pair.a), b = Rect(pair.second, pair.b);
        const SRect both = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                            std::min(a.bottom, b.bottom)};
        ASSERT_LE(both.left, both.right);
        ASSERT_LE(both.top, both.bottom);
        const std::pair<float, float> at = {(both.left + both.right) / 2, (both.top + both.bottom) / 2};
        for (const auto& kind : kinds) {
            if (!pair.isIssue && &kind != &kinds[0])
                continue;
            SCOPED_TRACE(kind.name);
            for (float gap : {0.05f, 0.1f, 0.2f, 0.3f}) {
                SCOPED_TRACE(gap);
                ASSERT_NO_FATAL_FAILURE(reachFirst(pair));
                g_timeScale = kind.scale;
                const std::string since = DoubleClick(at, gap, kind.frame);
                g_timeScale = 1.0f;
                EXPECT_EQ(since.find("main: got " + secondCommand + " "), std::string::npos) << since;
                EXPECT_TRUE(IsShown(pair.second)) << since;
                // The second click reached the new screen, which dropped it; in frames longer than
                // the gap it may come in the frame that shows the new screen, before it shows: then
                // it reaches the first screen, out of sight, for nothing.
                const bool isDroppedByTheNew = since.find(pair.second + ": dropped button " + pair.b + ": ") != std::string::npos;
                const bool isDroppedByTheFirst =
                    since.find("main: dropped " + firstCommand + ": " + pair.first + " is not on show") != std::string::npos;
                EXPECT_TRUE(isDroppedByTheNew || (gap <= kind.frame && isDroppedByTheFirst)) << since;
            }
            SCOPED_TRACE("deliberate");
            ASSERT_NO_FATAL_FAILURE(reachFirst(pair));
            g_timeScale = kind.scale;
            const std::string since = DoubleClick(at, kind.deliberate, kind.frame);
            g_timeScale = 1.0f;
            EXPECT_NE(since.find("main: got " + secondCommand + " "), std::string::npos) << since;
        }
    }
}

// Loading a career, or starting a new one, over a career not saved asks first, as Escape does,
// saying what was asked: "Save, then load" (or start) saves the career as Save does (choosing the
// slot to replace when none is free, where the one to load is refused) and goes on; "Load (or
// Start) without saving" goes on; "Back", or Escape, returns to where it was asked, the career
// kept and nothing written, and Escape on the menu then asks its own question. Over a saved
// career, or on a slot that cannot be loaded, nothing is asked.
TEST_F(SampleCareer, LoadingOrStartingACareerOverOneNotSavedAsksFirst) {
    const std::string anna = Save("ANNA", "jeep", At(9, 5, 0), 1, 0), bert = Save("BERT", "jeep", At(9, 6, 0), 1, 0),
                      cara = Save("CARA", "jeep", At(9, 7, 0), 2, 0);
    const std::vector<std::string> full = {anna, bert, cara}, oneFree = {anna, NO_FILE, cara};
    const std::string refused = "Slot 3 holds CARA's career, the one to load: click another slot to replace, or Back.";
    const struct {
        const char* name;
        const char* career;   // "unsaved" (PLAYER's, new) or "loaded" (ANNA's, as saved)
        const char* asks;     // "slot2", "slot3" (clicked on the saves screen), "new" (the button) or
                              // "enter", with DORA typed
        std::vector<std::string> slots;
        std::vector<std::string> answers;   // the question's and the chooser's commands, "escape" the key
        bool isAsked;
        int saved;            // the slot that holds PLAYER's career at the end, 0 none
        const char* outcome;  // CARA loaded, DORA started, or the screen on show with PLAYER's career kept
        std::string status;   // the saves screen's text at the end, when it matters
    } cases[] = {
        {"load, save first", "unsaved", "slot3", oneFree, {"exit_save"}, true, 2, "CARA", ""},
        {"load, save first, no slot free", "unsaved", "slot3", full, {"exit_save", "saves_slot3", "saves_slot1"}, true, 1,
         "CARA", ""},
        {"load, save first into the slot to load", "unsaved", "slot3", full, {"exit_save", "saves_slot3"}, true, 0,
         "saves", refused},
        {"load without saving", "unsaved", "slot3", full, {"exit_leave"}, true, 0, "CARA", ""},
        {"load, back", "unsaved", "slot3", full, {"exit_stay"}, true, 0, "saves", ""},
        {"load, Escape", "unsaved", "slot3", full, {"escape"}, true, 0, "saves", ""},
        {"new, save first", "unsaved", "new", oneFree, {"exit_save"}, true, 2, "DORA", ""},
        {"new, save first, no slot free", "unsaved", "new", full, {"exit_save", "saves_slot3"}, true, 3, "DORA", ""},
        {"new without saving", "unsaved", "new", full, {"exit_leave"}, true, 0, "DORA", ""},
        {"new, back", "unsaved", "new", full, {"exit_stay"}, true, 0, "menu", ""},
        {"Enter without saving", "unsaved", "enter", full, {"exit_leave"}, true, 0, "DORA", ""},
        {"Enter, Escape", "unsaved", "enter", full, {"escape"}, true, 0, "menu", ""},
        {"load over a saved career", "loaded", "slot3", full, {}, false, 0, "CARA", ""},
        {"new over a saved career", "loaded", "new", full, {}, false, 0, "DORA", ""},
        {"a damaged slot", "unsaved", "slot2", {anna, CUT, cara}, {}, false, 0, "saves", ""},
    };
    ASSERT_NO_FATAL_FAILURE(StartMain());
    CPEditBox* box = Screen("menu")->FindEditBox("name");
    ASSERT_NE(box, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(BackToMenu());
        box->SetText("");
        PutSlots(c.slots);
        if (std::string(c.career) == "loaded") {
            ASSERT_NO_FATAL_FAILURE(Load(1));
        } else {
            ASSERT_NO_FATAL_FAILURE(NewCareerLeftUnsaved());
        }
        std::vector<std::string> before;
        for (int n = 1; n <= 3; ++n)
            before.push_back(SlotFile(n));

        const std::size_t mark = Mark();
        const std::string asks = c.asks;
        const bool isLoad = asks.rfind("slot", 0) == 0;
        if (isLoad) {
            Send("menu_load");
            Send("saves_" + asks);
        } else {
            box->SetText("DORA");
            if (asks == "new")
                Send("menu_new");
            else
                PressEnter();
        }
        EXPECT_EQ(IsShown("exit"), c.isAsked) << TraceSince(mark);
        if (c.isAsked) {
            EXPECT_EQ(Status("exit"), "PLAYER's career is not saved yet. " +
                                          std::string(isLoad ? "Load CARA's career from slot 3?" : "Start a new career as DORA?"));
            EXPECT_EQ(Text("exit", "heading"), isLoad ? "Load a career?" : "Start a new career?");
            EXPECT_EQ(Text("exit", "save_label"), isLoad ? "Save, then load" : "Save, then start");
            EXPECT_EQ(Text("exit", "leave_label"), isLoad ? "Load without saving" : "Start without saving");
            EXPECT_EQ(Text("exit", "stay_label"), "Back");
        }
        Answer(c.answers);
        const std::string since = TraceSince(mark);
        const std::string outcome = c.outcome;
        if (outcome == "CARA") {
            EXPECT_NE(since.find("main: loaded slot 3 profile CARA "), std::string::npos) << since;
            EXPECT_TRUE(IsShown("menu")) << since;
        } else if (outcome == "DORA") {
            EXPECT_NE(since.find("main: new career DORA car jeep\n"), std::string::npos) << since;
            EXPECT_NE(since.find("main: start race level1\n"), std::string::npos) << since;
        } else {
            EXPECT_TRUE(IsShown(outcome)) << since;
            EXPECT_EQ(since.find("main: loaded slot"), std::string::npos) << since;
            EXPECT_EQ(since.find("main: new career"), std::string::npos) << since;
            EXPECT_EQ(m_gameData->GetProfileName(), "PLAYER");
        }
        if (!c.status.empty()) {
            EXPECT_EQ(Status("saves"), c.status);
        }
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE(n);
            if (n == c.saved) {
                EXPECT_EQ(SavedName(n), "PLAYER");
            } else {
                EXPECT_EQ(SlotFile(n), before[n - 1]);
            }
        }
        if (outcome == "menu" || outcome == "saves") {
            // Kept as it was: Escape on the menu asks before leaving, in that question's words.
            ASSERT_NO_FATAL_FAILURE(BackToMenu());
            PressEscape();
            ASSERT_TRUE(IsShown("exit")) << Trace();
            EXPECT_EQ(Status("exit"), "PLAYER's career is not saved yet.");
            EXPECT_EQ(Text("exit", "heading"), "Leave the game?");
            EXPECT_EQ(Text("exit", "save_label"), "Save and leave");
            EXPECT_EQ(Text("exit", "stay_label"), "Stay");
        }
    }
}

// A career loaded from slot 1 that passed a race since, and the player asks to load slot 1 again
// (back to its save): "Save, then load" saves the career elsewhere (a free slot, else the one the
// player chooses, where slot 1 is neither offered nor taken), then loads slot 1 as it was saved.
// The save asked for is never written over.
TEST_F(SampleCareer, SavingFirstNeverWritesOverTheSaveAskedToLoad) {
    const std::string anna = Save("ANNA", "jeep", At(9, 5, 0), 1, 0), bert = Save("BERT", "jeep", At(9, 6, 0), 1, 0),
                      cara = Save("CARA", "jeep", At(9, 7, 0), 2, 0);
    const struct {
        const char* name;
        std::vector<std::string> slots;
        std::vector<std::string> answers;   // the question's and the chooser's commands
        std::string hint;                   // the chooser's, when it asks
        int saved;                          // the slot ANNA's career at race 2 is saved in, 0 none
        bool isLoaded;                      // slot 1 loaded at the end
    } cases[] = {
        {"a slot free", {anna, NO_FILE, cara}, {"exit_save"}, "", 2, true},
        {"no slot free: slot 1 refused, slot 3 chosen", {anna, bert, cara}, {"exit_save", "saves_slot1", "saves_slot3"},
         "Every slot holds a career: click slot 2 or 3 to replace it with this one, or Back.", 3, true},
        {"no slot free but the one to load", {anna, FIFO, FOLDER}, {"exit_save", "saves_back"},
         "No slot is free: they hold a career, a fifo and a folder, and none of them can be replaced. Back returns "
         "without saving.",
         0, false},
        {"without saving", {anna, NO_FILE, cara}, {"exit_leave"}, "", 0, true},
    };
    ASSERT_NO_FATAL_FAILURE(StartMain());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(BackToMenu());
        PutSlots(c.slots);
        ASSERT_NO_FATAL_FAILURE(Load(1));
        Send("menu_continue");
        ASSERT_NO_FATAL_FAILURE(DriveToTheResults("finish!"));
        Send("results_menu");
        ASSERT_EQ(Text("menu", "profile"), "Career of ANNA: race 2 of 2, slot 1^(not saved since race 1)");
        std::vector<std::string> before;
        for (int n = 1; n <= 3; ++n)
            before.push_back(SlotFile(n));

        const std::size_t mark = Mark();
        Send("menu_load");
        Send("saves_slot1");
        ASSERT_TRUE(IsShown("exit")) << TraceSince(mark);
        EXPECT_EQ(Status("exit"),
                  "ANNA's career has passed a race since its save in slot 1. Load ANNA's career from slot 1?");
        std::string hint;
        for (const std::string& answer : c.answers) {
            Send(answer);
            if (answer == "exit_save" && IsShown("saves"))
                hint = Status("saves");
            if (answer == "saves_slot1") {
                EXPECT_EQ(Status("saves"), "Slot 1 holds ANNA's career, the one to load: click another slot to replace, "
                                           "or Back.");
            }
        }
        EXPECT_EQ(hint, c.hint);
        const std::string since = TraceSince(mark);
        EXPECT_EQ(SlotFile(1), anna) << "the save asked for";
        for (int n = 2; n <= 3; ++n) {
            SCOPED_TRACE(n);
            if (n == c.saved) {
                CPSaveFile save;
                const std::string bytes = SlotFile(n);
                EXPECT_TRUE(ReadSaveFile(bytes.data(), bytes.size(), save, nullptr));
                EXPECT_EQ(save.profileName, "ANNA");
                EXPECT_EQ(save.racesPassed, 2) << "the career as it stood";
            } else {
                EXPECT_EQ(SlotFile(n), before[n - 1]);
            }
        }
        EXPECT_EQ(since.find("main: loaded slot 1 profile ANNA race 1 ") != std::string::npos, c.isLoaded) << since;
        EXPECT_TRUE(IsShown(c.isLoaded ? "menu" : "exit")) << since;
        // The menu, which shows the career loaded, says where the one saved first went.
        if (c.isLoaded) {
            EXPECT_EQ(Text("menu", "profile"), "Career of ANNA: race 1 of 2, slot 1" +
                                                   (c.saved ? "^ANNA's career saved in slot " + std::to_string(c.saved) + "."
                                                            : std::string()));
        }
    }
}

// A mouse button or Enter that went down before a screen took clicks does nothing on it when it
// is let go, wherever the pointer rests: the release of a held Enter that brought up the question
// over a career not saved, the second press of a double-click held past the guard, a button held
// through a race's end. A press made on the screen once it takes clicks acts as always: a short
// Enter, a click. The keys, buttons and the resting pointer go through the screens and their
// scripts as the input task hands them on, in frames run in the kernel's order.
TEST_F(SampleCareer, AKeyOrButtonHeldSinceBeforeAScreenTookClicksDoesNothingOnIt) {
    const std::vector<std::string> full = {Save("ANNA", "jeep", At(9, 5, 0), 1, 0), Save("BERT", "jeep", At(9, 6, 0), 1, 0),
                                           Save("CARA", "jeep", At(9, 7, 0), 2, 0)};
    ASSERT_NO_FATAL_FAILURE(StartMain());
    CPEditBox* box = Screen("menu")->FindEditBox("name");
    ASSERT_NE(box, nullptr);
    const auto middle = [](const SRect& a, const SRect& b) {
        return std::pair<float, float>{(std::max(a.left, b.left) + std::min(a.right, b.right)) / 2,
                                       (std::max(a.top, b.top) + std::min(a.bottom, b.bottom)) / 2};
    };
    const auto both = [](std::function<void()> a, std::function<void()> b) { return [a, b] { a(); b(); }; };
    // Frames of `frame` seconds for `seconds`, the pointer at rest.
    const auto wait = [&](float seconds, float frame, std::pair<float, float> at) {
        for (float t = 0; t < seconds - 0.001f; t += frame)
            GameFrame(frame, MoveTo(at));
    };
    // The menu with EVAN typed over PLAYER's career, not saved: Enter asks first.
    const auto reachMenu = [&] {
        ASSERT_NO_FATAL_FAILURE(BackToMenu());
        PutSlots(full);
        ASSERT_NO_FATAL_FAILURE(NewCareerLeftUnsaved());
        ASSERT_NO_FATAL_FAILURE(AwaitClicksTaken());
        box->SetText("EVAN");
    };
    const std::pair<float, float> leave = Inside("exit", "leave");
    for (float frame : {1.0f / 60.0f, 0.25f}) {
        SCOPED_TRACE(frame);
        for (float hold : {0.8f, 1.5f, 3.0f}) {
            SCOPED_TRACE("Enter held for " + std::to_string(hold) + " s");
            ASSERT_NO_FATAL_FAILURE(reachMenu());
            const std::size_t mark = Mark();
            GameFrame(frame, both(MoveTo(leave), KeyRead("enter", true)));
            wait(hold - frame, frame, leave);
            ASSERT_TRUE(IsShown("exit")) << TraceSince(mark);
            ASSERT_EQ(Status("exit"), "PLAYER's career is not saved yet. Start a new career as EVAN?");
            GameFrame(frame, both(MoveTo(leave), KeyRead("enter", false)));
            wait(3 * frame, frame, leave);
            const std::string since = TraceSince(mark);
            EXPECT_TRUE(IsShown("exit")) << since;
            EXPECT_EQ(since.find("main: got exit_leave"), std::string::npos) << since;
            EXPECT_EQ(since.find("main: new career"), std::string::npos) << since;
            // Let go once the question took clicks (else its guard drops it).
            if (since.find("main: exit takes clicks") < since.find("main: got standart_action enter,0")) {
                EXPECT_NE(since.find("exit: dropped button leave: not pressed on it since the screen took clicks"), std::string::npos)
                    << since;
            }

            SCOPED_TRACE("then a short Enter");
            GameFrame(frame, both(MoveTo(leave), KeyRead("enter", true)));
            GameFrame(frame, both(MoveTo(leave), KeyRead("enter", false)));
            wait(3 * frame, frame, leave);
            EXPECT_NE(TraceSince(mark).find("main: new career EVAN car jeep\n"), std::string::npos) << TraceSince(mark);
        }

        SCOPED_TRACE("a click on the question");
        ASSERT_NO_FATAL_FAILURE(reachMenu());
        std::size_t mark = Mark();
        GameFrame(frame, both(MoveTo(leave), KeyRead("enter", true)));
        GameFrame(frame, both(MoveTo(leave), KeyRead("enter", false)));
        wait(0.6f, frame, leave);
        ASSERT_TRUE(IsShown("exit")) << TraceSince(mark);
        GameFrame(frame, ClickAt(leave));
        wait(3 * frame, frame, leave);
        EXPECT_NE(TraceSince(mark).find("main: new career EVAN car jeep\n"), std::string::npos) << TraceSince(mark);

        // The second press of a double-click on "New career" held, let go over the question's
        // "Save, then start" under it.
        const std::pair<float, float> saveOverNew = middle(Rect("menu", "new"), Rect("exit", "save"));
        for (float hold : {0.6f, 1.5f}) {
            SCOPED_TRACE("a double-click's second press held for " + std::to_string(hold) + " s");
            ASSERT_NO_FATAL_FAILURE(reachMenu());
            mark = Mark();
            GameFrame(frame, ClickAt(saveOverNew));
            wait(0.1f, frame, saveOverNew);
            GameFrame(frame, [&] {
                BroadcastMouseMove(saveOverNew.first, saveOverNew.second);
                BroadcastMouseDown(0, saveOverNew.first, saveOverNew.second);
            });
            wait(hold, frame, saveOverNew);
            GameFrame(frame, [&] { BroadcastMouseUp(0, saveOverNew.first, saveOverNew.second); });
            wait(3 * frame, frame, saveOverNew);
            const std::string since = TraceSince(mark);
            EXPECT_TRUE(IsShown("exit")) << since;
            EXPECT_EQ(since.find("main: got exit_save"), std::string::npos) << since;
            EXPECT_NE(since.find("exit: dropped button save: "), std::string::npos) << since;
        }

        SCOPED_TRACE("a button held through the race's end, let go over the results' Next");
        ASSERT_NO_FATAL_FAILURE(BackToMenu());
        box->SetText("");
        Send("menu_new");
        if (IsShown("exit"))
            Send("exit_leave");
        const std::pair<float, float> next = Inside("results", "next");
        GameFrame(frame, [&] {
            BroadcastMouseMove(next.first, next.second);
            BroadcastMouseDown(0, next.first, next.second);
        });
        mark = Mark();
        Send("race_show_message", "finish!");
        for (int i = 0; i < 400 && !IsShown("results"); ++i)
            GameFrame(std::min(frame, 0.05f), MoveTo(next));
        ASSERT_TRUE(IsShown("results")) << TraceSince(mark);
        wait(1.0f, frame, next);
        GameFrame(frame, [&] { BroadcastMouseUp(0, next.first, next.second); });
        wait(3 * frame, frame, next);
        EXPECT_TRUE(IsShown("results")) << TraceSince(mark);
        EXPECT_EQ(TraceSince(mark).find("main: got results_next"), std::string::npos) << TraceSince(mark);
        GameFrame(frame, ClickAt(next));
        wait(3 * frame, frame, next);
        EXPECT_NE(TraceSince(mark).find("main: got results_next"), std::string::npos) << TraceSince(mark);
    }
}

// A key pressed inside a screen's first moments does nothing: the second Escape of a double
// press from a race (which would leave the game, or ask to), and Enter with a name typed on the
// menu the first brought up. A press once the screen takes keys acts as always.
TEST_F(SampleCareer, AKeyPressedInsideAScreensGuardDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartMain());
    CPEditBox* box = Screen("menu")->FindEditBox("name");
    ASSERT_NE(box, nullptr);
    for (float frame : {1.0f / 60.0f, 0.25f}) {
        SCOPED_TRACE(frame);
        for (const std::string second : {"escape", "enter"}) {
            for (float gap : {0.05f, 0.1f, 0.2f, 0.3f}) {
                SCOPED_TRACE(second + " " + std::to_string(gap) + " s after");
                ASSERT_NO_FATAL_FAILURE(BackToMenu());
                ASSERT_NO_FATAL_FAILURE(NewCareer());
                ASSERT_FALSE(IsShown("menu"));
                box->SetText(second == "enter" ? "EVAN" : "");
                const std::size_t mark = Mark();
                // Escape leaves the race for the menu; the second key goes down `gap` after it.
                GameFrame(frame, KeyRead("escape", true));
                const int reads = std::max(1, static_cast<int>(std::ceil(gap / frame - 0.001f)));
                for (int i = 1; i < reads; ++i)
                    GameFrame(frame, i == 1 ? KeyRead("escape", false) : nullptr);
                GameFrame(frame, KeyRead(second, true));
                for (int i = 0; i < 3; ++i)
                    GameFrame(frame, i == 0 ? KeyRead(second, false) : nullptr);
                const std::string since = TraceSince(mark);
                EXPECT_TRUE(IsShown("menu")) << since;
                EXPECT_EQ(since.find("main: ask before"), std::string::npos) << since;
                EXPECT_EQ(since.find("main: quit"), std::string::npos) << since;
                EXPECT_NE(since.find("main: dropped standart_action " + second + ",1: menu shown"), std::string::npos)
                    << since;
            }
            SCOPED_TRACE(second + " once the menu takes keys");
            ASSERT_NO_FATAL_FAILURE(AwaitClicksTaken());
            const std::size_t mark = Mark();
            GameFrame(frame, KeyRead(second, true));
            for (int i = 0; i < 3; ++i)
                GameFrame(frame, i == 0 ? KeyRead(second, false) : nullptr);
            EXPECT_TRUE(IsShown("exit")) << TraceSince(mark);
            EXPECT_NE(TraceSince(mark).find(second == "enter" ? "main: ask before a new career EVAN" : "main: ask before leaving"),
                      std::string::npos)
                << TraceSince(mark);
            Send("exit_stay");
        }
    }
}

// Every letter typed before Enter is in the name it confirms, however fast the keys came and
// however long the frames, and a letter typed after it is not. The game hands the scripts one
// typed character a frame, while the input task sees Enter go down at once: the press reaches
// main in the frame its events came in, the letters before it and its character (13) frames
// later ("one a frame"). Also all of them read in one frame.
TEST_F(SampleCareer, EveryLetterTypedBeforeEnterIsInTheNameItConfirms) {
    PutSlots({Save("ANNA", "jeep", At(9, 5, 0), 1, 0)});
    const struct {
        const char* typed;   // '\r' is Enter
        bool isOneAFrame;
        const char* name;
    } cases[] = {
        {"FINN\r", false, "FINN"}, {"FINN\r", true, "FINN"}, {"FINN\rX", false, "FINN"},
        {"FINN\rX", true, "FINN"}, {"  GRETA \r", true, "GRETA"}, {"HUGO\r\r\r", true, "HUGO"},
    };
    ASSERT_NO_FATAL_FAILURE(StartMain());
    CPEditBox* box = Screen("menu")->FindEditBox("name");
    ASSERT_NE(box, nullptr);
    for (float frame : {1.0f / 60.0f, 0.25f}) {
        for (const auto& c : cases) {
            std::string shown = c.typed;
            for (std::size_t at = shown.find('\r'); at != std::string::npos; at = shown.find('\r', at))
                shown.replace(at, 1, "<Enter>");
            SCOPED_TRACE(std::string(c.isOneAFrame ? "one a frame: " : "one frame: ") + shown + " " + std::to_string(frame));
            // A saved career on: Enter with a name starts it without asking.
            ASSERT_NO_FATAL_FAILURE(BackToMenu());
            ASSERT_NO_FATAL_FAILURE(Load(1));
            box->SetText("");
            ASSERT_NO_FATAL_FAILURE(AwaitClicksTaken());
            const std::size_t mark = Mark();
            const std::string typed = c.typed;
            // The input task sees Enter go down in the first frame, whose pump brought every key's
            // events; the characters follow in order, all in that frame or one a frame.
            std::size_t at = 0;
            for (int i = 0; i < 40 && at < typed.size(); ++i) {
                GameFrame(frame, [&] {
                    const std::size_t end = c.isOneAFrame ? at + 1 : typed.size();
                    for (; at < end; ++at)
                        m_scripts->SendCommandByCategory("interface", "key",
                                                         std::to_string(static_cast<unsigned char>(typed[at])));
                    if (i == 0)
                        m_scripts->SendCommandByName("main", "standart_action", "enter,1");
                    if (i == 1)
                        m_scripts->SendCommandByName("main", "standart_action", "enter,0");
                });
            }
            for (int i = 0; i < 4; ++i)
                GameFrame(frame);
            const std::string since = TraceSince(mark);
            EXPECT_NE(since.find(std::string("main: new career ") + c.name + " car jeep\n"), std::string::npos) << since;
            EXPECT_EQ(since.find("main: new career", since.find("main: new career") + 1), std::string::npos) << since;
            EXPECT_TRUE(box->GetText().empty() || box->GetText() == "X") << "left in the box: " << box->GetText();
        }
    }
}

// Enter on the menu does what it says wherever the pointer rests, on any of the menu's buttons
// (the game presses the button under the pointer with Enter, as the focus follows the pointer):
// with a name typed it starts that career, with the box empty it continues the career on, or says
// it is complete. No button acts, none is drawn pressed, and no letter stays in the box. The
// letters and Enter come as a fast typist's do: Enter goes down in the first frame, the
// characters follow one a frame, Enter's last.
TEST_F(SampleCareer, EnterOnTheMenuDoesWhatItSaysWhereverThePointerRests) {
    const std::string finn = Save("FINN", "jeep", At(9, 5, 0), 1, 0);
    const std::string cara = Save("CARA", "jeep", At(9, 6, 0), COMPLETE, 0);
    const struct {
        const char* name;
        const std::string& save;   // slot 1's career, loaded
        std::string typed;
        const char* done;          // what main does, from its trace
    } cases[] = {
        {"a name typed", finn, "MAXI", "main: new career MAXI car jeep\n"},
        {"the box empty", finn, "", "main: continue career FINN at race 1\n"},
        {"the box empty, the career complete", cara, "", "main: career complete: a name starts a new one\n"},
    };
    ASSERT_NO_FATAL_FAILURE(StartMain());
    CPEditBox* box = Screen("menu")->FindEditBox("name");
    ASSERT_NE(box, nullptr);
    for (float frame : {1.0f / 60.0f, 0.25f}) {
        for (const auto& c : cases) {
            for (const std::string button : {"continue", "new", "load", "options", "quit"}) {
                SCOPED_TRACE(std::string(c.name) + ", the pointer on " + button + ", frames of " + std::to_string(frame));
                ASSERT_NO_FATAL_FAILURE(BackToMenu());
                PutSlots({c.save});
                ASSERT_NO_FATAL_FAILURE(Load(1));
                box->SetText("");
                if (!Screen("menu")->FindControl(button)->IsVisible())
                    continue;   // "Continue" of a complete career
                ASSERT_NO_FATAL_FAILURE(AwaitClicksTaken());
                const std::pair<float, float> at = Inside("menu", button);
                GameFrame(frame, MoveTo(at));
                ASSERT_EQ(LitButtons("menu"), button);
                const std::size_t mark = Mark();
                const std::string typed = c.typed + "\r";
                for (std::size_t i = 0; i < typed.size() + 4; ++i) {
                    GameFrame(frame, [&] {
                        if (i < typed.size())
                            m_scripts->SendCommandByCategory("interface", "key",
                                                             std::to_string(static_cast<unsigned char>(typed[i])));
                        if (i == 0) {
                            m_scripts->SendCommandByName("main", "standart_action", "enter,1");
                            BroadcastPressFocused();
                        } else if (i == 1) {
                            m_scripts->SendCommandByName("main", "standart_action", "enter,0");
                            BroadcastReleaseFocused();
                        }
                    });
                    if (i == 0) {
                        EXPECT_EQ(LitButtons("menu"), "") << "drawn pressed while Enter is down";
                    }
                }
                const std::string since = TraceSince(mark);
                EXPECT_NE(since.find(c.done), std::string::npos) << since;
                EXPECT_EQ(since.find("main: got menu_" + button), std::string::npos) << since;
                EXPECT_EQ(since.find("main: quit"), std::string::npos) << since;
                EXPECT_EQ(box->GetText(), "");
            }
        }
    }
}

// A button acts only when the press and the release are both on it: a press slid onto another
// button and let go there does nothing, on the question, the saves screen and the menu, nor does
// one slid off its button and back (sliding off cancels). A click on a button still acts. The
// mouse goes through the screens and their scripts as the input task hands it on, in frames run
// in the kernel's order, once the screen takes clicks.
TEST_F(SampleCareer, APressSlidOntoAnotherButtonDoesNothing) {
    const struct {
        const char* name;
        const char* screen;
        const char* pressed;
        const char* released;   // "" for a click: let go where pressed
        bool isOffBetween;      // slid off the buttons on the way
    } rows[] = {
        {"the question: Back slid onto Start without saving", "exit", "stay", "leave", false},
        {"the saves screen: Back slid onto slot 1", "saves", "back", "slot1", false},
        {"the menu: Options slid onto Load career", "menu", "options", "load", false},
        {"the question: Back slid off and back onto it", "exit", "stay", "stay", true},
        {"the question: a click on Back", "exit", "stay", "", false},
        {"the menu: a click on Options", "menu", "options", "", false},
    };
    PutSlots({Save("ANNA", "jeep", At(9, 5, 0), 1, 0)});
    ASSERT_NO_FATAL_FAILURE(StartMain());
    ASSERT_NO_FATAL_FAILURE(NewCareerLeftUnsaved());
    for (float frame : {1.0f / 60.0f, 0.25f}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", frames of " + std::to_string(frame));
            ASSERT_NO_FATAL_FAILURE(BackToMenu());
            const std::string screen = row.screen;
            if (screen == "exit")
                Send("menu_new");   // over PLAYER's career, not saved: the question
            else if (screen == "saves")
                Send("menu_load");
            ASSERT_TRUE(IsShown(screen)) << Trace();
            ASSERT_NO_FATAL_FAILURE(AwaitClicksTaken());
            const std::pair<float, float> from = Inside(screen, row.pressed);
            const std::string released = *row.released ? row.released : row.pressed;
            const std::pair<float, float> to = Inside(screen, released);
            const std::size_t mark = Mark();
            GameFrame(frame, MoveTo(from));
            GameFrame(frame, [from] { BroadcastMouseDown(0, from.first, from.second); });
            if (row.isOffBetween)
                GameFrame(frame, MoveTo({2.0f, 2.0f}));
            GameFrame(frame, MoveTo(to));
            GameFrame(frame, [to] { BroadcastMouseUp(0, to.first, to.second); });
            for (int i = 0; i < 3; ++i)
                GameFrame(frame);
            const std::string since = TraceSince(mark);
            if (!*row.released) {
                EXPECT_NE(since.find("main: got " + screen + "_" + row.pressed + " \n"), std::string::npos) << since;
                continue;
            }
            EXPECT_EQ(since.find("main: got " + screen + "_"), std::string::npos) << since;
            EXPECT_NE(since.find(screen + ": dropped button " + released + ": "), std::string::npos) << since;
            EXPECT_TRUE(IsShown(screen)) << since;
        }
    }
}

// A press made before a screen took clicks does nothing when it is let go there: a button held
// through a race, Escape, let go over the menu's Exit (which would ask to leave); the second
// press of a double-click on the menu's "Options", slid onto the options screen's "music_down" and
// let go 0.6 s later (which would turn the music down). A click made once the screen takes clicks
// acts.
TEST_F(SampleCareer, APressHeldIntoTheMenuOrTheOptionsDoesNothingThere) {
    // The options screen shows the key bindings.
    CPRef<CNInput> input = new CNInput();
    ASSERT_EQ(input->LoadActions("Actions.cfg"), 0);
    ASSERT_NO_FATAL_FAILURE(StartMainAt(640, 480));
    for (float frame : {1.0f / 60.0f, 0.25f}) {
        SCOPED_TRACE(frame);
        ASSERT_NO_FATAL_FAILURE(BackToMenu());
        const std::pair<float, float> quit = Inside("menu", "quit");
        Send("menu_new");
        if (IsShown("exit"))
            Send("exit_leave");
        ASSERT_FALSE(IsShown("menu")) << Trace();
        std::size_t mark = Mark();
        GameFrame(frame, [quit] {
            BroadcastMouseMove(quit.first, quit.second);
            BroadcastMouseDown(0, quit.first, quit.second);
        });
        GameFrame(frame, KeyRead("escape", true));
        GameFrame(frame, KeyRead("escape", false));
        ASSERT_TRUE(IsShown("menu")) << TraceSince(mark);
        for (float t = 0; t < 1.0f; t += frame)
            GameFrame(frame, MoveTo(quit));
        GameFrame(frame, [quit] { BroadcastMouseUp(0, quit.first, quit.second); });
        for (int i = 0; i < 3; ++i)
            GameFrame(frame);
        std::string since = TraceSince(mark);
        EXPECT_NE(since.find("menu: dropped button quit: "), std::string::npos) << since;
        EXPECT_EQ(since.find("main: got menu_quit"), std::string::npos) << since;
        EXPECT_TRUE(IsShown("menu")) << since;
        GameFrame(frame, ClickAt(quit));
        for (int i = 0; i < 3; ++i)
            GameFrame(frame);
        EXPECT_NE(TraceSince(mark).find("main: got menu_quit"), std::string::npos) << TraceSince(mark);
        ASSERT_TRUE(IsShown("exit")) << TraceSince(mark);
        Send("exit_stay");

        ASSERT_NO_FATAL_FAILURE(AwaitClicksTaken());
        const std::pair<float, float> options = Inside("menu", "options");
        const std::pair<float, float> down = Inside("options", "music_down");
        const float volume = g_musicVolume;
        mark = Mark();
        GameFrame(frame, ClickAt(options));
        GameFrame(frame, [options] {
            BroadcastMouseMove(options.first, options.second);
            BroadcastMouseDown(0, options.first, options.second);
        });
        for (float t = 0; t < 0.6f; t += frame)
            GameFrame(frame, MoveTo(down));
        GameFrame(frame, [down] { BroadcastMouseUp(0, down.first, down.second); });
        for (int i = 0; i < 3; ++i)
            GameFrame(frame);
        since = TraceSince(mark);
        ASSERT_TRUE(IsShown("options")) << since;
        EXPECT_NE(since.find("options: dropped button music_down: "), std::string::npos) << since;
        EXPECT_EQ(since.find("options: music volume"), std::string::npos) << since;
        EXPECT_EQ(g_musicVolume, volume);
        GameFrame(frame, ClickAt(down));
        for (int i = 0; i < 3; ++i)
            GameFrame(frame);
        EXPECT_NE(TraceSince(mark).find("options: music volume"), std::string::npos) << TraceSince(mark);
        g_musicVolume = volume;
        Send("options_back");
    }
}

// A file's path too long for a line of a notice is cut after its last "/" within the line, as the
// player's system writes paths: the menu's column of notices beside its panel at 640 x 480 (16
// characters a line) holding a damaged level's notice.
TEST_F(SampleCareer, ALongPathInANoticeIsCutAfterItsLastSlash) {
    m_temp.Write("run/Data/Levels/level1.lvl", "LVL\x01 cut short by a broken copy");
    ASSERT_NO_FATAL_FAILURE(StartMainAt(640, 480));
    Send("menu_new");
    ASSERT_TRUE(TraceHas("main: notice Data/Levels/level1.lvl is missing or damaged")) << Trace();
    const std::string notice = Text("menu", "notice");
    EXPECT_NE(notice.find("^Data/Levels/^level1.lvl "), std::string::npos) << notice;
}

}  // namespace
