#pragma once
#include <string>

#include "Core/Base/PObject.h"
#include "Core/Base/PRef.h"
#include "Platform/Math/D3DXTypes.h"

class CPLine;
class CPPlayerCar;
class CPSpline;

// The driver of one computer car, owned by AI_Task. The level's load gives it its starting node
// on the racing line (SetRoutes); the level's frame hands it its car and the car's state every
// frame (Bind); AI_Task steps it in fixed 1/60 s steps. Each step steers the car towards a point
// a few nodes ahead on the "path" spline, brakes before sharp bends and when steering hard,
// dodges cars straight ahead, adapts its pace to where the player is and sets the car's nitro,
// throttle, steering and brake.
//
// The level (CPRaceState) gives the race's direction, its number, the player's car and the
// player's node; without a level a step only notes the time.
class AI_Vehicle : public CPObject {
public:
    static constexpr int ROUTE_COUNT = 3;
    // Seconds of one step.
    static constexpr float STEP = 0.016666668f;
    // The colour the driver's node searches are marked with on the track's debug strip (opaque
    // grey); the level never draws the strip.
    static constexpr unsigned int SEARCH_COLOUR = 0xFF555555u;

    // Throttle 1.0; the start time is the current total time.
    AI_Vehicle();
    ~AI_Vehicle() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "AI_Vehicle"; }

    // Route 0 is the racing-line node the car is on (the current line); 1 and 2 are kept only.
    // Another index changes nothing. Then takes the level's "path", "c_path" and "right"
    // splines. The node is not owned: it belongs to the level's spline.
    void SetRoutes(int route, CPLine* node);
    CPLine* GetRoute(int route) const;
    CPLine* GetCurrentLine() const { return m_currentLine; }

    // The level's frame hands the driver its car: near and far limits (in racing-line nodes),
    // the car's physics mass, its position, the heading flattened (z = 0) and normalised, the
    // speed as a magnitude; the reference replaces the previous car. A level that runs reversed
    // sets the reversed flag, which nothing clears. car may be null (then only the values that
    // do not come from it change).
    void Bind(CPPlayerCar* car, const D3DXVECTOR3& heading, float speed, const CPRef<CPPlayerCar>& reference,
              int nearLimit, int farLimit);
    CPPlayerCar* GetCar() const { return m_car.Get(); }

    // One driving step of dt seconds. Without a car, with a locked car, without a level or
    // without a node to steer by, only the start time is noted. Every step sets the car's nitro
    // (1 or 0) and then its throttle (times the level factor) and steering; the brake goes on
    // before a sharp bend or while steering hard at speed, and off otherwise.
    void Step(float dt);

    // The factor on every computer car's throttle on a level: by the number mod 6, 1.1 for 2,
    // 0.95 for 3 and 5, else 1.0 (and for a negative number); then times 0.9 below level 7 and
    // times 0.95 from 7 to 12.
    static float GetLevelFactor(int levelNumber);

    float GetThrottle() const { return m_throttle; }
    float GetSteering() const { return m_steering; }
    float GetSpeed() const { return m_speed; }
    const D3DXVECTOR3& GetPosition() const { return m_position; }
    const D3DXVECTOR3& GetForward() const { return m_forward; }
    float GetMass() const { return m_mass; }
    int GetNearLimit() const { return m_nearLimit; }
    int GetFarLimit() const { return m_farLimit; }
    bool IsReversed() const { return m_isReversed; }
    // g_totalTime of the last step in which the car was missing or locked.
    float GetStartTime() const { return m_startTime; }
    // Seconds stepped with a car to drive.
    float GetRunTimer() const { return m_runTimer; }
    // Nothing in the game sets these two. The reverse phase backs the car up for 2 s with the
    // steering turned round; the cautious rule steers only past 0.1 rad of error, at a third of
    // the throttle and without nitro.
    void StartReversePhase() { m_isReversePhase = true, m_reverseTimer = 0.0f; }
    bool IsReversePhase() const { return m_isReversePhase; }
    void SetCautious(bool isCautious) { m_isCautious = isCautious; }

private:
    float m_steering = 0.0f;
    float m_throttle = 1.0f;
    float m_speed = 0.0f;
    D3DXVECTOR3 m_position;
    D3DXVECTOR3 m_forward;
    CPRef<CPPlayerCar> m_car;
    float m_mass = 0.0f;
    bool m_isReversePhase = false;
    float m_reverseTimer = 0.0f;
    CPLine* m_currentLine = nullptr;
    CPLine* m_routes[ROUTE_COUNT - 1] = {nullptr, nullptr};
    // "path", "c_path", "right"; only "path" is driven by.
    CPRef<CPSpline> m_splines[3];
    float m_startTime = 0.0f;
    float m_runTimer = 0.0f;
    bool m_isReversed = false;
    bool m_isCautious = false;
    int m_nearLimit = 0;
    int m_farLimit = 0;
};
