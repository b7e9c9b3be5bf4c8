/*
 * Checks the game's two script function tables and how a Lua state sees them. The first tests walk
 * the null-ended tables directly: the names they hold, the two names they share and which names
 * share one C body. The rest run Lua chunks through the fixture's RunLine and compare what R
 * recorded. Those chunks cover new-state registration, functions that return nothing, argument
 * conversion, errors that end one script and time formatting. Words, Names, Find and LuaList turn
 * the word list and the tables into vectors, lookups and Lua table constructors for these checks.
 */
#include "ScriptApi/PGameScriptFunctions.h"

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GameScriptTestSupport.h"
#include "Script/Functions/PEngineScriptFunctions.h"

namespace {

using gamescripttest::GameScriptFixture;
using scripttest::Records;

// Every name the game registers, in name order.
const char* const GAME_NAMES =
    "ActivateAbilities ActivateAbilitiesAI ActivateInterface AddBonus AddEnemy AddNitro AddScore "
    "ApplyImpulse AutoSetting ChangeCheckpointPosition ChangeGameCamera CheckIntersection "
    "CheckPlayerRecords CheckVisible ClearBonuses ClearGameData ClearGlobalTimer ClearLevelTimers "
    "ClearTimer Clone CommitCarSettings CreateArrow CreateInterface CrossInterfaceRay CrossPlayerRay "
    "DamagePlayer DeactivateInterface DeleteLevel DeleteSave DeselectCurrentButton "
    "DirectionalExplosion DrawArrow DrawLine DumpAIInfo EditBoxProcessKey EditBoxTextLength "
    "EngineState EraseBonus Explosion FindObject GetAICount GetAIDamage GetAIPositions GetActionNames "
    "GetActiveCar GetArmorInfo GetArmorNames GetBBoxInfo GetBestTimeAttack GetBonusList "
    "GetBonusesCount GetBrightness GetBumperInfo GetBumperNames GetCPCount GetCPMedalTimes "
    "GetCPSplinePosition GetCameraPlayer GetCameraPositions GetCameraZAngle GetCarInfo "
    "GetCheckPointInfo GetCheckPointsCount GetCheckpointTime GetCheckpointTime2 GetClosestLineCenter "
    "GetCurrentMission GetCurrentRace GetCurrentResolution GetCurrentRound GetCursor GetDifficult "
    "GetDifficulty GetEditBoxText GetEliminationTime GetEliminationTime2 GetEnemiesCount GetEnemyData "
    "GetEnemySplinePosition GetEnemyType GetEngineInfo GetEngineNames GetEquipmentInfo "
    "GetEquipmentNames GetFinishSplinePosition GetFormattedTime GetFov1 GetFov2 GetFullTime "
    "GetGameMode GetGoals GetHelthBarCoord GetLevelMedal GetLevelSize GetLight GetLinesInfo "
    "GetMedalTime GetMedalsCount GetMedalsCount2 GetMineInfo GetMineNames GetMoney GetMouse "
    "GetMusicName GetMusicVolume GetNearestSorvanePlayer GetNearestVelmoraPlayer GetNitro "
    "GetNumRacesPassed GetNumRounds GetObjectSpeed GetPlayerDamage GetPlayerDirection "
    "GetPlayerDirectionAI GetPlayerLinesInfo GetPlayerMana GetPlayerMass GetPlayerName "
    "GetPlayerPosition GetPlayerSlide GetPlayerSpeed GetPlayerSpeedAI GetPlayerSplineAngle "
    "GetPlayerSplinePosition GetPoints GetPosition GetPositionForEnemy GetProfileName GetRealCarInfo "
    "GetRecords GetRoundTime GetRoundsNumber GetSaves GetScore GetScoreLine GetSingleRace "
    "GetSoundVolume GetSplineLineCount GetSplineLinePoint GetString GetSuperWeaponInfo "
    "GetSuperWeaponNames GetTemp GetTextPosition GetTextureSize GetTime GetTime2 GetTimeAttack "
    "GetTimeBest GetWeaponInfo GetWeaponNames GetWindowPosition GoURL IMenuLeft IMenuRight "
    "InitGameInterface InitLevel InitLevelNoPlayer InitPlayer InitWarning IsCrash IsDamageMsg "
    "IsDarkLeft IsDead IsEnemyDistance IsEnemySourceNear IsFileExists IsInGloom IsInTable "
    "IsLevelStarted IsLightLeft IsNitro IsPlayerDead IsPlayerMoveForward IsPlayerMovingBackwards "
    "IsRaceStarted IsRigid IsSingleMode IsSpecialSoundPlaying IsTimeMode IsValidGameDataName "
    "IsWeather Jump KillPlayer LoadActions LoadGame LoadMissionInfo LockPlayer LockPlayers NewPlayer "
    "Pdown PlayMusicNoLoop PlaySpecialSound PlaySpecialSound3D PlayVideo PlayVideo1 PlayVideoNoSound "
    "PlayerApplyImpulse PlayerNitro PlayerNitroAI PlayerShot Pleft Pright Pup SaveActions SaveGame "
    "SaveLog SaveScore SetAbilitiesCount SetAbilitiesCountAI SetAction SetActions SetAssignKey "
    "SetBonus SetBrake SetBrightness SetCamera SetCameraPlayer SetCameraPos SetCameraZAngle "
    "SetCarInfo SetCarParams SetCheckpointMedalTimes SetCinemaCamera SetCrash SetCurrentMission "
    "SetCurrentRace SetCurrentWeapon SetCursor SetDefaultCamera SetDifficult SetDifficulty "
    "SetEditBoxText SetEliminationTimeMax SetEngineMoment SetFOV SetFont SetFontString SetGameMode "
    "SetGoals SetKills SetLensFlare SetLevelMedal SetLevelStarted SetLevelTime SetLevelTransportCount "
    "SetLight SetLightCoeff SetMaxAbilityCount SetMedalTimes SetMineShot SetMoney SetMotionBlur "
    "SetMouse SetMusicVolume SetNextWeapon SetNumRacesPassed SetNumRounds SetObjectVisible "
    "SetPlaceToFinish SetPlayerMana SetPlayerName SetPlayerType SetPlayersPanel SetPoints SetPosition "
    "SetPrevWeapon SetProfileName SetRadialBlur SetReversed SetRotation SetRoundTime SetScoreLine "
    "SetShot SetSingleRace SetSoundVolume SetTemp SetText SetTextPosition SetTextString SetTimeBonus "
    "SetUpdateTime SetWeaponPos SetWindowPosition SetWindowPositionShop SetWindowSize "
    "SetWindowVisible Shot ShowCheckPoint SilentActivateInterface SmartBomb Spawn StartAnimation "
    "StartGlobalTimer StartLevel StartLighting StopGlobalTimer StopLevel StopPlayerCar "
    "StopPlayingMusic StopScript StopSounds StopSpecialSound StopVideo StopVideo1 ThrowPlayer "
    "UpdateActions UpdateGameInterface UpdateInterface UpdateInterfaceBuffers UpdateRoundsTime "
    "UpdateScore UpdateSoundPosition UpdateTime UpdateTrasser ";

// Splits on any whitespace by stream extraction, so the trailing space of GAME_NAMES adds no empty
// word, and an empty text gives an empty vector.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Walks the table until the first entry whose name is null, so the table must end in such an entry
// or the walk runs past its end.
std::vector<std::string> Names(const SPScriptFunction* table) {
    std::vector<std::string> names;
    for (const SPScriptFunction* entry = table; entry->name; ++entry)
        names.push_back(entry->name);
    return names;
}

// Linear search that returns the first entry's function for an exact, case-sensitive name match,
// and nullptr when no entry matches.
lua_CFunction Find(const SPScriptFunction* table, const std::string& name) {
    for (const SPScriptFunction* entry = table; entry->name; ++entry)
        if (name == entry->name)
            return entry->function;
    return nullptr;
}

// A Lua list constructor of the names: {"A", "B", ...}.
std::string LuaList(const std::vector<std::string>& names) {
    // Each name is wrapped in quotes and followed by a comma, which Lua accepts after the last
    // field: {"A","B"} becomes {"A","B",}. Names are not escaped, so they must hold no quote or
    // backslash.
    std::string list = "{";
    for (const std::string& name : names)
        list.append(1, '"').append(name).append("\",");
    list.append(1, '}');
    return list;
}

// Table sizes are 264 and 53; with exactly two names in both tables, the union compared with
// GAME_NAMES has 264 + 53 - 2 = 315 names.
TEST(PGameScriptFunctionsTable, HoldsEveryNameOnceWithTwoInBoth) {
    const std::vector<std::string> first = Names(g_gameScriptFunctions);
    const std::vector<std::string> second = Names(g_gameScriptFunctions2);
    EXPECT_EQ(first.size(), 264u);
    EXPECT_EQ(second.size(), 53u);
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), first.size()) << "no name twice in a table";
    EXPECT_EQ(std::set<std::string>(second.begin(), second.end()).size(), second.size());

    // The union starts as the first table's names; insert's second member is false for a name that
    // is already there, which is how the shared names are collected.
    std::set<std::string> all(first.begin(), first.end());
    std::set<std::string> both;
    for (const std::string& name : second)
        if (!all.insert(name).second)
            both.insert(name);
    const std::vector<std::string> expected = Words(GAME_NAMES);
    EXPECT_EQ(all, std::set<std::string>(expected.begin(), expected.end()));
    EXPECT_EQ(both, (std::set<std::string>{"SetCursor", "GetWindowPosition"}));
    // A name found only through the second table must still have a non-null function there.
    EXPECT_TRUE(Find(g_gameScriptFunctions2, "ClearGlobalTimer"));
}

