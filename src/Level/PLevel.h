#pragma once
#include <string>
#include <unordered_map>

#include "Platform/Math/D3DXTypes.h"

class CPPlayerCar;

// The race level: one instance at a time, created by the level scripts and deleted by them.
// Only what the game data and the cars read of it exists so far: the source points of the level
// file, the player's car and whether the race has an outcome.
//
// A plain singleton: the constructor makes it the instance, the destructor clears it. Every
// user tests GetInstance for null, because most of the time no level exists.
class CPLevel {
public:
    CPLevel();
    virtual ~CPLevel();
    CPLevel(const CPLevel&) = delete;
    CPLevel& operator=(const CPLevel&) = delete;

    // The level, or null while none exists.
    static CPLevel* GetInstance();

    // Positions of the level-file objects named "src" + one character + a key, filed under the
    // key; the mission file's enemy sources take their positions from here.
    const std::unordered_map<std::string, D3DXVECTOR3>& GetSourcePoints() const { return m_sourcePoints; }
    // Files a source point; a later one of the same key replaces the earlier position.
    void SetSourcePoint(const std::string& key, const D3DXVECTOR3& position) { m_sourcePoints[key] = position; }

    // The car the cameras follow (the player's), not counted; null without a player.
    CPPlayerCar* GetPlayerCar() const { return m_playerCar; }
    void SetPlayerCar(CPPlayerCar* car) { m_playerCar = car; }
    // Set once the race has an outcome; a locked car's wheels stop braking then.
    bool IsRaceDecided() const { return m_isRaceDecided; }
    void SetRaceDecided(bool isDecided) { m_isRaceDecided = isDecided; }

private:
    static CPLevel* s_instance;

    std::unordered_map<std::string, D3DXVECTOR3> m_sourcePoints;
    CPPlayerCar* m_playerCar = nullptr;
    bool m_isRaceDecided = false;
};
