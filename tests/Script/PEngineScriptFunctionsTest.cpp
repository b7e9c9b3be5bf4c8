/*
 * Tests the engine's table of script functions by running short Lua scripts on the fixture's task
 * kernel and comparing what they record. The fixture installs the engine table first, then the
 * test support's recording functions and a music-state reporter as the two game tables. Some tests
 * also build a script manager from a list file so that routing and shut-down can be exercised.
 * Object addresses are substituted into script text as decimal strings. A second fixture runs
 * scripts against a started renderer with a recording device to check drawing and fading.
 */
#include "Script/PEngineScriptFunctions.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Core/PGameObject.h"
#include "Core/PGlobalTimer.h"
#include "Render/FrameTestSupport.h"
#include "ScriptTestSupport.h"
#include "Sound/PMusic.h"

namespace {

using scripttest::Records;
using scripttest::ScriptFixture;

std::string Address(const void* address) {
    return ScriptAddressText(address);
}

// The text with every occurrence of each key replaced by its value, keys in the order given.
std::string Substitute(std::string text, std::initializer_list<std::pair<std::string, std::string>> pairs) {
    // After each replacement the search resumes past the inserted value, so a value that contains
    // its own key is not replaced again. For example, key "$" with value "main" turns
    // "Record('$')" into "Record('main')" and then stops.
    for (const auto& [key, value] : pairs) {
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    return text;
}

// The music task's track name and looping flag, for the scripts that play music.
int MusicState(lua_State* state) {
    // "none" means no music task exists. Otherwise the result is the track name followed by
    // ",loop" or ",once".
    const std::string text = g_music ? g_music->GetName() + (g_music->IsLooping() ? ",loop" : ",once") : "none";
    lua_pushstring(state, text.c_str());
    return 1;
}

// The null pair ends the table.
const SPScriptFunction EXTRA_FUNCTIONS[] = {
    {"MusicState", MusicState},
    {nullptr, nullptr},
};

// The engine's table, then the fixture's recording functions, as the game's tables would come.
class PEngineScriptFunctions : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        SetScriptFunctionTable(ScriptFunctionTable::ENGINE, g_engineScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME, scripttest::TEST_FUNCTIONS);
        SetScriptFunctionTable(ScriptFunctionTable::GAME2, EXTRA_FUNCTIONS);
    }
    void TearDown() override {
        // The manager goes first so its shut-down runs while the kernel still exists. g_deltaTime
        // is restored because one test sets it.
        m_manager.reset();
        g_deltaTime = 0.0f;
        SetScriptFunctionTable(ScriptFunctionTable::GAME, nullptr);
        SetScriptFunctionTable(ScriptFunctionTable::GAME2, nullptr);
        ScriptFixture::TearDown();
    }

    // A loaded script added to the kernel at the priority.
    CPRef<CPLuaScript> StartScript(const std::string& name, const std::string& text, int priority = 20) {
        WriteScript(name, text);
        CPRef<CPLuaScript> script = LoadScript(name);
        script->SetPriority(priority);
        EXPECT_TRUE(m_kernel->AddTask(script)) << name;
        return script;
    }

    // A script manager over the list text; each script file must exist already.
    void LoadList(const std::string& list) {
        WriteFile("Data/Scripts/list.dat", list);
        m_manager = std::make_unique<CPScriptManager>();
        ASSERT_TRUE(m_manager->LoadList());
    }

    CPRef<CPLuaScript> StartListed(const std::string& name, int priority) {
        CPRef<CPLuaScript> script = m_manager->GetScript(name);
        EXPECT_TRUE(script) << name;
        script->SetPriority(priority);
        EXPECT_TRUE(m_kernel->AddTask(script)) << name;
        return script;
    }

    std::unique_ptr<CPScriptManager> m_manager;
};

TEST_F(PEngineScriptFunctions, NumbersAreTruncatedToThirtyTwoBits) {
    // GetDeltaTime reports 0.25. ToInt follows the argument convention: -2.7 gives -2, "12.9"
    // gives 12, "abc" gives 0, 2147483647.9 gives INT_MAX, while 2147483648 and NaN give INT_MIN,
    // and no argument gives 0.
    g_deltaTime = 0.25f;
    StartScript("main", R"(
        Record(tostring(GetDeltaTime()))
        for _, v in ipairs({-2.7, 2.7, "12.9", "abc", 2147483647.9, 2147483648, 0/0}) do
            Record(tostring(ToInt(v)))
        end
        Record(tostring(ToInt()))
    )");

    RunFrames(1);

    EXPECT_EQ(Records(), (std::vector<std::string>{"0.25", "-2", "2", "12", "0", "2147483647", "-2147483648",
                                                   "-2147483648", "0"}));
}