// Several names share one body: the scripts can tell them apart by nothing but their name.
TEST(PGameScriptFunctionsTable, SharedBodies) {
    // Every name in a group is compared with the group's first name, so a group passes only when
    // all of its entries point at one function.
    const std::vector<std::vector<std::string>> groups = {
        {"SetBrightness", "DumpAIInfo", "CreateArrow", "DrawArrow", "SetLensFlare", "SetCheckpointMedalTimes"},
        {"GetRoundsNumber", "GetNumRounds"},
    };
    for (const std::vector<std::string>& group : groups)
        for (const std::string& name : group)
            EXPECT_EQ(Find(g_gameScriptFunctions, name), Find(g_gameScriptFunctions, group[0])) << name;
    // The screen-deactivating name reuses the engine's object function rather than a game-specific
    // body.
    EXPECT_EQ(Find(g_gameScriptFunctions, "DeactivateInterface"), ScriptDeactivateObject);
}

// Empty subclass only so the TEST_F names below read as this suite; all behaviour comes from
// GameScriptFixture.
class PGameScriptFunctions : public GameScriptFixture {};

// A new state: the game's names, the engine's 30 and Update; the second table's SetCursor and
// GetWindowPosition are the ones reached.
TEST_F(PGameScriptFunctions, ANewStateHoldsEveryName) {
    // Expected globals are the game names, the 30 engine names and Update. The chunk collects
    // every one that is not a function, and "0 " means a count of 0 followed by an empty list.
    std::vector<std::string> names = Words(GAME_NAMES);
    const std::vector<std::string> engine = Names(g_engineScriptFunctions);
    ASSERT_EQ(engine.size(), 30u);
    names.insert(names.end(), engine.begin(), engine.end());
    names.push_back("Update");
    EXPECT_EQ(RunLine("local missing = {}\n"
                      "for _, name in ipairs(" + LuaList(names) + ") do\n"
                      "  if type(_G[name]) ~= 'function' then table.insert(missing, name) end\n"
                      "end\n"
                      "R(table.getn(missing), table.concat(missing, ','))\n"),
              "0 ");

    // The globals as every new state gets them, read through the C side.
    lua_State* state = luaL_newstate();
    // A bare state shows the registration itself. For each shared name the global must hold the
    // second table's C function, not the first's.
    RegisterScriptFunctions(state);
    for (const char* name : {"SetCursor", "GetWindowPosition"}) {
        lua_getglobal(state, name);
        EXPECT_EQ(lua_tocfunction(state, -1), Find(g_gameScriptFunctions2, name)) << name;
        // Pops the fetched global so each iteration starts from the same stack depth.
        lua_pop(state, 1);
    }
    lua_close(state);
}

