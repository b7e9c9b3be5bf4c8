#pragma once
#include <string>

#include "Core/PObject.h"

class CPLine;

// The driver of one computer car, owned by AI_Task. What is here is what the level's load needs:
// the route nodes it hands each driver. Steering, throttle and the per-step driving come with
// the computer drivers themselves.
class AI_Vehicle : public CPObject {
public:
    static constexpr int ROUTE_COUNT = 3;

    AI_Vehicle() = default;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "AI_Vehicle"; }

    // Route 0 is the racing-line node the car is on; 1 and 2 are kept only. Another index
    // changes nothing. The node is not owned: it belongs to the level's spline.
    void SetRoutes(int route, CPLine* node);
    CPLine* GetRoute(int route) const;
    float GetThrottle() const { return m_throttle; }
    float GetSteering() const { return m_steering; }

private:
    float m_steering = 0.0f;
    float m_throttle = 1.0f;
    CPLine* m_routes[ROUTE_COUNT] = {nullptr, nullptr, nullptr};
};
