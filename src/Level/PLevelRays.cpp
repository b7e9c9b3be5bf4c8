// The level's ray tests and the render camera the shots face, apart from the rest of the level
// because the weapons brought them in: the shots reach them through CPRaceState.
#include <cmath>

#include "Core/PRayQuery.h"
#include "Core/PSettings.h"
#include "Level/PLevel.h"
#include "Level/PLevelBranch.h"
#include "Render/PPerspectiveCamera.h"
#include "Vehicles/PPlayerCar.h"

namespace {

// How far from the ray the player's car may be for the movable objects around it to be tested.
constexpr float RAY_MARGIN = 20.0f;

}  // namespace

bool CPLevel::CrossRay(CPRayQuery& query, bool isPlayerTested) const {
    bool isHit = false;
    if (g_quadlevels == 0 && m_branchTree)
        isHit = m_branchTree->RayVisit(query);
    // The awake objects and the third list move with the player's car: only a ray that passes
    // near the car can meet them.
    if (m_playerCar) {
        const float half = query.distance * 0.5f;
        const D3DXVECTOR3 middle = query.origin + query.direction * half;
        const D3DXVECTOR3 e = m_playerCar->GetPosition() - middle;
        const float dx = std::fabs(query.direction.x);
        const float dy = std::fabs(query.direction.y);
        const bool isNear = dx * half + RAY_MARGIN >= std::fabs(e.x) && dy * half + RAY_MARGIN >= std::fabs(e.y) &&
                            (dx + dy) * RAY_MARGIN >= std::fabs(e.x * query.direction.y - e.y * query.direction.x);
        if (isNear) {
            if (isPlayerTested && m_playerCar->IntersectRay(query))
                isHit = true;
            for (const CPRef<CPGameObject>& object : m_awakeObjects)
                if (object->IntersectRay(query))
                    isHit = true;
            for (const CPRef<CPGameObject>& object : m_thirdObjects)
                if (object->IntersectRay(query))
                    isHit = true;
        }
    }
    return isHit;
}

bool CPLevel::CrossPlayerRay(CPRayQuery& query) const { return CrossRay(query, false); }

bool CPLevel::CrossInterfaceRay(CPRayQuery& query) const { return CrossRay(query, true); }

bool CPLevel::RayHitsCar(CPRayQuery& query) const {
    for (const CPRef<CPPlayerCar>& car : m_computerCars)
        if (car->IntersectRay(query))
            return true;
    return m_playerCarPointer && m_playerCarPointer->IntersectRay(query);
}

CPRef<CPPerspectiveCamera> CPLevel::GetRenderCamera() const {
    return m_camera ? m_camera->GetRenderCamera() : CPRef<CPPerspectiveCamera>();
}
