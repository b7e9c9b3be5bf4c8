#pragma once
#include <string>

#include "Core/PObject.h"
#include "Core/PRef.h"
#include "Platform/Math/D3DXTypes.h"

class CPLine;
class CPPlayerCar;

// The driver of one computer car, owned by AI_Task. What is here is what the level hands each
// driver: the route nodes at load and, every frame, the car and its state (Bind). Steering,
// throttle and the per-step driving come with the computer drivers themselves.
class AI_Vehicle : public CPObject {
public:
    static constexpr int ROUTE_COUNT = 3;

    AI_Vehicle() = default;
    ~AI_Vehicle() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "AI_Vehicle"; }

    // Route 0 is the racing-line node the car is on; 1 and 2 are kept only. Another index
    // changes nothing. The node is not owned: it belongs to the level's spline.
    void SetRoutes(int route, CPLine* node);
    CPLine* GetRoute(int route) const;
    float GetThrottle() const { return m_throttle; }
    float GetSteering() const { return m_steering; }

    // The level's frame hands the driver its car: the car's position, its heading flattened
    // (z = 0) and normalised, the speed as a magnitude, the two limits of the car's description;
    // the reference replaces the previous one. car may be null (only the values change).
    void Bind(CPPlayerCar* car, const D3DXVECTOR3& heading, float speed, const CPRef<CPPlayerCar>& reference,
              int nearLimit, int farLimit);
    CPPlayerCar* GetCar() const { return m_car.Get(); }
    const D3DXVECTOR3& GetPosition() const { return m_position; }
    const D3DXVECTOR3& GetForward() const { return m_forward; }
    float GetSpeed() const { return m_speed; }
    int GetNearLimit() const { return m_nearLimit; }
    int GetFarLimit() const { return m_farLimit; }

private:
    float m_steering = 0.0f;
    float m_throttle = 1.0f;
    CPLine* m_routes[ROUTE_COUNT] = {nullptr, nullptr, nullptr};
    CPRef<CPPlayerCar> m_car;
    D3DXVECTOR3 m_position;
    D3DXVECTOR3 m_forward;
    float m_speed = 0.0f;
    int m_nearLimit = 0;
    int m_farLimit = 0;
};
