/*
 * Tests the script manager: reading the script list, looking scripts up by exact name, splitting
 * command parameters, routing commands by name, category and object, and shutting down. Each
 * fixture test builds a manager after the base fixture's setup and destroys it before packs are
 * unmounted and the base fixture is torn down. Script and list files are written into the
 * fixture's folder. The reader script records every queued command and then yields with Update, so
 * one frame shows what each running script received and in what order.
 */
#include "Script/Host/PScriptManager.h"

#include <memory>

#include "Core/Base/PPackArchive.h"
#include "Core/Base/PPackWriter.h"
#include "Script/Host/PScriptFunctions.h"
#include "Script/ScriptTestSupport.h"

namespace {

using scripttest::Records;
using scripttest::ScriptFixture;

// Records "<name>:<command>[:params]" for every command it takes, once per frame.
const char* const READER_SCRIPT = R"(
    while true do
        while NextCommand(globalObject) do Record(NAME .. ":" .. CurrentCommand(globalObject)) end
        Update()
    end)";

class PScriptManager : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        m_manager = std::make_unique<CPScriptManager>();
    }
    void TearDown() override {
        // Destroying the manager queues release_all, runs scripts and gives back references, so it
        // happens while the mounted packs and the base fixture still exist.
        m_manager.reset();
        UnmountPacks();
        ScriptFixture::TearDown();
    }

    void WriteReader(const std::string& name) {
        // The NAME global is set first so each reader tags its records with its own name.
        WriteScript(name, "NAME = '" + name + "'\n" + READER_SCRIPT);
    }

    std::unique_ptr<CPScriptManager> m_manager;
};

TEST_F(PScriptManager, ReadsTheListUpToTheFirstUnreadableScript) {
    // Each line gives a name, a type, then optional categories. t_system and t_level map to task
    // categories, and any other type, including "T_System" and the empty one between two spaces,
    // gives 0. A script that fails to compile stays listed. "missing" has no file, so reading
    // stops there and "after" is never listed.
    WriteFile("Data/Scripts/list.dat",
              "// ghost t_system is commented out, so its missing file does not end the list\n"
              "Main t_system Interface Action_Listener\n"
              "upper T_System\n"
              "spaced  t_system\n"
              "broken t_level level\n"
              "dup t_interface first\n"
              "dup t_interface second\n"
              "missing t_level\n"
              "after t_level\n");
    for (const char* name : {"main", "upper", "spaced", "dup", "after"})
        WriteReader(name);
    WriteScript("broken", "while true do Update( end");

    // False because the list stopped at the unreadable "missing" entry.
    EXPECT_FALSE(m_manager->LoadList());

    // Building a manager makes it the instance returned by GetInstance.
    EXPECT_EQ(CPScriptManager::GetInstance(), m_manager.get());
    ASSERT_TRUE(m_manager->GetScript("main"));
    EXPECT_EQ(m_manager->GetScript("main")->GetCategory(), TASK_CATEGORY_SYSTEM);
    EXPECT_FALSE(m_manager->GetScript("Main")) << "names are looked up exactly";
    EXPECT_EQ(m_manager->GetScript("upper")->GetCategory(), 0) << "types keep their case";
    EXPECT_EQ(m_manager->GetScript("spaced")->GetCategory(), 0) << "two spaces make an empty type";
    EXPECT_TRUE(m_manager->GetScript("broken")) << "a compile error keeps the script listed";
    EXPECT_EQ(m_manager->GetScript("broken")->GetCategory(), TASK_CATEGORY_LEVEL);
    for (const char* name : {"ghost", "missing", "after"})
        EXPECT_FALSE(m_manager->GetScript(name)) << name;

    // Categories are lower-cased and include what follows an empty type; the second "dup"
    // replaced the first by name, and the first, never started, receives nothing.
    for (const char* name : {"main", "spaced", "dup"})
        ASSERT_TRUE(m_kernel->AddTask(m_manager->GetScript(name)));
    // Main's categories are stored lower-cased, so "interface" and "action_listener" reach it.
    // "spaced" took "t_system" as a category because its type was empty. The second "dup" replaced
    // the first, so "first" reaches nothing and "second" reaches the running dup.
    m_manager->SendCommandByCategory("interface", "to_interface", "");
    m_manager->SendCommandByCategory("action_listener", "to_listener", "");
    m_manager->SendCommandByCategory("t_system", "to_t_system", "");
    m_manager->SendCommandByCategory("first", "to_first", "");
    m_manager->SendCommandByCategory("second", "to_second", "");
    RunFrames(1);

    std::vector<std::string> got = Records();
    // Scripts here share a priority, so the order across scripts is not pinned and the records are
    // sorted before comparing.
    std::sort(got.begin(), got.end());
    const std::vector<std::string> want = {"dup:to_second", "main:to_interface", "main:to_listener",
                                           "spaced:to_t_system"};
    EXPECT_EQ(got, want);
}

