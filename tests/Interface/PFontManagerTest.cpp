/*
 * Checks the font manager from list parsing to mesh building. ReadFontList turns tab-separated
 * lines into name, spacing and layer entries. LoadFonts reads Data/Fonts/fonts.dat and one .fnt
 * per listed name into fonts that FindFont returns. BuildText fills the render object a game
 * object holds as its representation, with one quad per byte. The load fixture starts a render
 * harness with interface.fx so fonts get materials; the build fixture loads the single font "f"
 * without a material library. LoadFonts must run before FindFont or BuildText, and the free
 * BuildText reaches a manager only through g_fontManager.
 */
#include "Interface/PFontManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/GameObject/PGameObject.h"
#include "FontTestSupport.h"
#include "Render/PEffect.h"
#include "Render/PMaterial.h"
#include "Render/PRenderObject.h"
#include "Render/PTexture.h"
#include "Render/PTextureBlock.h"
#include "Render/RenderTestSupport.h"

namespace {

// A text object as the interface screens make them: a game object whose representation is a
// mesh render object it owns.
CPRef<CPGameObject> TextObject() {
    CPRef<CPGameObject> object = new CPGameObject("text");
    CPRef<CPRenderObject> mesh = new CPRenderObject(object.Get());
    // The mesh is stored as the object's render-object representation, which is where BuildText
    // looks for it and what MeshOf reads back.
    object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(mesh.Get()));
    return object;
}

CPRenderObject* MeshOf(const CPRef<CPGameObject>& object) {
    // dynamic_cast yields null when the representation is not a CPRenderObject, so comparing
    // against it also catches a wrong type.
    return dynamic_cast<CPRenderObject*>(object->GetRepresentation());
}

TEST(PFontManager, FontListLinesGiveNameSpacingAndLayer) {
    // Per line: a name, then optional tab-separated spacing and layer. As the expectations read,
    // no spacing field gives 2.0, an empty one gives 0.0 and no layer gives 0. A line starting
    // with // yields no entry, and quotes let a name hold a space.
    const std::string text =
        "plain\n"
        "spaced\t3.5\t2\n"
        "empty\t\t4\n"
        "// commented\t1\t1\n"
        "\"two words\"\t1\n";
    const auto entries = CPFontManager::ReadFontList(text.data(), text.size());
    const struct {
        const char* name;
        float spacing;
        int layer;
    } want[] = {{"plain", 2.0f, 0}, {"spaced", 3.5f, 2}, {"empty", 0.0f, 4}, {"two words", 1.0f, 0}};
    ASSERT_EQ(entries.size(), std::size(want));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(entries[i].name, want[i].name);
        EXPECT_EQ(entries[i].spacing, want[i].spacing);
        EXPECT_EQ(entries[i].layer, want[i].layer);
    }
}

class PFontManagerLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // interface.fx must be in the data folder before Start, since each loaded font's material
        // uses that effect, as checked below.
        m_harness.Data().Put("Data/Effects/interface.fx", ReadEngineEffect("interface.fx"));
        ASSERT_TRUE(m_harness.Start());
    }
    void Put(const std::string& relative, const std::string& text) { m_harness.Data().Put(relative, text); }

    CRenderHarness m_harness;
};

TEST_F(PFontManagerLoadTest, FontsLoadInListOrderUntilAMalformedHeader) {
    // Each line tests one rule. missing has no .fnt file, and ../escape is not loaded. The second
    // first line replaces that font with spacing 4. broken's header stops the whole load, so
    // after, though its file is valid, is never reached.
    Put("Data/Fonts/fonts.dat",
        "first\n"
        "missing\t2\t1\n"
        "../escape\n"
        "second\t0\t3\n"
        "first\t4\n"   // replaces the first one
        "broken\n"
        "after\n");
    Put("Data/Fonts/first.fnt", FontText(64, 64, 8, 8, {"a\t5"}));
    Put("Data/Fonts/second.fnt", FontText(64, 64, 8, 10, {"b\t5"}));
    Put("Data/Fonts/broken.fnt", "width\t64\nheight\t64\ny\t8\nx\t8\n");
    Put("Data/Fonts/after.fnt", FontText(64, 64, 8, 8, {"c\t5"}));
    Put("escape.fnt", FontText(64, 64, 8, 8, {"e\t5"}));
    // Only first and second get textures; they are the only fonts expected to load.
    for (const char* texture : {"first", "second"})
        m_harness.Data().Put(std::string("Data/Textures/") + texture + ".tga", MakeTga(1, 1, 255, 255, 255));

    CLogCatcher log;
    CPFontManager manager;
    manager.LoadFonts();
    // Two fonts: first, once though listed twice, and second.
    EXPECT_EQ(manager.GetFonts().size(), 2u);
    EXPECT_EQ(manager.FindFont("missing"), nullptr);
    EXPECT_EQ(manager.FindFont("../escape"), nullptr);
    EXPECT_EQ(manager.FindFont("broken"), nullptr);
    EXPECT_EQ(manager.FindFont("after"), nullptr);
    // At least three log lines for the rejected entries.
    EXPECT_GE(log.Lines().size(), 3u);

    const SPFont* first = manager.FindFont("first");
    ASSERT_NE(first, nullptr);
    // 9 = glyph width 5 + spacing 4 from the later first line; the earlier line's default spacing
    // of 2 would give 7.
    EXPECT_EQ(first->GetAdvance('a'), 9.0f);   // the later line's spacing
    const SPFont* second = manager.FindFont("second");
    ASSERT_NE(second, nullptr);
    // Spacing 0 leaves the advance at the glyph width of 5. The line height 10 matches the 10
    // passed to FontText for second.
    EXPECT_EQ(second->GetAdvance('b'), 5.0f);
    EXPECT_EQ(second->GetLineHeight(), 10.0f);

    const struct {
        const SPFont* font;
        int key;
        const char* texture;
    } materials[] = {{first, 201, "first.tga"}, {second, 204, "second.tga"}};
    for (const auto& m : materials) {
        SCOPED_TRACE(m.texture);
        CPMaterial* material = m.font->GetMaterial().Get();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetLayerKey(), m.key);
        EXPECT_EQ(material->GetEffect()->GetSpec(), "interface.fx");
        ASSERT_EQ(material->GetTextureBlock()->GetTextureCount(), 1);
        // Each texture spec is the font name plus .tga, matching the files put above.
        EXPECT_EQ(material->GetTextureBlock()->GetTexture(0)->GetSpec(), m.texture);
    }
}

