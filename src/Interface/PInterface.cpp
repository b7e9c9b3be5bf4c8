/*
 * Builds interface screens from .int files and routes input to them. Load or LoadFromMemory parses
 * a header (script, texture, light, effect) and then blocks that fill the name tables, the
 * file-ordered control list and the button focus list; text lines and edit boxes become child
 * objects whose glyphs come from the font manager. RebuildQuads copies the visible controls' quads
 * into the screen's one mesh, and hover, focus and click handlers call it again when a control
 * reports a change. Each screen adds itself to g_interfaces on construction, and the free
 * Broadcast functions walk that list newest first. The hovered control is the shared state:
 * TrackHover sets it, keyboard focus moves it through HoverAt, and the press, click, lock and
 * deselect paths act on it.
 */
#include "Interface/PInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Core/Base/PBoundingBox.h"
#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PStringHelpers.h"
#include "Core/Base/PTextReader.h"
#include "Core/Base/PTokenizer.h"
#include "Input/NInput.h"
#include "Interface/PButton.h"
#include "Interface/PEditBox.h"
#include "Interface/PFontManager.h"
#include "Interface/PInterfaceCommandSink.h"
#include "Interface/PWindow.h"
#include "Level/Data/PGameData.h"
#include "Platform/System/PathResolver.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderObject.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptManager.h"

// Raw pointers: each screen's constructor appends it and its destructor removes it, so an entry
// lives exactly as long as its screen.
std::list<CPInterface*> g_interfaces;

namespace {

// Load joins folder, name and suffix: the name "menu" reads "Data\Interface\menu1024.int".
constexpr const char* INTERFACE_FOLDER = "Data\\Interface\\";
// Screens are laid out for 1024 x 768 only; anchors move them to the real screen.
constexpr const char* FILE_SUFFIX = "1024.int";
// Chosen by LoadFromMemory when the effect field is not "smooth"; cursors use it on every screen.
constexpr const char* EFFECT = "interface.fx";
constexpr const char* SMOOTH_EFFECT = "interface2.fx";
// Past this many queued lights QueueDraw drops the screen's light, but the screen itself is still
// queued.
constexpr int MAX_QUEUED_LIGHTS = 30;
constexpr float LIGHT_RANGE = 10000.0f;

// A short definition line yields empty fields here instead of an out-of-range access; the static
// empty string outlives every caller's reference.
const std::string& Field(const std::vector<std::string>& fields, size_t index) {
    static const std::string empty;
    return index < fields.size() ? fields[index] : empty;
}

// A child whose mesh carries glyph quads in screen pixels (it stays at the origin).
CPRef<CPGameObject> NewTextObject() {
    CPRef<CPGameObject> object = new CPGameObject("text");
    CPRef<CPRenderObject> mesh = new CPRenderObject(object.Get());
    object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(mesh.Get()));
    return object;
}

// Without a material library this returns null and the mesh stays without material; layerKey is
// the render layer, e.g. 200 + 3 = 203 for quads of layer 3.
CPRef<CPMaterial> InterfaceMaterial(int layerKey, const char* effect, const std::string& texture) {
    CPMaterialLibrary* library = CPMaterialLibrary::GetInstance();
    return library ? library->GetMaterial(layerKey, effect, {texture}) : nullptr;
}

}  // namespace

CPInterface::CPInterface() : CPGameObject("Interface") {
    // The quads mesh is both held in m_quads and installed as the representation; RebuildQuads
    // writes into it in place.
    m_quads = new CPRenderObject(this);
    SetRepresentation(REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(m_quads.Get()));
    g_interfaces.push_back(this);
}

CPInterface::~CPInterface() {
    // Leaving the list first keeps broadcasts from reaching a screen whose tables are being
    // cleared.
    g_interfaces.remove(this);
    m_hovered = nullptr;
    m_cursor = nullptr;
    m_cursors.clear();
    m_texts.clear();
    m_editBoxes.clear();
    m_focusList.clear();
    m_controls.clear();
    m_controlsByName.clear();
    m_quads = nullptr;
}

// --- Loading

