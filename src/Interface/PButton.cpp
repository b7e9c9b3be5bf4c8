/*
 * Implements the three-look button. Parse creates the looks and the mouse handlers move the state.
 * Drawing and hit tests go to the look of the current state, falling back to the button's own
 * window before Parse.
 */
#include "Interface/PButton.h"

#include "Interface/PInterface.h"

CPButton::CPButton(CPInterface* owner) : CPWindow(owner) {}

CPButton::~CPButton() {
    // Clearing each reference gives up the button's hold on that look.
    for (CPRef<CPWindow>& look : m_looks)
        look = nullptr;
}

const CPWindow& CPButton::CurrentLook() const {
    const CPWindow* look = m_looks[m_state].Get();
    return look ? *look : *this;
}

void CPButton::SetEnabled(bool isEnabled) {
    // The state resets before the owner rebuilds its quads, so the rebuild uses the normal look.
    m_state = STATE_NORMAL;
    if (m_owner)
        m_owner->RebuildQuads();
    CPWindow::SetEnabled(isEnabled);
}

bool CPButton::HitTest(float x, float y) const {
    const CPWindow& look = CurrentLook();
    // Calling look.HitTest on the button itself would dispatch back here without end, so that case
    // goes to the base class.
    return &look == this ? CPWindow::HitTest(x, y) : look.HitTest(x, y);
}

bool CPButton::Parse(CPTextReader& reader, float textureWidth, float textureHeight) {
    m_state = STATE_NORMAL;
    for (CPRef<CPWindow>& look : m_looks) {
        // Each new look reads the next line, in state order: normal, hovered, pressed.
        look = new CPWindow(m_owner);
        look->Parse(reader, textureWidth, textureHeight);
    }
    const CPWindow& normal = *m_looks[STATE_NORMAL];
    SetVisible(normal.IsVisible());
    m_name = normal.GetName();
    m_x = normal.GetX();
    m_y = normal.GetY();
    return true;
}

const CPVertex* CPButton::GetVertices() const {
    const CPWindow& look = CurrentLook();
    return &look == this ? CPWindow::GetVertices() : look.GetVertices();
}

const uint16_t* CPButton::GetIndices() const {
    const CPWindow& look = CurrentLook();
    return &look == this ? CPWindow::GetIndices() : look.GetIndices();
}

void CPButton::SetVisible(bool isVisible) {
    m_state = STATE_NORMAL;
    CPWindow::SetVisible(isVisible);
}

bool CPButton::OnMouseOver(float, float) {
    m_state = STATE_HOVERED;
    SendCategoryEvent("mouse_button_over");
    return true;
}

bool CPButton::OnMouseOut(float, float) {
    m_state = STATE_NORMAL;
    SendCategoryEvent("mouse_button_out");
    return true;
}

bool CPButton::OnMouseDown(int button, float, float) {
    if (button != 0)
        return false;
    m_state = STATE_PRESSED;
    SendToOwnerScript("button_down", m_name);
    return true;
}

bool CPButton::OnMouseUp(int button, float x, float y) {
    if (button != 0)
        return false;
    // Tested against the current look, which is the pressed one after a press, so a release sends
    // "button" only when it is over that look.
    if (HitTest(x, y)) {
        m_state = STATE_HOVERED;
        SendToOwnerScript("button", m_name);
    } else {
        m_state = STATE_NORMAL;
    }
    return true;
}
