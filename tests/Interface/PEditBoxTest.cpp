/*
 * Tests that an edit box writes its text and a trailing caret as glyph quads into the entry's
 * mesh, the pen moving 6 per glyph in font "f", and how its length limit applies.
 */
#include "Interface/PEditBox.h"

#include <gtest/gtest.h>

#include <string>

#include "InterfaceTestSupport.h"
#include "Render/PRenderObject.h"

namespace {

SPTextEntry Entry(const std::string& font, float x, float y) {
    SPTextEntry entry;
    entry.object = new CPGameObject("text");
    CPRef<CPRenderObject> mesh = new CPRenderObject(entry.object.Get());
    entry.object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(mesh.Get()));
    entry.fontName = font;
    entry.x = x;
    entry.y = y;
    return entry;
}

// The x of each glyph quad's left edge.
std::vector<float> QuadLefts(const SPTextEntry& entry) {
    std::vector<float> lefts;
    const auto& vertices = static_cast<CPRenderObject*>(entry.object->GetRepresentation())->GetVertices();
    // Four vertices per glyph quad, so every fourth vertex starts a new quad.
    for (size_t i = 0; i < vertices.size(); i += 4)
        lefts.push_back(vertices[i].position.x);
    return lefts;
}

TEST(PEditBox, ShowsItsTextFollowedByTheCaret) {
    CTempDataFolder data;
    CTestFonts fonts(data);
    const SPTextEntry entry = Entry("f", 10.5f, 20.5f);
    {
        CPRef<CPEditBox> empty = new CPEditBox(entry, 5);
        EXPECT_EQ(empty->GetText(), "");
        EXPECT_EQ(QuadLefts(entry), (std::vector<float>{10.5f})) << "the caret alone";
        CPRef<CPEditBox> box = new CPEditBox(entry, 2, "abc");
        EXPECT_EQ(box->GetText(), "abc") << "the initial text is not cut to the limit";
        // All boxes share one entry, so each new box overwrites the mesh read here: three glyphs 6
        // apart from 10.5, then the caret at 28.5.
        EXPECT_EQ(QuadLefts(entry), (std::vector<float>{10.5f, 16.5f, 22.5f, 28.5f}));

        box->SetText("xyz");
        EXPECT_EQ(box->GetText(), "xy");
        EXPECT_EQ(QuadLefts(entry).size(), 3u);
        // A negative limit leaves no room for any text.
        CPRef<CPEditBox> none = new CPEditBox(entry, -1);
        none->SetText("abc");
        EXPECT_EQ(none->GetText(), "");
    }
    CollectGarbage();
}

}  // namespace
