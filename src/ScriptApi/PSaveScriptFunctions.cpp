#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "Level/Race/PSaveFile.h"
#include "Level/Race/PSaveGames.h"
#include "ScriptApi/PGameScriptConventions.h"

// The save games of Level/Race/PSaveGames.h. A save or load that fails leaves a diagnostic line;
// SaveGame and LoadGame tell the script, and GetSaves tells which slots hold damaged saves and
// what stands in a blocked one, by results that a script ignoring them never sees. The file
// names a script passes are taken only as one of the three slot names ("save0.sav" to
// "save2.sav", any letter case); any other name is refused, so a script cannot reach other files.

namespace {

// The word a script is told for each reason a save was not written.
const char* FailureWord(CPSaveGames::SaveFailure failure) {
    switch (failure) {
    case CPSaveGames::SaveFailure::NOT_A_SLOT: return "name";
    case CPSaveGames::SaveFailure::BLOCKED: return "blocked";
    case CPSaveGames::SaveFailure::NO_SLOT: return "no slot";
    case CPSaveGames::SaveFailure::FOLDER: return "folder";
    default: return "write";
    }
}

// SaveGame([file name]): without a name (nil or none), into the slot the game chooses; with a
// slot's file name, into that slot, which a menu uses to replace the save the player picked (a
// damaged one too, which the game's own choice passes by). Any other argument (a table, a
// boolean) is no name and saves nothing: taken as none, it would write a slot the script did
// not mean. No results when the profile was written; when it was not, false and the reason:
// "name" (no slot's file name), "blocked" (the slot holds something other than a file), "no
// slot" (none free and none holding a whole save), "folder" (the save folder cannot be written)
// or "write" (the file could not be written in full), so the menus need not claim a save that
// did not happen, and can say why.
int ScriptSaveGame(lua_State* state) {
    CPSaveGames::SaveFailure failure = CPSaveGames::SaveFailure::NONE;
    bool isSaved = false;
    if (lua_isnoneornil(state, 1)) {
        isSaved = CPSaveGames::SaveGame(&failure);
    } else if (lua_isstring(state, 1)) {
        isSaved = CPSaveGames::SaveGameInto(ScriptArgString(state, 1), &failure);
    } else {
        LogWarning("Script", "SaveGame: a %s is no save file name, nothing saved", luaL_typename(state, 1));
        failure = CPSaveGames::SaveFailure::NOT_A_SLOT;
    }
    if (isSaved)
        return 0;
    lua_pushboolean(state, false);
    lua_pushstring(state, FailureWord(failure));
    return 2;
}

// LoadGame(file name): no results when the save was loaded; false when nothing was (a refused
// name, a missing or damaged save: the profile is as it was).
int ScriptLoadGame(lua_State* state) {
    if (CPSaveGames::LoadGame(ScriptArgString(state, 1)))
        return 0;
    lua_pushboolean(state, false);
    return 1;
}

// The word a script is told for what a blocked slot holds.
const char* KindWord(NonFileKind kind) {
    switch (kind) {
    case NonFileKind::NONE: return "";
    case NonFileKind::FOLDER: return "folder";
    case NonFileKind::FIFO: return "fifo";
    case NonFileKind::SOCKET: return "socket";
    case NonFileKind::DEVICE: return "device";
    case NonFileKind::OTHER: break;
    }
    return "other";
}

// GetSaves(): 3, a table of the profile names of slots 0, 1 and 2 (table index = slot + 1), the
// empty text for a free, damaged or blocked slot, a table of the slots' states in the same
// order: "free", "saved", "damaged" or "blocked" (something other than a file, which is neither
// read nor written), and a table of what each blocked slot holds, so that a menu can name it:
// "folder", "fifo", "socket", "device" or "other" (the empty text for a slot not blocked).
int ScriptGetSaves(lua_State* state) {
    static const char* const STATE_NAMES[] = {"free", "saved", "damaged", "blocked"};
    std::vector<std::string> names;
    std::vector<std::string> states;
    std::vector<std::string> kinds;
    for (int slot = 0; slot < CPSaveGames::SLOT_COUNT; ++slot) {
        CPSaveFile save;
        const CPSaveGames::SlotState slotState = CPSaveGames::ReadSlot(slot, save);
        names.push_back(slotState == CPSaveGames::SlotState::SAVED ? save.profileName : std::string());
        states.push_back(STATE_NAMES[static_cast<int>(slotState)]);
        NonFileKind kind = NonFileKind::NONE;
        if (slotState == CPSaveGames::SlotState::BLOCKED) {
            // Looked at again: a slot that changed in between is still told as blocked.
            kind = CPSaveGames::BlockedKind(slot);
            if (kind == NonFileKind::NONE)
                kind = NonFileKind::OTHER;
        }
        kinds.push_back(KindWord(kind));
    }
    lua_pushnumber(state, CPSaveGames::SLOT_COUNT);
    ScriptPushTextTable(state, names);
    ScriptPushTextTable(state, states);
    ScriptPushTextTable(state, kinds);
    return 4;
}

// DeleteSave(file name): the slot file emptied.
int ScriptDeleteSave(lua_State* state) {
    CPSaveGames::DeleteSave(ScriptArgString(state, 1));
    return 0;
}

// NewPlayer(player name): the profile goes to slot 0.
int ScriptNewPlayer(lua_State* state) {
    CPSaveGames::NewPlayer(ScriptArgString(state, 1));
    return 0;
}

}

const SPScriptFunction g_saveScriptFunctions[] = {
    {"SaveGame", ScriptSaveGame},
    {"LoadGame", ScriptLoadGame},
    {"GetSaves", ScriptGetSaves},
    {"DeleteSave", ScriptDeleteSave},
    {"NewPlayer", ScriptNewPlayer},
    {nullptr, nullptr},
};
