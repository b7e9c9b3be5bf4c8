/*
 * Tests of the button control: reading its three looks (normal, hovered, pressed) from text lines,
 * the states and commands its mouse handlers produce, where it is drawn versus hit, and how
 * enabling and hiding reset it. Buttons belong to a screen named "menu" with no script, so
 * commands sent to its script are recorded as "to - ...".
 */
#include "Interface/PButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Base/PTextReader.h"
#include "InterfaceTestSupport.h"
#include "Render/PRenderObject.h"

namespace {

using Lines = std::vector<std::string>;

// Made visible before parsing, so the visibility afterwards shows what the lines did; texture
// coordinates are measured against the 100 by 100 given here (a texture x of 10 gives u 0.1).
CPRef<CPButton> Parsed(const std::string& lines, CPInterface* owner) {
    CPRef<CPButton> button = new CPButton(owner);
    button->SetVisible(true);
    CPTextReader reader(lines.data(), lines.size());
    EXPECT_TRUE(button->Parse(reader, 100.0f, 100.0f));
    return button;
}

class PButtonTest : public ::testing::Test {
protected:
    // The screen reference is dropped first so garbage collection can reclaim the screen and its
    // buttons before the next test.
    void TearDown() override {
        m_screen = nullptr;
        CollectGarbage();
    }

    CRecordingSink m_sink;
    SScreenSizeGuard m_size{1024, 768};
    CPRef<CPInterface> m_screen = ScreenFromText(ScreenHeader(), "menu");
};

TEST_F(PButtonTest, ParseTakesNameAndPositionFromTheNormalLook) {
    CPRef<CPButton> button =
        Parsed("ok 10,20,100,30,0,0,10,10\n"
               "other 50,60,80,40,10,0,10,10,false\n"
               "third 70,80,60,20,20,0,10,10,false,rd\n",
               m_screen.Get());
    EXPECT_EQ(button->GetName(), "ok");
    // The normal look's x of 10 is expected as 9.5, half a pixel to the left, and y 20 as 19.5.
    EXPECT_EQ(button->GetX(), 9.5f);
    EXPECT_EQ(button->GetY(), 19.5f);
    EXPECT_TRUE(button->IsVisible()) << "\"false\" on a later line hides only that look";
    EXPECT_FALSE(button->GetLook(CPButton::STATE_HOVERED)->IsVisible());
    EXPECT_EQ(button->GetState(), CPButton::STATE_NORMAL);
    EXPECT_EQ(button->GetVertices()[2].position.x, 100.0f);
    EXPECT_EQ(button->GetLook(CPButton::STATE_HOVERED)->GetName(), "other");

    CPRef<CPButton> hidden = Parsed("gone 10,20,100,30,0,0,10,10,false\nx 0,0,1,1\ny 0,0,1,1\n", m_screen.Get());
    EXPECT_FALSE(hidden->IsVisible());
}

TEST_F(PButtonTest, StateMachineAndItsCommands) {
    // The pressed look lies elsewhere: a release is tested against the look being shown.
    CPRef<CPButton> button =
        Parsed("ok 10,10,100,20,0,0,10,10\n"
               "ok 10,10,100,20,10,0,10,10\n"
               "ok 300,10,100,20,20,0,10,10\n",
               m_screen.Get());
    enum EEvent { OVER, OUT, DOWN, UP };
    const struct {
        const char* name;
        std::vector<EEvent> before;
        EEvent event;
        int mouseButton;
        float x, y;
        bool wantRebuild;
        int wantState;
        // wantRebuild is the handler's return value; right-button events return false and leave
        // the state unchanged.
        Lines wantCommands;
    } cases[] = {
        {"over", {}, OVER, 0, 0, 0, true, 1, {"interface mouse_button_over ok"}},
        {"out", {OVER}, OUT, 0, 0, 0, true, 0, {"interface mouse_button_out ok"}},
        {"left down", {OVER}, DOWN, 0, 0, 0, true, 2, {"to - button_down ok"}},
        {"right down", {OVER}, DOWN, 1, 0, 0, false, 1, {}},
        {"left up on the pressed look", {DOWN}, UP, 0, 350, 20, true, 1, {"to - button ok"}},
        {"left up on the normal look only", {DOWN}, UP, 0, 50, 20, true, 0, {}},
        {"left up without a press, on the normal look", {}, UP, 0, 50, 20, true, 1, {"to - button ok"}},
        {"right up", {DOWN}, UP, 1, 350, 20, false, 2, {}},
    };
    // The pressed look spans 300 to 400 across, so a left release at (350, 20) is a click that
    // returns to hovered, while at (50, 20) only the normal look is hit and the press ends without
    // a command.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        button->SetVisible(true);
        auto apply = [&](EEvent event, int mouseButton, float x, float y) {
            switch (event) {
                case OVER: return button->OnMouseOver(x, y);
                case OUT: return button->OnMouseOut(x, y);
                case DOWN: return button->OnMouseDown(mouseButton, x, y);
                case UP: return button->OnMouseUp(mouseButton, x, y);
            }
            return false;
        };
        for (EEvent event : c.before)
            apply(event, 0, 0, 0);
        // Drops the commands of the setup events so only the tested event's commands are compared.
        m_sink.Take();
        EXPECT_EQ(apply(c.event, c.mouseButton, c.x, c.y), c.wantRebuild);
        EXPECT_EQ(button->GetState(), c.wantState);
        EXPECT_EQ(m_sink.Take(), c.wantCommands);
    }
}

