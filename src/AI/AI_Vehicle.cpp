#include "AI/AI_Vehicle.h"

#include <algorithm>
#include <cmath>

#include "AI/AI_Task.h"
#include "Core/Base/PGeometryHelpers.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/GameObject/PPhysicData.h"
#include "Core/GameObject/PRayQuery.h"
#include "Level/Data/PLine.h"
#include "Level/Data/PRaceState.h"
#include "Level/Data/PSpline.h"
#include "Platform/Math/D3DXMath.h"
#include "Vehicles/PPlayerCar.h"

namespace {

constexpr float PI = 3.1415927f;
// The square the node search looks in, and the side distance it gives back.
constexpr float SEARCH_RANGE = 100.0f;
// The heading error at which the brake goes on, and its limit.
constexpr float HARD_STEERING = 0.59999996f;
constexpr float MAX_ERROR = 0.7f;
// 1 / MAX_ERROR: the steering reaches the vehicle's limit at the largest error.
constexpr float STEERING_SCALE = 1.4285715f;
// Nodes ahead (8th to 11th) whose heading the bend check compares, and the change that brakes.
constexpr int BEND_FIRST = 8;
constexpr int BEND_LAST = 11;
constexpr float BEND_LIMIT = 0.7f;
constexpr float BEND_SPEED = 10.0f;
constexpr float BRAKE_SPEED = 5.0f;
constexpr float SIDE_GAIN = 0.22f;
constexpr float AVOID_GAIN = 1.05f;
constexpr float AVOID_LENGTH = 30.0f;
// Nodes the pace looks behind and ahead of the car for the player.
constexpr int PACE_BEHIND = 100;
constexpr int PACE_AHEAD = 50;
constexpr float REVERSE_SECONDS = 2.0f;

// The signed angle from the direction of the heading to forward: positive when forward lies
// anticlockwise of it.
float SignedAngle(float heading, const D3DXVECTOR3& forward) {
    const float vx = std::cos(heading), vy = std::sin(heading);
    const float angle = ClampedAcos(vx * forward.x + vy * forward.y);
    return vx * forward.y - vy * forward.x < 0.0f ? -angle : angle;
}

CPLine* Ahead(const CPLine* node, bool isReversed) { return isReversed ? node->previous : node->next; }
CPLine* Behind(const CPLine* node, bool isReversed) { return isReversed ? node->next : node->previous; }

// The step (1 to limit) at which target is met walking from node, 0 when it is not.
template <class Walk>
int StepsTo(const CPLine* node, const CPLine* target, int limit, Walk walk) {
    for (int i = 1; i <= limit && node; ++i) {
        node = walk(node);
        if (node == target)
            return i;
    }
    return 0;
}

}  // namespace

AI_Vehicle::AI_Vehicle() : m_startTime(static_cast<float>(g_totalTime)) {}

AI_Vehicle::~AI_Vehicle() = default;

void AI_Vehicle::SetRoutes(int route, CPLine* node) {
    if (route < 0 || route >= ROUTE_COUNT)
        return;
    if (route == 0)
        m_currentLine = node;
    else
        m_routes[route - 1] = node;
    if (const CPRaceState* level = CPRaceState::GetInstance()) {
        m_splines[0] = level->GetPathSpline();
        m_splines[1] = level->GetCPathSpline();
        m_splines[2] = level->GetRightSpline();
    }
}

CPLine* AI_Vehicle::GetRoute(int route) const {
    if (route == 0)
        return m_currentLine;
    return route > 0 && route < ROUTE_COUNT ? m_routes[route - 1] : nullptr;
}

void AI_Vehicle::Bind(CPPlayerCar* car, const D3DXVECTOR3& heading, float speed, const CPRef<CPPlayerCar>& reference,
                      int nearLimit, int farLimit) {
    m_nearLimit = nearLimit;
    m_farLimit = farLimit;
    if (car) {
        if (const CPRef<CPPhysicData> physics = car->GetPhysicData())
            m_mass = physics->GetMass();
        m_position = car->GetPosition();
    }
    const D3DXVECTOR3 flat(heading.x, heading.y, 0.0f);
    D3DXVec3Normalize(&m_forward, &flat);
    m_speed = std::fabs(speed);
    m_car = reference;
    if (const CPRaceState* level = CPRaceState::GetInstance())
        if (level->IsReversed())
            m_isReversed = true;
}

float AI_Vehicle::GetLevelFactor(int levelNumber) {
    float factor = 1.0f;
    if (levelNumber >= 0) {
        const int kind = levelNumber % 6;
        if (kind == 2)
            factor = 1.1f;
        else if (kind == 3 || kind == 5)
            factor = 0.95f;
    }
    if (levelNumber < 7)
        factor *= 0.9f;
    else if (levelNumber < 13)
        factor *= 0.95f;
    return factor;
}

