#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Math/D3DXTypes.h"

// The plain records the game data keeps for the career and the running race. The level, the
// computer drivers and the script functions read and write them through CPGameData.

// One car's race figures: the player's live in the game data itself, the computer cars' in its
// per-car table under "0" to "4".
struct CPRoundTimes {
    static constexpr int INITIAL_ROUND_SLOTS = 20;

    // The number of the round being driven, from 1.
    int roundCounter = 1;
    // Seconds per round: entry n - 1 is round n. Starts with 20 zeros; the level appends when
    // the counter runs past them.
    std::vector<float> roundTimes = std::vector<float>(INITIAL_ROUND_SLOTS, 0.0f);
    // Track points advanced over the whole race; -1 before the first.
    int progressTotal = -1;
};

// One point of a record run, replayed by the record car: position, orientation and the race
// clock when it was taken. 32 bytes in a save file.
struct CPRecordSample {
    D3DXVECTOR3 position;
    D3DXQUATERNION orientation;
    float time = 0.0f;
};

// The best record run of one level.
struct CPLevelRecord {
    float bestTime = 0.0f;   // seconds; 0 means no record yet
    int secondValue = 4;     // stored and reset, read by no race rule
    std::string carName;
    std::vector<CPRecordSample> path;
};

// One line of a record table.
struct CPScoreRecord {
    std::string name;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
};

// A car set-up: catalogue names, empty for an empty slot. The field order is the one every
// script function and file uses.
struct CPCarSetup {
    std::string weapon1;
    std::string weapon2;
    std::string weapon3;
    std::string equipment1;
    std::string equipment2;
    std::string bumper;
    std::string engine;
    std::string armour;
    std::string superWeapon;
    int superWeaponCount = 0;
    std::string mine;

    bool operator==(const CPCarSetup&) const = default;
};

// One weighted choice of a chance list: chosen when rand() % 100 falls in [lower, upper).
struct CPChanceEntry {
    std::string name;
    int lower = 0;
    int upper = 0;

    bool operator==(const CPChanceEntry&) const = default;
};

// One item line of a mission file. Only scripts give the numbers a meaning: the three ints are
// what the checkpoint queries return, bonusChance is the percentage of the bonus drop that picks
// from bonusList.
struct CPMissionItem {
    float value = 0.0f;
    int number1 = 0;
    int number2 = 0;
    int number3 = 0;
    std::vector<CPChanceEntry> typeList;
    int bonusChance = 0;
    std::vector<CPChanceEntry> bonusList;
};

// One source line of a mission file: where opponents of a side may come from, placed on the
// level's source point of the same name.
struct CPEnemySource {
    D3DXVECTOR3 position;
    bool side = false;
    float value = 0.0f;
    std::vector<CPChanceEntry> typeList;
};
