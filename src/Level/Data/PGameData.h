#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Core/Base/PRef.h"
#include "Level/Data/PGameRecords.h"
#include "Level/Data/PScoreFile.h"
#include "Level/Data/PShopCatalogue.h"

class CPGameObject;

// One entry of the bonus list: a pick-up or faction object placed by the scripts, and the number
// they gave with it.
struct CPBonusEntry {
    CPRef<CPGameObject> object;
    int number = 0;
};

// Hashes a string key and looks it up from a string_view as well, without making a string.
struct CPStringKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// The difficulty coefficients: c2 scales the bonus drop chance, c4 the level time; c1 and c3 are
// kept but read by nothing.
struct CPDifficultyCoefficients {
    float c1 = 1.0f;
    float c2 = 1.0f;
    float c3 = 1.0f;
    float c4 = 1.0f;
};

// x and y of a computer car, as the level last stored them.
struct CPAIPosition {
    float x = 0.0f;
    float y = 0.0f;
};

// The career's memory while the program runs: money and car set-ups, the interface strings, the
// current mission's items and enemy sources, the running race's round times, medals and level
// records, the record tables, and the values the scripts keep here between calls.
//
// A plain singleton: the constructor makes it the instance, the destructor clears it. The
// application creates it after the other managers and reads the strings file into it at once.
//
// Files (all through CPInputFile, so loose files first, then the packs):
// - "Data\strings.txt": one "key~text" per line; quoting holds a "~" in a field; a line without
//   "~" gives an empty text; a later key replaces an earlier one.
// - "Data\Levels\<name>": a mission: item lines "value n1 n2 n3 types chance types" up to a line
//   "sources", then source lines "object key side value types"; a chance list is
//   "name,weight;name,weight", each entry taking [sum before, sum before + weight).
// - "DATA\player.dat": the starting set-up, eleven lines (weapons 1 to 3, mine, armour, bumper,
//   engine, super weapon, super-weapon count, equipment 1 and 2); "none" is an empty name.
// - "DATA\coeff.dat": four numbers, the lines giving c1, c3, c2, c4 in that order.
// - "Data\scores.dat": the record tables, scrambled (PScoreFile.h).
// Text files use the shared line reader: comments and blank lines hold no place, so a blank
// line shifts the later fields up.
class CPGameData {
public:
    static constexpr int LEVEL_COUNT = 18;
    static constexpr int RECORDS_PER_TABLE = 7;
    static constexpr int NO_MEDAL = 4;

    CPGameData();
    virtual ~CPGameData();
    CPGameData(const CPGameData&) = delete;
    CPGameData& operator=(const CPGameData&) = delete;

    // The game data, or null before it is created and after it is deleted.
    static CPGameData* GetInstance();

    // Strings. LoadStrings first resets every level's medal (none) and record (no best time,
    // second value 4, no car; the path stays), the kill count (0), the game mode (1) and the
    // single-race flag (1), then reads "Data\strings.txt"; a missing file adds nothing.
    void LoadStrings();
    // The line reading of LoadStrings over bytes in memory.
    void ReadStrings(const void* data, std::size_t size);
    // The text of the key. A key the table lacks is entered with an empty text, which is returned.
    const std::string& GetString(std::string_view key);

    // Missions. Empties the mission items, then reads "Data\Levels\" + fileName. A missing file
    // changes nothing more; otherwise the enemy sources are replaced by the file's (emptied even
    // when the file has no "sources" line). A source whose object name is not among the level's
    // source points, or every source when no level exists, is placed at the origin, with a
    // diagnostic line.
    void LoadMissionInfo(const std::string& fileName);
    // LoadMissionInfo over bytes in memory, from the emptying of the items on.
    void ReadMissionInfo(const void* data, std::size_t size);
    const std::vector<CPMissionItem>& GetMissionItems() const { return m_missionItems; }
    // The sources filed under the key, in file order; null when the key has none.
    const std::vector<CPEnemySource>* GetEnemySources(const std::string& key) const;
    int GetCurrentMission() const { return m_currentMission; }
    void SetCurrentMission(int mission) { m_currentMission = mission; }

    // Car set-ups and the shop.
    // The sum of the catalogue prices of the set-up's non-empty names, the super weapon's price
    // counted once per charge; a name no catalogue holds adds nothing. 0 without game data.
    static float GetSetupPrice(const CPCarSetup& setup);
    void SetShopCarSetup(const CPCarSetup& setup) { m_shopSetup = setup; }
    // The bought set-up becomes a copy of the shop set-up.
    void CommitCarSetup() { m_boughtSetup = m_shopSetup; }
    const CPCarSetup& GetShopCarSetup() const { return m_shopSetup; }
    const CPCarSetup& GetBoughtCarSetup() const { return m_boughtSetup; }
    // Presets the automatic shopping chooses from; nothing in the game adds any yet.
    const std::vector<CPCarSetup>& GetPresetSetups() const { return m_presetSetups; }
    void AddPresetSetup(const CPCarSetup& setup) { m_presetSetups.push_back(setup); }

