#pragma once
#include <map>
#include <string>

#include "Core/Base/PObject.h"

// The behaviour of an enemy unit: a table of states keyed by number, the current state and how
// long it has run. The enemy-unit controller tells it when a melee or fire animation starts
// again (Notify) and switches it to state 1 when a burst of fire ends and to state 4 at death;
// what the states do, and who else switches them, is the behaviour's own.
class CPEnemyBehaviour : public CPObject {
public:
    static constexpr int STATE_AFTER_FIRE = 1;
    static constexpr int STATE_DEAD = 4;

    // One state of the table; a state entered by number before anyone described it is empty.
    struct State {
        std::string name;
    };

    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPEnemyBehaviour"; }

    // An attack animation has started again. Does nothing here.
    virtual void Notify() {}

    // The state of that number (made empty when the table lacks it) becomes the current one,
    // with its time back at 0.
    void EnterState(int key);
    // -1 before the first state.
    int GetStateKey() const { return m_stateKey; }
    const State* GetState() const { return m_state; }
    float GetStateTime() const { return m_stateTime; }
    void SetStateTime(float seconds) { m_stateTime = seconds; }
    std::map<int, State>& GetStates() { return m_states; }

private:
    std::map<int, State> m_states;
    int m_stateKey = -1;
    // An entry of m_states: a map's entries stay where they are while others come and go.
    const State* m_state = nullptr;
    float m_stateTime = 0.0f;
};
