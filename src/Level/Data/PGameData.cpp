/*
 * Keeps the career and running-race state in one singleton object and fills parts of it from game
 * files. Each loader opens its file through CPInputFile and hands the bytes to a matching Read
 * function, so the parsing can also run over bytes in memory. The Read functions split lines with
 * CPTextReader and CPTokenizer and turn missing fields into empty strings, which parse as zero.
 * Callers number tables, medals and level records from 1, and the code checks each number against
 * its range before touching the containers. SetMoney and the mission sources call out to the
 * script manager and the race state only when those singletons exist.
 */
#include "Level/Data/PGameData.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <tuple>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/POutputFile.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTextReader.h"
#include "Core/Base/PTokenizer.h"
#include "Core/GameObject/PGameObject.h"
#include "Level/Data/PRaceState.h"
#include "Script/Host/PScriptManager.h"

namespace {

constexpr const char* STRINGS_PATH = "Data\\strings.txt";
constexpr const char* MISSION_FOLDER = "Data\\Levels\\";
constexpr const char* PLAYER_PATH = "DATA\\player.dat";
constexpr const char* COEFFICIENTS_PATH = "DATA\\coeff.dat";
constexpr const char* SCORES_PATH = "Data\\scores.dat";

// These are the field counts a full line should have. Shorter lines are still read, with the
// missing fields taken as empty.
constexpr std::size_t ITEM_FIELD_COUNT = 7;
constexpr std::size_t SOURCE_FIELD_COUNT = 5;

// Every field of the text at the separator, without quoting, into fields (reused between lines).
void SplitFields(const std::string& text, const char* separator, std::vector<std::string>& fields) {
    fields.clear();
    CPTokenizer tokenizer(text, separator, false);
    std::string field;
    while (tokenizer.NextToken(field))
        fields.push_back(field);
}

// An out-of-range index gives a shared empty string, so atoi and atof on a missing field give 0.
const std::string& FieldAt(const std::vector<std::string>& fields, std::size_t index) {
    static const std::string empty;
    return index < fields.size() ? fields[index] : empty;
}

int ClampToInt(long long value) {
    // The value is clamped before it is narrowed, so a sum past INT_MAX becomes INT_MAX instead of
    // wrapping.
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// "name,weight;name,weight": the bounds run up from 0, each entry taking its weight. The sums
// are kept in range, so absurd weights give absurd bounds but never an overflow.
std::vector<CPChanceEntry> ParseChanceList(const std::string& text) {
    std::vector<CPChanceEntry> entries;
    CPTokenizer tokenizer(text, ";", false);
    std::string entryText;
    std::vector<std::string> parts;
    // The sum is a long long, so adding int weights cannot overflow before ClampToInt narrows the
    // result.
    long long sum = 0;
    while (tokenizer.NextToken(entryText)) {
        SplitFields(entryText, ",", parts);
        CPChanceEntry entry;
        entry.name = FieldAt(parts, 0);
        entry.lower = ClampToInt(sum);
        // For example, "a,30;b,70" gives a [0,30) and b [30,100). An entry without a weight adds
        // atoi("") = 0, which leaves lower equal to upper, an empty range.
        sum += std::atoi(FieldAt(parts, 1).c_str());
        entry.upper = ClampToInt(sum);
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool IsValidTable(int table) {
    return table >= 1 && table <= SCORE_TABLE_COUNT;
}

bool IsValidLevel(int level) {
    return level >= 1 && level <= CPGameData::LEVEL_COUNT;
}

// Tuples compare field by field, so minutes decide first, then seconds, then hundredths. For
// example, 1:59.99 sorts before 2:00.00.
auto TimeOf(const CPScoreRecord& record) {
    return std::make_tuple(record.minutes, record.seconds, record.hundredths);
}

template <class T>
float PriceOf(const CPCatalogue<T>& catalogue, const std::string& name) {
    // An empty name is an empty slot, so it skips the catalogue lookup.
    if (name.empty())
        return 0.0f;
    const T* record = catalogue.Find(name);
    return record ? static_cast<float>(record->price) : 0.0f;
}

}

CPGameData* CPGameData::s_instance = nullptr;

// Every table starts full with placeholder records at 999 minutes. CheckPlayerRecords therefore
// takes the sorting path at once, and any time under 999 minutes displaces a placeholder.
CPGameData::CPGameData()
    : m_recordTables(SCORE_TABLE_COUNT, std::vector<CPScoreRecord>(RECORDS_PER_TABLE, CPScoreRecord{"", 999, 0, 0})) {
    // The strings load resets these again at start-up; they get the same values here so that
    // nothing reads them unset.
    ResetLevelRecords();
    // An object constructed later replaces the earlier one as the instance.
    s_instance = this;
}

CPGameData::~CPGameData() {
    // The pointer is cleared only when it still names this object, so deleting an older object
    // leaves a newer one reachable.
    if (s_instance == this)
        s_instance = nullptr;
}

CPGameData* CPGameData::GetInstance() {
    return s_instance;
}

void CPGameData::ResetLevelRecords() {
    m_medals.fill(NO_MEDAL);
    for (CPLevelRecord& record : m_levelRecords) {
        record.bestTime = 0.0f;
        record.secondValue = 4;
        record.carName.clear();
    }
}

void CPGameData::LoadStrings() {
    // The resets run before the file is opened, so they happen even when the strings file is
    // missing.
    ResetLevelRecords();
    m_killCount = 0;
    m_gameMode = 1;
    m_singleRace = 1;

    CPInputFile file(STRINGS_PATH);
    if (FAILED(file.Load())) {
        LogWarning("Level", "%s: not found, no interface strings", STRINGS_PATH);
        return;
    }
    ReadStrings(file.GetData(), file.GetSize());
}

void CPGameData::ReadStrings(const void* data, std::size_t size) {
    CPTextReader reader(data, size);
    std::string line;
    std::string key;
    std::string text;
    while (reader.ReadLine(line)) {
        CPTokenizer tokenizer(line, "~", true);
        tokenizer.NextToken(key);
        tokenizer.NextToken(text);   // no "~": stays empty
        m_strings[key] = text;
    }
}

// A missing key is inserted so that the returned reference has an element to point to.
// unordered_map keeps element references valid across rehashing, so the reference survives later
// inserts.
const std::string& CPGameData::GetString(std::string_view key) {
    auto found = m_strings.find(key);
    if (found == m_strings.end())
        found = m_strings.emplace(std::string(key), std::string()).first;
    return found->second;
}

void CPGameData::LoadMissionInfo(const std::string& fileName) {
    // The items are emptied before the load, so a missing file leaves no stale items. The sources
    // are cleared only in ReadMissionInfo, so they stay from the last mission.
    m_missionItems.clear();
    CPInputFile file(MISSION_FOLDER + fileName);
    if (FAILED(file.Load())) {
        LogWarning("Level", "mission %s: not found, no items; the sources stay", QuoteForLog(fileName).c_str());
        return;
    }
    ReadMissionInfo(file.GetData(), file.GetSize());
}

void CPGameData::ReadMissionInfo(const void* data, std::size_t size) {
    m_missionItems.clear();
    CPTextReader reader(data, size);
    std::string line;
    std::vector<std::string> fields;
    // This loop consumes the "sources" line itself, so that line becomes neither an item nor a
    // source.
    while (reader.ReadLine(line) && line != "sources") {
        SplitFields(line, " ", fields);
        if (fields.size() < ITEM_FIELD_COUNT)
            LogWarning("Level", "mission: item %zu has %zu of %zu fields, the rest are 0", m_missionItems.size() + 1,
                       fields.size(), ITEM_FIELD_COUNT);
        CPMissionItem item;
        item.value = static_cast<float>(std::atof(FieldAt(fields, 0).c_str()));
        item.number1 = std::atoi(FieldAt(fields, 1).c_str());
        item.number2 = std::atoi(FieldAt(fields, 2).c_str());
        item.number3 = std::atoi(FieldAt(fields, 3).c_str());
        item.typeList = ParseChanceList(FieldAt(fields, 4));
        item.bonusChance = std::atoi(FieldAt(fields, 5).c_str());
        item.bonusList = ParseChanceList(FieldAt(fields, 6));
        m_missionItems.push_back(std::move(item));
    }

    // The item lines have ended, at "sources" or at the end of the file: the old sources go
    // either way.
    m_enemySources.clear();
    // The level is fetched once, so every source in this read uses the same level. The flag below
    // limits the no-level warning to one line per read.
    const CPRaceState* level = CPRaceState::GetInstance();
    bool isLevelReported = false;
    while (reader.ReadLine(line)) {
        SplitFields(line, " ", fields);
        const std::string& name = FieldAt(fields, 0);
        if (fields.size() < SOURCE_FIELD_COUNT)
            LogWarning("Level", "mission: source %s has %zu of %zu fields", QuoteForLog(name).c_str(), fields.size(),
                       SOURCE_FIELD_COUNT);
        CPEnemySource source;
        if (level) {
            auto point = level->GetSourcePoints().find(name);
            if (point != level->GetSourcePoints().end())
                source.position = point->second;
            else
                LogWarning("Level", "mission: the level has no source point %s, source placed at the origin",
                           QuoteForLog(name).c_str());
        } else if (!isLevelReported) {
            LogWarning("Level", "mission: no level loaded, every source placed at the origin");
            isLevelReported = true;
        }
        // Any text other than "0", including a missing field, sets the side.
        source.side = FieldAt(fields, 2) != "0";
        source.value = static_cast<float>(std::atof(FieldAt(fields, 3).c_str()));
        source.typeList = ParseChanceList(FieldAt(fields, 4));
        // Sources are filed under field 1, the key, not under the object name in field 0. The map
        // entry is created by the first source of a key.
        m_enemySources[FieldAt(fields, 1)].push_back(std::move(source));
    }
}

// The returned pointer goes stale when the next mission read clears the sources.
const std::vector<CPEnemySource>* CPGameData::GetEnemySources(const std::string& key) const {
    auto it = m_enemySources.find(key);
    return it == m_enemySources.end() ? nullptr : &it->second;
}

float CPGameData::GetSetupPrice(const CPCarSetup& setup) {
    const CPGameData* data = GetInstance();
    if (!data)
        return 0.0f;
    float price = 0.0f;
    // For example, a super weapon priced 50 with 3 charges adds 150 below.
    for (const std::string* weapon : {&setup.weapon1, &setup.weapon2, &setup.weapon3})
        price += PriceOf(data->m_weapons, *weapon);
    price += PriceOf(data->m_equipment, setup.equipment1);
    price += PriceOf(data->m_equipment, setup.equipment2);
    price += PriceOf(data->m_armours, setup.armour);
    price += PriceOf(data->m_bumpers, setup.bumper);
    price += PriceOf(data->m_engines, setup.engine);
    price += PriceOf(data->m_mines, setup.mine);
    price += PriceOf(data->m_superWeapons, setup.superWeapon) * static_cast<float>(setup.superWeaponCount);
    return price;
}

void CPGameData::SetMoney(float money) {
    m_money = money;
    // The money is stored first, so it changes even when no script manager exists. The script
    // hears of it only when one does.
    if (CPScriptManager* scripts = CPScriptManager::GetInstance()) {
        char text[64];
        // The money is sent with two decimals, so 1234.5 goes out as "1234.50".
        std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(money));
        scripts->SendCommandByName("gamemenu", "change_money", text);
    }
}

void CPGameData::InitPlayer() {
    CPCarSetup setup;
    CPInputFile file(PLAYER_PATH);
    if (SUCCEEDED(file.Load()))
        setup = ReadPlayerSetup(file.GetData(), file.GetSize());
    else
        LogWarning("Level", "%s: not found, the player starts with an empty car", PLAYER_PATH);
    // The shop set-up is set first and then committed, so both copies are equal after this call.
    SetShopCarSetup(setup);
    CommitCarSetup();
}

CPCarSetup CPGameData::ReadPlayerSetup(const void* data, std::size_t size) {
    CPCarSetup setup;
    // The file's line order; null marks the count line.
    std::string* const names[] = {&setup.weapon1, &setup.weapon2, &setup.weapon3,     &setup.mine,
                                  &setup.armour,  &setup.bumper,  &setup.engine,      &setup.superWeapon,
                                  nullptr,        &setup.equipment1, &setup.equipment2};
    CPTextReader reader(data, size);
    std::string line;
    // Reading stops at the first missing line. For example, a four-line file fills the three
    // weapons and the mine and leaves the rest empty. A "none" line leaves its slot empty but
    // still uses up its place.
    for (std::string* name : names) {
        if (!reader.ReadLine(line))
            break;
        if (!name)
            setup.superWeaponCount = std::atoi(line.c_str());
        else if (line != "none")
            *name = line;
    }
    return setup;
}

void CPGameData::SetDifficult() {
    // Only both conditions together force every coefficient to 1.0. Otherwise the file decides,
    // and without the file the last values stay.
    if (g_camSpeed != 0 && m_isDifficult) {
        m_coefficients = CPDifficultyCoefficients{1.0f, 1.0f, 1.0f, 1.0f};
        return;
    }
    CPInputFile file(COEFFICIENTS_PATH);
    if (FAILED(file.Load())) {
        LogWarning("Level", "%s: not found, the difficulty stays as it was", COEFFICIENTS_PATH);
        return;
    }
    ReadCoefficients(file.GetData(), file.GetSize());
}

void CPGameData::ReadCoefficients(const void* data, std::size_t size) {
    // The second line feeds the third coefficient and the third line the second.
    float* const order[] = {&m_coefficients.c1, &m_coefficients.c3, &m_coefficients.c2, &m_coefficients.c4};
    CPTextReader reader(data, size);
    std::string line;
    // Each line is applied as soon as it is read. For example, a three-line file has already set
    // c1, c3 and c2 when the fourth read fails, so only c4 keeps its old value.
    for (std::size_t i = 0; i < std::size(order); ++i) {
        if (!reader.ReadLine(line)) {
            LogWarning("Level", "coefficients: %zu of 4 lines, the others keep their values", i);
            return;
        }
        *order[i] = static_cast<float>(std::atof(line.c_str()));
    }
}

bool CPGameData::SaveScores() const {
    CPOutputFile file(SCORES_PATH, true);
    WriteScoreTables(file, m_recordTables);
    // Only S_OK counts as success; any other result code gives false.
    return file.Save() == S_OK;
}

bool CPGameData::CheckPlayerRecords(int table, const CPScoreRecord& entry) {
    if (!IsValidTable(table)) {
        LogWarning("Level", "records: no table %d", table);
        return false;
    }
    // Table n lives at index n - 1.
    std::vector<CPScoreRecord>& records = m_recordTables[static_cast<std::size_t>(table - 1)];
    // A table shorter than RECORDS_PER_TABLE, which SetRecordTable can leave behind, takes the
    // entry at its end without sorting.
    if (records.size() < RECORDS_PER_TABLE) {
        records.push_back(entry);
        return true;
    }
    // Stable, so records of equal time keep the order they were entered in.
    std::stable_sort(records.begin(), records.end(),
                     [](const CPScoreRecord& a, const CPScoreRecord& b) { return TimeOf(a) < TimeOf(b); });
    // Only a strictly slower record is displaced. An entry that ties an existing time goes after
    // it, and a tie with the slowest record is refused.
    auto slower = std::find_if(records.begin(), records.end(),
                               [&](const CPScoreRecord& record) { return TimeOf(entry) < TimeOf(record); });
    if (slower == records.end())
        return false;
    records.insert(slower, entry);
    // In a full table of seven, the insert makes eight records, and erasing index 7 drops the old
    // last one, which is the slowest.
    records.erase(records.begin() + RECORDS_PER_TABLE);
    return true;
}

const std::vector<CPScoreRecord>* CPGameData::GetRecordTable(int table) const {
    return IsValidTable(table) ? &m_recordTables[static_cast<std::size_t>(table - 1)] : nullptr;
}

bool CPGameData::SetRecordTable(int table, std::vector<CPScoreRecord> records) {
    if (!IsValidTable(table))
        return false;
    m_recordTables[static_cast<std::size_t>(table - 1)] = std::move(records);
    return true;
}

int CPGameData::GetLevelMedal(int level) const {
    // Level n's medal lives at index n - 1.
    return IsValidLevel(level) ? m_medals[static_cast<std::size_t>(level - 1)] : NO_MEDAL;
}

void CPGameData::SetLevelMedal(int level, int medal) {
    if (IsValidLevel(level))
        m_medals[static_cast<std::size_t>(level - 1)] = medal;
}

CPLevelRecord* CPGameData::GetLevelRecord(int level) {
    return IsValidLevel(level) ? &m_levelRecords[static_cast<std::size_t>(level - 1)] : nullptr;
}

void CPGameData::ResetProfile(const std::string& profileName) {
    m_currentMission = 1;
    m_gameMode = 1;
    m_profileSlot = -1;
    m_points = 0;
    ResetLevelRecords();
    m_profileName = profileName;
}

void CPGameData::SetAIPosition(std::string_view key, float x, float y) {
    // The std::less<> comparator lets find take the string_view directly, so a std::string is
    // built only for a new key.
    auto it = m_aiPositions.find(key);
    if (it == m_aiPositions.end())
        it = m_aiPositions.emplace(std::string(key), CPAIPosition{}).first;
    it->second = CPAIPosition{x, y};
}

void CPGameData::Clear() {
    // This touches only race figures and the bonus state. Level time, round count, money and
    // career values keep their values.
    m_roundTimes = CPRoundTimes();
    m_aiPositions.clear();
    m_carRoundTimes = {};
    m_bonusCount = 0;
    m_bonusList.clear();
}

void CPGameData::AddBonus(const CPRef<CPGameObject>& object, int number) {
    // The entry holds its own reference to the object, which keeps the object alive until the
    // entry is erased or cleared.
    m_bonusList.push_back(CPBonusEntry{object, number});
    ++m_bonusCount;
}

void CPGameData::EraseBonus(const CPGameObject* object) {
    auto it = std::find_if(m_bonusList.begin(), m_bonusList.end(),
                           [&](const CPBonusEntry& entry) { return entry.object.Get() == object; });
    if (it != m_bonusList.end())
        m_bonusList.erase(it);
    // The scripts count on the counter falling even for an object the list never held.
    --m_bonusCount;
}

void CPGameData::ClearBonusList() {
    // Unlike Clear, this leaves the counter as it is, so GetBonusCount and the list size can
    // differ afterwards.
    m_bonusList.clear();
}
