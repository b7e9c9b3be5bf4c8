#include "Render/PDeviceObject.h"

namespace {

// Made on first use and never destroyed: listeners that are themselves statics, or that the
// collector deletes late, must always find the list.
std::list<CPDeviceObject*>& Listeners() {
    static auto* list = new std::list<CPDeviceObject*>();
    return *list;
}

// The entry the current walk visits next; a listener destroyed by a callback moves it on.
bool s_isWalking = false;
std::list<CPDeviceObject*>::iterator s_walkNext;

template <class Call>
void Walk(Call call) {
    auto& list = Listeners();
    const bool wasWalking = s_isWalking;
    const auto savedNext = s_walkNext;
    s_isWalking = true;
    for (auto it = list.begin(); it != list.end(); it = s_walkNext) {
        s_walkNext = std::next(it);
        call(*it);
    }
    s_isWalking = wasWalking;
    s_walkNext = savedNext;
}

}  // namespace

CPDeviceObject::CPDeviceObject() { m_entry = Listeners().insert(Listeners().end(), this); }

CPDeviceObject::CPDeviceObject(const CPDeviceObject&) : CPDeviceObject() {}

CPDeviceObject::~CPDeviceObject() {
    if (s_isWalking && s_walkNext == m_entry)
        ++s_walkNext;
    Listeners().erase(m_entry);
}

void CPDeviceObject::LoseAll() {
    Walk([](CPDeviceObject* object) { object->OnLostDevice(); });
}

void CPDeviceObject::ResetAll() {
    Walk([](CPDeviceObject* object) { object->OnResetDevice(); });
}

const std::list<CPDeviceObject*>& CPDeviceObject::GetAll() { return Listeners(); }
