/*
 * Tests the screen functions scripts use. The first fixture runs real scripts through a script
 * manager and task kernel over a test renderer. It checks that created screens load, keep
 * references, start their own script, get queued for drawing and later stop. The second builds one
 * CPInterface from text and drives windows, texts, edit boxes and the cursor by name through Lua.
 * The third derives from it to check the in-race score and equipment display. Lua reaches the
 * screen object through the address text that the prelude turns back into the global "screen".
 */
#include "ScriptApi/PGameScriptFunctions.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "GameScriptTestSupport.h"
#include "Interface/FontTestSupport.h"
#include "Interface/PFontManager.h"
#include "Interface/PInterface.h"
#include "Render/FrameTestSupport.h"
#include "Script/Functions/PEngineScriptFunctions.h"
#include "Script/Host/PScriptFunctions.h"
#include "Script/ScriptTestSupport.h"
#include "ScriptApi/PGameScriptFunctions.h"

namespace {

using scripttest::Records;

// The game's table with the fixture's recording functions after it, a started renderer over the
// recording device (with its material library), a script manager and the kernel, all in the
// renderer's data folder.
class PInterfaceScriptFunctions : public ::testing::Test {
protected:
    // The renderer must already be running. The GAME2 slot holds the recording test functions, so
    // scripts can call Record and R, and records from earlier tests are cleared.
    void SetUp() override {
        ASSERT_TRUE(m_bed.IsStarted());
        SetScriptFunctionTable(ScriptFunctionTable::ENGINE, g_engineScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME, g_gameScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME2, scripttest::TEST_FUNCTIONS);
        Records().clear();
    }
    // Manager and kernel are released first, since they hold the scripts, before the render block
    // is cleared and garbage is collected. The tables are then unset so no later test sees them.
    void TearDown() override {
        m_manager.reset();
        m_kernel.reset();
        m_bed.Block()->Clear();
        CollectGarbage();
        for (auto which : {ScriptFunctionTable::ENGINE, ScriptFunctionTable::GAME, ScriptFunctionTable::GAME2})
            SetScriptFunctionTable(which, nullptr);
    }

    // Writes a file into the renderer's data folder, where the manager and screens look for their
    // data.
    void Put(const std::string& path, const std::string& text) { m_bed.Folder().Put(path, text); }

    CFrameTestBed m_bed;
    // The kernel exists from construction. The manager is made inside the test only after the data
    // files are written, because LoadList reads list.dat.
    std::unique_ptr<CPTaskKernel> m_kernel = std::make_unique<CPTaskKernel>();
    std::unique_ptr<CPScriptManager> m_manager;
};

// Reads only as many entries as expected, stopping early at the null end. Entry 3 must share the
// engine's deactivation function.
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
    // One screen definition and a list naming "main" and the interface script "menu". No file
    // exists for "missing", which exercises the empty-screen path.
    Put("Data/Interface/menu1024.int", "menu\nmenu.tga,256,256\nlight,off\nwindow\npanel 0,0,400,300,0,0,16,16\n");
    Put("Data/Scripts/list.dat", "main t_system\nmenu t_interface interface\n");
    // Every function is called on the real screen, the empty one, globalObject and nil.
    // Deactivation waits for the second frame because of the Update before it.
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
    // Each slice drains all pending commands and records them, then records "menu slice", so the
    // records show what reached the screen's script per frame.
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

    // The frame limit task ends Execute after one frame.
    m_kernel->AddTask(CPRef<CPTask>(new scripttest::CFrameLimit(1)));
    m_kernel->Execute();

    ASSERT_GE(Records().size(), 2u);
    // The recorded texts go back through address and object lookup; dynamic_cast yields null
    // unless each object really is a CPInterface.
    auto* screen = dynamic_cast<CPInterface*>(ScriptAddressToObject(ScriptTextToAddress(Records()[0].c_str())));
    auto* empty = dynamic_cast<CPInterface*>(ScriptAddressToObject(ScriptTextToAddress(Records()[1].c_str())));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(empty, nullptr);
    // The first two records are the addresses, so only what follows belongs to the menu script.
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
    // The empty screen is active too, yet holds one reference against the real screen's two, and
    // has no controls or material.
    EXPECT_EQ(empty->GetRefCount(), 1);