// What the stubs and the functions without effect hand back; a function not written yet returns
// nothing.
TEST_F(PGameScriptFunctions, StubsAndStandIns) {
    // select('#', ...) counts returned values, so "0" means the call returned nothing at all, not
    // nil. R joins values with spaces, so " 0" is an empty first value and then 0.
    const struct {
        const char* chunk;
        const char* want;
    } cases[] = {
        {"R(select('#', SetLensFlare(1, 2, 3)))", "0"},
        {"R(select('#', SaveLog('text')), select('#', SetScoreLine('a', 1, 2)), select('#', AddEnemy('t', 1, 2)))",
         "0 0 0"},
        {"R(AddScore(5))", "0"},
        {"R(IsInTable(1))", "false"},
        {"R(GetScoreLine(2))", " 0"},
        {"R(GetAICount())", "0"},
        {"R(select('#', ShowCheckPoint(1, 2)))", "0"},
    };
    // SCOPED_TRACE tags any failure with the chunk that produced it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(RunLine(c.chunk), c.want);
    }
}

// The argument kinds: numbers truncated or narrowed, numeric strings read as numbers, nil as 0
// or the empty text, 0 as a true flag, and a table as a text that is required ends the script.
TEST_F(PGameScriptFunctions, ArgumentKinds) {
    // Cases: -2.7 truncates toward zero to -2 and '12' reads as 12. SetMoney keeps the fraction
    // but not exactly, since -2.7 compares unequal yet lies within 1e-6. A number passed as a name
    // becomes its text, and GetString with extra arguments still returns one value.
    const struct {
        const char* chunk;
        const char* want;
    } cases[] = {
        {"SetKills(-2.7) R(GetScore())", "-2"},
        {"SetKills('12') R(GetScore())", "12"},
        {"SetKills(nil) R(GetScore())", "0"},
        {"SetMoney(-2.7) R(GetMoney() == -2.7, math.abs(GetMoney() + 2.7) < 1e-6)", "false true"},
        {"SetDifficult(0) R(GetDifficult())", "1"},
        {"SetDifficult(nil) R(GetDifficult())", "0"},
        {"SetPlayerName(12) R(GetPlayerName())", "12"},
        {"SetPlayerName({}) R('[' .. GetPlayerName() .. ']')", "[]"},
        {"R(GetFormattedTime('60.5'))", "1 0 50"},
        {"R(select('#', GetString('a', 'extra', {})))", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(RunLine(c.chunk), c.want);
    }
    // A table passed where a text is required stops the chunk at that call, so only "before" is
    // recorded and the script is left finished.
    Run("R('before') PlaySpecialSound({}) R('after')");
    EXPECT_EQ(Records(), std::vector<std::string>{"before"});
    EXPECT_TRUE(m_lastScript->IsFinished());
}

// The error of a required text ends the calling script only.
TEST_F(PGameScriptFunctions, ARequiredTextEndsOnlyItsScript) {
    // "failing" yields once with Update before its bad call; "other" records and yields forever.
    WriteScript("failing", "Record('failing') Update() PlaySpecialSound({}) Record('never')\n");
    WriteScript("other", "while true do Record('other') Update() end\n");
    CPRef<CPLuaScript> failing = LoadScript("failing");
    CPRef<CPLuaScript> other = LoadScript("other");
    ASSERT_TRUE(m_kernel->AddTask(failing));
    ASSERT_TRUE(m_kernel->AddTask(other));
    // Frame 1 records "failing" and "other". In frame 2 "failing" errors, and only "other" records
    // in frames 2 and 3, giving one "failing" and three "other".
    RunFrames(3);
    EXPECT_EQ(Records(), (std::vector<std::string>{"failing", "other", "other", "other"}));
    EXPECT_TRUE(failing->IsFinished());
    EXPECT_FALSE(other->IsFinished());
}

// Minutes, seconds and hundredths in single precision; minutes are not folded into hours, and
// times beyond the integer range give defined values.
TEST_F(PGameScriptFunctions, TimeFormat) {
    // Hundredths truncate rather than round: 59.999 gives 99, not a carry into 60 seconds.
    // Negative input truncates each part toward zero: -1.5 gives 0, -1, -50. 1e30 pins the
    // out-of-range result for seconds and hundredths.
    const struct {
        const char* seconds;
        const char* want;
    } cases[] = {
        {"59.999", "0 59 99"}, {"60.5", "1 0 50"},  {"125.25", "2 5 25"}, {"3725.25", "62 5 25"},
        {"0", "0 0 0"},        {"-1.5", "0 -1 -50"}, {"1e30", "0 -2147483648 -2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // The seconds go into the chunk as a Lua literal, so Lua parses the number before the
        // function converts it.
        EXPECT_EQ(RunLine(std::string("R(GetFormattedTime(") + c.seconds + "))"), c.want);
    }
}

}
