#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <string>

#include "Core/Base/PStringHelpers.h"
#include "Interface/PEditBox.h"
#include "Interface/PFontManager.h"
#include "Interface/PInterface.h"
#include "Level/Data/PGameData.h"
#include "Script/Functions/PEngineScriptFunctions.h"
#include "Script/Host/PScriptArguments.h"
#include "ScriptApi/PGameScriptConventions.h"

// The functions that create and run interface screens. Each takes the screen as its first
// argument (an object read through the registry check: anything but a live CPInterface reads as
// null, and null does nothing), except CreateInterface. Windows, texts, edit boxes and cursors
// are named exactly as in the screen's file; a name the screen lacks does nothing (the getters
// return their defaults).

namespace {

// Screens and their scripts run after the game's own tasks and before the level's updater.
constexpr int INTERFACE_TASK_PRIORITY = 450;

// The system's letter-or-digit test on the Western code page (Windows-1252): ASCII letters and
// digits, the superscript digits, and the page's letters above 127 (the two ordinal indicators,
// the micro sign and the accented letters, without the multiplication and division signs).
bool IsAlphaNumericWindows1252(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    switch (c) {
    case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
    case 0xAA: case 0xB2: case 0xB3: case 0xB5: case 0xB9: case 0xBA:
        return true;
    default:
        return c >= 0xC0 && c != 0xD7 && c != 0xF7;
    }
}

// CreateInterface(name, layer): a new screen loaded from "Data\Interface\<name>1024.int" with its
// quads in render layer 200 + layer (truncated), returned with one counted reference kept for
// the script (it gives it back with Release, if ever). A missing file, or a missing name, still
// gives a screen, empty.
int ScriptCreateInterface(lua_State* state) {
    std::size_t length = 0;
    const char* name = ScriptArgText(state, 1, &length);
    const int layer = ScriptArgInt(state, 2);
    auto* screen = new CPInterface;
    // The script's reference: the screen lives until the script releases it.
    ScriptTakeReference(screen);
    screen->Load(name ? std::string(name, length) : std::string(), layer);
    ScriptPushObject(state, screen);
    return 1;
}

// ActivateInterface(screen): starts the screen and its script at priority 450, replaying the
// cursor position to the screens first.
int ScriptActivateInterface(lua_State* state) {
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        screen->Activate(INTERFACE_TASK_PRIORITY);
    return 0;
}

// SilentActivateInterface(screen): the same without the replay.
int ScriptSilentActivateInterface(lua_State* state) {
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        screen->SilentActivate(INTERFACE_TASK_PRIORITY);
    return 0;
}

// UpdateInterface(screen): the screen is drawn in this frame (to be called every frame).
int ScriptUpdateInterface(lua_State* state) {
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        screen->QueueDraw();
    return 0;
}

// UpdateInterfaceBuffers(screen): the quads are rebuilt from the visible controls.
int ScriptUpdateInterfaceBuffers(lua_State* state) {
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        screen->RebuildQuads();
    return 0;
}

// --- Windows and buttons

// SetWindowVisible(screen, name, visible): shows once the quads are rebuilt; a button's look
// goes back to normal.
int ScriptSetWindowVisible(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    const bool isVisible = ScriptArgBool(state, 3);
    if (screen)
        ScreenShowWindow(*screen, ScriptArgString(state, 2), isVisible);
    return 0;
}

// The window named by argument 2 moved to (x, y) + shift, x and y read from arguments 3 and 4.
int MoveWindow(lua_State* state, float shift) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    const float x = ScriptArgFloat(state, 3);
    const float y = ScriptArgFloat(state, 4);
    if (!screen)
        return 0;
    if (CPWindow* window = screen->FindControl(ScriptArgString(state, 2)))
        window->SetPosition(x + shift, y + shift);
    return 0;
}

// SetWindowPosition(screen, name, x, y).
int ScriptSetWindowPosition(lua_State* state) {
    return MoveWindow(state, 0.0f);
}

// SetWindowPositionShop(screen, name, x, y): the shop's windows sit half a pixel up and left,
// as the screen's file places its own windows.
int ScriptSetWindowPositionShop(lua_State* state) {
    return MoveWindow(state, -0.5f);
}

// Pushes x and y; -1, -1 stand for a missing screen or name.
int PushPosition(lua_State* state, bool isFound, float x, float y) {
    lua_pushnumber(state, isFound ? x : -1.0f);
    lua_pushnumber(state, isFound ? y : -1.0f);
    return 2;
}

