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
// - BM_DisplayFrame: one frame of the in-race screen's script on a started level with the
//   player's car and five computer cars in front of it: UpdateTime and UpdateGameInterface on a
//   screen of 100 windows, SetPlayersPanel, GetAIPositions and GetHelthBarCoord for the five
//   computer cars. Baseline: the screen's two quad rebuilds that the two screen updates end
//   with. Goal: under 0.2 ms per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "AI/AI_Task.h"
#include "BenchBaseline.h"
#include "BenchCarModel.h"
#include "Core/Base/PGlobalTimer.h"
#include "Interface/FontTestSupport.h"
#include "Interface/PFontManager.h"
#include "Interface/PInterface.h"
#include "Level/Data/PGameData.h"
#include "level/LevelSourceReader.h"
#include "level/LevelWriter.h"
#include "Level/Race/PCamera.h"
#include "Level/Race/PCinemaCamera.h"
#include "Level/Race/PLevel.h"
#include "Level/Race/PSaveGames.h"
#include "Platform/Physics/PhysRecordingSimulator.h"
#include "Platform/System/AtomicFile.h"
#include "Platform/System/PathResolver.h"
#include "Script/Host/PScriptArguments.h"
#include "Script/Host/PScriptFunctions.h"
#include "ScriptApi/PGameScriptConventions.h"
#include "ScriptApi/PGameScriptFunctions.h"
#include "Support/TempDir.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCar.h"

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

// --- The in-race display

// The player's car at the start of a straight path along -y (the cars' forward), the five
// computer cars ahead of it, in the chase camera's view.
const char* const DISPLAY_LEVEL =
    "object player 0 0 0 0 0 0 1\n"
    "object enemy1 -4 -20 0 0 0 0 1\n"
    "object enemy2 4 -30 0 0 0 0 1\n"
    "object enemy3 -4 -40 0 0 0 0 1\n"
    "object enemy4 4 -50 0 0 0 0 1\n"
    "object enemy5 0 -60 0 0 0 0 1\n"
    "spline path 0\n"
    "point 0 300 0\n"
    "point 0 -300 0\n";

// The display's windows (weapons lit and unlit, status, super weapon, 17 ammunition and 12 heat
// windows) and further panels up to 100, with the display's texts in a font of digits.
std::string DisplayScreenText() {
    std::vector<std::string> names = {"lgun", "lgun2x", "gauss", "shotgun", "mgun", "mgun2x", "hmgun", "rlauncher",
                                      "ssrlauncher", "plasma", "firethrower", "autoshotgun"};
    for (std::size_t i = 0, n = names.size(); i < n; ++i)
        names.push_back(names[i] + "_off");
    for (const char* name : {"contact", "emcontact", "timer", "nocontact", "emnocontact", "cassette", "no_mina", "mines",
                             "slot1", "slot2", "slot3", "nosuper1", "nosuper2", "nosuper3", "super1", "super2", "super3"})
        names.emplace_back(name);
    for (int i = 1; i <= 17; ++i)
        names.push_back("bullet" + std::to_string(i));
    for (int i = 1; i <= 12; ++i)
        names.push_back("overheat" + std::to_string(i));
    for (int i = 1; names.size() < 100; ++i)
        names.push_back("panel" + std::to_string(i));
    std::string text = "race\nrace.tga,256,256\nlight,off\n";
    int x = 0;
    for (const std::string& name : names) {
        text += "window\n" + name + " " + std::to_string(x % 1000) + ",20,16,16,0,0,16,16\n";
        x += 10;
    }
    for (const char* name : {"score", "time", "kills", "life", "mines"})
        text += std::string("text\n") + name + " f,0,0,00000\n";
    return text;
}

