// One script slice that takes 100 queued commands of 5 parameters (SetNextCommand,
// GetCurrentCommand, GetCurrentParams) and then makes 1,000 more calls with an object argument
// (GetCurrentCommand on its own script), through the engine's functions. The baseline slice is
// the same script over look-alike functions that cast the address without the registry check:
// the ratio is what checking every object argument costs. Goal: a slice under 0.5 ms.
//
// The registry check alone: ScriptToObjectOf<CPLuaScript> on one argument with 10,000 other
// live objects registered, against the plain cast. Goal: under 200 ns per argument.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PObject.h"
#include "Platform/System/PathResolver.h"
#include "Script/Functions/PEngineScriptFunctions.h"
#include "Script/Host/PLuaScript.h"
#include "Support/TempDir.h"

namespace {

// The script's inner loop issues 1,000 object calls per slice, matching OBJECT_CALLS. The
// OTHER_OBJECTS objects crowd the registry that checked arguments are looked up in.
constexpr int COMMANDS = 100;
constexpr int OBJECT_CALLS = 1000;
constexpr int OTHER_OBJECTS = 10000;

// Each $ name is replaced by SliceText. The inner while drains every queued command, the loop of
// 1,000 calls follows, and the outer loop never ends, so the script stays unfinished between host
// updates.
const char* const SLICE_SCRIPT = R"(
    local me = globalObject
    while true do
        while $Next(me) do
            local command = $Command(me)
            local a, b, c, d, e = $Params(me)
        end
        for i = 1, 1000 do $Command(me) end
        Update()
    end
)";

// Takes argument 1 as userdata and casts it with no registry lookup. lua_touserdata gives null for
// any value that is not userdata.
CPLuaScript* Unchecked(lua_State* state) {
    return static_cast<CPLuaScript*>(lua_touserdata(state, 1));
}

int RawNext(lua_State* state) {
    lua_pushboolean(state, Unchecked(state)->SetNextCommand());
    return 1;
}

// Returning no values when there is no current message leaves the script with nil.
int RawCommand(lua_State* state) {
    const CPScriptMessage* message = Unchecked(state)->GetCurrentMessage();
    if (!message)
        return 0;
    lua_pushlstring(state, message->command.data(), message->command.size());
    return 1;
}

// Pushes the parameters in order and returns their count: five parameters fill a through e.
int RawParams(lua_State* state) {
    const CPScriptMessage* message = Unchecked(state)->GetCurrentMessage();
    if (!message)
        return 0;
    for (const std::string& param : message->params)
        lua_pushlstring(state, param.data(), param.size());
    return static_cast<int>(message->params.size());
}

// The table ends with a null pair.
const SPScriptFunction RAW_FUNCTIONS[] = {
    {"RawNext", RawNext},
    {"RawCommand", RawCommand},
    {"RawParams", RawParams},
    {nullptr, nullptr},
};

// Exists only so that many live objects can be made; it sizes itself with sizeof.
class CPlainObject : public CPObject {
public:
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPlainObject"; }
};

std::string SliceText(const std::string& prefix) {
    std::string text = SLICE_SCRIPT;
    const std::string names[] = {"Next", "Command", "Params"};
    // $Next becomes SetNextCommand when the prefix is empty and RawNext when it is "Raw"; likewise
    // for Command and Params. The search goes on from the spot of the replacement.
    for (std::size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at)) {
        const std::string engine[] = {"SetNextCommand", "GetCurrentCommand", "GetCurrentParams"};
        for (int i = 0; i < 3; ++i) {
            if (text.compare(at + 1, names[i].size(), names[i]) == 0) {
                const std::string name = prefix.empty() ? engine[i] : prefix + names[i];
                text.replace(at, names[i].size() + 1, name);
                break;
            }
        }
    }
    return text;
}