// With no fonts.dat in the harness data, LoadFonts leaves the list empty. Constructing the manager
// also makes it the one GetInstance returns.
TEST_F(PFontManagerLoadTest, WithoutAFontListNoFontLoads) {
    CPFontManager manager;
    EXPECT_EQ(CPFontManager::GetInstance(), &manager);
    manager.LoadFonts();
    EXPECT_TRUE(manager.GetFonts().empty());
}

// A font "f" of 16 x 16 cells in a 256 x 256 texture with a (width 6, row 0 column 0),
// b (width 8, column 1) and c (width 4, column 2), spacing 2, loaded without a material library.
class PFontManagerBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a render harness there is no material library, so the font loads with a null
        // material.
        m_data.Put("Data/Fonts/fonts.dat", "f\n");
        m_data.Put("Data/Fonts/f.fnt", FontText(256, 256, 16, 16, {"a\t6", "b\t8", "c\t4"}));
        m_manager.LoadFonts();
        ASSERT_NE(m_manager.FindFont("f"), nullptr);
    }
    // Frees the meshes and game objects a test released before the next test runs.
    void TearDown() override { CollectGarbage(); }

    CTempDataFolder m_data;
    CPFontManager m_manager;
};

TEST_F(PFontManagerBuildTest, TextBecomesOneQuadPerByteWithCaretLineBreaks) {
    CPRef<CPGameObject> object = TextObject();
    // Trace from the pen at (10, 20). a's quad spans glyph width 6 + spacing 2 = 8 pixels and 8
    // texels, but the pen moves only 6, so b starts at 16 and spans 8 + 2 = 10. The caret draws
    // nothing, returns x to 10 and moves y down one 16-pixel line to 36. There c (column 2, u
    // 2/16) spans 4 + 2 = 6.
    CPRef<CPRenderObject> mesh = m_manager.BuildText(object, 10.0f, 20.0f, "f", "ab^c");
    ASSERT_EQ(mesh.Get(), MeshOf(object));

    // Per quad: top-left, top-right, bottom-right, bottom-left (x, y, u, v).
    const float t = 1.0f / 16.0f;
    const float want[][4] = {
        {10, 20, 0, 0},   {18, 20, 8 / 256.0f, 0},   {18, 36, 8 / 256.0f, t},   {10, 36, 0, t},       // a, 6 + 2
        {16, 20, t, 0},   {26, 20, t + 10 / 256.0f, 0}, {26, 36, t + 10 / 256.0f, t}, {16, 36, t, t},  // b
        {10, 36, 2 * t, 0}, {16, 36, 2 * t + 6 / 256.0f, 0}, {16, 52, 2 * t + 6 / 256.0f, t}, {10, 52, 2 * t, t},
    };
    const auto& vertices = mesh->GetVertices();
    ASSERT_EQ(vertices.size(), std::size(want));
    for (size_t i = 0; i < vertices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(vertices[i].position.x, want[i][0]);
        EXPECT_FLOAT_EQ(vertices[i].position.y, want[i][1]);
        EXPECT_EQ(vertices[i].position.z, 0.0f);
        EXPECT_FLOAT_EQ(vertices[i].u, want[i][2]);
        EXPECT_FLOAT_EQ(vertices[i].v, want[i][3]);
    }
    // Each quad gets two triangles, (0,1,2) and (0,2,3), offset by 4 per quad. The caret added no
    // quad, so four bytes give three quads.
    EXPECT_EQ(mesh->GetIndices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}));
    // World vertices are filled in the same call, with vertex 9 at the same x as its local one.
    EXPECT_EQ(mesh->GetWorldVertices().size(), vertices.size());
    EXPECT_EQ(mesh->GetWorldVertices()[9].position.x, vertices[9].position.x);
}

