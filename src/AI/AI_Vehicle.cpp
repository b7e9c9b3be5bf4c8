#include "AI/AI_Vehicle.h"

#include <cmath>

#include "Platform/Math/D3DXMath.h"
#include "Vehicles/PPlayerCar.h"

AI_Vehicle::~AI_Vehicle() = default;

void AI_Vehicle::SetRoutes(int route, CPLine* node) {
    if (route < 0 || route >= ROUTE_COUNT)
        return;
    m_routes[route] = node;
}

CPLine* AI_Vehicle::GetRoute(int route) const {
    return route >= 0 && route < ROUTE_COUNT ? m_routes[route] : nullptr;
}

void AI_Vehicle::Bind(CPPlayerCar* car, const D3DXVECTOR3& heading, float speed, const CPRef<CPPlayerCar>& reference,
                      int nearLimit, int farLimit) {
    m_nearLimit = nearLimit;
    m_farLimit = farLimit;
    if (car)
        m_position = car->GetPosition();
    const D3DXVECTOR3 flat(heading.x, heading.y, 0.0f);
    D3DXVec3Normalize(&m_forward, &flat);
    m_speed = std::fabs(speed);
    m_car = reference;
}
