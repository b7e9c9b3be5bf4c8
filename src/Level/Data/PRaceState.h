#pragma once
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Base/PRef.h"
#include "Level/Data/PGameObjectSet.h"
#include "Level/Data/PSpline.h"
#include "Platform/Math/D3DXTypes.h"

class CPLine;
class CPPerspectiveCamera;
class CPPlayerCar;
struct CPRayQuery;

// The race level (CPLevel) as the libraries below it reach it: the game data, the vehicles, the
// weapons and the computer drivers read the race's state and ask its queries through this, since
// the level, which owns the cars, the drivers and the shots' ends, stands above them all.
// CPLevel implements it and is the instance while it exists; each operation is the CPLevel one
// of the same name. What more those libraries need of the level joins this list.
class CPRaceState {
public:
    // The level, or null while none exists; every user tests it.
    static CPRaceState* GetInstance();
    // Made by the level for its lifetime (null clears it).
    static void SetInstance(CPRaceState* state);

    // ---- Cars
    // The car the cameras follow (the player's), not counted; null without a player.
    virtual CPPlayerCar* GetPlayerCar() const = 0;
    virtual const std::vector<CPRef<CPPlayerCar>>& GetComputerCars() const = 0;
    // Loaded without a player (InitLevelNoPlayer).
    virtual bool IsNoPlayer() const = 0;
    // The speed of the followed car, copied each frame.
    virtual float GetPlayerSpeed() const = 0;
    // The followed car's orientation applied to (0, -1, 0), and its heading in radians.
    virtual const D3DXVECTOR3& GetFollowedForward() const = 0;
    virtual float GetFollowedHeading() const = 0;
    // The followed car drives against the track.
    virtual bool IsPlayerMovingBackwards() const = 0;
    // The computer cars beyond the first five enter the race.
    virtual void SpawnExtraCars() = 0;
    // Only the first five computer cars are handled from now on.
    virtual void ClearEventFlag() = 0;
    virtual bool IsExtraCarsOn() const = 0;
    virtual int GetCameraMode() const = 0;
    // 1 to 18 for the levels "level1" to "level18", 0 for any other.
    virtual int GetLevelNumber() const = 0;

    // ---- Race
    // Set once the race has an outcome.
    virtual bool IsRaceDecided() const = 0;
    // Set with every outcome for the player.
    virtual bool IsGameOver() const = 0;
    // The race's timers advance (script SetUpdateTime).
    virtual bool IsRaceRunning() const = 0;
    // The track is driven against its direction.
    virtual bool IsReversed() const = 0;
    // Seconds of race since the start.
    virtual float GetRaceClock() const = 0;
    // Seconds since the start or the last reset of any car to the track; the reset rules read
    // and clear it.
    virtual float GetResetClock() const = 0;
    virtual void SetResetClock(float seconds) = 0;
    // Seconds left of the level.
    virtual float GetLevelTime() const = 0;
    // Finisher slots: -1 empty, 0 to 4 a computer car, 10 the player.
    virtual const std::array<int, 3>& GetFinisherSlots() const = 0;
    // Index of the checkpoint passed last (-1 before the first) and the seconds left to the next.
    virtual int GetCurrentCheckpoint() const = 0;
    virtual float GetCheckpointTimeLeft() const = 0;

    // ---- Track
    // Each empty when the level file had no such spline.
    virtual CPRef<CPSpline> GetPathSpline() const = 0;
    virtual CPRef<CPSpline> GetCPathSpline() const = 0;
    virtual CPRef<CPSpline> GetRightSpline() const = 0;
    // The spline the driving code follows.
    virtual CPRef<CPSpline> GetCurrentPathSpline() const = 0;
    // The followed car's current node of the path spline; null before the first search.
    virtual CPLine* GetPlayerLine() const = 0;
    // The heading of that node (the track direction there).
    virtual float GetPlayerTrackAngle() const = 0;
    // The path spline's ring in link order (reversed on a reversed level), which race progress
    // counts on; empty before the start.
    virtual const std::vector<CPLine*>& GetTrackPoints() const = 0;
    // Positions of the level-file source objects by key (the mission files place enemy
    // sources at them).
    virtual const std::unordered_map<std::string, D3DXVECTOR3>& GetSourcePoints() const = 0;

    // ---- Queries
    // Adds to out (each object once) the objects near the sphere.
    virtual void CollectObjectsInRange(const D3DXVECTOR3& centre, float radius, CPGameObjectSet& out) const = 0;
    // Adds the third list's objects with a.x x + a.y y + a.z > 0 and b.x x + b.y y + b.z < 0.
    virtual void CollectObjectsBetweenLines(const float lineA[3], const float lineB[3],
                                            CPGameObjectSet& out) const = 0;
    // The level's ray tests: the static-object tree, then, when the ray passes near the player
    // car, the awake objects and the third list, and the computer cars wherever it passes; the
    // query's ignored object is passed through, and the query keeps the nearest hit and ends
    // with its hit point. CrossInterfaceRay also tests the player car, first; CrossPlayerRay
    // never does. True on a hit within the query's distance.
    virtual bool CrossPlayerRay(CPRayQuery& query) const = 0;
    virtual bool CrossInterfaceRay(CPRayQuery& query) const = 0;
    // True at the first computer car the ray hits, else whether it hits the followed car.
    virtual bool RayHitsCar(CPRayQuery& query) const = 0;

    // ---- View
    // The chase camera's main render camera, whose eye the camera-facing shots turn to; empty
    // before the load has made the chase camera.
    virtual CPRef<CPPerspectiveCamera> GetRenderCamera() const = 0;

    // ---- Cameras, as the cars move them (a race state without cameras ignores them)
    // The followed car's crash: the cinema camera plays a wreck shot of it.
    virtual void StartWreckShot() {}
    // After a reset of the followed car the chase camera looks along the track.
    virtual void SetChaseHeading(float heading) { (void)heading; }
    // Seconds of shake of the chase camera (a ram).
    virtual void SetCameraShake(float seconds) { (void)seconds; }

protected:
    ~CPRaceState() = default;
};
