/*
 * Makes the numbered state current and restarts its timer.
 */
#include "AI/PEnemyBehaviour.h"

void CPEnemyBehaviour::EnterState(int key) {
    m_state = &m_states[key];
    m_stateKey = key;
    m_stateTime = 0.0f;
}