TEST_F(PScriptManager, MissingListLoadsNothing) {
    EXPECT_FALSE(m_manager->LoadList());
    EXPECT_FALSE(m_manager->GetScript("main"));
}

// Empty or blank text gives no fields. Fields are trimmed, and an empty middle field is kept while
// a trailing one is dropped. A quoted field keeps its commas, and a doubled quote inside quotes
// yields one literal quote.
TEST(PScriptManagerSplit, SplitsParametersAtCommasWithQuotes) {
    const struct {
        const char* text;
        std::vector<std::string> want;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b"}},
        {" a , b ", {"a", "b"}},
        {"\"x,y\",z", {"x,y", "z"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"checkpoint!,3,12.500000", {"checkpoint!", "3", "12.500000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CPScriptManager::SplitParams(c.text), c.want);
    }
}

// All three routes reach running scripts only, each script taking its commands oldest first
// whatever route brought them.
TEST_F(PScriptManager, RoutesReachRunningScriptsInSendingOrder) {
    WriteFile("Data/Scripts/list.dat",
              "main t_system\n"
              "first t_interface interface\n"
              "second t_interface interface\n"
              "idle t_interface interface\n");
    for (const char* name : {"main", "first", "second", "idle"})
        WriteReader(name);
    ASSERT_TRUE(m_manager->LoadList());
    const CPRef<CPLuaScript> main = m_manager->GetScript("main");
    const CPRef<CPLuaScript> first = m_manager->GetScript("first");
    const CPRef<CPLuaScript> second = m_manager->GetScript("second");
    const CPRef<CPLuaScript> idle = m_manager->GetScript("idle");
    // Priorities 10, 20 and 30 run main, first and second in that order within a frame, which
    // fixes the order of the expected records.
    main->SetPriority(10);
    first->SetPriority(20);
    second->SetPriority(30);
    for (const CPRef<CPLuaScript>& script : {main, first, second})
        ASSERT_TRUE(m_kernel->AddTask(script));

    m_manager->SendCommandByName("main", "one", "");
    // Reaches both running "interface" scripts with two fields, "p" and "q,r". The reader joins
    // fields with "|".
    m_manager->SendCommandByCategory("interface", "two", "p,\"q,r\"");
    m_manager->SendCommandByObject(first, "three", "");
    m_manager->SendCommandByName("main", "four", "x");
    // The lookup is exact, so "Main" misses. idle is listed but not running, an unknown category
    // and a null object match nothing, and none of these commands is kept.
    m_manager->SendCommandByName("Main", "lost", "");
    m_manager->SendCommandByName("idle", "lost", "");
    m_manager->SendCommandByCategory("nobody", "lost", "");
    m_manager->SendCommandByObject(nullptr, "lost", "");
    EXPECT_EQ(idle->GetQueueSize(), 0u);
    RunFrames(1);

    // main takes "one" before "four", and first takes the category command before the object
    // command, each in sending order, whichever route carried it.
    const std::vector<std::string> want = {"main:one", "main:four:x", "first:two:p|q,r",
                                           "first:three", "second:two:p|q,r"};
    EXPECT_EQ(Records(), want);

    // Stopped now: three more commands are lost, not kept for a restart.
    const std::size_t queued = main->GetQueueSize();
    for (const char* command : {"a", "b", "c"})
        m_manager->SendCommandByName("main", command, "");
    EXPECT_EQ(main->GetQueueSize(), queued);
}

// A command a script sends to itself during its slice is taken in the same slice, after the
// ones queued before it.
TEST_F(PScriptManager, SendToSelfDuringSliceIsTakenLast) {
    WriteFile("Data/Scripts/list.dat", "main t_system\n");
    WriteScript("main", R"(
        while true do
            while NextCommand(globalObject) do
                local c = CurrentCommand(globalObject)
                Record(c)
                if c == "ping" then SendByName("main", "pong", "1,2") end
            end
            Update()
        end)");
    ASSERT_TRUE(m_manager->LoadList());
    ASSERT_TRUE(m_kernel->AddTask(m_manager->GetScript("main")));
    m_manager->SendCommandByName("main", "ping", "");
    m_manager->SendCommandByName("main", "after_ping", "");

    RunFrames(1);

    // The script's own "pong" joins the end of its queue behind "after_ping" and is still taken in
    // the same slice. Its parameters "1,2" record as "1|2".
    const std::vector<std::string> want = {"ping", "after_ping", "pong:1|2"};
    EXPECT_EQ(Records(), want);
}

// At shut-down every script gets "release_all"; only a script suspended in "Update" gets the
// one more slice to see it, though the main loop has stopped every task by then.
TEST_F(PScriptManager, ShutDownGivesEachScriptReleaseAll) {
    // main loops in Update. done records once and finishes. idle is listed but never started.
    WriteFile("Data/Scripts/list.dat", "main t_system\ndone t_level\nidle t_level\n");
    WriteReader("main");
    WriteScript("done", "Record('done ran')");
    WriteReader("idle");
    ASSERT_TRUE(m_manager->LoadList());
    const CPRef<CPLuaScript> main = m_manager->GetScript("main");
    const CPRef<CPLuaScript> done = m_manager->GetScript("done");
    const CPRef<CPLuaScript> idle = m_manager->GetScript("idle");
    ASSERT_TRUE(m_kernel->AddTask(main));
    ASSERT_TRUE(m_kernel->AddTask(done));
    RunFrames(2);
    // The two frames' records are dropped so that only what shut-down produces remains.
    Records().clear();

    // Shut-down queues release_all for every listed script. Only main, suspended in Update, runs
    // again and records it. done and idle keep it queued with no parameters.
    m_manager.reset();

    EXPECT_EQ(g_scriptManager, nullptr);
    EXPECT_EQ(Records(), std::vector<std::string>{"main:release_all"});
    for (const CPRef<CPLuaScript>& script : {done, idle}) {
        SCOPED_TRACE(script->GetName());
        ASSERT_EQ(script->GetQueueSize(), 1u);
        // SetNextCommand moves the queued message into the current slot, where its command and
        // parameters can be read.
        ASSERT_TRUE(script->SetNextCommand());
        EXPECT_EQ(script->GetCurrentMessage()->command, "release_all");
        EXPECT_TRUE(script->GetCurrentMessage()->params.empty());
    }
}

// What the scripts still hold after "release_all" is given back with the manager: no script is
// left to release it.
TEST_F(PScriptManager, ShutDownGivesBackTheReferencesScriptsStillHold) {
    // Two references taken through the script helper raise the count from the test's one to three.
    const CPRef<CPTask> held(new scripttest::CRecordingTask("held", 1));
    ScriptTakeReference(held.Get());
    ScriptTakeReference(held.Get());

    m_manager.reset();

    // The manager's destruction gave back both script-held references, leaving only the test's
    // own, so there is nothing left to give back.
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_FALSE(ScriptGiveBackReference(held.Get()));
}

// The list and the scripts load from a pack archive as well as from loose files.
TEST_F(PScriptManager, LoadsFromAPack) {
    CPPackWriter writer;
    const std::string list = "main t_system\n";
    const std::string text = "Record('packed') Update()";
    // The pack stores paths with backslashes. No loose files are written, so the list and the
    // script can come only from the mounted pack.
    ASSERT_TRUE(writer.AddFile("Data\\Scripts\\list.dat", {list.begin(), list.end()}));
    ASSERT_TRUE(writer.AddFile("Data\\Scripts\\main.lua", {text.begin(), text.end()}));
    std::filesystem::create_directories(m_root + "/data");
    ASSERT_TRUE(writer.Save(m_root + "/data/game1.dat"));
    ASSERT_EQ(MountPacks(), 0);

    EXPECT_TRUE(m_manager->LoadList());
    const CPRef<CPLuaScript> main = m_manager->GetScript("main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(m_kernel->AddTask(main));
    RunFrames(1);

    EXPECT_EQ(Records(), std::vector<std::string>{"packed"});
}

}
