// Loading interface screens from .int files, their tables, quads and drawing.
#include "Interface/PInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PTaskKernel.h"
#include "Interface/PButton.h"
#include "Interface/PEditBox.h"
#include "Interface/PWindow.h"
#include "InterfaceTestSupport.h"
#include "Level/Data/PGameData.h"
#include "Render/PEffect.h"
#include "Render/PMaterial.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderObject.h"
#include "Render/PTexture.h"
#include "Render/PTextureBlock.h"
#include "Script/Host/PScriptManager.h"

namespace {

// Collects control names in list order, duplicates included, so a whole control list can be
// checked against one expected vector.
std::vector<std::string> Names(const std::vector<CPRef<CPWindow>>& controls) {
    std::vector<std::string> names;
    for (const CPRef<CPWindow>& control : controls)
        names.push_back(control->GetName());
    return names;
}

// The static_cast does no check, so the object's representation must already be a render object,
// as it is for screens, text entries and cursors here.
CPRenderObject* MeshOf(CPGameObject* object) { return static_cast<CPRenderObject*>(object->GetRepresentation()); }

std::string EffectOf(const CPRef<CPMaterial>& material) {
    // Gives "(none)" when the material or its effect is absent, so a missing material compares as
    // a string rather than being dereferenced.
    return material && material->GetEffect() ? material->GetEffect()->GetSpec() : std::string("(none)");
}

std::string TextureOf(const CPRef<CPMaterial>& material) {
    // Gives "(none)" unless the material carries exactly one texture, so a block with two textures
    // also fails the comparison.
    if (!material || !material->GetTextureBlock() || material->GetTextureBlock()->GetTextureCount() != 1)
        return "(none)";
    return material->GetTextureBlock()->GetTexture(0)->GetSpec();
}

// Each test gets both interface effects, a 2 x 2 white menu.tga, a script list naming only "menu",
// and a string table in which "hello" maps to "Hello".
class PInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The effect files and the texture go into the data store before Start is called; the
        // script list and the strings are added only after it.
        for (const char* effect : {"interface.fx", "interface2.fx"})
            Put(std::string("Data/Effects/") + effect, ReadEngineEffect(effect));
        m_harness.Data().Put("Data/Textures/menu.tga", MakeTga(2, 2, 255, 255, 255));
        ASSERT_TRUE(m_harness.Start());
        Put("Data/Scripts/list.dat", "menu t_interface interface\n");
        Put("Data/Scripts/menu.lua", "while true do Update() end\n");
        // LoadList reads list.dat, which names one script, "menu", so a screen naming any other
        // script gets no script.
        ASSERT_TRUE(m_scripts->LoadList());
        // Strings are read as key~value lines; the text entries below look up "hello" and "nokey"
        // in this table.
        const std::string strings = "hello~Hello\n";
        m_gameData->ReadStrings(strings.data(), strings.size());
        m_fonts = std::make_unique<CTestFonts>(m_harness.Data());
    }
    // The owned services are released in the reverse of their construction order, and only then
    // does CollectGarbage free the screens and windows the test left behind.
    void TearDown() override {
        m_fonts.reset();
        m_gameData.reset();
        m_scripts.reset();
        m_kernel.reset();
        CollectGarbage();
    }

    void Put(const std::string& relative, const std::string& text) { m_harness.Data().Put(relative, text); }

    CRenderHarness m_harness;
    // Every test starts at 1024 x 768; tests that need another size declare their own guard on top
    // of this one.
    SScreenSizeGuard m_size{1024, 768};
    std::unique_ptr<CPTaskKernel> m_kernel = std::make_unique<CPTaskKernel>();
    std::unique_ptr<CPScriptManager> m_scripts = std::make_unique<CPScriptManager>();
    std::unique_ptr<CPGameData> m_gameData = std::make_unique<CPGameData>();
    std::unique_ptr<CTestFonts> m_fonts;
};

