#include "Script/Functions/PEngineScriptFunctions.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PSettings.h"
#include "Core/GameObject/PGameObject.h"
#include "Interface/PInterface.h"
#include "Interface/PWindow.h"
#include "Render/FrameTestSupport.h"
#include "Render/PAnimatedObject.h"
#include "Render/PAnimation.h"
#include "Render/PRenderObject.h"
#include "Render/RenderObjectTestSupport.h"
#include "Script/ScriptTestSupport.h"
#include "Sound/PMusic.h"

namespace {

using scripttest::Records;
using scripttest::ScriptFixture;

std::string Address(const void* address) {
    return ScriptAddressText(address);
}

// The text with every occurrence of each key replaced by its value, keys in the order given.
std::string Substitute(std::string text, std::initializer_list<std::pair<std::string, std::string>> pairs) {
    for (const auto& [key, value] : pairs) {
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    return text;
}

// The music task's track name and looping flag, for the scripts that play music.
int MusicState(lua_State* state) {
    const std::string text = g_music ? g_music->GetName() + (g_music->IsLooping() ? ",loop" : ",once") : "none";
    lua_pushstring(state, text.c_str());
    return 1;
}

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

// Registration order decides which of two equal names wins, so the table keeps its order.
TEST(PEngineScriptFunctionsTable, HoldsTheEngineFunctionsInOrder) {
    const std::vector<std::string> expected = {
        "GetDeltaTime", "AddRef", "DumpObjects", "Release", "SendCommandByName", "SendCommandByObject",
        "SendCommandByCategory", "SetNextCommand", "GetCurrentCommand", "GetCurrentParams", "PointerToString",
        "StringToPointer", "SetPTransformation", "CheckString", "GetChildObject", "SetVisible", "SetCollision",
        "SplitString", "LoadRenderObject", "DrawDynamicObject", "SetAnimation", "GetParentObject", "ActivateObject",
        "DeactivateObject", "SetFade", "LockButton", "UnlockButton", "KillAllTasks", "ToInt", "PlayMusic"};
    std::vector<std::string> names;
    for (const SPScriptFunction* entry = g_engineScriptFunctions; entry->name; ++entry) {
        EXPECT_NE(entry->function, nullptr) << entry->name;
        names.push_back(entry->name);
    }
    EXPECT_EQ(names, expected);
}

TEST_F(PEngineScriptFunctions, NumbersAreTruncatedToThirtyTwoBits) {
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
    ASSERT_EQ(script->Load("main"), 0);
    ASSERT_TRUE(m_kernel->AddTask(script));

    RunFrames(1);

    EXPECT_EQ(Records(), (std::vector<std::string>{Address(script.Get()), "true", "000", gone, "false00false"}));
    EXPECT_EQ(task->GetRefCount(), 2);
    EXPECT_EQ(GetObjectCounts().at("CPLuaScript-main"), 1) << "DumpObjects recounted the registry";
}

// Release gives back only the references taken for the scripts: an object the game holds, the
// script itself and a reference already given back keep their counts, so a script cannot free
// what is still in use. One script may give back what another took.
TEST_F(PEngineScriptFunctions, ReleaseGivesBackOnlyReferencesTakenForScripts) {
    CPRef<CPTask> held(new scripttest::CRecordingTask("held", 1));
    CPRef<CPTask> kept(new scripttest::CRecordingTask("kept", 1));
    const std::string addresses = Substitute(R"(local held, kept = StringToPointer("$held"), StringToPointer("$kept"))",
                                             {{"$held", Address(held.Get())}, {"$kept", Address(kept.Get())}});
    CPRef<CPLuaScript> main = StartScript("main", addresses + R"(
        Release(held) Release(held) Release(globalObject)
        AddRef(kept) AddRef(kept) Release(kept) Release(kept) Release(kept)
        AddRef(held)
        Record("main done")
    )");

    RunFrames(1);

    EXPECT_EQ(Records(), (std::vector<std::string>{"main done"}));
    EXPECT_EQ(held->GetRefCount(), 2) << "the test's and the script's";
    EXPECT_EQ(kept->GetRefCount(), 1);
    EXPECT_TRUE(IsLiveObject(main.Get()));

    StartScript("other", addresses + "Release(held) Release(held)");
    RunFrames(1);

    EXPECT_EQ(held->GetRefCount(), 1);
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
    LoadList("main t_system\nother t_level listeners\n");
    StartListed("main", 20);
    StartListed("other", 30);
    m_manager->SendCommandByName("main", "one", "1, 2");
    m_manager->SendCommandByName("main", "two", "");

    RunFrames(1);

    EXPECT_EQ(Records(), (std::vector<std::string>{"one/2/1|2", "two/0/", "self/3/a||b,c", "after false00",
                                                   "null false00", "other hello 1"}));
}

// A command of 1,000 fields comes out whole; one too large for the results ends the script that
// asks for it, and only that script.
TEST_F(PEngineScriptFunctions, ArgumentErrorsEndOnlyTheCallingScript) {
    CPRef<CPGameObject> object(new CPGameObject("object"));
    const std::string objectText = "StringToPointer('" + Address(object.Get()) + "')";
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
        {"send_object_nil_command", "SendCommandByObject(" + objectText + ", nil, '')"},
        {"child_table_name", "GetChildObject(nil, {})"},
        {"load_no_layer", "LoadRenderObject('crate.rdf')"},
        {"load_table_name", "LoadRenderObject({}, 1)"},
    };
    std::vector<CPRef<CPLuaScript>> scripts;
    for (const auto& c : cases) {
        scripts.push_back(StartScript(c.name, Substitute("Record('$') " + c.call + " Record('$ ran on')",
                                                         {{"$", c.name}})));
    }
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
    StartScript("main", "Record('s1') Update() Record('s2') KillAllTasks() Update() Record('s3')", 50);
    m_kernel->AddTask(CPRef<CPTask>(new scripttest::CRecordingTask("late", 100)));

    RunFrames(10);

    EXPECT_EQ(Records(), (std::vector<std::string>{"s1", "late", "s2"}));
    EXPECT_TRUE(m_kernel->GetActiveTasks().empty());
}

TEST_F(PEngineScriptFunctions, PlayMusicLoadsALoopingTrack) {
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
    const std::string everything = R"(
        local function everything()
            SendCommandByName("main", "x", "") SendCommandByCategory("c", "x", "") KillAllTasks()
            SetFade(0.5) PlayMusic("a.ogg") DrawDynamicObject(globalObject)
            Record("called " .. PointerToString(LoadRenderObject("a.rdf", 0)))
        end
    )";
    StartScript("solo", everything + "everything()");
    RunFrames(1);
    EXPECT_EQ(Records(), std::vector<std::string>{"called 0"});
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
    m_kernel.reset();
    m_manager.reset();