void CPInterface::Load(const std::string& name, int layer) {
    // Named before the check so the warning and GetClassName carry the requested name even when
    // the screen stays empty.
    SetName(name);
    // Scripts choose the name, and it becomes part of a path.
    if (!name.empty() && !IsContainedFileName(name)) {
        LogWarning("Interface", "%s: the screen name leaves the interface folder, screen left empty",
                   QuoteForLog(name).c_str());
        // With no controls this sizes the quads mesh to zero quads.
        RebuildQuads();
        return;
    }
    CPInputFile file(INTERFACE_FOLDER + name + FILE_SUFFIX, false);
    if (FAILED(file.Load())) {
        LogWarning("Interface", "%s cannot be read, screen left empty", QuoteForLog(name + FILE_SUFFIX).c_str());
        RebuildQuads();
        return;
    }
    LoadFromMemory(name, layer, file.GetData(), file.GetSize());
}

void CPInterface::LoadFromMemory(const std::string& name, int layer, const void* data, std::size_t size) {
    SetName(name);
    CPTextReader reader(data, size);
    std::string texture;
    float textureWidth = 0.0f;
    float textureHeight = 0.0f;
    bool isSmooth = false;
    ParseHeader(reader, texture, textureWidth, textureHeight, isSmooth);
    m_quads->SetMaterial(InterfaceMaterial(QUADS_LAYER_BASE + layer, isSmooth ? SMOOTH_EFFECT : EFFECT, texture));

    std::string line;
    while (reader.ReadLine(line)) {
        StringToLower(line);
        if (line == "window") {
            CPRef<CPWindow> window = new CPWindow(this);
            window->SetVisible(true);
            window->Parse(reader, textureWidth, textureHeight);
            // Only the exact lower-case name makes the cursor; the window itself is dropped.
            if (window->GetName() == "cursor") {
                AddCursor(*window, texture);
            } else {
                // A duplicate name overwrites only the table entry; m_controls keeps both, so both
                // are drawn and hit-tested while FindControl returns the later one.
                m_controlsByName[window->GetName()] = window;
                m_controls.push_back(window);
            }
        } else if (line == "button") {
            CPRef<CPButton> button = new CPButton(this);
            button->SetVisible(true);
            button->Parse(reader, textureWidth, textureHeight);
            m_controlsByName[button->GetName()] = button;
            m_controls.push_back(button);
            // Only buttons enter the focus list, so keyboard focus and PressFocused never land on
            // a window.
            m_focusList.push_back(button);
        } else if (line == "textedit") {
            AddEditBox(reader);
        } else if (line == "text") {
            AddText(reader);
        }
        // Any other line is skipped; the next one is taken as a keyword line again.
    }
    // One rebuild after parsing places every visible control's quad.
    RebuildQuads();
}

void CPInterface::ParseHeader(CPTextReader& reader, std::string& texture, float& textureWidth,
                              float& textureHeight, bool& isSmooth) {
    std::string line;
    reader.ReadLine(line);
    // Without a script manager the screen gets no script and its script commands reach no one.
    if (g_scriptManager) {
        // No script of that name: the screen's own commands are dropped.
        if (CPRef<CPLuaScript> script = g_scriptManager->GetScript(line))
            SetScript(script);
    }

    reader.ReadLine(line);
    const std::vector<std::string> textureFields = CPTokenizer::Split(line, ",", true);
    texture = Field(textureFields, 0);
    textureWidth = FieldAsFloat(textureFields, 1);
    textureHeight = FieldAsFloat(textureFields, 2);
    // A zero size is only reported; parsing goes on with that size.
    if (textureWidth == 0.0f || textureHeight == 0.0f)
        LogWarning("Interface", "%s: texture size %gx%g, texture coordinates of 0 on that axis",
                   QuoteForLog(GetName()).c_str(), static_cast<double>(textureWidth),
                   static_cast<double>(textureHeight));

    reader.ReadLine(line);
    const std::vector<std::string> lightFields = CPTokenizer::Split(line, ",", true);
    // Field 0, the label, is not read. The match is case-sensitive: "On" gives no light.
    m_hasLight = Field(lightFields, 1) == "on";
    if (m_hasLight) {
        // Zeroing first leaves every light member not set below at zero.
        m_light = D3DLIGHT9{};
        m_light.Type = D3DLIGHT_DIRECTIONAL;
        // Colour comes from fields 5 to 7 and direction from 2 to 4; a missing field reads through
        // Field as an empty string.
        m_light.Diffuse = D3DXCOLOR(FieldAsFloat(lightFields, 5), FieldAsFloat(lightFields, 6),
                                    FieldAsFloat(lightFields, 7), 0.0f);
        m_light.Specular = m_light.Diffuse;
        m_light.Ambient = D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
        m_light.Direction = D3DXVECTOR3(FieldAsFloat(lightFields, 2), FieldAsFloat(lightFields, 3),
                                        FieldAsFloat(lightFields, 4));
        m_light.Range = LIGHT_RANGE;
    }
    // The effect field is read whether or not the light is on.
    isSmooth = Field(lightFields, 8) == "smooth";
}

