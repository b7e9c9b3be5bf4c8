#pragma once
// Shared fixture of the game script function tests: a temporary data folder, the engine's table
// and the game's two tables as the application installs them (the second followed by the
// recording functions of the script tests), the game data, and a script manager whose scripts
// "gamemenu" and "main" run and keep what is sent to them.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Level/Data/PGameData.h"
#include "Script/Functions/PEngineScriptFunctions.h"
#include "Script/ScriptTestSupport.h"
#include "ScriptApi/PGameScriptFunctions.h"
#include "Support/SentCommands.h"

namespace gamescripttest {

using scripttest::Records;

// The second table with the recording functions after it.
inline const SPScriptFunction* SecondTableWithRecording() {
    static const std::vector<SPScriptFunction> table = [] {
        std::vector<SPScriptFunction> joined;
        for (const SPScriptFunction* entry = g_gameScriptFunctions2; entry->name; ++entry)
            joined.push_back(*entry);
        for (const SPScriptFunction* entry = scripttest::TEST_FUNCTIONS; entry->name; ++entry)
            joined.push_back(*entry);
        joined.push_back({nullptr, nullptr});
        return joined;
    }();
    return table.data();
}

// Lua put before every chunk that Run runs: R(...) records its arguments as one line, each
// through tostring and separated by single spaces ("" for no arguments).
inline const char* const RECORD_PRELUDE =
    "local function R(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
    "Record(table.concat(t, ' ')) end\n";

class GameScriptFixture : public scripttest::ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        SetScriptFunctionTable(ScriptFunctionTable::ENGINE, g_engineScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME, g_gameScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME2, SecondTableWithRecording());
        m_gameData = std::make_unique<CPGameData>();
        WriteFile("Data/Scripts/list.dat", "main t_system\ngamemenu t_interface interface\n");
        WriteScript("main", "while true do Update() end\n");
        WriteScript("gamemenu", "while true do Update() end\n");
        m_scripts = std::make_unique<CPScriptManager>();
        ASSERT_TRUE(m_scripts->LoadList());
        m_scripts->GetScript("main")->Start();
        m_scripts->GetScript("gamemenu")->Start();
    }

    void TearDown() override {
        m_lastScript = nullptr;
        m_scripts.reset();
        m_gameData.reset();
        SetScriptFunctionTable(ScriptFunctionTable::GAME, nullptr);
        SetScriptFunctionTable(ScriptFunctionTable::GAME2, nullptr);
        ScriptFixture::TearDown();
    }

    // Runs the chunk (after RECORD_PRELUDE) as a script of its own for one slice; the lines it
    // recorded.
    std::vector<std::string> Run(const std::string& chunk) {
        const std::string name = "run" + std::to_string(++m_runs);
        WriteScript(name, RECORD_PRELUDE + chunk);
        Records().clear();
        CPRef<CPLuaScript> script = LoadScript(name);
        script->Start();
        script->Update();
        m_lastScript = script;
        return Records();
    }

    // The one line a chunk recorded, or "n lines" when it recorded another number of lines.
    std::string RunLine(const std::string& chunk) {
        const std::vector<std::string> lines = Run(chunk);
        if (lines.size() == 1)
            return lines[0];
        std::string count = std::to_string(lines.size());
        return count.append(" lines");
    }

    // The commands queued for a script of the manager since the last call: "command p1 p2".
    std::vector<std::string> Sent(const std::string& script) {
        return TakeSentCommands(*m_scripts, script);
    }

    std::unique_ptr<CPGameData> m_gameData;
    std::unique_ptr<CPScriptManager> m_scripts;
    CPRef<CPLuaScript> m_lastScript;
    int m_runs = 0;
};

}
