#pragma once
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Base/PRef.h"
#include "Core/GameObject/PGameObject.h"
#include "Interface/PEditBox.h"
#include "Interface/PWindow.h"
#include "Interface/SPTextEntry.h"
#include "Platform/Gfx/GfxTypes.h"
#include "Render/PRenderObject.h"

class CPTextReader;

// One interface screen (a menu page or the in-race display): a game object whose representation
// is one mesh holding the quads of all its windows and buttons, with its texts, edit boxes and
// cursors as child objects and a script of its own that receives the screen's events.
//
// Files: "Data\Interface\<name>1024.int", whatever the real screen size, read once by Load:
//   line 1: the script's name in the script list (none of that name: no script, its commands
//           are dropped);
//   line 2: "texture,width,height": the screen's one texture and its size in texels;
//   line 3: "label,light,dx,dy,dz,r,g,b,effect": exactly "on" gives a white-or-coloured
//           directional light that QueueDraw queues; an effect field of exactly "smooth"
//           selects "interface2.fx" (linear filtering), anything else "interface.fx";
//   then blocks of a keyword line (any letter case) and its definition lines (case kept):
//   "window" (one window line, see CPWindow; the name exactly "cursor" makes the cursor),
//   "button" (three window lines, see CPButton), "textedit" ("name x,y,font,limit[,anchor[,text]]")
//   and "text" ("name font,x,y,key[,anchor]", the key looked up in the game data's strings).
//   Any other line is skipped. Texts and edit boxes are placed 0.5 right of and below their
//   position, windows 0.5 left of and above it, before the anchor.
// A later element of an earlier one's name replaces it in the tables by name; both stay drawn.
//
// Render layers: the quads in 200 + the layer number given to Load, every cursor in 210, the
// texts in their fonts' layers (201 + N). The screen is drawn in a frame only when QueueDraw
// runs in it.
//
// Input (the broadcasts below, newest screen first): focus, menu keys, Enter and mouse moves
// act only while the screen is active (Activate/SilentActivate until Deactivate); mouse downs
// and ups reach the hovered control whatever the screen's state. Events: "mouse_window_over",
// "mouse_window_out", "mouse_button_over", "mouse_button_out" with the control's name to the
// category "interface"; "window" and "button" on release and "menu_up", "menu_down",
// "menu_left", "menu_right" to the screen's own script (through GetInterfaceCommandSink()).
//
// A reference-counted object like every game object: constructed by the script function
// CreateInterface, deleted only by the collector. Every screen is listed in g_interfaces from
// construction to destruction.
class CPInterface : public CPGameObject {
public:
    static constexpr int QUADS_LAYER_BASE = 200;
    static constexpr int CURSOR_LAYER = 210;
    // Indices are 16-bit: no more controls are drawn than their quads can address.
    static constexpr int MAX_DRAWN_CONTROLS = 65536 / 4;

    // Named "Interface", inactive, empty, with its quads mesh as its representation; appended to
    // g_interfaces.
    CPInterface();
    // Leaves g_interfaces, then releases everything it holds.
    ~CPInterface() override;

    std::string GetClassName() const override { return "CPInterface - " + GetName(); }

    // Sets the active flag, replays the input task's cursor position ((0, 0) without an input
    // task) to every screen through BroadcastMouseMove, and only then activates the object with
    // the priority (children and the screen's script become tasks): the script is not running
    // yet when the replayed move's commands are sent.
    void Activate(int priority) override;
    // Clears the active flag and deactivates the object. The hovered control stays.
    void Deactivate() override;

    // Reads "Data\Interface\<name>1024.int" (loose file, then packs; not scrambled) and builds
    // the screen; its quads go to layer 200 + layer. A missing file, or a name that would leave
    // the interface folder, leaves the screen empty: no material, script or light. Call once on
    // a new screen.
    virtual void Load(const std::string& name, int layer);
    // Queues the screen's light (while fewer than 30 lights are queued) and the screen with its
    // visible children for this frame's drawing. Nothing without a renderer.
    virtual void QueueDraw();
    // Sets the active flag and activates the object, without the cursor replay.
    virtual void SilentActivate(int priority);

    // Load over the bytes of a .int file already read.
    void LoadFromMemory(const std::string& name, int layer, const void* data, std::size_t size);

    // --- Drawing
    // Refills the quads mesh from the visible controls in file order (hidden ones are skipped,
    // disabled ones drawn), each quad at its control's position.
    void RebuildQuads();
    CPRenderObject* GetQuads() const { return m_quads.Get(); }

    // --- Keyboard navigation (active screens only)
    // Move the focus to the next (previous) enabled, visible button of the focus list, cycling;
    // without a focused button, to the first (last) such button.
    void FocusNext();
    void FocusPrevious();
    // "menu_up" ... "menu_right", empty parameters, to the screen's script.
    void SendMenuUp();
    void SendMenuDown();
    void SendMenuLeft();
    void SendMenuRight();
    // The hovered control, when it is a button, gets the left button's down (up) at its own
    // position + (1, 1).
    void PressFocused();
    void ReleaseFocused();

