#pragma once
#include <string>
#include <unordered_map>

#include "Core/PRef.h"
#include "Level/PSpline.h"
#include "Platform/Math/D3DXTypes.h"

class CPPlayerCar;
struct CPLevelFileData;

// The race level: one instance at a time, created by the level scripts and deleted by them.
// What exists so far: the source points of the level file, the track splines, the player's car
// and whether the race has an outcome.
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

    // Builds every spline of the file in order and files it by its name: "path" or any name
    // beginning with "path" becomes the path spline (the last such one wins), exactly "c_path"
    // the centre-path spline, exactly "right" the right spline; others are released. The
    // current path spline is then the path spline.
    void BuildSplines(const CPLevelFileData& file);

    // Each empty when the file had no such spline.
    CPRef<CPSpline> GetPathSpline() const { return m_pathSpline; }
    CPRef<CPSpline> GetCPathSpline() const { return m_centrePathSpline; }
    CPRef<CPSpline> GetRightSpline() const { return m_rightSpline; }
    // The spline the driving code follows.
    CPRef<CPSpline> GetCurrentPathSpline() const { return m_currentPathSpline; }

    // The speed motion blur reads, in units per second: the length of the player car's velocity
    // while its vehicle reports a speed above 0, else 0. 0 without a player car (none exists
    // yet, or the level was loaded without a player).
    virtual float GetPlayerCarSpeed() const;

private:
    static CPLevel* s_instance;

    CPRef<CPSpline> m_pathSpline;
    CPRef<CPSpline> m_centrePathSpline;
    CPRef<CPSpline> m_rightSpline;
    CPRef<CPSpline> m_currentPathSpline;
    std::unordered_map<std::string, D3DXVECTOR3> m_sourcePoints;
    CPPlayerCar* m_playerCar = nullptr;
    bool m_isRaceDecided = false;
};
