#include "ScriptApi/PGameScriptFunctions.h"

#include <vector>

#include "ScriptApi/PGameScriptFunctionGroups.h"

namespace {

// The groups of each table in registration order. The groups are constant arrays, initialised
// before any code runs, so joining them while this file's globals are initialised is safe.
const SPScriptFunction* const FIRST_TABLE_GROUPS[] = {
    g_interfaceScriptFunctions,  g_displayScriptFunctions,     g_shopScriptFunctions,
    g_saveScriptFunctions,       g_settingsScriptFunctions,    g_profileScriptFunctions,
    g_menuScriptFunctions,       g_raceControlScriptFunctions, g_raceStateScriptFunctions,
    g_carScriptFunctions,        g_trackScriptFunctions,       g_stubScriptFunctions,
};

const SPScriptFunction* const SECOND_TABLE_GROUPS[] = {
    g_interfaceScriptFunctions2, g_raceControlScriptFunctions2, g_weaponScriptFunctions,
    g_cameraScriptFunctions,     g_worldScriptFunctions,
};

template <std::size_t N>
std::vector<SPScriptFunction> Join(const SPScriptFunction* const (&groups)[N]) {
    std::vector<SPScriptFunction> table;
    for (const SPScriptFunction* group : groups)
        for (const SPScriptFunction* entry = group; entry->name; ++entry)
            table.push_back(*entry);
    table.push_back({nullptr, nullptr});
    return table;
}

const std::vector<SPScriptFunction> s_firstTable = Join(FIRST_TABLE_GROUPS);
const std::vector<SPScriptFunction> s_secondTable = Join(SECOND_TABLE_GROUPS);

}

const SPScriptFunction* const g_gameScriptFunctions = s_firstTable.data();
const SPScriptFunction* const g_gameScriptFunctions2 = s_secondTable.data();
