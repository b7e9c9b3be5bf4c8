// The sample's career script ("main") run in this process on its real screens, with the game's
// function tables, in a copy of the built game folder (its save files are written there). The
// commands the screens' scripts would hand on for the player's clicks and keys are sent to it
// directly, a frame at a time; what it shows is read from its screens, what it did from its
// trace and from the save files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Interface/PEditBox.h"
#include "Interface/PInterface.h"
#include "Level/Race/PSaveFile.h"
#include "Level/Race/PSaveGames.h"
#include "Sample/SampleTestSupport.h"
#include "Script/Functions/PEngineScriptFunctions.h"
#include "Script/Host/PScriptFunctions.h"
#include "ScriptApi/PGameScriptFunctions.h"
#include "Support/FileFaults.h"
#include "Support/SaveFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace filefaults;
using namespace sampletest;
using namespace savefixtures;

// A slot's file as a row gives it: none, a damaged save (cut short), a folder in its place, or
// the bytes themselves.
const std::string NO_FILE = "(no file)";
const std::string CUT = "(cut short)";
const std::string FOLDER = "(folder)";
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
    void Frame(float seconds = 0.05f) {
        g_deltaTime = seconds;
        m_main->Update();
    }
    // A command as a screen's script hands it on, taken in the next frame.
    void Send(const std::string& command, const std::string& params = "") {
        m_scripts->SendCommandByName("main", command, params);
        Frame();
    }
    void PressEnter() {
        Send("standart_action", "enter,1");
        Send("standart_action", "enter,0");
    }
    // From the menu, a new career's first race driven to the results: the level says "finish!"
    // and the script's clock runs on to the results, in the world's time (at most 0.05 s a frame).
    void RaceToTheResults() {
        Send("menu_new");
        ASSERT_TRUE(TraceHas("main: start race level1\n")) << Trace();
        Send("race_show_message", "finish!");
        for (int i = 0; i < 400 && !IsShown("results"); ++i)
            Frame(0.05f);
        ASSERT_TRUE(IsShown("results")) << Trace();
    }

    std::string Trace() const { return m_temp.Read("trace.txt"); }
    bool TraceHas(const std::string& text) const { return Trace().find(text) != std::string::npos; }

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
    const std::string folder = "(not a save file) (save2.sav is a folder or other non-file)";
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
        {"the folder chosen", {anna, bert, FOLDER}, 3, folder, 0,
         "Not saved: Data\\Saves\\save2.sav is not a file (a folder?)."},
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
        {"a file at the save folder", true, "Not saved: the save folder Data\\Saves cannot be written."},
        {"a write cut short", false, "Not saved: the save file could not be written in full."},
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
    EXPECT_EQ(Text("saves", "slot2_label"), "(damaged save)");
    EXPECT_EQ(Text("saves", "slot2_info"), "cannot be loaded");
    Send("saves_slot1");
    ASSERT_TRUE(IsShown("menu")) << Trace();

    Send("menu_load");
    Send("saves_slot2");
    EXPECT_TRUE(IsShown("saves")) << Trace();
    EXPECT_EQ(Text("saves", "status"), "Slot 2 cannot be loaded:");
    EXPECT_EQ(Text("saves", "status2"), "its save is damaged.");
    EXPECT_TRUE(TraceHas("main: load failed slot 2 damaged\n")) << Trace();
    EXPECT_EQ(Text("saves", "slot3_label"), "(not a save file)");
    Send("saves_slot3");
    EXPECT_TRUE(IsShown("saves")) << Trace();
    EXPECT_EQ(Text("saves", "status"), "Slot 3 cannot be loaded:");
    EXPECT_EQ(Text("saves", "status2"), "save2.sav is not a file (a folder?).");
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

}  // namespace