void CPInterface::AddCursor(const CPWindow& window, const std::string& texture) {
    CPRef<CPGameObject> cursor = new CPGameObject("cursor");
    CPRef<CPRenderObject> mesh = new CPRenderObject(cursor.Get());
    cursor->SetRepresentation(REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(mesh.Get()));
    // The quad is relative to the window's corner, so the object's position is the tip.
    const CPVertex* vertices = window.GetVertices();
    const uint16_t* indices = window.GetIndices();
    mesh->GetVertices().assign(vertices, vertices + CPWindow::VERTEX_COUNT);
    mesh->GetIndices().assign(indices, indices + CPWindow::INDEX_COUNT);
    mesh->GetWorldVertices() = mesh->GetVertices();

    // Spanned by the top-left and bottom-left corners: no width.
    const D3DXVECTOR3& top = vertices[0].position;
    const D3DXVECTOR3& bottom = vertices[3].position;
    // E.g. top (0, 0, 0) and bottom (0, 32, 0) give centre (0, 16, 0) and half-extents (0, 16, 0).
    cursor->AddCollisionBox(CPBoundingBox(D3DXVECTOR3((top.x + bottom.x) * 0.5f, (top.y + bottom.y) * 0.5f,
                                                      (top.z + bottom.z) * 0.5f),
                                          D3DXVECTOR3((bottom.x - top.x) * 0.5f, (bottom.y - top.y) * 0.5f,
                                                      (bottom.z - top.z) * 0.5f)));
    // Cursors always filter by point, also on a smooth screen.
    mesh->SetMaterial(InterfaceMaterial(CURSOR_LAYER, EFFECT, texture));

    // A later cursor replaces this one as current and by name; this one stays a child.
    m_cursor = cursor;
    AddChild(cursor);
    // Every cursor from a file goes under the key "cursor", so SetCursor("cursor") picks the last
    // one loaded.
    m_cursors["cursor"] = cursor;
}

void CPInterface::AddEditBox(CPTextReader& reader) {
    std::string name;
    std::vector<std::string> values;
    ReadDefinition(reader, name, values);
    SPTextEntry entry;
    entry.object = NewTextObject();
    // Fields: 0 x, 1 y, 2 font, 3 limit, 4 anchor, 5 initial text. The half-pixel offset is added
    // before the anchor moves the position.
    entry.x = FieldAsFloat(values, 0) + 0.5f;
    entry.y = FieldAsFloat(values, 1) + 0.5f;
    entry.fontName = Field(values, 2);
    // atoi reads an empty or non-numeric limit as 0.
    const int limit = std::atoi(Field(values, 3).c_str());
    if (values.size() > 4)
        ApplyAnchor(entry.x, entry.y, values[4]);
    // The initial text can only follow an anchor field. The box builds its glyphs itself.
    CPRef<CPEditBox> box = values.size() > 5 ? new CPEditBox(entry, limit, values[5]) : new CPEditBox(entry, limit);
    m_editBoxes[name] = box;
    AddChild(entry.object);
    // Registering the same entry in m_texts lets FindText reach the edit box's text part by the
    // box's name.
    m_texts[name] = entry;
}