// The screen is 800 x 600, yet Load picks menu1024.int: the control list holds "panel" and not
// "other".
TEST_F(PInterfaceTest, LoadReadsTheNamed1024FileWithItsScriptMaterialAndLayer) {
    SScreenSizeGuard size(800, 600);
    Put("Data/Interface/menu1024.int", ScreenHeader("menu") + WindowBlock("panel 0,0,10,10,0,0,1,1"));
    Put("Data/Interface/menu800.int", ScreenHeader("menu") + WindowBlock("other 0,0,10,10,0,0,1,1"));
    CPRef<CPInterface> screen = new CPInterface();
    EXPECT_EQ(screen->GetName(), "Interface");
    // Load takes the base name and layer 3, and the test then expects layer key 203 on the
    // material of the quads.
    screen->Load("menu", 3);
    EXPECT_EQ(screen->GetClassName(), "CPInterface - menu");
    EXPECT_EQ(Names(screen->GetControls()), (std::vector<std::string>{"panel"}));
    ASSERT_TRUE(screen->GetScript());
    EXPECT_EQ(screen->GetScript()->GetName(), "menu");
    EXPECT_EQ(screen->GetRepresentationKind(), CPGameObject::REPRESENTATION_RENDER_OBJECT);
    // The screen's representation is its own quad mesh, not a separate object.
    EXPECT_EQ(screen->GetRepresentation(), screen->GetQuads());
    const CPRef<CPMaterial> material = screen->GetQuads()->GetMaterial();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->GetLayerKey(), 203);
    EXPECT_EQ(EffectOf(material), "interface.fx");
    EXPECT_EQ(TextureOf(material), "menu.tga");

    // A script the list lacks: no script.
    CPRef<CPInterface> orphan = ScreenFromText(ScreenHeader("nosuch"));
    EXPECT_FALSE(orphan->GetScript());
}

TEST_F(PInterfaceTest, MissingOrEscapingFileLeavesAnEmptyScreen) {
    Put("Data/Interface/inside1024.int", ScreenHeader("menu") + WindowBlock("panel 0,0,10,10,0,0,1,1"));
    Put("escape1024.int", ScreenHeader("menu") + WindowBlock("panel 0,0,10,10,0,0,1,1"));
    for (const char* name : {"absent", "..\\escape", "../escape", "sub\\..\\..\\escape"}) {
        SCOPED_TRACE(name);
        CLogCatcher log;
        CPRef<CPInterface> screen = new CPInterface();
        screen->Load(name, 0);
        // The name stays as given even when nothing is loaded.
        EXPECT_EQ(screen->GetName(), name);
        EXPECT_TRUE(screen->GetControls().empty());
        EXPECT_FALSE(screen->GetScript());
        EXPECT_FALSE(screen->GetQuads()->GetMaterial());
        EXPECT_FALSE(screen->HasLight());
        EXPECT_TRUE(screen->GetQuads()->GetVertices().empty());
        EXPECT_EQ(log.Lines().size(), 1u);
    }
}

