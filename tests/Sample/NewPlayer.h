#pragma once
// A new player at the wheel of the player's car, in this process: the keys go straight to the
// car's script ("jeep") as the input task would send them, and the player steers by the level's
// centre line.
#include <cmath>
#include <string>

#include "Level/Data/PLine.h"
#include "Level/Data/PSpline.h"
#include "Level/Race/PLevel.h"
#include "Script/Host/PScriptManager.h"
#include "Vehicles/PPlayerCar.h"

namespace sampletest {

// The keys of a new player: accelerate held from the start; Left or Right held while the road
// ahead bends away from where the car points, let go once it points along the road again.
class CNewPlayer {
public:
    // Nodes of the centre line ahead the player looks at (10.5 units each), and the angles to
    // them (radians) at which a steering key is pressed and let go.
    static constexpr int AHEAD = 5;
    static constexpr float PRESS = 0.15f;
    static constexpr float LET_GO = 0.05f;

    void Press(const char* action, bool isDown) {
        CPScriptManager::GetInstance()->SendCommandByName("jeep", "key_action",
                                                         std::string(action) + (isDown ? ",1" : ",0"));
    }
    // Looks at the centre line a little way ahead every tenth of a second, as a player glances;
    // steers for the point `outward` units right of it there (0: the centre line itself).
    void Steer(const CPLevel& level, CPPlayerCar& car, float clock, float outward = 0.0f) {
        if (clock < m_nextLook)
            return;
        m_nextLook = clock + 0.1f;
        if (!m_node)
            m_node = level.GetCPathSpline()->GetFirstNode();
        float side = 40.0f;
        level.GetCPathSpline()->GetClosestPoint(car.GetPosition(), side, -AHEAD, m_node);
        D3DXVECTOR3 to = m_node->centre - car.GetPosition();
        if (outward != 0.0f) {
            D3DXVECTOR3 along = m_node->end - m_node->start;
            along.z = 0.0f;
            D3DXVec3Normalize(&along, &along);
            to += D3DXVECTOR3(along.y, -along.x, 0.0f) * outward;
        }
        const D3DXMATRIX& world = car.GetWorldMatrix();
        const float cross = -world._21 * to.y + world._22 * to.x;
        const float along = -world._21 * to.x - world._22 * to.y;
        // Positive: the road lies anticlockwise of the car's heading seen from above, which the
        // game shows on the right (its picture is left-handed), and the Right key turns it there.
        const float angle = std::atan2(cross, along);
        const int wanted = angle > PRESS ? -1 : angle < -PRESS ? 1 : std::fabs(angle) < LET_GO ? 0 : m_held;
        if (wanted == m_held)
            return;
        if (m_held != 0)
            Press(m_held > 0 ? "left" : "right", false);
        if (wanted != 0)
            Press(wanted > 0 ? "left" : "right", true);
        m_held = wanted;
    }

private:
    CPLine* m_node = nullptr;
    float m_nextLook = 0.0f;
    int m_held = 0;   // 1 Left, -1 Right
};

}  // namespace sampletest