void CPInterface::AddText(CPTextReader& reader) {
    std::string name;
    std::vector<std::string> values;
    ReadDefinition(reader, name, values);
    SPTextEntry entry;
    entry.object = NewTextObject();
    // Unlike textedit, the font comes first: 0 font, 1 x, 2 y, 3 string key, 4 anchor.
    entry.fontName = Field(values, 0);
    entry.x = FieldAsFloat(values, 1) + 0.5f;
    entry.y = FieldAsFloat(values, 2) + 0.5f;
    if (values.size() > 4)
        ApplyAnchor(entry.x, entry.y, values[4]);
    // The entry keeps an empty text: the string shown is not stored.
    m_texts[name] = entry;
    AddChild(entry.object);
    CPGameData* gameData = CPGameData::GetInstance();
    // Without game data the line is built with an empty text.
    const std::string text = gameData ? gameData->GetString(Field(values, 3)) : std::string();
    // Goes through the free BuildText, which builds nothing once the font manager is gone.
    BuildText(entry.object, entry.x, entry.y, entry.fontName, text);
}

// --- Drawing

void CPInterface::RebuildQuads() {
    std::vector<CPVertex>& vertices = m_quads->GetVertices();
    std::vector<uint16_t>& indices = m_quads->GetIndices();
    size_t drawn = 0;
    for (const CPRef<CPWindow>& control : m_controls)
        drawn += control->IsVisible();
    // The cap keeps every vertex index a control's quad can produce within 16 bits.
    if (drawn > static_cast<size_t>(MAX_DRAWN_CONTROLS)) {
        LogWarning("Interface", "%s: %zu visible controls, only the first %d drawn", QuoteForLog(GetName()).c_str(),
                   drawn, MAX_DRAWN_CONTROLS);
        drawn = MAX_DRAWN_CONTROLS;
    }
    // Sized once and written in place: scripts rebuild on every change and the mouse on every
    // move over a button.
    vertices.resize(drawn * CPWindow::VERTEX_COUNT);
    indices.resize(drawn * CPWindow::INDEX_COUNT);
    size_t k = 0;
    for (const CPRef<CPWindow>& control : m_controls) {
        // Stopping at the capped count keeps the writes inside the resized buffers; later visible
        // controls are left out.
        if (k == drawn)
            break;
        if (!control->IsVisible())
            continue;
        const CPVertex* source = control->GetVertices();
        const uint16_t* sourceIndices = control->GetIndices();
        CPVertex* target = &vertices[k * CPWindow::VERTEX_COUNT];
        const float x = control->GetX();
        const float y = control->GetY();
        for (int i = 0; i < CPWindow::VERTEX_COUNT; ++i) {
            target[i] = source[i];
            // Only x and y are shifted; z stays as the control defined it.
            target[i].position.x += x;
            target[i].position.y += y;
        }
        uint16_t* targetIndices = &indices[k * CPWindow::INDEX_COUNT];
        // Each quad's indices are shifted past the earlier quads' vertices: the third drawn
        // control (k = 2) adds 2 × VERTEX_COUNT.
        const auto base = static_cast<uint16_t>(k * CPWindow::VERTEX_COUNT);
        for (int i = 0; i < CPWindow::INDEX_COUNT; ++i)
            targetIndices[i] = static_cast<uint16_t>(sourceIndices[i] + base);
        ++k;
    }
    // The world vertices are set equal to the local ones with no transform applied here.
    m_quads->GetWorldVertices() = vertices;
}

void CPInterface::QueueDraw() {
    CPRender* render = CPRender::GetInstance();
    if (!render)
        return;
    // The light is queued before the objects and only while the renderer's queue has room.
    if (m_hasLight && render->GetQueuedLightCount() < MAX_QUEUED_LIGHTS)
        render->QueueLight(m_light);
    // Hands over the whole object tree, so texts and cursors are queued with the quads; without a
    // render block nothing is queued.
    if (CPRef<CPRenderBlock> block = render->GetRenderBlock())
        block->AddObjectTree(CPRef<CPGameObject>(this));
}

// --- Activation

void CPInterface::Activate(int priority) {
    m_isScreenActive = true;
    // Stays (0, 0) without an input task.
    int x = 0;
    int y = 0;
    if (g_input)
        g_input->GetCursorPos(x, y);
    // Before the object's activation: the screen's own script is not running yet, so it does
    // not receive this replay.
    BroadcastMouseMove(static_cast<float>(x), static_cast<float>(y));
    CPGameObject::Activate(priority);
}