// As the cases show, the first field is not checked. Only an exact "on" gives a light. Fields
// three to five are the direction and six to eight the diffuse colour. Only a lowercase ninth
// field "smooth" selects interface2.fx.
TEST_F(PInterfaceTest, ThirdLineGivesLightAndEffect) {
    const struct {
        const char* line;
        bool hasLight;
        const char* effect;
    } cases[] = {
        {"light,off,0,0,1,1,1,1,smooth", false, "interface2.fx"},
        {"light,on,0,0,1,1,1,1", true, "interface.fx"},
        {"light,On,0,0,1,1,1,1", false, "interface.fx"},
        {"label,on,1,2,3,0.5,0.25,1,smooth", true, "interface2.fx"},
        {"light,on,0,0,1,1,1,1,Smooth", true, "interface.fx"},
        {"light", false, "interface.fx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The screen text is the script name "none", the texture declared as 256 x 256, and then
        // the light line under test.
        CPRef<CPInterface> screen = ScreenFromText(std::string("none\nmenu.tga,256,256\n") + c.line + "\n");
        EXPECT_EQ(screen->HasLight(), c.hasLight);
        EXPECT_EQ(EffectOf(screen->GetQuads()->GetMaterial()), c.effect);
    }
    CPRef<CPInterface> white = ScreenFromText("none\nmenu.tga,256,256\nlight,on,0,0,1,1,1,1\n");
    const D3DLIGHT9& light = white->GetLight();
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    // A white light gives diffuse and specular of 1,1,1 with alpha 0, and no ambient.
    EXPECT_EQ(light.Diffuse, D3DXCOLOR(1, 1, 1, 0));
    EXPECT_EQ(light.Specular, D3DXCOLOR(1, 1, 1, 0));
    EXPECT_EQ(light.Ambient, D3DXCOLOR(0, 0, 0, 0));
    EXPECT_EQ(D3DXVECTOR3(light.Direction), D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(light.Range, 10000.0f);
    // The label "x" is accepted here as well; the direction 1,2,3 and the colour 0.5,0.25,1 are
    // taken exactly as written.
    CPRef<CPInterface> coloured = ScreenFromText("none\nmenu.tga,256,256\nx,on,1,2,3,0.5,0.25,1\n");
    EXPECT_EQ(coloured->GetLight().Diffuse, D3DXCOLOR(0.5f, 0.25f, 1, 0));
    EXPECT_EQ(D3DXVECTOR3(coloured->GetLight().Direction), D3DXVECTOR3(1, 2, 3));
}

// At 1280 x 1024 the anchored entries below move by 256 on an axis anchored to the right or
// bottom, and by 128 on a centred axis.
TEST_F(PInterfaceTest, ElementsInAnyCaseWithDuplicatesTextsAndEditBoxes) {
    SScreenSizeGuard size(1280, 1024);
    // Keywords match in any case, and each button takes three lines. "not a keyword" is skipped. A
    // capitalised "Cursor" window stays a plain control.
    CPRef<CPInterface> screen = ScreenFromText(ScreenHeader() +
                                               "WINDOW\n"
                                               "panel 10,10,100,100,0,0,16,16\n"
                                               "Button\n"
                                               "ok 20,20,50,20,0,0,16,16\n"
                                               "ok 20,20,50,20,16,0,16,16\n"
                                               "ok 20,20,50,20,32,0,16,16\n"
                                               "not a keyword\n"
                                               "window\n"
                                               "Cursor 0,0,8,8,0,0,8,8\n"
                                               "TextEdit\n"
                                               "name 100,200,f,8\n"
                                               "textedit\n"
                                               "named 100,220,f,8,rd,Bob\n"
                                               "textedit\n"
                                               "plain 100,240,f,8,,Hi\n"
                                               "TEXT\n"
                                               "title f,300,10,hello\n"
                                               "text\n"
                                               "missing f,300,30,nokey,cd\n"
                                               "window\n"
                                               "panel 50,50,10,10,0,0,16,16\n");
    // Text and edit box entries do not become controls, and only the button enters the focus list.
    EXPECT_EQ(Names(screen->GetControls()), (std::vector<std::string>{"panel", "ok", "Cursor", "panel"}));
    EXPECT_EQ(Names(screen->GetFocusList()), (std::vector<std::string>{"ok"}));
    EXPECT_EQ(screen->FindControl("panel"), screen->GetControls()[3].Get()) << "the later one is found";
    EXPECT_NE(dynamic_cast<CPButton*>(screen->FindControl("ok")), nullptr);
    EXPECT_FALSE(screen->GetCurrentCursor()) << "only \"cursor\" makes the cursor";
    // The 16 vertices are four quads: two panels, the button and the "Cursor" window.
    EXPECT_EQ(screen->GetQuads()->GetVertices().size(), 16u) << "both panels are drawn";

    // Texts are shifted by +0.5. "named" with rd gives 100 + 256 + 0.5 = 356.5 and 220 + 256 + 0.5
    // = 476.5. "missing" with cd gives 300 + 128 + 0.5 = 428.5 and 30 + 256 + 0.5 = 286.5.
    // Expected glyph counts for edit boxes are one more than their text ("Bob" gives 4, "Hi" gives
    // 3, empty gives 1). "title" draws the five letters of "Hello", and an unknown key draws
    // nothing.
    const struct {
        const char* name;
        float x, y;
        size_t glyphs;
    } texts[] = {{"name", 100.5f, 200.5f, 1},     {"named", 356.5f, 476.5f, 4}, {"plain", 100.5f, 240.5f, 3},
                 {"title", 300.5f, 10.5f, 5},     {"missing", 428.5f, 286.5f, 0}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        SPTextEntry* entry = screen->FindText(t.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->x, t.x);
        EXPECT_EQ(entry->y, t.y);
        EXPECT_EQ(entry->fontName, "f");
        EXPECT_EQ(entry->text, "") << "the entry keeps no text";
        const std::vector<CPVertex>& glyphs = MeshOf(entry->object.Get())->GetVertices();
        EXPECT_EQ(glyphs.size(), t.glyphs * 4);
        if (!glyphs.empty()) {
            EXPECT_EQ(glyphs[0].position.x, t.x);
            EXPECT_EQ(glyphs[0].position.y, t.y);
        }
        // Every text object is parented to the screen, which is why the screen ends up with five
        // children.
        EXPECT_EQ(entry->object->GetParent().Get(), screen.Get());
    }
    EXPECT_EQ(screen->GetChildren().size(), 5u);
    ASSERT_NE(screen->FindEditBox("named"), nullptr);
    EXPECT_EQ(screen->FindEditBox("named")->GetText(), "Bob");
    // The fourth field of a textedit line is its limit, and the sixth is its starting text.
    EXPECT_EQ(screen->FindEditBox("named")->GetLimit(), 8);
    EXPECT_EQ(screen->FindEditBox("name")->GetText(), "");
    EXPECT_EQ(screen->FindEditBox("title"), nullptr);
    // The edit box and the text entry of the same name share one mesh object.
    EXPECT_EQ(screen->FindEditBox("named")->GetEntry().object, screen->FindText("named")->object);
}

TEST_F(PInterfaceTest, CursorWindowBuildsTheCursorObject) {
    SScreenSizeGuard size(1280, 1024);
    // Two lowercase "cursor" windows: the later one becomes the current cursor and is the one
    // FindCursor returns.
    CPRef<CPInterface> screen = ScreenFromText("none\nmenu.tga,256,256\nlight,off,0,0,0,0,0,0,smooth\n" +
                                               WindowBlock("cursor 500,500,16,24,0,0,16,24,true,rd") +
                                               WindowBlock("cursor 0,0,8,8,16,0,8,8"));
    EXPECT_TRUE(screen->GetControls().empty());
    ASSERT_EQ(screen->GetChildren().size(), 2u) << "the replaced cursor stays a child";
    CPGameObject* first = screen->GetChildren()[0].Get();
    CPGameObject* second = screen->GetChildren()[1].Get();
    EXPECT_EQ(screen->GetCurrentCursor(), second);
    EXPECT_EQ(screen->FindCursor("cursor"), second);
    EXPECT_EQ(screen->GetCursorName(), "");

    // The quad is relative to its corner: position and placement play no part.
    EXPECT_EQ(first->GetName(), "cursor");
    EXPECT_EQ(first->GetPosition(), D3DXVECTOR3(0, 0, 0));
    const std::vector<CPVertex>& quad = MeshOf(first)->GetVertices();
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_EQ(quad[0].position, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(quad[2].position, D3DXVECTOR3(16, 24, 0));
    EXPECT_EQ(MeshOf(first)->GetIndices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(first->GetCollisionBoxes().size(), 1u);
    // For the 16 x 24 quad the test expects a box centred at (0,12,0) with half-size (0,12,0).
    EXPECT_EQ(first->GetCollisionBoxes()[0].GetCentre(), D3DXVECTOR3(0, 12, 0));
    EXPECT_EQ(first->GetCollisionBoxes()[0].GetHalfSize(), D3DXVECTOR3(0, 12, 0));

    const CPRef<CPMaterial> material = MeshOf(second)->GetMaterial();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->GetLayerKey(), 210);
    // The third line asks for smooth filtering, yet the cursor material keeps interface.fx, with
    // layer key 210.
    EXPECT_EQ(EffectOf(material), "interface.fx") << "cursors never filter smoothly";
    EXPECT_EQ(TextureOf(material), "menu.tga");
    // The second cursor's texture x of 16 over the 256-wide texture gives u = 0.0625.
    EXPECT_EQ(MeshOf(second)->GetVertices()[0].u, 16.0f / 256.0f);
}

// Hidden windows add no quad, while disabled ones still do; quads follow file order.
TEST_F(PInterfaceTest, RebuildQuadsPlacesVisibleControlsInFileOrder) {
    CPRef<CPInterface> screen =
        ScreenFromText(ScreenHeader() + WindowBlock("a 10,20,30,40,0,0,128,128") +
                       WindowBlock("hidden 0,0,500,500,0,0,1,1,false") +
                       ButtonBlock("b 100,200,50,60,128,0,128,128", "b 0,0,1,1,0,0,1,1", "b 0,0,1,1,0,0,1,1"));
    screen->FindControl("b")->SetEnabled(false);   // disabled controls are still drawn
    const std::vector<CPVertex>& vertices = screen->GetQuads()->GetVertices();
    // Positions are screen-space with a -0.5 shift: "a" at 10,20 with size 30 x 40 spans 9.5 to
    // 39.5 and 19.5 to 59.5.
    const D3DXVECTOR3 want[] = {{9.5f, 19.5f, 0},  {39.5f, 19.5f, 0},  {39.5f, 59.5f, 0},  {9.5f, 59.5f, 0},
                                {99.5f, 199.5f, 0}, {149.5f, 199.5f, 0}, {149.5f, 259.5f, 0}, {99.5f, 259.5f, 0}};
    ASSERT_EQ(vertices.size(), std::size(want));
    for (size_t i = 0; i < vertices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vertices[i].position, want[i]);
    }
    // b's texture x of 128 over 256 gives u = 0.5.
    EXPECT_EQ(vertices[4].u, 0.5f);
    EXPECT_EQ(screen->GetQuads()->GetIndices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(screen->GetQuads()->GetWorldVertices().size(), 8u);

    screen->FindControl("a")->SetVisible(false);
    // The reference taken above is expected to show the rebuilt contents, with b's quad now first
    // and its indices restarting at 0.
    screen->RebuildQuads();
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[0].position, want[4]);
    EXPECT_EQ(screen->GetQuads()->GetIndices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(PInterfaceTest, ZeroTextureSizeIsReportedAndGivesZeroCoordinates) {
    CLogCatcher log;
    // A texture width of 0 logs one line; u comes out as 0 and v stays finite.
    CPRef<CPInterface> screen = ScreenFromText("none\nmenu.tga,0,256\nlight\n" + WindowBlock("a 0,0,8,8,8,8,8,8"));
    EXPECT_EQ(log.Lines().size(), 1u);
    for (const CPVertex& vertex : screen->GetQuads()->GetVertices()) {
        EXPECT_EQ(vertex.u, 0.0f);
        EXPECT_TRUE(std::isfinite(vertex.v));
    }
}

// QueueDraw queues one light plus the materials of the quads, the cursor and the text font, which
// the test expects at layer key 202.
TEST_F(PInterfaceTest, QueueDrawQueuesTheLightAndTheVisibleTree) {
    CPRef<CPInterface> screen = ScreenFromText("none\nmenu.tga,256,256\nlight,on,0,0,1,1,1,1\n" +
                                               WindowBlock("a 0,0,8,8,0,0,8,8") + WindowBlock("cursor 0,0,8,8,0,0,8,8") +
                                               "text\ntitle wide,0,0,hello\n");
    CPRef<CPRenderBlock> block = m_harness.Render()->GetRenderBlock();
    const int lightsBefore = m_harness.Render()->GetQueuedLightCount();
    screen->QueueDraw();
    EXPECT_EQ(m_harness.Render()->GetQueuedLightCount(), lightsBefore + 1);
    EXPECT_NE(block->FindQueued(screen->GetQuads()->GetMaterial().Get()), nullptr);
    EXPECT_NE(block->FindQueued(MeshOf(screen->GetCurrentCursor())->GetMaterial().Get()), nullptr);
    const CPRef<CPMaterial> font = MeshOf(screen->FindText("title")->object.Get())->GetMaterial();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetLayerKey(), 202);
    EXPECT_NE(block->FindQueued(font.Get()), nullptr);

    // With 30 lights queued the screen's light waits for another frame.
    while (m_harness.Render()->GetQueuedLightCount() < 30)
        m_harness.Render()->QueueLight(screen->GetLight());
    // Once 30 lights are queued, QueueDraw adds none, and the count stays at 30.
    screen->QueueDraw();
    EXPECT_EQ(m_harness.Render()->GetQueuedLightCount(), 30);
}

TEST_F(PInterfaceTest, ScreensStayListedInCreationOrderUntilCollected) {
    // The list is cleared first so that screens from earlier tests do not enter the comparison.
    // Dropping the last reference and collecting removes only that screen, and the others keep
    // their order.
    g_interfaces.clear();
    CPRef<CPInterface> first = new CPInterface();
    CPRef<CPInterface> second = new CPInterface();
    CPRef<CPInterface> third = new CPInterface();
    EXPECT_EQ(std::vector<CPInterface*>(g_interfaces.begin(), g_interfaces.end()),
              (std::vector<CPInterface*>{first.Get(), second.Get(), third.Get()}));
    second = nullptr;
    CollectGarbage();
    EXPECT_EQ(std::vector<CPInterface*>(g_interfaces.begin(), g_interfaces.end()),
              (std::vector<CPInterface*>{first.Get(), third.Get()}));
}

}  // namespace