// GetWindowPosition(screen, name): x, y of the window; -1, -1 when the screen or the window is
// missing.
int ScriptGetWindowPosition(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    const CPWindow* window = screen ? screen->FindControl(ScriptArgString(state, 2)) : nullptr;
    return PushPosition(state, window != nullptr, window ? window->GetX() : 0.0f, window ? window->GetY() : 0.0f);
}

// SetWindowSize(screen, name, width, height): the window's own corners; texture coordinates stay.
int ScriptSetWindowSize(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    const float width = ScriptArgFloat(state, 3);
    const float height = ScriptArgFloat(state, 4);
    if (!screen)
        return 0;
    if (CPWindow* window = screen->FindControl(ScriptArgString(state, 2)))
        window->SetQuadSize(width, height);
    return 0;
}

// DeselectCurrentButton(screen): the hovered button, if it is one of the screen's, gets its
// mouse-out and the hover is cleared.
int ScriptDeselectCurrentButton(lua_State* state) {
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        screen->DeselectHoveredButton();
    return 0;
}

// --- Texts

// The text entry named by argument 2, or null.
SPTextEntry* FindTextArg(lua_State* state, CPInterface* screen) {
    return screen ? screen->FindText(ScriptArgString(state, 2)) : nullptr;
}

// SetText(screen, name, text).
int ScriptSetText(lua_State* state) {
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        ScreenSetText(*screen, ScriptArgString(state, 2), ScriptArgString(state, 3));
    return 0;
}

// The strings table's text of the key (an unknown key is entered, empty); the empty text
// without game data.
std::string StringOfKey(const std::string& key) {
    CPGameData* data = CPGameData::GetInstance();
    return data ? data->GetString(key) : std::string();
}

// SetTextString(screen, name, key).
int ScriptSetTextString(lua_State* state) {
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        ScreenSetText(*screen, ScriptArgString(state, 2), StringOfKey(ScriptArgString(state, 3)));
    return 0;
}

// SetTextPosition(screen, name, x, y).
int ScriptSetTextPosition(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    const float x = ScriptArgFloat(state, 3);
    const float y = ScriptArgFloat(state, 4);
    if (SPTextEntry* entry = FindTextArg(state, screen)) {
        entry->x = x;
        entry->y = y;
        CPInterface::RebuildText(*entry);
    }
    return 0;
}

// GetTextPosition(screen, name): -1, -1 when the screen or the text is missing.
int ScriptGetTextPosition(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    const SPTextEntry* entry = FindTextArg(state, screen);
    return PushPosition(state, entry != nullptr, entry ? entry->x : 0.0f, entry ? entry->y : 0.0f);
}

// Builds the glyphs in another font and text without storing either: the next SetText or
// SetTextPosition shows the stored font and text again.
void BuildWithFont(SPTextEntry* entry, const std::string& fontName, const std::string& text) {
    if (entry)
        BuildText(entry->object, entry->x, entry->y, fontName, text);
}

// SetFont(screen, name, font, text).
int ScriptSetFont(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    if (SPTextEntry* entry = FindTextArg(state, screen))
        BuildWithFont(entry, ScriptArgString(state, 3), ScriptArgString(state, 4));
    return 0;
}

// SetFontString(screen, name, font, key).
int ScriptSetFontString(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    if (SPTextEntry* entry = FindTextArg(state, screen))
        BuildWithFont(entry, ScriptArgString(state, 3), StringOfKey(ScriptArgString(state, 4)));
    return 0;
}

// --- Edit boxes

CPEditBox* FindEditBoxArg(lua_State* state, CPInterface* screen) {
    return screen ? screen->FindEditBox(ScriptArgString(state, 2)) : nullptr;
}

// SetEditBoxText(screen, name, text): the first limit characters, shown with the caret.
int ScriptSetEditBoxText(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    if (CPEditBox* box = FindEditBoxArg(state, screen))
        box->SetText(ScriptArgString(state, 3));
    return 0;
}

