#pragma once
#include <string>

#include "Core/Base/PRef.h"
#include "Interface/PWindow.h"

// A window with three looks, each a window of its own read from its own line: normal, hovered
// and pressed. The current state picks the look that is drawn and hit. The button's name,
// position and visible flag come from the normal look's line; the visible flags and placement
// words of the other two lines affect only their own windows.
//
// Drawing and hitting differ on purpose: the screen draws the current look's quad at the
// button's own position (the normal look's), but the hit test is the current look's own, at
// that look's position. Scripts lay their looks out with this in mind.
//
// State machine (the return value asks the screen to rebuild its quads):
// - OnMouseOver: hovered, "mouse_button_over" with the name to the category "interface"; true.
// - OnMouseOut: normal, "mouse_button_out" likewise; true.
// - OnMouseDown with button 0: pressed, "button_down" with the name to the screen's script
//   (the release acts whatever went before it; a script that takes only presses made while
//   it listened tells them apart by this); true. Other buttons: nothing; false.
// - OnMouseUp with button 0: on the current look, hovered and "button" with the name to the
//   screen's script; off it, normal; true either way. Other buttons: nothing; false.
// - SetVisible, SetEnabled, Parse: normal.
class CPButton : public CPWindow {
public:
    enum EState { STATE_NORMAL = 0, STATE_HOVERED = 1, STATE_PRESSED = 2, STATE_COUNT = 3 };

    // No looks until Parse: until then the button draws and hits its own (empty) quad.
    explicit CPButton(CPInterface* owner);
    ~CPButton() override;

    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPButton"; }

    // Normal state and the owner's RebuildQuads, then the flag.
    void SetEnabled(bool isEnabled) override;
    bool HitTest(float x, float y) const override;
    // Reads three window lines (normal, hovered, pressed) into three new windows of the same
    // owner, then takes the normal look's visible flag, name and position. Returns true.
    bool Parse(CPTextReader& reader, float textureWidth, float textureHeight) override;
    const CPVertex* GetVertices() const override;
    const uint16_t* GetIndices() const override;
    // Normal state, then the flag.
    void SetVisible(bool isVisible) override;
    bool OnMouseOver(float x, float y) override;
    bool OnMouseOut(float x, float y) override;
    bool OnMouseDown(int button, float x, float y) override;
    bool OnMouseUp(int button, float x, float y) override;

    int GetState() const { return m_state; }
    // Null before Parse.
    CPWindow* GetLook(int state) const { return m_looks[state].Get(); }

private:
    // The window of the current state; the button itself before Parse.
    const CPWindow& CurrentLook() const;

    CPRef<CPWindow> m_looks[STATE_COUNT];
    int m_state = STATE_NORMAL;
};