// A started race of the display level over the recording simulator, run for a second so that
// the cameras, the laps and the opponents' map positions are set, and a Lua state holding the
// display's frame and its screen.
class CDisplayRace {
public:
    CDisplayRace() : m_folder("quellrun-bench-display") {
        CPLevelFileData file;
        CLevelSourceReader reader;
        std::vector<std::uint8_t> bytes;
        CLevelWriter writer;
        if (!reader.Read(DISPLAY_LEVEL, &file) || !writer.Write(file, &bytes))
            return;
        m_folder.Write("Data/Levels/display.lvl", std::string(bytes.begin(), bytes.end()));
        // The display's texts are digits and colons in the font "f".
        std::vector<std::string> glyphs;
        for (const char* glyph : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":"})
            glyphs.push_back(std::string(glyph) + "\t6");
        m_folder.Write("Data/Fonts/fonts.dat", "f\n");
        m_folder.Write("Data/Fonts/f.fnt", FontText(128, 160, 8, 10, glyphs));
        SetPathRoot(m_folder.Path());
        m_fonts.LoadFonts();
        m_physics.SetSimulatorFactory([] { return std::unique_ptr<CPhysSimulator>(new CPhysRecordingSimulator()); });
        CPLevel::SetModelLoader([](const std::string& model, int, bool) {
            if (model.find("_enemy") != std::string::npos || model == "uaz.rdf")
                return BenchCarModel(model);
            return CPRef<CPGameObject>(new CPGameObject(model));
        });
        m_data.SetPlayerName("uaz");
        CPCarSetup setup;
        setup.weapon1 = "lgun";
        setup.weapon3 = "rlauncher";
        setup.superWeaponCount = 2;
        m_data.SetShopCarSetup(setup);
        m_data.CommitCarSetup();
        m_level = std::make_unique<CPLevel>();
        if (!m_level->Load("display", true, false) || m_level->GetComputerCars().size() != 5)
            return;
        m_level->Start();
        // The chase camera, not the start's cinema shot.
        m_level->GetCinemaCamera()->Reset();
        m_level->GetCamera()->SetLookAtMode(false);
        m_level->SetRaceRunning(true);
        m_level->GetPlayerCar()->SetWeaponIndex(0);
        for (int i = 0; i < 60; ++i) {
            g_deltaTime = 1.0f / 60.0f;
            m_level->Update();
        }
        const std::string screenText = DisplayScreenText();
        m_screen = new CPInterface();
        m_screen->LoadFromMemory("race", 0, screenText.data(), screenText.size());

        SetScriptFunctionTable(ScriptFunctionTable::GAME, g_gameScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME2, g_gameScriptFunctions2);
        m_state = luaL_newstate();
        RegisterScriptFunctions(m_state);
        ScriptPushObject(m_state, m_screen.Get());
        lua_setglobal(m_state, "screen");
        lua_newtable(m_state);
        for (std::size_t i = 0; i < m_level->GetComputerCars().size(); ++i) {
            lua_pushnumber(m_state, static_cast<lua_Number>(i + 1));
            ScriptPushObject(m_state, m_level->GetComputerCars()[i].Get());
            lua_settable(m_state, -3);
        }
        lua_setglobal(m_state, "cars");
        const char* const frame =
            "function frame()\n"
            "  UpdateTime(screen)\n"
            "  UpdateGameInterface(screen)\n"
            "  local panel = SetPlayersPanel()\n"
            "  local count, map = GetAIPositions()\n"
            "  local shown = 0\n"
            "  for i = 1, 5 do\n"
            "    local x, y, length = GetHelthBarCoord(cars[i])\n"
            "    if length > 0 then shown = shown + 1 end\n"
            "  end\n"
            "  return #panel + count + shown\n"
            "end\n";
        if (luaL_dostring(m_state, frame) != 0)
            return;
        m_isReady = Frame() == 6 + 15 + 5;
    }
    ~CDisplayRace() {
        if (m_state)
            lua_close(m_state);
        SetScriptFunctionTable(ScriptFunctionTable::GAME, nullptr);
        SetScriptFunctionTable(ScriptFunctionTable::GAME2, nullptr);
        m_screen = nullptr;
        m_level.reset();
        CPLevel::SetModelLoader(nullptr);
        SetPathRoot("");
    }
    CDisplayRace(const CDisplayRace&) = delete;
    CDisplayRace& operator=(const CDisplayRace&) = delete;

    // False when the level, the screen or the frame did not come up whole: every table full and
    // every computer car's bar on screen.
    bool IsReady() const { return m_isReady; }
    // One display frame; what it found (panel entries + map values + bars shown), -1 when the
    // frame raised an error.
    int Frame() {
        lua_getglobal(m_state, "frame");
        if (lua_pcall(m_state, 0, 1, 0) != 0) {
            lua_pop(m_state, 1);
            return -1;
        }
        const int found = static_cast<int>(lua_tonumber(m_state, -1));
        lua_pop(m_state, 1);
        return found;
    }
    CPInterface& Screen() { return *m_screen; }

private:
    CTempDir m_folder;
    CPFontManager m_fonts;
    CPGameData m_data;
    CPRef<AI_Task> m_drivers = new AI_Task();
    CPPhysics m_physics;
    std::unique_ptr<CPLevel> m_level;
    CPRef<CPInterface> m_screen;
    lua_State* m_state = nullptr;
    bool m_isReady = false;
};

void BM_DisplayFrame(benchmark::State& state) {
    CDisplayRace race;
    if (!race.IsReady()) {
        state.SkipWithError("the race or its display did not come up whole");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(race.Frame());
    ReportAgainstBaseline(
        state, "us_per_frame", [&] { race.Frame(); },
        [&] {
            race.Screen().RebuildQuads();
            race.Screen().RebuildQuads();
        });
}
BENCHMARK(BM_DisplayFrame)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