// EditBoxProcessKey(screen, name, code): one typed key (the code's low byte). Letters and digits
// (Windows-1252) are appended upper-cased, a space as it is, both only below the limit; 8 takes
// the last character off. Any other key changes nothing and rebuilds nothing.
int ScriptEditBoxProcessKey(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    const auto code = static_cast<unsigned char>(ScriptArgInt(state, 3) & 0xFF);
    CPEditBox* box = FindEditBoxArg(state, screen);
    if (!box)
        return 0;
    std::string text = box->GetText();
    const bool hasRoom = static_cast<int>(text.size()) < box->GetLimit();
    if (IsAlphaNumericWindows1252(code) && hasRoom) {
        std::string typed(1, static_cast<char>(code));
        text += StringToUpper(typed);
    } else if (code == ' ' && hasRoom) {
        text += ' ';
    } else if (code == 8) {
        if (!text.empty())
            text.pop_back();
    } else {
        return 0;
    }
    box->SetText(text);
    return 0;
}

// EditBoxTextLength(screen, name): 0 for a missing box; nothing without a screen.
int ScriptEditBoxTextLength(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    if (!screen)
        return 0;
    const CPEditBox* box = FindEditBoxArg(state, screen);
    lua_pushnumber(state, box ? static_cast<lua_Number>(box->GetText().size()) : 0);
    return 1;
}

// GetEditBoxText(screen, name): the empty text for a missing box; nothing without a screen.
int ScriptGetEditBoxText(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    if (!screen)
        return 0;
    const CPEditBox* box = FindEditBoxArg(state, screen);
    const std::string text = box ? box->GetText() : std::string();
    lua_pushlstring(state, text.data(), text.size());
    return 1;
}

// --- Cursor

// SetCursor(screen, name) of the second table, the one scripts reach: the name required (any
// other value ends the calling script).
int ScriptSetCursor(lua_State* state) {
    std::size_t length = 0;
    const char* name = ScriptRequiredText(state, 2, &length);
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        screen->SetCursor(std::string(name, length));
    return 0;
}

// SetCursor(screen, name) of the first table, which the second's replaces: the name read
// leniently (absent: the empty name).
int ScriptSetCursorLenient(lua_State* state) {
    if (CPInterface* screen = ScriptArgObject<CPInterface>(state, 1))
        screen->SetCursor(ScriptArgString(state, 2));
    return 0;
}

// GetCursor(screen): the name last given to SetCursor.
int ScriptGetCursor(lua_State* state) {
    CPInterface* screen = ScriptArgObject<CPInterface>(state, 1);
    if (!screen)
        return 0;
    const std::string& name = screen->GetCursorName();
    lua_pushlstring(state, name.data(), name.size());
    return 1;
}

}

// Its SetCursor and GetWindowPosition are never reached: the second table's functions of those
// names replace them.
const SPScriptFunction g_interfaceScriptFunctions[] = {
    {"CreateInterface", ScriptCreateInterface},
    {"ActivateInterface", ScriptActivateInterface},
    {"SilentActivateInterface", ScriptSilentActivateInterface},
    // The engine's function once more: a screen's own Deactivate stops it.
    {"DeactivateInterface", ScriptDeactivateObject},
    {"UpdateInterface", ScriptUpdateInterface},
    {"UpdateInterfaceBuffers", ScriptUpdateInterfaceBuffers},
    {"SetWindowVisible", ScriptSetWindowVisible},
    {"SetWindowPosition", ScriptSetWindowPosition},
    {"SetWindowPositionShop", ScriptSetWindowPositionShop},
    {"GetWindowPosition", ScriptGetWindowPosition},
    {"SetWindowSize", ScriptSetWindowSize},
    {"DeselectCurrentButton", ScriptDeselectCurrentButton},
    {"SetText", ScriptSetText},
    {"SetTextString", ScriptSetTextString},
    {"SetTextPosition", ScriptSetTextPosition},
    {"GetTextPosition", ScriptGetTextPosition},
    {"SetFont", ScriptSetFont},
    {"SetFontString", ScriptSetFontString},
    {"SetEditBoxText", ScriptSetEditBoxText},
    {"EditBoxProcessKey", ScriptEditBoxProcessKey},
    {"EditBoxTextLength", ScriptEditBoxTextLength},
    {"GetEditBoxText", ScriptGetEditBoxText},
    {"SetCursor", ScriptSetCursorLenient},
    {"GetCursor", ScriptGetCursor},
    {nullptr, nullptr},
};

const SPScriptFunction g_interfaceScriptFunctions2[] = {
    {"SetCursor", ScriptSetCursor},
    {"GetWindowPosition", ScriptGetWindowPosition},
    {nullptr, nullptr},
};
