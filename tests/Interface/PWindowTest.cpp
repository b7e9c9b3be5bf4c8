/*
 * Checks windows parsed from one text line against a texture of 256 x 128 unless told otherwise.
 * The position gets a -0.5 shift and may be moved by an anchor relative to 1024 x 768. The quad is
 * relative to the window's corner, with texture coordinates taken from the texture rectangle, and
 * its extent is also the hit area. ApplyAnchor is checked alone across screen sizes, SetGeometry
 * is checked to build the same kind of quad from arguments, and the mouse handlers are checked by
 * the messages a recording sink receives.
 */
#include "Interface/PWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Core/Base/PTextReader.h"
#include "InterfaceTestSupport.h"

namespace {

// A window parsed from one line on a 256 x 128 texture.
CPRef<CPWindow> Parsed(const std::string& line, CPInterface* owner = nullptr, float textureWidth = 256.0f,
                       float textureHeight = 128.0f) {
    CPRef<CPWindow> window = new CPWindow(owner);
    CPTextReader reader(line.data(), line.size());
    // Parsing must report success for every line used, including empty and junk ones.
    EXPECT_TRUE(window->Parse(reader, textureWidth, textureHeight));
    return window;
}

class PWindowTest : public ::testing::Test {
protected:
    void TearDown() override { CollectGarbage(); }
};

// Anchors shift by the screen's difference from 1024 x 768. At 1280 x 1024, rd adds 256 to both
// coordinates (1256, 956) and center adds half of that (1128, 828). At 800 x 600, rd subtracts 224
// and 168. Matching is case-sensitive, so "Center" and "" leave the point alone.
TEST_F(PWindowTest, AnchorsKeepTheDistanceFromTheirCornerOrEdge) {
    const struct {
        int width, height;
        const char* anchor;
        float wantX, wantY;
    } cases[] = {
        {1024, 768, "center", 1000, 700}, {1024, 768, "rd", 1000, 700}, {1024, 768, "cd", 1000, 700},
        {1280, 1024, "rd", 1256, 956},    {1280, 1024, "center", 1128, 828}, {1280, 1024, "cu", 1128, 700},
        {1280, 1024, "cd", 1128, 956},    {1280, 1024, "ru", 1256, 700},     {1280, 1024, "ld", 1000, 956},
        {1280, 1024, "lu", 1000, 700},    {1280, 1024, "Center", 1000, 700}, {1280, 1024, "", 1000, 700},
        {800, 600, "rd", 776, 532},       {800, 600, "center", 888, 616},    {800, 600, "ld", 1000, 532},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.anchor);
        SScreenSizeGuard size(c.width, c.height);
        float x = 1000.0f;
        float y = 700.0f;
        ApplyAnchor(x, y, c.anchor);
        EXPECT_EQ(x, c.wantX);
        EXPECT_EQ(y, c.wantY);
    }
}

TEST_F(PWindowTest, ParseReadsPositionSizeTextureVisibilityAndPlacement) {
    // At 1280 x 1024 with rd, 10 + 256 - 0.5 gives 265.5. "stretch" scales 1024 x 768 to the 800 x
    // 600 screen. Only a lowercase "false" hides the window, and a line without numbers gives -0.5
    // and zero size.
    const struct {
        const char* line;
        int width, height;
        const char* name;
        float x, y, w, h;
        bool isVisible;
    } cases[] = {
        {"panel 10,20,100,50,0,0,64,32", 1024, 768, "panel", 9.5f, 19.5f, 100, 50, true},
        {"panel 10,20,100,50,0,0,64,32,false", 1024, 768, "panel", 9.5f, 19.5f, 100, 50, false},
        {"panel 10,20,100,50,0,0,64,32,False", 1024, 768, "panel", 9.5f, 19.5f, 100, 50, true},
        {"panel 10,20,100,50,0,0,64,32,true", 1024, 768, "panel", 9.5f, 19.5f, 100, 50, true},
        {"panel 10,20,100,50,0,0,64,32,1,rd", 1280, 1024, "panel", 265.5f, 275.5f, 100, 50, true},
        {"panel 10,20,100,50,0,0,64,32,1,Center", 1280, 1024, "panel", 9.5f, 19.5f, 100, 50, true},
        {"back 0,0,1024,768,0,0,64,32,true,stretch", 800, 600, "back", -0.5f, -0.5f, 800, 600, true},
        // Only the first two space-separated fields count; a quoted value list may hold spaces.
        {"panel 10,20,100,50,0,0,64,32 ignored,words", 1024, 768, "panel", 9.5f, 19.5f, 100, 50, true},
        {"panel \"10, 20, 100, 50\"", 1024, 768, "panel", 9.5f, 19.5f, 100, 50, true},
        {"bare", 1024, 768, "bare", -0.5f, -0.5f, 0, 0, true},
        {"junk x,y,w", 1024, 768, "junk", -0.5f, -0.5f, 0, 0, true},
        {"", 1024, 768, "", -0.5f, -0.5f, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SScreenSizeGuard size(c.width, c.height);
        CPRef<CPWindow> window = Parsed(c.line);
        EXPECT_EQ(window->GetName(), c.name);
        EXPECT_EQ(window->GetX(), c.x);
        EXPECT_EQ(window->GetY(), c.y);
        EXPECT_EQ(window->IsVisible(), c.isVisible);
        const CPVertex* v = window->GetVertices();
        EXPECT_EQ(v[2].position.x, c.w);
        EXPECT_EQ(v[2].position.y, c.h);
    }
}

// Coordinates are texture position over texture size: 64/256 and 32/128 give 0.25, while
// (64+128)/256 and (32+64)/128 give 0.75.
TEST_F(PWindowTest, QuadSpansTheTextureRectangleAndHitsItsEdges) {
    CPRef<CPWindow> window = Parsed("panel 10,20,100,50,64,32,128,64");
    const CPVertex* v = window->GetVertices();
    const float want[4][4] = {{0, 0, 0.25f, 0.25f}, {100, 0, 0.75f, 0.25f}, {100, 50, 0.75f, 0.75f}, {0, 50, 0.25f, 0.75f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].position.x, want[i][0]);
        EXPECT_EQ(v[i].position.y, want[i][1]);
        EXPECT_EQ(v[i].position.z, 0.0f);
        EXPECT_EQ(v[i].u, want[i][2]);
        EXPECT_EQ(v[i].v, want[i][3]);
    }
    const uint16_t* indices = window->GetIndices();
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

    const struct {
        float x, y;
        bool hits;
    } points[] = {{9.5f, 19.5f, true}, {109.5f, 69.5f, true}, {50, 40, true}, {109.6f, 40, false},
                  {9.4f, 40, false},   {50, 69.6f, false},    {50, 19.4f, false}};
    // The hit area includes both edges, 9.5 to 109.5 and 19.5 to 69.5, and rejects points just
    // outside them.
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(window->HitTest(p.x, p.y), p.hits);
    }
    // The flags are the screen's business.
    window->SetVisible(false);
    window->SetEnabled(false);
    EXPECT_TRUE(window->HitTest(50, 40));
}