TEST_F(PFontManagerBuildTest, AnUndefinedByteDrawsAnEmptyQuadAndMovesThePenBack) {
    CPRef<CPGameObject> object = TextObject();
    // Between a and b sits \x01, a byte the font does not define.
    CPRef<CPRenderObject> mesh = m_manager.BuildText(object, 10.0f, 20.0f, "f", "a\x01" "b");
    const auto& vertices = mesh->GetVertices();
    ASSERT_EQ(vertices.size(), 12u);
    for (int i = 4; i < 8; ++i) {
        // All four corners sit at the pen's x of 16 with zero uv: a zero-width quad that is still
        // emitted, keeping four vertices per byte.
        EXPECT_FLOAT_EQ(vertices[i].position.x, 16.0f);
        EXPECT_EQ(vertices[i].u, 0.0f);
        EXPECT_EQ(vertices[i].v, 0.0f);
    }
    // b starts at 14, so the pen went back from 16 by the spacing of 2.
    EXPECT_FLOAT_EQ(vertices[8].position.x, 14.0f);
}

TEST_F(PFontManagerBuildTest, RebuildingReplacesTheQuadsAndEmptyTextLeavesNone) {
    CPRef<CPGameObject> object = TextObject();
    m_manager.BuildText(object, 0.0f, 0.0f, "f", "abc");
    // Building again replaces rather than appends: the empty string leaves all three arrays empty.
    CPRef<CPRenderObject> mesh = m_manager.BuildText(object, 0.0f, 0.0f, "f", "");
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->GetVertices().empty());
    EXPECT_TRUE(mesh->GetIndices().empty());
    EXPECT_TRUE(mesh->GetWorldVertices().empty());
    // The font's material (none here: no material library) is set all the same.
    EXPECT_EQ(mesh->GetMaterial(), m_manager.FindFont("f")->GetMaterial());
}

TEST_F(PFontManagerBuildTest, AnUnknownFontClearsTheOldQuadsAndIsReportedOncePerName) {
    CPRef<CPGameObject> object = TextObject();
    m_manager.BuildText(object, 0.0f, 0.0f, "f", "abc");
    CLogCatcher log;
    for (int frame = 0; frame < 3; ++frame) {
        for (const char* font : {"nofont", "other"}) {
            // Every call still returns the object's mesh with its old quads cleared, yet each
            // unknown name is logged once: 3 frames x 2 names give only 2 log lines.
            CPRef<CPRenderObject> mesh = m_manager.BuildText(object, 0.0f, 0.0f, font, "abc");
            ASSERT_EQ(mesh.Get(), MeshOf(object));
            EXPECT_TRUE(mesh->GetVertices().empty());
            EXPECT_TRUE(mesh->GetIndices().empty());
            EXPECT_TRUE(mesh->GetWorldVertices().empty());
        }
    }
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(PFontManagerBuildTest, OnlyMeshObjectsAreBuiltAndOnlyWhileTheManagerExists) {
    CPRef<CPGameObject> group = new CPGameObject("group");
    // BuildText returns null for a game object without a render-object representation and for a
    // null object.
    EXPECT_FALSE(m_manager.BuildText(group, 0.0f, 0.0f, "f", "abc"));
    EXPECT_FALSE(m_manager.BuildText(nullptr, 0.0f, 0.0f, "f", "abc"));

    CPRef<CPGameObject> object = TextObject();
    // The free BuildText reaches a manager through g_fontManager. "ab" gives 2 quads, so 8
    // vertices.
    EXPECT_EQ(BuildText(object, 0.0f, 0.0f, "f", "ab").Get(), MeshOf(object));
    EXPECT_EQ(MeshOf(object)->GetVertices().size(), 8u);
    {
        // A second manager stands in for the one deleted at shut-down.
        CPFontManager gone;
    }
    // Destroying the second manager leaves g_fontManager null. The free function then returns null
    // and leaves the 8 vertices as they were.
    ASSERT_EQ(g_fontManager, nullptr);
    EXPECT_FALSE(BuildText(object, 0.0f, 0.0f, "f", "abc"));
    EXPECT_EQ(MeshOf(object)->GetVertices().size(), 8u);
}

TEST_F(PFontManagerBuildTest, IndicesStayWithinSixteenBits) {
    CPRef<CPGameObject> object = TextObject();
    const std::string text(CPFontManager::MAX_GLYPHS + 10, 'a');
    // MAX_GLYPHS + 10 bytes are cut to MAX_GLYPHS quads. The last index, 65535 = 4 * MAX_GLYPHS -
    // 1, is the largest uint16_t value, so no index wraps.
    CPRef<CPRenderObject> mesh = m_manager.BuildText(object, 0.0f, 0.0f, "f", text);
    EXPECT_EQ(mesh->GetVertices().size(), size_t(CPFontManager::MAX_GLYPHS) * 4);
    EXPECT_EQ(mesh->GetIndices().back(), 65535);
}

}  // namespace