// Microseconds per slice of the script, the commands queued before each slice untimed.
double MicrosecondsPerSlice(CPLuaScript& script, const CPScriptMessage& message, int slices) {
    double total = 0.0;
    for (int slice = 0; slice < slices; ++slice) {
        for (int i = 0; i < COMMANDS; ++i)
            script.PushMessage(message);
        const auto start = std::chrono::steady_clock::now();
        script.Update();
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    return total / slices;
}

void BM_CommandSlice(benchmark::State& state) {
    CTempDir folder("quellrun-bench");
    SetPathRoot(folder.Path());
    folder.Write("Data/Scripts/checked.lua", SliceText(""));
    folder.Write("Data/Scripts/raw.lua", SliceText("Raw"));
    SetScriptFunctionTable(ScriptFunctionTable::ENGINE, g_engineScriptFunctions);
    // The Raw functions take the GAME table, so the raw script reaches them by name next to the
    // engine table.
    SetScriptFunctionTable(ScriptFunctionTable::GAME, RAW_FUNCTIONS);
    std::vector<std::unique_ptr<CPlainObject>> others;
    for (int i = 0; i < OTHER_OBJECTS; ++i)
        others.push_back(std::make_unique<CPlainObject>());
    {
        CPRef<CPLuaScript> checked(new CPLuaScript);
        CPRef<CPLuaScript> raw(new CPLuaScript);
        if (checked->Load("checked") != 0 || raw->Load("raw") != 0 || !checked->Start() || !raw->Start()) {
            state.SkipWithError("the bench scripts did not load");
            return;
        }
        const CPScriptMessage message{"command", {"1", "2.5", "name", "-3", "0"}};
        // Ten slices warm up. An unfinished script with an empty queue afterwards proves each
        // slice took all 100 commands.
        MicrosecondsPerSlice(*checked, message, 10);
        if (checked->IsFinished() || checked->GetQueueSize() != 0) {
            state.SkipWithError("the slice did not take its commands");
            return;
        }

        for (auto _ : state) {
            for (int i = 0; i < COMMANDS; ++i)
                checked->PushMessage(message);
            const auto start = std::chrono::steady_clock::now();
            checked->Update();
            // Manual time records only the Update, not the queueing before it.
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }

        // The ratio comes from 500 slices of each script run after the timed loop: 400 us against
        // 200 us gives 2.0.
        const double checkedUs = MicrosecondsPerSlice(*checked, message, 500);
        const double rawUs = MicrosecondsPerSlice(*raw, message, 500);
        state.counters["slice_us"] = checkedUs;
        state.counters["baseline_us"] = rawUs;
        state.counters["ratio_to_baseline"] = checkedUs / rawUs;
    }
    // The scripts are already released at the end of the block; garbage is collected before the
    // tables and the path root are cleared.
    CollectGarbage();
    SetScriptFunctionTable(ScriptFunctionTable::ENGINE, nullptr);
    SetScriptFunctionTable(ScriptFunctionTable::GAME, nullptr);
    SetPathRoot("");
}
BENCHMARK(BM_CommandSlice)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Nanoseconds per read of one object argument, over 1,000,000 reads.
template <class Read>
double NanosecondsPerRead(lua_State* state, Read read) {
    constexpr int READS = 1000000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < READS; ++i)
        benchmark::DoNotOptimize(read(state));
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / READS;
}

void BM_RegistryCheck(benchmark::State& state) {
    std::vector<std::unique_ptr<CPlainObject>> others;
    for (int i = 0; i < OTHER_OBJECTS; ++i)
        others.push_back(std::make_unique<CPlainObject>());
    CPRef<CPLuaScript> script(new CPLuaScript);
    // The script's address is the only value on a fresh Lua stack, at index 1 where both readers
    // look.
    lua_State* lua = luaL_newstate();
    lua_pushlightuserdata(lua, script.Get());
    auto checked = [](lua_State* s) { return ScriptToObjectOf<CPLuaScript>(s, 1); };
    auto raw = [](lua_State* s) { return static_cast<CPLuaScript*>(lua_touserdata(s, 1)); };
    // The check must return the live script before anything is timed.
    if (checked(lua) != script.Get()) {
        state.SkipWithError("the check refused a live script");
        lua_close(lua);
        return;
    }

    for (auto _ : state)
        benchmark::DoNotOptimize(checked(lua));

    const double checkedNs = NanosecondsPerRead(lua, checked);
    const double rawNs = NanosecondsPerRead(lua, raw);
    state.counters["check_ns"] = checkedNs;
    state.counters["baseline_ns"] = rawNs;
    state.counters["ratio_to_baseline"] = checkedNs / rawNs;
    // The Lua state is closed before the script is released.
    lua_close(lua);
    script = nullptr;
    CollectGarbage();
}
BENCHMARK(BM_RegistryCheck);

}

BENCHMARK_MAIN();
