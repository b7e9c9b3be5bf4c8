#include "AI/AI_Vehicle.h"

void AI_Vehicle::SetRoutes(int route, CPLine* node) {
    if (route < 0 || route >= ROUTE_COUNT)
        return;
    m_routes[route] = node;
}

CPLine* AI_Vehicle::GetRoute(int route) const {
    return route >= 0 && route < ROUTE_COUNT ? m_routes[route] : nullptr;
}