void CPInterface::SilentActivate(int priority) {
    m_isScreenActive = true;
    CPGameObject::Activate(priority);
}

void CPInterface::Deactivate() {
    m_isScreenActive = false;
    CPGameObject::Deactivate();
}

// --- Keyboard

bool CPInterface::IsInFocusList(const CPWindow* control) const {
    // A linear scan; a null control is never in the list.
    return control && std::any_of(m_focusList.begin(), m_focusList.end(),
                                  [control](const CPRef<CPWindow>& entry) { return entry.Get() == control; });
}

void CPInterface::FocusNext() {
    if (!m_isScreenActive || m_focusList.empty())
        return;
    // Disabled or hidden buttons are passed over by focus moves.
    auto qualifies = [](const CPRef<CPWindow>& control) { return control->IsEnabled() && control->IsVisible(); };
    const auto focused = std::find(m_focusList.begin(), m_focusList.end(), m_hovered);
    // A hovered window is not in the focus list, so it is treated as no focus.
    if (m_hovered && focused != m_focusList.end()) {
        // From the one after the focused button round to the focused button itself.
        const size_t start = static_cast<size_t>(focused - m_focusList.begin());
        // Steps run 1 through size, so the last one reaches the focused button itself: with 4
        // buttons and index 2 focused, the order is 3, 0, 1, 2.
        for (size_t step = 1; step <= m_focusList.size(); ++step) {
            const CPRef<CPWindow> control = m_focusList[(start + step) % m_focusList.size()];
            if (qualifies(control)) {
                // HoverAt hit-tests topmost first, so an overlapping later control at that point
                // takes the hover instead.
                HoverAt(control->GetX() + 1.0f, control->GetY() + 1.0f);
                return;
            }
        }
        // No button qualifies: the focus stays where it was.
        return;
    }
    // No focus yet: the first button is reached at (x + 1, y + 1), a later one at (x + 2, y).
    if (qualifies(m_focusList.front())) {
        const CPRef<CPWindow> control = m_focusList.front();
        HoverAt(control->GetX() + 1.0f, control->GetY() + 1.0f);
        return;
    }
    for (size_t i = 1; i < m_focusList.size(); ++i) {
        const CPRef<CPWindow> control = m_focusList[i];
        if (qualifies(control)) {
            HoverAt(control->GetX() + 2.0f, control->GetY());
            return;
        }
    }
}

void CPInterface::FocusPrevious() {
    if (!m_isScreenActive || m_focusList.empty())
        return;
    auto qualifies = [](const CPRef<CPWindow>& control) { return control->IsEnabled() && control->IsVisible(); };
    const size_t count = m_focusList.size();
    const auto focused = std::find(m_focusList.begin(), m_focusList.end(), m_hovered);
    if (m_hovered && focused != m_focusList.end()) {
        const size_t start = static_cast<size_t>(focused - m_focusList.begin());
        for (size_t step = 1; step <= count; ++step) {
            // Adding count before subtracting keeps the unsigned index from wrapping: count 4,
            // start 0, step 1 gives 3.
            const CPRef<CPWindow> control = m_focusList[(start + count - step) % count];
            if (qualifies(control)) {
                HoverAt(control->GetX() + 1.0f, control->GetY() + 1.0f);
                return;
            }
        }
        return;
    }
    // No focus yet: from the last button backwards, every one reached at (x + 2, y).
    for (size_t i = count; i-- > 0;) {
        const CPRef<CPWindow> control = m_focusList[i];
        if (qualifies(control)) {
            HoverAt(control->GetX() + 2.0f, control->GetY());
            return;
        }
    }
}

void CPInterface::SendToScript(const char* command) {
    // An inactive screen drops the command.
    if (m_isScreenActive)
        GetInterfaceCommandSink()->SendCommandByObject(GetScript().Get(), command, std::string());
}

void CPInterface::SendMenuUp() { SendToScript("menu_up"); }
void CPInterface::SendMenuDown() { SendToScript("menu_down"); }
void CPInterface::SendMenuLeft() { SendToScript("menu_left"); }
void CPInterface::SendMenuRight() { SendToScript("menu_right"); }

