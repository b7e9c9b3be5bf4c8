// The game's script functions as a script calls them, and the save game.
// - BM_GetMoney: a Lua loop of 1,000 GetMoney() calls. Baseline: the same loop over a C function
//   that pushes one number and reads nothing, so the ratio is what reaching the game data and
//   its value adds to a bare call. Goal: under 100 ns per call.
// - BM_GetString: a Lua loop of 1,000 GetString(key) calls on a strings table of 2,000 keys.
//   Baseline: the same loop over a C function that reads its text argument and pushes it back.
//   Goal: under 300 ns per call.
// - BM_SaveGame: SaveGame into the current slot of a profile whose 18 levels hold record runs of
//   1,000 samples each (a 576 KB file), written through the atomic file writer. Baseline: the
//   atomic write of as many bytes, so the ratio is what building the file adds. Goal: under
//   5 ms per save.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <lua.hpp>

#include "BenchBaseline.h"
#include "Level/PGameData.h"
#include "Level/PSaveGames.h"
#include "Platform/System/AtomicFile.h"
#include "Platform/System/PathResolver.h"
#include "Script/PScriptArguments.h"
#include "Script/PScriptFunctions.h"
#include "ScriptApi/PGameScriptFunctions.h"
#include "Support/TempDir.h"

namespace {

constexpr int CALLS_PER_LOOP = 1000;
constexpr int STRING_KEYS = 2000;
constexpr int SAMPLES_PER_LEVEL = 1000;

int PushNumber(lua_State* state) {
    lua_pushnumber(state, 1.0);
    return 1;
}

int EchoText(lua_State* state) {
    std::size_t length = 0;
    const char* text = ScriptArgText(state, 1, &length);
    lua_pushlstring(state, text ? text : "", length);
    return 1;
}

const SPScriptFunction BASELINE_FUNCTIONS[] = {
    {"PushNumber", PushNumber},
    {"EchoText", EchoText},
    {nullptr, nullptr},
};

// A state with the game's tables and the baselines, and two loops defined in it.
class CLoopState {
public:
    CLoopState(const char* call, const char* baselineCall) {
        SetScriptFunctionTable(ScriptFunctionTable::GAME, g_gameScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME2, BASELINE_FUNCTIONS);
        m_state = luaL_newstate();
        RegisterScriptFunctions(m_state);
        const std::string chunk = "function body() for i = 1, " + std::to_string(CALLS_PER_LOOP) + " do " + call +
                                  " end end\nfunction baseline() for i = 1, " + std::to_string(CALLS_PER_LOOP) +
                                  " do " + baselineCall + " end end\n";
        m_isReady = luaL_dostring(m_state, chunk.c_str()) == 0;
    }
    ~CLoopState() {
        lua_close(m_state);
        SetScriptFunctionTable(ScriptFunctionTable::GAME, nullptr);
        SetScriptFunctionTable(ScriptFunctionTable::GAME2, nullptr);
    }
    bool IsReady() const { return m_isReady; }
    void Run(const char* function) {
        lua_getglobal(m_state, function);
        lua_call(m_state, 0, 0);
    }

private:
    lua_State* m_state = nullptr;
    bool m_isReady = false;
};

// Microseconds per loop of 1,000 calls are nanoseconds per call.
void ReportLoops(benchmark::State& state, CLoopState& loops) {
    for (auto _ : state)
        loops.Run("body");
    ReportAgainstBaseline(
        state, "ns_per_call", [&] { loops.Run("body"); }, [&] { loops.Run("baseline"); });
}

void BM_GetMoney(benchmark::State& state) {
    CPGameData data;
    data.SetMoney(1234.5f);
    CLoopState loops("GetMoney()", "PushNumber()");
    if (!loops.IsReady()) {
        state.SkipWithError("the loops did not compile");
        return;
    }
    ReportLoops(state, loops);
}
BENCHMARK(BM_GetMoney)->Unit(benchmark::kMicrosecond);

void BM_GetString(benchmark::State& state) {
    CPGameData data;
    std::string strings;
    for (int i = 0; i < STRING_KEYS; ++i)
        strings += "menu_item_" + std::to_string(i) + "~The text of menu item " + std::to_string(i) + "\n";
    data.ReadStrings(strings.data(), strings.size());
    CLoopState loops("GetString('menu_item_1234')", "EchoText('menu_item_1234')");
    if (!loops.IsReady()) {
        state.SkipWithError("the loops did not compile");
        return;
    }
    ReportLoops(state, loops);
}
BENCHMARK(BM_GetString)->Unit(benchmark::kMicrosecond);

void BM_SaveGame(benchmark::State& state) {
    CTempDir folder("quellrun-bench-saves");
    SetPathRoot(folder.Path());
    CPGameData data;
    data.ResetProfile("Bench");
    data.SetPlayerName("uaz");
    for (int level = 1; level <= CPGameData::LEVEL_COUNT; ++level) {
        CPLevelRecord& record = *data.GetLevelRecord(level);
        record.bestTime = 60.0f + static_cast<float>(level);
        record.carName = "uaz";
        record.path.resize(SAMPLES_PER_LEVEL);
        for (int i = 0; i < SAMPLES_PER_LEVEL; ++i)
            record.path[static_cast<std::size_t>(i)].time = static_cast<float>(i) / 60.0f;
    }
    data.SetProfileSlot(0);
    CPSaveGames::SaveGame();
    const std::string saved = folder.Read("DATA/Saves/save0.sav");
    if (saved.size() < std::size_t{CPGameData::LEVEL_COUNT} * SAMPLES_PER_LEVEL * 32) {
        state.SkipWithError("the save was not written whole");
        SetPathRoot("");
        return;
    }
    const std::string baselinePath = folder.Host("baseline.sav");

    for (auto _ : state)
        CPSaveGames::SaveGame();
    ReportAgainstBaseline(
        state, "us_per_save", [] { CPSaveGames::SaveGame(); },
        [&] { WriteFileAtomic(baselinePath, saved.data(), saved.size()); });
    state.counters["file_bytes"] = static_cast<double>(saved.size());
    SetPathRoot("");
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