    EXPECT_EQ(Records(), (std::vector<std::string>{"release_all", "called 0"}));
}

// A game object that starts and stops its own way, as an interface screen does.
class COwnActivation : public CPGameObject {
public:
    COwnActivation() : CPGameObject("screen") {}
    void Activate(int priority) override { Records().push_back("own activate " + std::to_string(priority)); }
    void Deactivate() override { Records().push_back("own deactivate"); }
};

// Flags, lookup by name (the object itself first, then depth first) and parents; a script
// object where a game object is expected reads as null.
TEST_F(PEngineScriptFunctions, GameObjectFlagsAndLookup) {
    CPRef<CPGameObject> root(new CPGameObject("car"));
    CPRef<CPGameObject> wheel(new CPGameObject("wheel"));
    CPRef<CPGameObject> nut(new CPGameObject("nut"));
    CPRef<CPGameObject> door(new CPGameObject("door"));
    CPRef<CPGameObject> doorNut(new CPGameObject("nut"));
    root->AddChild(wheel);
    wheel->AddChild(nut);
    root->AddChild(door);
    door->AddChild(doorNut);
    StartScript("main", Substitute(R"(
        local root = StringToPointer("$root")
        SetVisible(root, 0) SetCollision(root, false)
        SetVisible(GetChildObject(root, "door"), nil) SetCollision(GetChildObject(root, "door"), 0)
        SetVisible(globalObject, false) SetVisible(nil, false)
        for _, name in ipairs({"car", "nut", "none"}) do Record(PointerToString(GetChildObject(root, name))) end
        Record(PointerToString(GetChildObject(nil, "car")) .. PointerToString(GetChildObject(globalObject, "car")))
        Record(PointerToString(GetParentObject(GetChildObject(root, "nut"))))
        Record(PointerToString(GetParentObject(root)) .. PointerToString(GetParentObject(globalObject)))
    )", {{"$root", Address(root.Get())}}));

    RunFrames(1);

    EXPECT_EQ(Records(), (std::vector<std::string>{Address(root.Get()), Address(nut.Get()), "0", "00",
                                                   Address(wheel.Get()), "00"}));
    EXPECT_TRUE(root->IsVisible()) << "0 is true";
    EXPECT_FALSE(root->IsCollisionEnabled());
    EXPECT_FALSE(door->IsVisible());
    EXPECT_TRUE(door->IsCollisionEnabled());
}

// The parent matrix is rotation x translation; the object's own transform applies inside it,
// and its children follow at once. Each case turns a quarter about one axis, so the argument
// order shows in the matrix.
TEST_F(PEngineScriptFunctions, SetPTransformationPlacesTheObjectUnderAGivenParent) {
    const struct {
        const char* angles;   // yaw, pitch, roll
        float rows[3][3];     // the rotation worked by hand (row vectors, left-handed)
    } cases[] = {
        {"math.pi / 2, 0, 0", {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
        {"0, math.pi / 2, 0", {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
        {"0, 0, math.pi / 2", {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
    };
    std::vector<CPRef<CPGameObject>> boxes;
    std::vector<CPRef<CPGameObject>> lids;
    std::string text = "SetPTransformation(nil, 1, 2, 3, 4, 5, 6)\n";
    for (const auto& c : cases) {
        boxes.push_back(new CPGameObject("box"));
        lids.push_back(new CPGameObject("lid"));
        boxes.back()->AddChild(lids.back());
        boxes.back()->SetPosition(D3DXVECTOR3(1, 0, 0));
        lids.back()->SetPosition(D3DXVECTOR3(0, 0, 2));
        boxes.back()->UpdateTransforms();
        text += "SetPTransformation(StringToPointer('" + Address(boxes.back().Get()) + "'), 10, 20, 30, " + c.angles +
                ")\n";
    }
    StartScript("main", text);

    RunFrames(1);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].angles);
        const auto& r = cases[i].rows;
        const D3DXMATRIX& parent = boxes[i]->GetParentWorldMatrix();
        const D3DXMATRIX& world = boxes[i]->GetWorldMatrix();
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                EXPECT_NEAR(parent.m[row][column], r[row][column], 1e-6f) << row << "," << column;
                EXPECT_NEAR(world.m[row][column], r[row][column], 1e-6f) << row << "," << column;
            }
        }
        // The box's origin: its position (1, 0, 0) turned, then moved by (10, 20, 30).
        EXPECT_NEAR(world._41, 10 + r[0][0], 1e-5f);
        EXPECT_NEAR(world._42, 20 + r[0][1], 1e-5f);
        EXPECT_NEAR(world._43, 30 + r[0][2], 1e-5f);
        // The lid's origin: (0, 0, 2) turned, from the box's origin.
        const D3DXMATRIX& lid = lids[i]->GetWorldMatrix();
        EXPECT_NEAR(lid._41, world._41 + 2 * r[2][0], 1e-5f);
        EXPECT_NEAR(lid._42, world._42 + 2 * r[2][1], 1e-5f);
        EXPECT_NEAR(lid._43, world._43 + 2 * r[2][2], 1e-5f);
        EXPECT_FALSE(boxes[i]->IsDirty());
        EXPECT_TRUE(boxes[i]->IsWorldChanged());
    }
}

// Activation starts the object's script at the given priority and its commands reach it in
// order; an object without a script drops its commands; a null object reads no further
// argument; activation goes through the object's own slots.
TEST_F(PEngineScriptFunctions, ObjectsActivateAndTakeCommands) {
    // Written again below, once the objects it names exist.
    WriteScript("main", "");
    WriteScript("box", R"(
        while true do
            while SetNextCommand(globalObject) do
                Record(GetCurrentCommand(globalObject) .. " " .. table.concat({GetCurrentParams(globalObject)}, "|"))
            end
            Update()
        end
    )");
    LoadList("main t_system\nbox t_level\n");
    CPRef<CPGameObject> box(new CPGameObject("box"));
    box->SetScript(m_manager->GetScript("box"));
    CPRef<CPGameObject> bare(new CPGameObject("bare"));
    CPRef<CPGameObject> screen(new COwnActivation);
    CPRef<CPLuaScript> main = m_manager->GetScript("main");
    WriteScript("main", Substitute(R"(
        local box = StringToPointer("$box")
        ActivateObject(box, 300)
        SendCommandByObject(box, "hello", "1, 2")
        SendCommandByObject(nil, {}, {})
        SendCommandByObject(StringToPointer("$bare"), "lost", "")
        DeactivateObject(box)
        ActivateObject(StringToPointer("$screen"), 450.9) DeactivateObject(StringToPointer("$screen"))
        ActivateObject(globalObject, 1) DeactivateObject(nil)
        Record("main done")
        while true do Update() end
    )", {{"$box", Address(box.Get())}, {"$bare", Address(bare.Get())}, {"$screen", Address(screen.Get())}}));
    ASSERT_EQ(main->Load("main"), 0);
    StartListed("main", 20);

    RunFrames(1);

    const std::string address = Address(box.Get());
    EXPECT_EQ(Records(), (std::vector<std::string>{"own activate 450", "own deactivate", "main done",
                                                   "add_object " + address, "hello 1|2",
                                                   "delete_object " + address}));
    EXPECT_EQ(m_manager->GetScript("box")->GetPriority(), 300);
    EXPECT_FALSE(box->IsActive());
    EXPECT_EQ(box->GetRefCount(), 2) << "the activation's reference for the script";
}

// The request reaches every animated object of the tree that knows the name; the report target
// is counted by the animation alone once the call is over.
TEST_F(PEngineScriptFunctions, SetAnimationStartsTheNamedAnimation) {
    CPRef<CPGameObject> object(new CPGameObject("runner"));
    CPRef<CPGameObject> child(new CPGameObject("arm"));
    object->AddChild(child);
    std::vector<CPAnimatedObject*> animated;
    for (CPGameObject* each : {object.Get(), child.Get()}) {
        CPRef<CPAnimatedObject> representation(new CPAnimatedObject);
        for (const char* name : {"idle", "run"})
            representation->AddAnimation(name, CPRef<CPAnimation>(new CPAnimation(name)));
        each->SetRepresentation(CPGameObject::REPRESENTATION_ANIMATED_OBJECT, CPRef<CPObject>(representation.Get()));
        animated.push_back(representation.Get());
    }
    CPRef<CPLuaScript> script = StartScript("main", Substitute(R"(
        local runner = StringToPointer("$runner")
        SetAnimation(runner, "run", 1.5, 3.9, -1, globalObject)
        SetAnimation(runner, nil, 2, 1, 1, nil)
        SetAnimation(runner, "jump", 2, 1, 1, nil)
        SetAnimation(globalObject, "idle", 2, 1, 1, nil)
    )", {{"$runner", Address(object.Get())}}));

    RunFrames(1);

    for (CPAnimatedObject* each : animated) {
        EXPECT_EQ(each->GetAnimationName(), "run");
        EXPECT_EQ(each->GetSpeed(), 1.5f);
        EXPECT_EQ(each->GetLoopLimit(), 3);
        EXPECT_EQ(each->GetReportFrame(), -1);
        EXPECT_EQ(each->GetReportTarget().Get(), script.Get());
    }
    EXPECT_EQ(script->GetRefCount(), 3) << "the test's and one per animated object";
}

// A locked control under the cursor says so at once through the real route; unlocking says
// nothing until the mouse moves. Anything but a screen reads as null.
TEST_F(PEngineScriptFunctions, LockAndUnlockButtons) {
    g_screenWidth = 1024;
    g_screenHeight = 768;
    const std::string text = "none\nmenu.tga,256,256\nlight,off\n"
                             "button\nok 10,10,100,20,0,0,16,16\nok 10,10,100,20,0,0,16,16\nok 10,10,100,20,0,0,16,16\n"
                             "button\nother 10,40,100,20,0,0,16,16\nother 10,40,100,20,0,0,16,16\n"
                             "other 10,40,100,20,0,0,16,16\n";
    CPRef<CPInterface> screen(new CPInterface);
    screen->LoadFromMemory("menu", 0, text.data(), text.size());
    CPRef<CPGameObject> object(new CPGameObject("ok"));
    WriteScript("main", Substitute(R"(
        local screen, object = StringToPointer("$screen"), StringToPointer("$object")
        LockButton(object, "ok") LockButton(screen) LockButton(globalObject, "ok")
        LockButton(screen, "ok") LockButton(screen, "other") LockButton(screen, "none")
        UnlockButton(screen, "ok") UnlockButton(object, "other") UnlockButton(screen, {})
    )", {{"$screen", Address(screen.Get())}, {"$object", Address(object.Get())}}));
    WriteScript("listener", R"(
        while true do
            while SetNextCommand(globalObject) do
                Record(GetCurrentCommand(globalObject) .. " " .. table.concat({GetCurrentParams(globalObject)}, "|"))
            end
            Update()
        end
    )");
    LoadList("main t_system\nlistener t_interface interface\n");
    StartListed("main", 20);
    StartListed("listener", 30);
    screen->SilentActivate(450);
    screen->HoverAt(50, 20);

    RunFrames(1);

    EXPECT_EQ(Records(), (std::vector<std::string>{"mouse_button_over ok", "mouse_button_out ok"}));
    EXPECT_TRUE(screen->FindControl("ok")->IsEnabled());
    EXPECT_FALSE(screen->FindControl("other")->IsEnabled());
    EXPECT_EQ(screen->GetHovered(), nullptr);
    g_screenWidth = 640;
    g_screenHeight = 480;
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
        SetScriptFunctionTable(ScriptFunctionTable::ENGINE, nullptr);
        SetScriptFunctionTable(ScriptFunctionTable::GAME, nullptr);
    }

    void RunScript(const std::string& text) {
        m_bed.Folder().Put("Data/Scripts/main.lua", text);
        CPRef<CPLuaScript> script(new CPLuaScript);
        ASSERT_EQ(script->Load("main"), 0);
        ASSERT_TRUE(m_kernel->AddTask(script));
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

namespace {

// A script that loads a render object through the render-object library (recording material
// library, started renderer over the recording device).
class PEngineScriptFunctionsRenderObject : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_bed.IsStarted());
        SetScriptFunctionTable(ScriptFunctionTable::ENGINE, g_engineScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME, scripttest::TEST_FUNCTIONS);
        Records().clear();
    }
    void TearDown() override {
        m_kernel.reset();
        m_script = nullptr;
        CollectGarbage();
        SetScriptFunctionTable(ScriptFunctionTable::ENGINE, nullptr);
        SetScriptFunctionTable(ScriptFunctionTable::GAME, nullptr);
    }

    // One frame of the script (loaded on the first call, resumed afterwards); the main loop
    // collects the released objects at its end.
    void RunFrame(const std::string& text = std::string()) {
        if (!m_script) {
            m_bed.Put("Data/Scripts/main.lua", text);
            m_script = new CPLuaScript;
            ASSERT_EQ(m_script->Load("main"), 0);
        }
        ASSERT_TRUE(m_kernel->AddTask(m_script));
        m_kernel->AddTask(CPRef<CPTask>(new scripttest::CFrameLimit(1)));
        m_kernel->Execute();
    }

    CRenderObjectTestBed m_bed;
    std::unique_ptr<CPTaskKernel> m_kernel = std::make_unique<CPTaskKernel>();
    CPRef<CPLuaScript> m_script;
};

// The tree comes with the layer base applied and one reference for the script; once the
// script releases it, the collector deletes the whole tree.
TEST_F(PEngineScriptFunctionsRenderObject, LoadRenderObjectThenReleaseFreesTheTree) {
    m_bed.PutMesh("crate.bin", R"(format plain
v 0 0 0
v 1 0 0
v 0 1 0
node crate
  f 1 2 3
  node lid
    f 1 2 3
  end
end
)");
    m_bed.Put("Data/Meshes/crate.rdf", "g=crate.bin\n[crate]\ntype=1");

    RunFrame(R"(
        local crate = LoadRenderObject("crate.rdf", 30.7)
        Record(PointerToString(crate)) Record(PointerToString(GetChildObject(crate, "lid")))
        Record(PointerToString(LoadRenderObject("missing.rdf", 0)))
        Update()
        Release(crate)
    )");

    ASSERT_EQ(Records().size(), 3u);
    CPObject* root = ScriptAddressToObject(ScriptTextToAddress(Records()[0].c_str()));
    CPObject* lid = ScriptAddressToObject(ScriptTextToAddress(Records()[1].c_str()));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(Records()[2], "0") << "neither the file nor wrong.rdf";
    EXPECT_EQ(root->GetRefCount(), 1);
    auto* mesh = dynamic_cast<CPRenderObject*>(static_cast<CPGameObject*>(root)->GetRepresentation());
    ASSERT_NE(mesh, nullptr);
    const auto* request = m_bed.Materials().RequestOf(mesh->GetMaterial().Get());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->layerKey, 31) << "the layer base, truncated, plus the block's type";

    RunFrame();

    EXPECT_FALSE(IsLiveObject(root));
    EXPECT_FALSE(IsLiveObject(lid));
}

}