TEST_F(PEngineScriptFunctions, StringsAreCheckedAndSplit) {
    // "a::b:c::" splits at "::" into a and b:c, with the trailing empty field dropped. Quotes keep
    // "y,z" whole. "a,,b" keeps its empty middle field. "" gives nothing. 12.5 is split as the
    // text "12.5". An empty separator leaves the whole string as one field. CheckString turns 5
    // into the string "5", but given three arguments it returned the third, 7, still a number.
    StartScript("main", R"(
        local function show(...) Record(select('#', ...) .. ":" .. table.concat({...}, "|")) end
        show(SplitString("a::b:c::", "::"))
        show(SplitString('x, "y,z" ,', ","))
        show(SplitString("a,,b", ","))
        show(SplitString("", ","))
        show(SplitString(12.5, "."))
        show(SplitString("a b", ""))
        local s = CheckString(5)
        Record(type(s) .. ":" .. s)
        local t = CheckString("a", "b", 7)
        Record(type(t) .. ":" .. t)
    )");

    RunFrames(1);

    EXPECT_EQ(Records(), (std::vector<std::string>{"2:a|b:c", "2:x|y,z", "3:a||b", "0:", "2:12|5", "1:a b",
                                                   "string:5", "number:7"}));
}

// Addresses cross as text and back unchanged; an address that names no live object of the
// expected class reads as null wherever an object is used, and nothing touches its memory.
TEST_F(PEngineScriptFunctions, AddressesRoundTripAndBadObjectsReadAsNull) {
    CPRef<CPTask> task(new scripttest::CRecordingTask("task", 1));
    CPRef<CPLuaScript> script(new CPLuaScript);
    // Made after every object of the test, so that none can reuse its address.
    std::string gone;
    {
        CPRef<CPTask> doomed(new scripttest::CRecordingTask("gone", 1));
        gone = Address(doomed.Get());
    }
    CollectGarbage();
    // The script's own address round-trips. nil, 5 and the address parsed from "0" each print "0".
    // The gone address still prints as its text, since only uses of it are checked. The task gets
    // two AddRefs and one Release, while calls on gone, forged, nil or "x" change nothing. The
    // task is not a script, so SetNextCommand on it is false and the readers return no values.
    WriteScript("main", Substitute(R"(
        local me = PointerToString(globalObject)
        Record(me)
        Record(tostring(StringToPointer(me) == globalObject))
        Record(PointerToString(nil) .. PointerToString(5) .. PointerToString(StringToPointer("0")))
        Record(PointerToString(StringToPointer("$gone")))
        local task, gone, forged = StringToPointer("$task"), StringToPointer("$gone"), StringToPointer("12345")
        AddRef(task) AddRef(task) Release(task)
        AddRef(gone) Release(gone) AddRef(forged) Release(forged) AddRef(nil) Release("x")
        Record(tostring(SetNextCommand(task)) .. select('#', GetCurrentCommand(task)) ..
               select('#', GetCurrentParams(gone)) .. tostring(SetNextCommand(forged)))
        DumpObjects()
    )", {{"$gone", gone}, {"$task", Address(task.Get())}}));
    // Load returns 0 when the script loads.
    ASSERT_EQ(script->Load("main"), 0);
    ASSERT_TRUE(m_kernel->AddTask(script));

    RunFrames(1);

    EXPECT_EQ(Records(), (std::vector<std::string>{Address(script.Get()), "true", "000", gone, "false00false"}));
    // The test's own reference plus the one AddRef left after the Release.
    EXPECT_EQ(task->GetRefCount(), 2);
    EXPECT_EQ(GetObjectCounts().at("CPLuaScript-main"), 1) << "DumpObjects recounted the registry";
}

// The command readers walk the caller's queue oldest first; commands sent during the slice,
// to the script itself too, join the end of it; sends to nobody are dropped.
TEST_F(PEngineScriptFunctions, CommandReadersWalkTheQueue) {
    WriteScript("main", R"(
        local function show()
            Record(tostring(GetCurrentCommand(globalObject)) .. "/" .. select('#', GetCurrentParams(globalObject)) ..
                   "/" .. table.concat({GetCurrentParams(globalObject)}, "|"))
        end
        while SetNextCommand(globalObject) do
            show()
            if GetCurrentCommand(globalObject) == "one" then
                SendCommandByName("main", "self", 'a,,"b,c"')
                SendCommandByCategory("listeners", "hello", 1)
                SendCommandByName("nobody", "lost", "")
                SendCommandByCategory("nothing", "lost", "")
            end
        end
        Record("after " .. tostring(SetNextCommand(globalObject)) .. select('#', GetCurrentCommand(globalObject)) ..
               select('#', GetCurrentParams(globalObject)))
        Record("null " .. tostring(SetNextCommand(nil)) .. select('#', GetCurrentCommand(nil)) ..
               select('#', GetCurrentParams(nil)))
        while true do Update() end
    )");
    WriteScript("other", R"(
        while true do
            while SetNextCommand(globalObject) do
                Record("other " .. GetCurrentCommand(globalObject) .. " " .. table.concat({GetCurrentParams(globalObject)}, "|"))
            end
            Update()
        end
    )");
    // "other" lists the category "listeners" and runs after main at priority 30.
    LoadList("main t_system\nother t_level listeners\n");
    StartListed("main", 20);
    StartListed("other", 30);
    m_manager->SendCommandByName("main", "one", "1, 2");
    m_manager->SendCommandByName("main", "two", "");

    RunFrames(1);

    // "1, 2" splits into 1 and 2. The self-send queues behind "two" and is split into a, an empty
    // field, and "b,c". Once the queue is empty, SetNextCommand is false and both readers return
    // nothing, and nil behaves the same. The category send reaches "other" with the number 1 as
    // text.
    EXPECT_EQ(Records(), (std::vector<std::string>{"one/2/1|2", "two/0/", "self/3/a||b,c", "after false00",
                                                   "null false00", "other hello 1"}));
}

// A command of 1,000 fields comes out whole; one too large for the results ends the script that
// asks for it, and only that script.
TEST_F(PEngineScriptFunctions, ArgumentErrorsEndOnlyTheCallingScript) {
    // Lua builds strings of 1,000 and 20,000 comma-separated fields.
    const std::string thousand = "return string.rep('x,', 999) .. 'x'";
    const std::string tooMany = "return string.rep('x,', 19999) .. 'x'";
    const struct {
        const char* name;
        std::string call;
    } cases[] = {
        {"check_table", "CheckString({})"},
        {"check_nothing", "CheckString()"},
        {"split_no_separator", "SplitString('a')"},
        {"split_table", "SplitString({}, ',')"},
        {"split_too_many", "SplitString(loadstring(\"" + tooMany + "\")(), ',')"},
        {"params_too_many", "SetNextCommand(globalObject) GetCurrentParams(globalObject)"},
        {"send_name_nil_command", "SendCommandByName('main', nil, '')"},
        {"send_category_function", "SendCommandByCategory(print, 'a', '')"},
        {"pointer_from_nothing", "StringToPointer()"},
    };
    std::vector<CPRef<CPLuaScript>> scripts;
    for (const auto& c : cases) {
        // Each script records its name, makes the failing call, and would record "ran on" only if
        // the call had returned.
        scripts.push_back(StartScript(c.name, Substitute("Record('$') " + c.call + " Record('$ ran on')",
                                                         {{"$", c.name}})));
    }
    // Index 5 is "params_too_many": its queued message of 20,000 fields is the one too large for
    // the results.
    scripts[5]->PushMessage(CPScriptMessage{"big", std::vector<std::string>(20000, "x")});
    CPRef<CPLuaScript> survivor = StartScript("survivor", Substitute(R"(
        Record(tostring(select('#', SplitString(loadstring("$")(), ","))))
        SetNextCommand(globalObject)
        Record(tostring(select('#', GetCurrentParams(globalObject))))
        while true do Update() end
    )", {{"$", thousand}}));
    survivor->PushMessage(CPScriptMessage{"big", std::vector<std::string>(1000, "x")});

    RunFrames(2);

    std::vector<std::string> expected = {"1000", "1000"};
    for (const auto& c : cases)
        expected.push_back(c.name);
    // All these scripts share priority 20, so records are compared sorted.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> records = Records();
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records, expected);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_FALSE(Survived(scripts[i])) << cases[i].name;
    EXPECT_TRUE(Survived(survivor));
}

// KillAllTasks flags every task: the walk stops the tasks after the caller in the same frame,
// and the main loop ends.
TEST_F(PEngineScriptFunctions, KillAllTasksEndsTheMainLoop) {
    // At priority 50 main runs before "late" at 100. Frame one records s1 then late. In frame two
    // main records s2 and kills every task, so late does not run again, s3 is never reached, and
    // the ten frames end early.
    StartScript("main", "Record('s1') Update() Record('s2') KillAllTasks() Update() Record('s3')", 50);
    m_kernel->AddTask(CPRef<CPTask>(new scripttest::CRecordingTask("late", 100)));

    RunFrames(10);

    EXPECT_EQ(Records(), (std::vector<std::string>{"s1", "late", "s2"}));
    EXPECT_TRUE(m_kernel->GetActiveTasks().empty());
}

TEST_F(PEngineScriptFunctions, PlayMusicLoadsALoopingTrack) {
    // Creating the music task makes the first report ",once", an empty name not looping. A name
    // loads and loops. No argument or a table changes nothing, and 7 is taken as the text "7".
    CPRef<CPMusic> music(new CPMusic);
    StartScript("main", R"(
        Record(MusicState())
        PlayMusic("Theme.ogg") Record(MusicState())
        PlayMusic() PlayMusic({}) Record(MusicState())
        PlayMusic(7) Record(MusicState())
    )");

    RunFrames(1);

    EXPECT_EQ(Records(), (std::vector<std::string>{",once", "Theme.ogg,loop", "Theme.ogg,loop", "7,loop"}));
}

// Every function that needs a manager does nothing without it: a script that runs while none
// exists, and a script's last slice at shut-down after the task kernel has gone.
TEST_F(PEngineScriptFunctions, ManagersMayBeGone) {
    // Reaching Record("called") shows that none of the manager-dependent calls raised.
    const std::string everything = R"(
        local function everything()
            SendCommandByName("main", "x", "") SendCommandByCategory("c", "x", "") KillAllTasks()
            SetFade(0.5) PlayMusic("a.ogg") DrawDynamicObject(globalObject) Record("called")
        end
    )";
    StartScript("solo", everything + "everything()");
    RunFrames(1);
    EXPECT_EQ(Records(), std::vector<std::string>{"called"});
    Records().clear();

    WriteScript("main", everything + R"(
        while true do
            while SetNextCommand(globalObject) do
                Record(GetCurrentCommand(globalObject))
                if GetCurrentCommand(globalObject) == "release_all" then everything() end
            end
            Update()
        end
    )");
    LoadList("main t_system c\n");
    StartListed("main", 20);
    RunFrames(1);
    // The kernel is destroyed before the manager, so the release_all slice runs with no kernel,
    // and everything() must still get through to "called".
    m_kernel.reset();
    m_manager.reset();

    EXPECT_EQ(Records(), (std::vector<std::string>{"release_all", "called"}));
}

