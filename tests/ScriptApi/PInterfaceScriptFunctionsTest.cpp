#include "ScriptApi/PGameScriptFunctions.h"

#include <memory>
#include <string>
#include <vector>

#include "Interface/PInterface.h"
#include "Render/FrameTestSupport.h"
#include "Script/PEngineScriptFunctions.h"
#include "Script/ScriptTestSupport.h"
#include "ScriptApi/PGameScriptFunctions.h"

namespace {

using scripttest::Records;

// The game's table with the fixture's recording functions after it, a started renderer over the
// recording device (with its material library), a script manager and the kernel, all in the
// renderer's data folder.
class PInterfaceScriptFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_bed.IsStarted());
        SetScriptFunctionTable(ScriptFunctionTable::ENGINE, g_engineScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME, g_gameScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME2, scripttest::TEST_FUNCTIONS);
        Records().clear();
    }
    void TearDown() override {
        m_manager.reset();
        m_kernel.reset();
        m_bed.Block()->Clear();
        CollectGarbage();
        for (auto which : {ScriptFunctionTable::ENGINE, ScriptFunctionTable::GAME, ScriptFunctionTable::GAME2})
            SetScriptFunctionTable(which, nullptr);
    }

    void Put(const std::string& path, const std::string& text) { m_bed.Folder().Put(path, text); }

    CFrameTestBed m_bed;
    std::unique_ptr<CPTaskKernel> m_kernel = std::make_unique<CPTaskKernel>();
    std::unique_ptr<CPScriptManager> m_manager;
};

TEST(PGameScriptFunctionsTable, BeginsWithTheScreenFunctions) {
    const std::vector<std::string> expected = {"CreateInterface",     "ActivateInterface", "SilentActivateInterface",
                                               "DeactivateInterface", "UpdateInterface",   "UpdateInterfaceBuffers"};
    std::vector<std::string> names;
    for (const SPScriptFunction* entry = g_gameScriptFunctions; entry->name && names.size() < expected.size(); ++entry)
        names.push_back(entry->name);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(g_gameScriptFunctions[3].function, ScriptDeactivateObject) << "the engine's DeactivateObject";
}

// A screen made by a script is loaded, keeps the script's reference, starts its own script at
// 450 and is queued for the frame; a screen of a missing file comes back empty; the shared
// DeactivateInterface stops it the screen's way.
TEST_F(PInterfaceScriptFunctions, ScreensAreCreatedActivatedAndQueued) {
    Put("Data/Interface/menu1024.int", "menu\nmenu.tga,256,256\nlight,off\nwindow\npanel 0,0,400,300,0,0,16,16\n");
    Put("Data/Scripts/list.dat", "main t_system\nmenu t_interface interface\n");
    Put("Data/Scripts/main.lua", R"(
        local screen = CreateInterface("menu", 3)
        local empty = CreateInterface("missing", 1.9)
        Record(PointerToString(screen)) Record(PointerToString(empty))
        ActivateInterface(screen) UpdateInterfaceBuffers(screen) UpdateInterface(screen)
        SilentActivateInterface(empty) UpdateInterface(empty) UpdateInterfaceBuffers(empty)
        ActivateInterface(globalObject) UpdateInterface(nil) DeactivateInterface(nil)
        Update()
        DeactivateInterface(screen)
        while true do Update() end
    )");
    Put("Data/Scripts/menu.lua", R"(
        while true do
            while SetNextCommand(globalObject) do Record("menu " .. GetCurrentCommand(globalObject)) end
            Record("menu slice")
            Update()
        end
    )");
    m_manager = std::make_unique<CPScriptManager>();
    ASSERT_TRUE(m_manager->LoadList());
    CPRef<CPLuaScript> main = m_manager->GetScript("main");
    main->SetPriority(20);
    ASSERT_TRUE(m_kernel->AddTask(main));

    m_kernel->AddTask(CPRef<CPTask>(new scripttest::CFrameLimit(1)));
    m_kernel->Execute();

    ASSERT_GE(Records().size(), 2u);
    auto* screen = dynamic_cast<CPInterface*>(ScriptAddressToObject(ScriptTextToAddress(Records()[0].c_str())));
    auto* empty = dynamic_cast<CPInterface*>(ScriptAddressToObject(ScriptTextToAddress(Records()[1].c_str())));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(std::vector<std::string>(Records().begin() + 2, Records().end()),
              (std::vector<std::string>{"menu add_object", "menu slice"}))
        << "the screen's script starts in the same frame, too late for the replayed mouse move";
    EXPECT_TRUE(screen->IsScreenActive());
    EXPECT_EQ(screen->GetName(), "menu");
    ASSERT_NE(screen->GetScript(), nullptr);
    EXPECT_EQ(screen->GetScript()->GetPriority(), 450);
    EXPECT_EQ(screen->GetRefCount(), 2) << "the script's and the activation's";
    const CPRef<CPMaterial> material = screen->GetQuads()->GetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetLayerKey(), 203);
    EXPECT_NE(m_bed.Block()->FindQueued(material.Get()), nullptr);
    EXPECT_TRUE(empty->IsScreenActive());
    EXPECT_TRUE(empty->GetControls().empty());
    EXPECT_EQ(empty->GetQuads()->GetMaterial(), nullptr);
    EXPECT_EQ(empty->GetRefCount(), 1);

    // The next frame: the screen is deactivated, and its script, still running, is told.
    Records().clear();
    m_bed.Block()->Clear();
    m_kernel->AddTask(screen->GetScript());
    m_kernel->AddTask(main);
    m_kernel->AddTask(CPRef<CPTask>(new scripttest::CFrameLimit(1)));
    m_kernel->Execute();

    EXPECT_FALSE(screen->IsScreenActive());
    EXPECT_EQ(Records(), (std::vector<std::string>{"menu delete_object", "menu slice"}));
    // The screens live on with the script's references, as the game leaves them.
    screen->Release();
    empty->Release();
}

}