    CPCatalogue<CPWeaponInfo>& GetWeapons() { return m_weapons; }
    CPCatalogue<CPMineInfo>& GetMines() { return m_mines; }
    CPCatalogue<CPSuperWeaponInfo>& GetSuperWeapons() { return m_superWeapons; }
    CPCatalogue<CPBumperInfo>& GetBumpers() { return m_bumpers; }
    CPCatalogue<CPEquipmentInfo>& GetEquipment() { return m_equipment; }
    CPCatalogue<CPArmorInfo>& GetArmours() { return m_armours; }
    CPCatalogue<CPEngineInfo>& GetEngines() { return m_engines; }

    float GetMoney() const { return m_money; }
    // Stores the money and tells the menu script ("change_money" with "%.2f" to "gamemenu").
    void SetMoney(float money);

    // Profile files.
    // The set-up of "DATA\player.dat" (an empty one when the file cannot be read) becomes both
    // the shop and the bought set-up.
    void InitPlayer();
    // The set-up the lines of a player.dat describe; missing lines leave their fields empty.
    static CPCarSetup ReadPlayerSetup(const void* data, std::size_t size);
    // All four coefficients become 1.0 when the difficulty setting (cam_speed) is non-zero and
    // the difficulty flag is set; otherwise they are read from "DATA\coeff.dat". An unreadable
    // file keeps them; so does each line a short file lacks (with a diagnostic line).
    void SetDifficult();
    // The coefficient reading of SetDifficult over bytes in memory.
    void ReadCoefficients(const void* data, std::size_t size);
    const CPDifficultyCoefficients& GetCoefficients() const { return m_coefficients; }
    bool IsDifficult() const { return m_isDifficult; }
    void SetDifficultFlag(bool isDifficult) { m_isDifficult = isDifficult; }

    // Records. The tables are numbered 1 to 6 and start with 7 unset records ("", 999:00.00).
    // SaveScores writes every table to "Data\scores.dat", scrambled, replacing the file in one
    // piece; false when it could not be written (the old file then stays whole).
    bool SaveScores() const;
    // Offers an entry to a table. A table shorter than 7 takes it at the end. A full table is
    // sorted by time (it stays sorted even when the entry is refused); the entry goes before the
    // first strictly slower record and the slowest falls out; false when none is slower. False,
    // with nothing changed, for a table number outside 1 to 6.
    bool CheckPlayerRecords(int table, const CPScoreRecord& entry);
    // The table of that number, or null outside 1 to 6.
    const std::vector<CPScoreRecord>* GetRecordTable(int table) const;
    // Replaces a whole table; false outside 1 to 6.
    bool SetRecordTable(int table, std::vector<CPScoreRecord> records);
    const CPScoreTables& GetRecordTables() const { return m_recordTables; }

    // Medals and level records of levels 1 to 18.
    // NO_MEDAL for a level outside 1 to 18.
    int GetLevelMedal(int level) const;
    // Ignored for a level outside 1 to 18.
    void SetLevelMedal(int level, int medal);
    // Null for a level outside 1 to 18 (a level not named "level1" to "level18" has none).
    CPLevelRecord* GetLevelRecord(int level);

    // The profile: current mission 1, game mode 1, no save slot, 0 points, every medal and
    // level record reset as LoadStrings does, and the new profile name.
    void ResetProfile(const std::string& profileName);
    const std::string& GetProfileName() const { return m_profileName; }
    void SetProfileName(const std::string& name) { m_profileName = name; }
    // The internal name of the player's car model; the level loads it.
    const std::string& GetPlayerName() const { return m_playerName; }
    void SetPlayerName(const std::string& name) { m_playerName = name; }
    // The save slot (0 to 2) of the profile, -1 for none yet.
    int GetProfileSlot() const { return m_profileSlot; }
    void SetProfileSlot(int slot) { m_profileSlot = slot; }
    int GetRacesPassed() const { return m_racesPassed; }
    void SetRacesPassed(int count) { m_racesPassed = count; }
    int GetPoints() const { return m_points; }
    void SetPoints(int points) { m_points = points; }