    // The next frame: the screen is deactivated, and its script, still running, is told.
    Records().clear();
    // The queue is cleared so the next frame's drawing is checked fresh. Both scripts and a new
    // one-frame limit are added before the second Execute.
    m_bed.Block()->Clear();
    m_kernel->AddTask(screen->GetScript());
    m_kernel->AddTask(main);
    m_kernel->AddTask(CPRef<CPTask>(new scripttest::CFrameLimit(1)));
    m_kernel->Execute();

    EXPECT_FALSE(screen->IsScreenActive());
    EXPECT_EQ(Records(), (std::vector<std::string>{"menu delete_object", "menu slice"}));
    // The screens live on with the script's references, as the game leaves them.
    EXPECT_TRUE(ScriptGiveBackReference(screen));
    EXPECT_TRUE(ScriptGiveBackReference(empty));
}

}

namespace {

// A screen with two windows, a button, a text, two edit boxes and a cursor, made from text
// (no renderer), handed to the scripts as the global "screen"; the fonts "f" (pen 6 per glyph)
// and "wide" (pen 9), both quads 10 high.
class PScreenElementFunctions : public gamescripttest::GameScriptFixture {
protected:
    // The glyph widths are 6 for "f" and 9 for "wide". The string table maps key "hello" to
    // "Hello". The edit box "name" takes at most 3 characters; "long" takes 8 and starts as "Hi".
    // The text "title" uses font f at (300, 10) with the key hello.
    void SetUp() override {
        GameScriptFixture::SetUp();
        WriteFile("Data/Fonts/fonts.dat", "f\nwide\n");
        WriteFile("Data/Fonts/f.fnt", FontText(128, 160, 8, 10, {}) + GlyphLines('6'));
        WriteFile("Data/Fonts/wide.fnt", FontText(256, 160, 16, 10, {}) + GlyphLines('9'));
        m_fonts = std::make_unique<CPFontManager>();
        m_fonts->LoadFonts();
        const std::string strings = "hello~Hello\n";
        m_gameData->ReadStrings(strings.data(), strings.size());
        const std::string text =
            "none\nmenu.tga,256,256\nlight,off\n"
            "window\npanel 10,10,100,100,0,0,16,16\n"
            "window\nlamp 40,40,8,8,0,0,16,16\n"
            "button\nok 20,20,50,20,0,0,16,16\nok 20,20,50,20,16,0,16,16\nok 20,20,50,20,32,0,16,16\n"
            "window\ncursor 0,0,8,8,0,0,8,8\n"
            "textedit\nname 100,200,f,3\n"
            "textedit\nlong 100,220,f,8,,Hi\n"
            "text\ntitle f,300,10,hello\n";
        m_screen = new CPInterface();
        m_screen->LoadFromMemory("test", 0, text.data(), text.size());
        m_prelude = "screen = StringToPointer('" + ScriptAddressText(static_cast<CPObject*>(m_screen.Get())) + "')\n";
    }
    void TearDown() override {
        m_screen = nullptr;
        m_fonts.reset();
        GameScriptFixture::TearDown();
    }

    // Every chunk runs after the prelude, so "screen" is bound in the state that runs it.
    std::string Line(const std::string& chunk) { return RunLine(m_prelude + chunk); }

    // The text's glyph quads: their count and the first one's corner, as "count x y".
    std::string Glyphs(const std::string& name) {
        // Each glyph is a quad of four vertices. Vertex 4 starts the second glyph, and with a
        // single glyph the modulo reads vertex 0 again. With f at 300: "3 300.5 306.5" is three
        // glyphs 6 apart.
        const std::vector<CPVertex>& glyphs =
            static_cast<CPRenderObject*>(m_screen->FindText(name)->object->GetRepresentation())->GetVertices();
        char out[64];
        if (glyphs.empty())
            std::snprintf(out, sizeof out, "0");
        else
            std::snprintf(out, sizeof out, "%zu %g %g", glyphs.size() / 4, glyphs[0].position.x,
                          glyphs[4 % glyphs.size()].position.x);
        return out;
    }

    // One line per character, space then codes 33 to 126, each with the same width digit, so every
    // printable glyph advances equally.
    static std::string GlyphLines(char width) {
        std::string text = "space\t";
        text += width;
        text += '\n';
        for (int c = 33; c < 127; ++c) {
            text += static_cast<char>(c);
            text += '\t';
            text += width;
            text += '\n';
        }
        return text;
    }