void AI_Vehicle::Step(float dt) {
    CPPlayerCar* car = m_car.Get();
    const CPRaceState* level = CPRaceState::GetInstance();
    if (!car || car->IsLocked() || !level) {
        m_startTime = static_cast<float>(g_totalTime);
        return;
    }
    const bool isLevelReversed = level->IsReversed();

    // The car's segment gives the node the search starts from; an index the spline does not
    // have keeps the node of the last step.
    if (const CPRef<CPSpline> current = level->GetCurrentPathSpline()) {
        const std::vector<CPSplineSegment>& segments = current->GetSegments();
        const std::size_t index = static_cast<std::size_t>(car->GetCurrentLine());
        if (car->GetCurrentLine() >= 0 && index < segments.size() && segments[index].node)
            m_currentLine = segments[index].node;
    }
    CPSpline* path = m_splines[0].Get();
    if (!path || !m_currentLine) {
        m_startTime = static_cast<float>(g_totalTime);
        return;
    }

    bool isNitro = true;
    m_runTimer += dt;
    if (m_runTimer > 0.0f) {
        // Aim a few nodes ahead, further the harder the last step drove.
        const int lookAhead = std::max(static_cast<int>(m_throttle * 3.0f), 1);
        float side = SEARCH_RANGE;
        float heading = path->GetClosestPoint(m_position, side, m_isReversed ? lookAhead : -lookAhead, m_currentLine);
        // A node's heading points against the direction of travel.
        if (!m_isReversed) {
            side = -side;
            heading -= PI;
        }
        float error = SignedAngle(heading, m_forward);

        // Brake before a bend: the nodes a little further on turn away from where the car goes.
        if (m_speed > BEND_SPEED) {
            const CPLine* node = m_currentLine;
            for (int i = 1; i <= BEND_LAST && node; ++i) {
                node = Ahead(node, isLevelReversed);
                if (i < BEND_FIRST || !node)
                    continue;
                const float bend = SignedAngle(isLevelReversed ? node->heading : node->heading - PI, m_forward);
                if (std::fabs(bend - error) > BEND_LIMIT) {
                    car->SetBrake(true);
                    isNitro = false;
                    break;
                }
            }
        }

        error += side * m_speed * dt * SIDE_GAIN;
        m_throttle = 1.0f;

        // Cars straight ahead push the aim sideways.
        const float push = (isLevelReversed ? -1.0f : 1.0f) * m_speed * side * dt * AVOID_GAIN;
        auto avoid = [&](CPPlayerCar* other) {
            CPRayQuery query;
            query.origin = m_position;
            query.direction = m_forward;
            query.distance = AVOID_LENGTH;
            if (other->IntersectRay(query))
                error += push;
        };
        if (const AI_Task* task = AI_Task::GetInstance()) {
            for (const CPRef<AI_Vehicle>& driver : task->GetMainDrivers())
                if (driver.Get() != this && driver->m_car)
                    avoid(driver->m_car.Get());
        }
        if (CPPlayerCar* player = level->GetPlayerCar())
            avoid(player);

        error = std::clamp(error, -MAX_ERROR, MAX_ERROR);
        const float size = std::fabs(error);
        if (size >= HARD_STEERING && m_speed > BRAKE_SPEED) {
            car->SetBrake(true);
            isNitro = false;
        } else {
            car->SetBrake(false);
        }

        if (!m_isCautious) {
            if (size > 0.02f) {
                m_steering = size * error * STEERING_SCALE;
                m_throttle = m_throttle / (size * STEERING_SCALE * 1.5f + 1.0f);
            } else {
                m_steering = 0.0f;
            }
        } else if (size > 0.1f) {
            isNitro = false;
            m_steering = size * error * STEERING_SCALE;
            m_throttle = m_throttle * 0.33333334f;
        } else {
            m_steering = 0.0f;
        }

        // Pace: ease off well ahead of the player, push when the player is just ahead.
        if (const CPLine* player = level->GetPlayerLine()) {
            const int behind = StepsTo(m_currentLine, player, PACE_BEHIND,
                                       [isLevelReversed](const CPLine* n) { return Behind(n, isLevelReversed); });
            if (behind > 0) {
                if (behind > m_farLimit) {
                    m_throttle = m_throttle * 0.4f;
                    isNitro = false;
                } else if (behind > m_nearLimit) {
                    isNitro = false;
                }
            } else {
                const int ahead = StepsTo(m_currentLine, player, PACE_AHEAD,
                                          [isLevelReversed](const CPLine* n) { return Ahead(n, isLevelReversed); });
                if (ahead > 0 && ahead < m_nearLimit)
                    m_throttle = m_throttle * 1.2f;
            }
        }

        if (m_isReversePhase) {
            m_reverseTimer += dt;
            if (m_throttle > 0.0f)
                m_throttle = -m_throttle;
            m_steering = -m_steering;
            if (m_reverseTimer > REVERSE_SECONDS)
                m_isReversePhase = false;
        }
    }

    car->SetNitro(isNitro ? 1.0f : 0.0f);
    car->SetControls(GetLevelFactor(level->GetLevelNumber()) * m_throttle, m_steering);
}
