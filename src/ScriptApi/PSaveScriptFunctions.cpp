#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <string>
#include <vector>

#include "Level/Race/PSaveGames.h"
#include "ScriptApi/PGameScriptConventions.h"

// The save games of Level/Race/PSaveGames.h. A save or load that fails leaves a diagnostic line;
// only SaveGame tells the script, by a result that a script ignoring it never sees. The file
// names a script passes are taken only as one of the three slot names ("save0.sav" to
// "save2.sav", any letter case); any other name is refused, so a script cannot reach other files.

namespace {

// SaveGame(): no results when the profile was written; false when it could not be (a folder
// that cannot be written), so the menus need not claim a save that did not happen.
int ScriptSaveGame(lua_State* state) {
    if (CPSaveGames::SaveGame())
        return 0;
    lua_pushboolean(state, false);
    return 1;
}

// LoadGame(file name).
int ScriptLoadGame(lua_State* state) {
    CPSaveGames::LoadGame(ScriptArgString(state, 1));
    return 0;
}

// GetSaves(): 3 and a table of the profile names of slots 0, 1 and 2 (table index = slot + 1),
// the empty text for a free slot.
int ScriptGetSaves(lua_State* state) {
    std::vector<std::string> names;
    for (int slot = 0; slot < CPSaveGames::SLOT_COUNT; ++slot)
        names.push_back(CPSaveGames::GetSaveName(slot));
    lua_pushnumber(state, CPSaveGames::SLOT_COUNT);
    ScriptPushTextTable(state, names);
    return 2;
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