    // Race figures.
    // The player's round counter, round times and progress total.
    CPRoundTimes& GetRoundTimes() { return m_roundTimes; }
    // A computer car's figures under its index as text; a missing key is created fresh.
    CPRoundTimes& GetCarRoundTimes(const std::string& key) { return m_carRoundTimes[key]; }
    std::unordered_map<std::string, CPRoundTimes>& GetAllCarRoundTimes() { return m_carRoundTimes; }
    // Stores a computer car's x and y under its key, replacing the entry. Allocates only the
    // first time a key is seen.
    void SetAIPosition(std::string_view key, float x, float y);
    // Walked in key order, so every run hands the scripts the same sequence.
    const std::map<std::string, CPAIPosition, std::less<>>& GetAIPositions() const { return m_aiPositions; }
    // Fresh player round times; no computer positions or per-car round times; the bonus list
    // emptied (its objects released) and the bonus counter 0.
    void Clear();
    float GetLevelTime() const { return m_levelTime; }
    void SetLevelTime(float seconds) { m_levelTime = seconds; }
    void ClearLevelTime() { m_levelTime = 0.0f; }
    // The number of rounds of the next race.
    int GetRoundCount() const { return m_rounds; }
    void SetRoundCount(int rounds) { m_rounds = rounds; }
    // The round time the level hands every computer car at the start.
    float GetRoundTime() const { return m_roundTime; }
    void SetRoundTime(float seconds) { m_roundTime = seconds; }

    // Bonus list: AddBonus appends (one more reference) and raises the counter; EraseBonus
    // removes the first entry of the object and lowers the counter even when none matched;
    // ClearBonusList empties the list and leaves the counter.
    void AddBonus(const CPRef<CPGameObject>& object, int number);
    void EraseBonus(const CPGameObject* object);
    void ClearBonusList();
    std::list<CPBonusEntry>& GetBonusList() { return m_bonusList; }
    int GetBonusCount() const { return m_bonusCount; }

    // Values the scripts keep here.
    int GetTransportCount() const { return m_transportCount; }
    void SetTransportCount(int count) { m_transportCount = count; }
    int GetKillCount() const { return m_killCount; }
    void SetKillCount(int count) { m_killCount = count; }
    // 10 for a night-side player, 9 for a day-side one, 0 before the scripts choose.
    int GetPlayerType() const { return m_playerType; }
    void SetPlayerType(int type) { m_playerType = type; }
    int GetMaxAbilityCount() const { return m_maxAbilityCount; }
    void SetMaxAbilityCount(int count) { m_maxAbilityCount = count; }
    int GetMana() const { return m_mana; }
    void SetMana(int mana) { m_mana = mana; }
    bool IsLevelStarted() const { return m_isLevelStarted; }
    void SetLevelStarted(bool isStarted) { m_isLevelStarted = isStarted; }
    // 1 and 3 checkpoint modes, 2 elimination.
    int GetGameMode() const { return m_gameMode; }
    void SetGameMode(int mode) { m_gameMode = mode; }
    // Non-zero for a single race.
    int GetSingleRace() const { return m_singleRace; }
    void SetSingleRace(int singleRace) { m_singleRace = singleRace; }
    int GetSmartBombCount() const { return m_smartBombCount; }
    void SetSmartBombCount(int count) { m_smartBombCount = count; }

private:
    void ResetLevelRecords();

    static CPGameData* s_instance;

    int m_transportCount = 0;
    std::list<CPBonusEntry> m_bonusList;
    CPScoreTables m_recordTables;
    CPCatalogue<CPWeaponInfo> m_weapons;
    CPCatalogue<CPMineInfo> m_mines;
    CPCatalogue<CPSuperWeaponInfo> m_superWeapons;
    CPCatalogue<CPBumperInfo> m_bumpers;
    CPCatalogue<CPEquipmentInfo> m_equipment;
    CPCatalogue<CPArmorInfo> m_armours;
    CPCatalogue<CPEngineInfo> m_engines;
    CPCarSetup m_shopSetup;
    CPCarSetup m_boughtSetup;
    float m_money = 0.0f;
    std::vector<CPMissionItem> m_missionItems;
    std::unordered_map<std::string, std::vector<CPEnemySource>> m_enemySources;
    std::unordered_map<std::string, std::string, CPStringKeyHash, std::equal_to<>> m_strings;
    int m_currentMission = 1;
    std::vector<CPCarSetup> m_presetSetups;
    CPDifficultyCoefficients m_coefficients;
    int m_killCount = 0;
    bool m_isDifficult = false;
    int m_profileSlot = -1;
    int m_racesPassed = 1;
    CPRoundTimes m_roundTimes;
    std::string m_playerName;
    std::string m_profileName;
    std::map<std::string, CPAIPosition, std::less<>> m_aiPositions;
    std::unordered_map<std::string, CPRoundTimes> m_carRoundTimes;
    int m_bonusCount = 0;
    int m_rounds = 0;
    int m_playerType = 0;
    float m_roundTime = 0.0f;
    float m_levelTime = 0.0f;
    int m_maxAbilityCount = 0;
    int m_mana = 0;
    bool m_isLevelStarted = false;
    int m_gameMode = 1;
    int m_singleRace = 1;
    std::array<int, LEVEL_COUNT> m_medals{};
    std::array<CPLevelRecord, LEVEL_COUNT> m_levelRecords;
    int m_points = 0;
    int m_smartBombCount = 0;
};
