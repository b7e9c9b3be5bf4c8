#pragma once
#include <memory>
#include <vector>

#include "Platform/Physics/PhysSimulator.h"

// A simulator for tests: it steps like the real one (terrain queries, controllers, contact
// handler, deferred frees; see CPhysSimulator) but moves nothing and casts no sensor. Tests
// set what the simulation would have produced (poses and velocities through the bodies,
// sensor results through CPhysSensor::SetDetection, contacts through QueueContact) and read
// what the code under test did: the controllers' forces, the impulses, the freed bodies and
// the step times.
//
// A freed body is kept, inert, until the simulator is destroyed, so a test can still look at
// it (IsFreed) and a stale handle used by the code under test does not crash the test.
class CPhysRecordingSimulator : public CPhysSimulator {
public:
    explicit CPhysRecordingSimulator(const SPhysSizes& sizes = SPhysSizes(),
                                     const D3DXVECTOR3& gravity = D3DXVECTOR3(0.0f, 0.0f, -8.0f));
    ~CPhysRecordingSimulator() override;

    struct SImpulse {
        CPhysBody* body = nullptr;
        D3DXVECTOR3 impulse;
        D3DXVECTOR3 point;
    };
    // Every ApplyImpulse on a movable body, in order.
    const std::vector<SImpulse>& GetImpulses() const { return m_impulses; }
    void ClearImpulses() { m_impulses.clear(); }

    // The freed bodies in the order they were freed (deleted only with the simulator).
    const std::vector<std::unique_ptr<CPhysBody>>& GetFreedBodies() const { return m_freed; }
    bool IsFreed(const CPhysBody* body) const;

    // The time of every step taken, in order.
    const std::vector<float>& GetStepTimes() const { return m_stepTimes; }

    // A contact the next step reports after its controllers have run (the handler sees it only
    // if the pair's response has the callback and both bodies are still live then).
    void QueueContact(const SPhysContact& contact) { m_queued.push_back(contact); }

protected:
    void RetireBody(std::unique_ptr<CPhysBody> body) override;
    void Integrate(float seconds) override;
    void CollectContacts(std::vector<SPhysContact>* contacts) override;
    void OnImpulse(CPhysBody* body, const D3DXVECTOR3& impulse, const D3DXVECTOR3& point) override;

private:
    std::vector<SImpulse> m_impulses;
    std::vector<std::unique_ptr<CPhysBody>> m_freed;
    std::vector<float> m_stepTimes;
    std::vector<SPhysContact> m_queued;
};