void CPInterface::ActOnFocused(bool isDown) {
    if (!m_isScreenActive || !IsInFocusList(m_hovered.Get()))
        return;
    // Held: the control's event may reach code that changes the hover.
    const CPRef<CPWindow> control = m_hovered;
    // One pixel inside the control's top-left corner, the point FocusNext moves the hover to.
    const float x = control->GetX() + 1.0f;
    const float y = control->GetY() + 1.0f;
    // The mesh is rebuilt only when the control reports a change in its look.
    if (isDown ? control->OnMouseDown(0, x, y) : control->OnMouseUp(0, x, y))
        RebuildQuads();
}

void CPInterface::PressFocused() { ActOnFocused(true); }
void CPInterface::ReleaseFocused() { ActOnFocused(false); }

// --- Mouse

void CPInterface::TrackHover(float x, float y, bool keepsWindow) {
    bool isChanged = false;
    // The hover is cleared before the mouse-out so handlers see no hovered control; only this path
    // sets isChanged.
    if (m_hovered && !m_hovered->HitTest(x, y)) {
        const CPRef<CPWindow> left = m_hovered;
        m_hovered = nullptr;
        isChanged = left->OnMouseOut(x, y);
    }
    // Topmost first. A control still held from above is replaced without a mouse-out: with
    // overlapping buttons the lower one keeps its hovered look.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        const CPRef<CPWindow> control = *it;
        if (!control->IsEnabled() || !control->IsVisible() || !control->HitTest(x, y))
            continue;
        // Set before OnMouseOver so handlers already see the new hover.
        m_hovered = control;
        if (control->OnMouseOver(x, y)) {
            // One rebuild here also covers a mouse-out reported above.
            RebuildQuads();
            return;
        }
        // When OnMouseOver reports no change and windows are not kept, the hover is dropped again.
        if (!keepsWindow)
            m_hovered = nullptr;
        // Only the topmost enabled, visible control under the point is considered.
        break;
    }
    if (isChanged)
        RebuildQuads();
}

void CPInterface::HoverAt(float x, float y) { TrackHover(x, y, false); }

void CPInterface::OnMouseMove(float x, float y) {
    // Stored even while inactive so SetCursor, LockControl and DeselectHoveredButton later use the
    // last known position.
    m_cursorX = x;
    m_cursorY = y;
    if (!m_isScreenActive || !m_cursor)
        return;
    m_cursor->SetPosition(D3DXVECTOR3(x, y, 0.0f));
    m_cursor->UpdateTransforms();
    TrackHover(x, y, true);
}

void CPInterface::OnMouseDown(int button, float x, float y) {
    // No active check: a control still hovered after Deactivate keeps receiving clicks.
    if (!m_hovered)
        return;
    const CPRef<CPWindow> control = m_hovered;
    if (control->OnMouseDown(button, x, y))
        RebuildQuads();
}

void CPInterface::OnMouseUp(int button, float x, float y) {
    if (!m_hovered)
        return;
    const CPRef<CPWindow> control = m_hovered;
    if (control->OnMouseUp(button, x, y))
        RebuildQuads();
}

// --- Tables

CPWindow* CPInterface::FindControl(const std::string& name) const {
    const auto it = m_controlsByName.find(name);
    return it == m_controlsByName.end() ? nullptr : it->second.Get();
}

CPEditBox* CPInterface::FindEditBox(const std::string& name) const {
    const auto it = m_editBoxes.find(name);
    return it == m_editBoxes.end() ? nullptr : it->second.Get();
}

SPTextEntry* CPInterface::FindText(const std::string& name) {
    const auto it = m_texts.find(name);
    // A pointer into the map; unordered_map keeps element addresses when later entries are
    // inserted.
    return it == m_texts.end() ? nullptr : &it->second;
}

void CPInterface::RebuildText(const SPTextEntry& entry) {
    // Uses the free BuildText, so nothing is built after the font manager is deleted.
    BuildText(entry.object, entry.x, entry.y, entry.fontName, entry.text);
}

CPGameObject* CPInterface::FindCursor(const std::string& name) const {
    const auto it = m_cursors.find(name);
    return it == m_cursors.end() ? nullptr : it->second.Get();
}

