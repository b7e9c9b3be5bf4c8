/*
 * Overrides of the base simulator's hooks that record instead of simulate. Step times and impulses
 * are appended, queued contacts are handed out once, and retired bodies are parked in m_freed
 * rather than deleted.
 */
#include "Platform/Physics/PhysRecordingSimulator.h"

#include <algorithm>

#include "Platform/Physics/PhysBody.h"

CPhysRecordingSimulator::CPhysRecordingSimulator(const SPhysSizes& sizes, const D3DXVECTOR3& gravity)
    : CPhysSimulator(sizes, gravity) {}

CPhysRecordingSimulator::~CPhysRecordingSimulator() {
    // Freeing here, while this override of RetireBody is still in force, parks the remaining
    // bodies in m_freed; the base destructor then finds no bodies left.
    FreeAllBodies();
}

bool CPhysRecordingSimulator::IsFreed(const CPhysBody* body) const {
    return std::any_of(m_freed.begin(), m_freed.end(),
                       [body](const std::unique_ptr<CPhysBody>& freed) { return freed.get() == body; });
}

void CPhysRecordingSimulator::RetireBody(std::unique_ptr<CPhysBody> body) {
    m_freed.push_back(std::move(body));
}

void CPhysRecordingSimulator::Integrate(float seconds) {
    m_stepTimes.push_back(seconds);
}

void CPhysRecordingSimulator::CollectContacts(std::vector<SPhysContact>* contacts) {
    contacts->insert(contacts->end(), m_queued.begin(), m_queued.end());
    m_queued.clear();
}

void CPhysRecordingSimulator::OnImpulse(CPhysBody* body, const D3DXVECTOR3& impulse, const D3DXVECTOR3& point) {
    m_impulses.push_back({body, impulse, point});
}
