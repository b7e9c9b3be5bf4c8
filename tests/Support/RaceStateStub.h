/*
 * Tests set the public playerCar and computerCars fields directly, and the car queries read them
 * on each call. Every other answer is a fixed value or an empty container kept in a private
 * member. A derived class overrides only the queries it scripts, and the rest keep these answers.
 */
#pragma once
// A race level stand-in for the libraries below the level: every query answers as an empty
// level would (no cars, no track, nothing in range, no ray hit, no camera). Tests and benchmarks
// derive from it and override what they script.
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "Level/Data/PRaceState.h"
#include "Render/PPerspectiveCamera.h"
#include "Vehicles/PPlayerCar.h"

class CRaceStateStub : public CPRaceState {
public:
    virtual ~CRaceStateStub() = default;

    CPPlayerCar* GetPlayerCar() const override { return playerCar.Get(); }
    const std::vector<CPRef<CPPlayerCar>>& GetComputerCars() const override { return computerCars; }
    // Derived from playerCar, so assigning a player car alone makes this false; there is no
    // separate flag to keep in step.
    bool IsNoPlayer() const override { return !playerCar; }
    float GetPlayerSpeed() const override { return 0.0f; }
    const D3DXVECTOR3& GetFollowedForward() const override { return m_forward; }
    float GetFollowedHeading() const override { return 0.0f; }
    bool IsPlayerMovingBackwards() const override { return false; }
    void SpawnExtraCars() override {}
    void ClearEventFlag() override {}
    bool IsExtraCarsOn() const override { return false; }
    int GetCameraMode() const override { return 0; }
    int GetLevelNumber() const override { return 0; }

    bool IsRaceDecided() const override { return false; }
    bool IsGameOver() const override { return false; }
    // Unlike the other race flags this answers true, so code that acts only while a race runs
    // still runs against the stub.
    bool IsRaceRunning() const override { return true; }
    bool IsReversed() const override { return false; }
    float GetRaceClock() const override { return 0.0f; }
    float GetResetClock() const override { return 0.0f; }
    void SetResetClock(float) override {}
    float GetLevelTime() const override { return 0.0f; }
    const std::array<int, 3>& GetFinisherSlots() const override { return m_slots; }
    int GetCurrentCheckpoint() const override { return -1; }
    float GetCheckpointTimeLeft() const override { return 0.0f; }

    CPRef<CPSpline> GetPathSpline() const override { return nullptr; }
    CPRef<CPSpline> GetCPathSpline() const override { return nullptr; }
    CPRef<CPSpline> GetRightSpline() const override { return nullptr; }
    CPRef<CPSpline> GetCurrentPathSpline() const override { return nullptr; }
    CPLine* GetPlayerLine() const override { return nullptr; }
    float GetPlayerTrackAngle() const override { return 0.0f; }
    const std::vector<CPLine*>& GetTrackPoints() const override { return m_trackPoints; }
    const std::unordered_map<std::string, D3DXVECTOR3>& GetSourcePoints() const override { return m_sources; }

    void CollectObjectsInRange(const D3DXVECTOR3&, float, CPGameObjectSet&) const override {}
    void CollectObjectsBetweenLines(const float[3], const float[3], CPGameObjectSet&) const override {}
    bool CrossPlayerRay(CPRayQuery&) const override { return false; }
    bool CrossInterfaceRay(CPRayQuery&) const override { return false; }
    bool RayHitsCar(CPRayQuery&) const override { return false; }

    CPRef<CPPerspectiveCamera> GetRenderCamera() const override { return nullptr; }

    // Public so a test can assign cars without a setter; GetPlayerCar, GetComputerCars and
    // IsNoPlayer all answer from these two fields.
    CPRef<CPPlayerCar> playerCar;
    std::vector<CPRef<CPPlayerCar>> computerCars;

private:
    // Kept as a member because GetFollowedForward returns a reference, which must outlive the
    // call; the forward direction points along negative y.
    D3DXVECTOR3 m_forward{0.0f, -1.0f, 0.0f};
    // Each of the three finisher slots holds -1, the same value GetCurrentCheckpoint gives.
    std::array<int, 3> m_slots{-1, -1, -1};
    // These stay empty and exist only so their getters have something to return by reference.
    std::vector<CPLine*> m_trackPoints;
    std::unordered_map<std::string, D3DXVECTOR3> m_sources;
};