    // --- Mouse
    // Hover tracking at the point; a window found there does not stay hovered.
    void HoverAt(float x, float y);
    // Stores the cursor position (also while inactive); an active screen with a cursor moves
    // the cursor there and tracks the hover, a window staying hovered until the pointer leaves.
    void OnMouseMove(float x, float y);
    // Hand the button to the hovered control, if any, whatever the screen's state.
    void OnMouseDown(int button, float x, float y);
    void OnMouseUp(int button, float x, float y);

    // --- State and tables for the script functions
    bool IsScreenActive() const { return m_isScreenActive; }
    float GetCursorX() const { return m_cursorX; }
    float GetCursorY() const { return m_cursorY; }
    // Null when no control is hovered.
    CPWindow* GetHovered() const { return m_hovered.Get(); }
    // Drops the hovered control without any event.
    void ClearHovered() { m_hovered = nullptr; }
    bool HasLight() const { return m_hasLight; }
    const D3DLIGHT9& GetLight() const { return m_light; }

    // Windows and buttons by name (the later of two of a name); null when none.
    CPWindow* FindControl(const std::string& name) const;
    // Every window and button in file order (the drawing order; hit-testing walks it backwards).
    const std::vector<CPRef<CPWindow>>& GetControls() const { return m_controls; }
    // The buttons in file order: the keyboard focus moves along it.
    const std::vector<CPRef<CPWindow>>& GetFocusList() const { return m_focusList; }
    bool IsInFocusList(const CPWindow* control) const;
    CPEditBox* FindEditBox(const std::string& name) const;
    // Text lines and the text part of the edit boxes; null when none. The entry may be changed;
    // RebuildText shows the change.
    SPTextEntry* FindText(const std::string& name);
    const std::unordered_map<std::string, SPTextEntry>& GetTexts() const { return m_texts; }
    // Builds the entry's glyphs from its font, position and text.
    static void RebuildText(const SPTextEntry& entry);

    // Disables the named control; if it is the hovered one it gets its mouse-out (at the cursor
    // position) and the hover is cleared. Nothing for a name the screen lacks.
    void LockControl(const std::string& name);
    // Enables the named control; the hover is left alone (no mouse-over until the mouse moves).
    void UnlockControl(const std::string& name);
    // When the hovered control is one of the screen's buttons: its mouse-out (at the cursor
    // position) and the hover cleared. A hovered window stays.
    void DeselectHoveredButton();

    // Hides the current cursor, makes the named one current (a name without a cursor is entered
    // with none: the screen then shows no cursor) and shows it at the cursor position.
    void SetCursor(const std::string& name);
    // Empty after Load; the name last given to SetCursor.
    const std::string& GetCursorName() const { return m_cursorName; }
    // Null when the screen has no cursor.
    CPGameObject* GetCurrentCursor() const { return m_cursor.Get(); }
    CPGameObject* FindCursor(const std::string& name) const;

private:
    // The three header lines: script, texture and its size, light and effect.
    void ParseHeader(CPTextReader& reader, std::string& texture, float& textureWidth, float& textureHeight,
                     bool& isSmooth);
    void AddCursor(const CPWindow& window, const std::string& texture);
    void AddEditBox(CPTextReader& reader);
    void AddText(CPTextReader& reader);
    // The tracking shared by HoverAt and OnMouseMove; keepsWindow: a window found stays hovered.
    void TrackHover(float x, float y, bool keepsWindow);
    // The hovered control's down or up with button 0 at its position + (1, 1), when it is in the
    // focus list and the screen is active.
    void ActOnFocused(bool isDown);
    void SendToScript(const char* command);

    float m_cursorX = 0.0f;
    float m_cursorY = 0.0f;
    CPRef<CPRenderObject> m_quads;
    std::unordered_map<std::string, CPRef<CPWindow>> m_controlsByName{100};
    std::vector<CPRef<CPWindow>> m_controls;
    std::vector<CPRef<CPWindow>> m_focusList;
    std::unordered_map<std::string, CPRef<CPEditBox>> m_editBoxes{100};
    CPRef<CPWindow> m_hovered;
    std::unordered_map<std::string, SPTextEntry> m_texts{100};
    D3DLIGHT9 m_light{};
    bool m_hasLight = false;
    CPRef<CPGameObject> m_cursor;
    std::unordered_map<std::string, CPRef<CPGameObject>> m_cursors{100};
    bool m_isScreenActive = false;
    std::string m_cursorName;
};

// Every screen, oldest first; uncounted. The broadcasts walk it newest first.
extern std::list<CPInterface*> g_interfaces;

// The input broadcasts: each calls its handler on every screen of g_interfaces, newest first.
// BroadcastMouseMove first sends "mouse_move" ("%.2f,%.2f": x over screenWidth, y over
// screenHeight) to the category "interface", once, then calls OnMouseMove on each screen.
void BroadcastFocusNext();
void BroadcastFocusPrevious();
void BroadcastMenuUp();
void BroadcastMenuDown();
void BroadcastMenuLeft();
void BroadcastMenuRight();
void BroadcastPressFocused();
void BroadcastReleaseFocused();
void BroadcastMouseMove(float x, float y);
void BroadcastMouseDown(int button, float x, float y);
void BroadcastMouseUp(int button, float x, float y);