TEST_F(PButtonTest, DrawnAtItsOwnPositionButHitWhereTheCurrentLookLies) {
    CPRef<CPButton> button =
        Parsed("ok 10,10,100,20,0,0,10,10\n"
               "ok 500,500,100,20,10,0,10,10\n"
               "ok 10,10,100,20,20,0,10,10\n",
               m_screen.Get());
    button->OnMouseOver(0, 0);
    EXPECT_EQ(button->GetX(), 9.5f);
    EXPECT_EQ(button->GetVertices()[0].u, 0.1f) << "the hovered look's texture rectangle";
    // The hovered look spans 500 to 600 across and 500 to 520 down, so (550, 510) hits while (50,
    // 20), inside the drawn normal look, misses.
    EXPECT_FALSE(button->HitTest(50, 20));
    EXPECT_TRUE(button->HitTest(550, 510));
}

TEST_F(PButtonTest, SetEnabledAndSetVisibleReturnToTheNormalLook) {
    CPRef<CPButton> button = Parsed("ok 10,10,100,20,0,0,10,10\nok 10,10,100,20,10,0,10,10\nok 10,10,100,20,20,0,10,10\n",
                                    m_screen.Get());
    button->OnMouseOver(0, 0);
    button->SetEnabled(false);
    EXPECT_EQ(button->GetState(), CPButton::STATE_NORMAL);
    EXPECT_FALSE(button->IsEnabled());
    // A press while disabled must not leave the button pressed once it is enabled again.
    button->OnMouseDown(0, 0, 0);
    button->SetEnabled(true);
    EXPECT_EQ(button->GetState(), CPButton::STATE_NORMAL);
    button->OnMouseOver(0, 0);
    button->SetVisible(false);
    EXPECT_EQ(button->GetState(), CPButton::STATE_NORMAL);
    EXPECT_FALSE(button->IsVisible());
}

TEST_F(PButtonTest, SetEnabledRebuildsTheOwnersQuadsInTheNormalLook) {
    CPRef<CPInterface> screen = ScreenFromText(
        ScreenHeader() + ButtonBlock("ok 10,10,100,20,0,0,10,10", "ok 10,10,100,20,10,0,10,10", "ok 10,10,100,20,20,0,10,10"));
    CPButton* button = static_cast<CPButton*>(screen->FindControl("ok"));
    ASSERT_NE(button, nullptr);
    button->OnMouseOver(0, 0);
    screen->RebuildQuads();
    // The screen texture is 256 wide, so the hovered look's texture x of 10 gives u 10/256;
    // SetEnabled then rebuilds the owner's quads without another RebuildQuads call.
    EXPECT_EQ(screen->GetQuads()->GetVertices()[0].u, 10.0f / 256.0f);
    button->SetEnabled(false);
    EXPECT_EQ(screen->GetQuads()->GetVertices()[0].u, 0.0f);
}

}  // namespace