void CPInterface::LockControl(const std::string& name) {
    // Held so the control stays alive through its mouse-out.
    const CPRef<CPWindow> control = FindControl(name);
    if (!control)
        return;
    control->SetEnabled(false);
    if (m_hovered == control) {
        // The hover is cleared before the mouse-out, as in TrackHover.
        m_hovered = nullptr;
        control->OnMouseOut(m_cursorX, m_cursorY);
    }
}

void CPInterface::UnlockControl(const std::string& name) {
    if (CPWindow* control = FindControl(name))
        control->SetEnabled(true);
}

void CPInterface::DeselectHoveredButton() {
    // Windows are not in the focus list, so a hovered window stays hovered.
    if (!IsInFocusList(m_hovered.Get()))
        return;
    const CPRef<CPWindow> button = m_hovered;
    m_hovered = nullptr;
    button->OnMouseOut(m_cursorX, m_cursorY);
}

void CPInterface::SetCursor(const std::string& name) {
    if (m_cursor)
        m_cursor->SetVisible(false);
    // An unknown name is entered with no cursor: the screen then shows none.
    m_cursor = m_cursors[name];
    m_cursorName = name;
    if (m_cursor) {
        m_cursor->SetVisible(true);
        // The stored cursor position places the new cursor without waiting for a mouse move.
        m_cursor->SetPosition(D3DXVECTOR3(m_cursorX, m_cursorY, 0.0f));
        m_cursor->UpdateTransforms();
    }
}

// --- Broadcasts

namespace {

template <class Handler>
void ForEachScreenNewestFirst(Handler handler) {
    // Reverse iteration over the creation-ordered list: the newest screen handles input first.
    for (auto it = g_interfaces.rbegin(); it != g_interfaces.rend(); ++it)
        handler(**it);
}

}  // namespace

void BroadcastFocusNext() {
    ForEachScreenNewestFirst([](CPInterface& screen) { screen.FocusNext(); });
}

void BroadcastFocusPrevious() {
    ForEachScreenNewestFirst([](CPInterface& screen) { screen.FocusPrevious(); });
}

void BroadcastMenuUp() {
    ForEachScreenNewestFirst([](CPInterface& screen) { screen.SendMenuUp(); });
}

void BroadcastMenuDown() {
    ForEachScreenNewestFirst([](CPInterface& screen) { screen.SendMenuDown(); });
}

void BroadcastMenuLeft() {
    ForEachScreenNewestFirst([](CPInterface& screen) { screen.SendMenuLeft(); });
}

void BroadcastMenuRight() {
    ForEachScreenNewestFirst([](CPInterface& screen) { screen.SendMenuRight(); });
}

void BroadcastPressFocused() {
    ForEachScreenNewestFirst([](CPInterface& screen) { screen.PressFocused(); });
}

void BroadcastReleaseFocused() {
    ForEachScreenNewestFirst([](CPInterface& screen) { screen.ReleaseFocused(); });
}

void BroadcastMouseMove(float x, float y) {
    // The process keeps the C numeric locale: the decimals are points.
    char params[96];
    // Coordinates become fractions of the screen: x 512 on a 1024-wide screen gives "0.50".
    std::snprintf(params, sizeof(params), "%.2f,%.2f", static_cast<double>(x / static_cast<float>(g_screenWidth)),
                  static_cast<double>(y / static_cast<float>(g_screenHeight)));
    // Sent once per move, before and independent of any screen's state.
    GetInterfaceCommandSink()->SendCommandByCategory("interface", "mouse_move", params);
    ForEachScreenNewestFirst([x, y](CPInterface& screen) { screen.OnMouseMove(x, y); });
}

void BroadcastMouseDown(int button, float x, float y) {
    // Every screen whose hovered control is set gets the click, so overlapping screens can each
    // react to one press.
    ForEachScreenNewestFirst([button, x, y](CPInterface& screen) { screen.OnMouseDown(button, x, y); });
}

void BroadcastMouseUp(int button, float x, float y) {
    ForEachScreenNewestFirst([button, x, y](CPInterface& screen) { screen.OnMouseUp(button, x, y); });
}