TEST_F(PWindowTest, ZeroTextureSizeGivesZeroCoordinatesOnThatAxis) {
    // Only u collapses to 0; v still runs from 8/64 to (8+16)/64 = 0.375.
    CPRef<CPWindow> window = Parsed("panel 0,0,10,10,8,8,16,16", nullptr, 0.0f, 64.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(window->GetVertices()[i].u, 0.0f);
        EXPECT_TRUE(std::isfinite(window->GetVertices()[i].v));
    }
    EXPECT_EQ(window->GetVertices()[2].v, 0.375f);
}

TEST_F(PWindowTest, SetGeometryShiftsByHalfAPixelWithoutAnchorAndShows) {
    SScreenSizeGuard size(1280, 1024);
    CPRef<CPWindow> window = new CPWindow(nullptr);
    window->SetVisible(false);
    // The texture is 256 x 128, the position 10,20, the size 30 x 40, and the texture rectangle
    // 64,32,64,32, which gives u = (64+64)/256 = 0.5.
    EXPECT_TRUE(window->SetGeometry("bar", 256, 128, 10, 20, 30, 40, 64, 32, 64, 32));
    EXPECT_EQ(window->GetName(), "bar");
    EXPECT_EQ(window->GetX(), 9.5f);
    EXPECT_EQ(window->GetY(), 19.5f);
    // SetGeometry shows the window again, even though it was hidden before the call.
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->GetVertices()[2].position.x, 30.0f);
    EXPECT_EQ(window->GetVertices()[2].u, 0.5f);
    EXPECT_EQ(window->GetVertices()[2].v, 0.5f);
}

TEST_F(PWindowTest, MouseEventsOfAPlainWindow) {
    CRecordingSink sink;
    CPRef<CPInterface> screen = ScreenFromText(ScreenHeader());
    CPRef<CPWindow> window = Parsed("panel 100,200,50,50,0,0,1,1", screen.Get());
    // Over and out return false yet still send their messages to the sink; a press sends nothing.
    EXPECT_FALSE(window->OnMouseOver(1, 2));
    EXPECT_FALSE(window->OnMouseOut(1, 2));
    EXPECT_FALSE(window->OnMouseDown(0, 120, 220));
    // Any button released over the window reports it with the point; off it, nothing.
    EXPECT_FALSE(window->OnMouseUp(1, 100, 200));
    EXPECT_FALSE(window->OnMouseUp(0, 120.25f, 220.5f));
    // A release at 10,10 lies off the window and sends nothing.
    EXPECT_FALSE(window->OnMouseUp(0, 10, 10));
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"interface mouse_window_over panel",
                                                      "interface mouse_window_out panel",
                                                      "to - window panel,100.00,200.00",
                                                      "to - window panel,120.25,220.50"}));
    // Without an owner the screen's own events have nowhere to go.
    CPRef<CPWindow> orphan = Parsed("lost 0,0,10,10,0,0,1,1");
    orphan->OnMouseUp(0, 5, 5);
    EXPECT_TRUE(sink.Take().empty());
}

}  // namespace