// Scripts that draw and fade through a started renderer (recording device).
class PEngineScriptFunctionsRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_bed.IsStarted());
        SetScriptFunctionTable(ScriptFunctionTable::ENGINE, g_engineScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME, scripttest::TEST_FUNCTIONS);
        Records().clear();
    }
    void TearDown() override {
        m_kernel.reset();
        CollectGarbage();
        // This fixture does not derive from the script fixture, so it clears the engine and game
        // tables itself.
        SetScriptFunctionTable(ScriptFunctionTable::ENGINE, nullptr);
        SetScriptFunctionTable(ScriptFunctionTable::GAME, nullptr);
    }

    void RunScript(const std::string& text) {
        m_bed.Folder().Put("Data/Scripts/main.lua", text);
        CPRef<CPLuaScript> script(new CPLuaScript);
        ASSERT_EQ(script->Load("main"), 0);
        ASSERT_TRUE(m_kernel->AddTask(script));
        // The frame-limit task ends Execute after one frame.
        m_kernel->AddTask(CPRef<CPTask>(new scripttest::CFrameLimit(1)));
        m_kernel->Execute();
    }

    CFrameTestBed m_bed;
    std::unique_ptr<CPTaskKernel> m_kernel = std::make_unique<CPTaskKernel>();
};

TEST_F(PEngineScriptFunctionsRender, DrawDynamicObjectQueuesTheVisibleTree) {
    CPRef<CPGameObject> parent = m_bed.Object(m_bed.Material(20), 3, 3);
    CPRef<CPGameObject> child = m_bed.Object(m_bed.Material(21), 3, 3);
    CPRef<CPGameObject> hidden = m_bed.Object(m_bed.Material(22), 3, 3);
    parent->AddChild(child);
    child->AddChild(hidden);
    hidden->SetVisible(false);

    // The parent queues itself and its child, while the hidden grandchild is skipped, which makes
    // 2. The script's own object, nil and a forged address queue nothing. The renderer reports
    // SetFade(0.25) as 64.
    RunScript(Substitute(R"(
        DrawDynamicObject(StringToPointer("$parent"))
        DrawDynamicObject(globalObject) DrawDynamicObject(nil) DrawDynamicObject(StringToPointer("12345"))
        SetFade(0.25)
    )", {{"$parent", Address(parent.Get())}}));

    CPRef<CPRenderBlock> block = m_bed.Block();
    EXPECT_EQ(block->GetQueuedCount(), 2u);
    EXPECT_EQ(m_bed.Render()->GetFade(), 64.0f);
    block->Clear();
}

}