    // Released in TearDown before the base fixture's teardown.
    std::unique_ptr<CPFontManager> m_fonts;
    CPRef<CPInterface> m_screen;
    std::string m_prelude;
};

// Reads come back 0.5 less than the definition (10 gives 9.5), while SetWindowPosition stores
// exactly what it is given. The Shop variant lands 0.5 lower. An unknown name, a nil screen or a
// name with different case reads -1 -1, and sets on them are ignored.
TEST_F(PScreenElementFunctions, WindowsMoveShowAndResizeByName) {
    const struct {
        const char* chunk;
        const char* want;
    } cases[] = {
        {"R(GetWindowPosition(screen, 'panel'))", "9.5 9.5"},
        {"SetWindowPosition(screen, 'panel', 10, 20) R(GetWindowPosition(screen, 'panel'))", "10 20"},
        {"SetWindowPositionShop(screen, 'panel', 10, 20) R(GetWindowPosition(screen, 'panel'))", "9.5 19.5"},
        {"R(GetWindowPosition(screen, 'nothing'))", "-1 -1"},
        {"R(GetWindowPosition(nil, 'panel'))", "-1 -1"},
        {"R(GetWindowPosition(screen, 'Panel'))", "-1 -1"},
        {"SetWindowPosition(screen, 'nothing', 1, 1) SetWindowVisible(nil, 'panel', false) R('ok')", "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(Line(c.chunk), c.want);
    }
    // After resizing, the panel's vertices span 30 by 40 from 0, independent of its position.
    Line("SetWindowVisible(screen, 'lamp', false) SetWindowSize(screen, 'panel', 30, 40)");
    EXPECT_FALSE(m_screen->FindControl("lamp")->IsVisible());
    const CPVertex* corners = m_screen->FindControl("panel")->GetVertices();
    EXPECT_EQ(corners[2].position, D3DXVECTOR3(30, 40, 0));
    EXPECT_EQ(corners[1].position, D3DXVECTOR3(30, 0, 0));
    Line("SetWindowVisible(screen, 'lamp', 0)");
    EXPECT_TRUE(m_screen->FindControl("lamp")->IsVisible()) << "0 is true in the scripts";

    // The hovered button is let go with its mouse-out; a hovered plain window stays.
    m_screen->HoverAt(30, 25);
    ASSERT_EQ(m_screen->GetHovered(), m_screen->FindControl("ok"));
    Line("DeselectCurrentButton(screen) DeselectCurrentButton(nil)");
    EXPECT_EQ(m_screen->GetHovered(), nullptr);
}

// SetFont and SetFontString only build glyphs and store neither font nor text. Any later rebuild,
// here from SetTextPosition, uses the stored font f and "abc" again: 6 apart at 50. SetTextString
// stores the looked-up text.
TEST_F(PScreenElementFunctions, TextsKeepTheirFontWhileSetFontOnlyBuilds) {
    Line("SetText(screen, 'title', 'abc')");
    EXPECT_EQ(m_screen->FindText("title")->text, "abc");
    EXPECT_EQ(Glyphs("title"), "3 300.5 306.5");
    Line("SetFont(screen, 'title', 'wide', 'wxyz')");
    EXPECT_EQ(Glyphs("title"), "4 300.5 309.5") << "built in the given font and text";
    EXPECT_EQ(m_screen->FindText("title")->fontName, "f");
    EXPECT_EQ(m_screen->FindText("title")->text, "abc");
    EXPECT_EQ(Line("SetTextPosition(screen, 'title', 50, 60) R(GetTextPosition(screen, 'title'))"), "50 60");
    EXPECT_EQ(Glyphs("title"), "3 50 56") << "the stored font and text again";
    Line("SetFontString(screen, 'title', 'wide', 'hello')");
    EXPECT_EQ(Glyphs("title"), "5 50 59");
    Line("SetTextString(screen, 'title', 'hello')");
    EXPECT_EQ(m_screen->FindText("title")->text, "Hello");
    Line("SetTextString(screen, 'title', 'no_such_key')");
    EXPECT_EQ(m_screen->FindText("title")->text, "") << "an unknown key empties the text";
    EXPECT_EQ(m_gameData->GetString("no_such_key"), "");
    EXPECT_EQ(Line("R(GetTextPosition(screen, 'nothing'))"), "-1 -1");
    EXPECT_EQ(Line("R(GetTextPosition(nil, 'title'))"), "-1 -1");
    EXPECT_EQ(Line("SetText(nil, 'title', 'x') SetText(screen, 'nothing', 'x') R('ok')"), "ok");
}

// One key at a time, a box of limit 3: letters and digits upper-cased below the limit, a space
// below the limit, backspace; any other key changes nothing.
TEST_F(PScreenElementFunctions, EditBoxKeys) {
    // 99 becomes 'C'. 100 is refused at the limit of 3. 8 deletes, and on an empty box does
    // nothing. 45 is refused. Keys above 255 act as their low byte: 0x135 gives '5' and 0xC0 + 256
    // gives 0xC0.
    const struct {
        const char* start;
        int key;
        const char* want;
    } cases[] = {
        {"ab", 99, "abC"},  {"abc", 100, "abc"}, {"abc", 8, "ab"},   {"", 8, ""},      {"a", 45, "a"},
        {"a", 32, "a "},    {"abc", 32, "abc"},  {"a", 0x135, "a5"}, {"", 0xE9, "\xE9"}, {"", 0xD7, ""},
        {"", 0xC0 + 256, "\xC0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.key));
        // The box text is set directly before each key, so cases do not depend on each other.
        m_screen->FindEditBox("name")->SetText(c.start);
        Line("EditBoxProcessKey(screen, 'name', " + std::to_string(c.key) + ")");
        EXPECT_EQ(m_screen->FindEditBox("name")->GetText(), c.want);
    }
    // An empty box after backspace shows the caret alone.
    m_screen->FindEditBox("name")->SetText("a");
    Line("EditBoxProcessKey(screen, 'name', 8)");
    // The caret alone is one quad at the box's x plus 0.5.
    EXPECT_EQ(Glyphs("name"), "1 100.5 100.5");

    // SetEditBoxText also cuts to the limit: "abcdef" becomes "abc". An unknown box gives length 0
    // and the empty text, and a nil screen returns no values at all.
    EXPECT_EQ(Line("SetEditBoxText(screen, 'name', 'abcdef') R(GetEditBoxText(screen, 'name'), "
                   "EditBoxTextLength(screen, 'name'))"),
              "abc 3");
    EXPECT_EQ(Line("R(GetEditBoxText(screen, 'long'), EditBoxTextLength(screen, 'nothing'), "
                   "GetEditBoxText(screen, 'nothing') == '', select('#', EditBoxTextLength(nil, 'long')), "
                   "select('#', GetEditBoxText(nil, 'long')))"),
              "Hi 0 true 0 0");
}

TEST_F(PScreenElementFunctions, CursorByName) {
    // The screen starts with no cursor name.
    EXPECT_EQ(Line("R(GetCursor(screen) == '')"), "true");
    Line("SetCursor(screen, 'cursor')");
    ASSERT_NE(m_screen->GetCurrentCursor(), nullptr);
    EXPECT_TRUE(m_screen->GetCurrentCursor()->IsVisible());
    CPGameObject* cursor = m_screen->GetCurrentCursor();
    // A name with no matching window is still stored and returned. The earlier cursor window is
    // hidden and no current cursor remains.
    EXPECT_EQ(Line("SetCursor(screen, 'arrow') R(GetCursor(screen))"), "arrow");
    EXPECT_EQ(m_screen->GetCurrentCursor(), nullptr) << "no visible cursor for a name without one";
    EXPECT_FALSE(cursor->IsVisible());
    EXPECT_EQ(Line("R(select('#', GetCursor(nil)))"), "0");

    // The second table's SetCursor, the one scripts reach, requires the name: without one the
    // calling script ends there and the cursor stays.
    for (const char* call : {"SetCursor(screen)", "SetCursor(screen, {})"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(Run(m_prelude + call + " R('ran on')"), std::vector<std::string>{});
        EXPECT_EQ(m_screen->GetCursorName(), "arrow");
    }
    // The first table's, reached only where the second table is not registered, reads an absent
    // name as the empty one.
    SetScriptFunctionTable(ScriptFunctionTable::GAME2, scripttest::TEST_FUNCTIONS);
    EXPECT_EQ(Line("SetCursor(screen) R(GetCursor(screen) == '')"), "true");
}

}

namespace {

// The in-race display on a screen of named windows and texts.
class PDisplayScriptFunctions : public PScreenElementFunctions {
protected:
    // A new screen holding a window for each name and the texts "score" and "kills", handed to
    // the scripts as "screen".
    void UseWindows(const std::vector<std::string>& names) {
        // Each name becomes an 8 by 8 window at the origin. Replacing m_screen drops the old
        // screen's reference, and the prelude is rebuilt for the new address.
        std::string text = "none\nmenu.tga,256,256\nlight,off\n";
        for (const std::string& name : names)
            text += "window\n" + name + " 0,0,8,8,0,0,16,16\n";
        text += "text\nscore f,0,0,x\ntext\nkills f,0,0,x\n";
        m_screen = new CPInterface();
        m_screen->LoadFromMemory("display", 0, text.data(), text.size());
        m_prelude = "screen = StringToPointer('" + ScriptAddressText(static_cast<CPObject*>(m_screen.Get())) + "')\n";
    }
    // Names of visible windows, in the screen's control order.
    std::vector<std::string> Visible() const {
        std::vector<std::string> names;
        for (const CPRef<CPWindow>& window : m_screen->GetControls())
            if (window->IsVisible())
                names.push_back(window->GetName());
        return names;
    }
};

// Scores truncate and pad to five characters, the sign taking one: 42.9 gives 00042 and -3 gives
// -0003; longer numbers are kept whole.
TEST_F(PDisplayScriptFunctions, ScoreAndEquipmentPanel) {
    UseWindows({"krest", "steel", "engine2", "repair", "repair2", "laser2", "noequipment1", "noequipment2", "other"});
    const struct {
        const char* score;
        const char* want;
    } scores[] = {{"42.9", "00042"}, {"123456", "123456"}, {"-3", "-0003"}};
    for (const auto& c : scores) {
        Line(std::string("UpdateScore(screen, ") + c.score + ")");
        EXPECT_EQ(m_screen->FindText("score")->text, c.want) << c.score;
    }

    CPCarSetup setup;
    m_gameData->SetShopCarSetup(setup);
    m_gameData->CommitCarSetup();
    // An empty setup shows krest and both noequipment windows; the nil call is ignored. Windows
    // matching no part, like "other", stay visible throughout.
    Line("InitGameInterface(screen) InitGameInterface(nil)");
    EXPECT_EQ(Visible(), (std::vector<std::string>{"krest", "noequipment1", "noequipment2", "other"}));
    setup.armour = "steel";
    setup.engine = "engine2";
    setup.equipment1 = "repair";
    setup.equipment2 = "laser";
    m_gameData->SetShopCarSetup(setup);
    m_gameData->CommitCarSetup();
    Line("InitGameInterface(screen)");
    // Armour "steel", engine "engine2" and the first slot's "repair" show windows of the same
    // name. The second slot's "laser" shows "laser2", while "repair2" and the fallbacks are
    // hidden.
    EXPECT_EQ(Visible(), (std::vector<std::string>{"steel", "engine2", "repair", "laser2", "other"}));
    // EngineState toggles the engine's window, and 0 counts as true.
    Line("EngineState(screen, false)");
    EXPECT_FALSE(m_screen->FindControl("engine2")->IsVisible());
    Line("EngineState(screen, 0)");
    EXPECT_TRUE(m_screen->FindControl("engine2")->IsVisible());
}

// Without a level the time and weapon panel stay as they are.
TEST_F(PDisplayScriptFunctions, TimeAndWeaponPanelWithoutALevel) {
    // Without a level the update calls change neither window visibility nor the kills text, and
    // nil screens are ignored.
    UseWindows({"overheat1", "bullet1", "slot1", "lgun", "no_mina"});
    const std::vector<std::string> before = Visible();
    const std::string kills = m_screen->FindText("kills")->text;
    Line("UpdateTime(screen) UpdateGameInterface(screen) UpdateTime(nil) UpdateGameInterface(nil)");
    EXPECT_EQ(Visible(), before);
    EXPECT_EQ(m_screen->FindText("kills")->text, kills);
}

}
