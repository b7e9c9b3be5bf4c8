#include "Render/PDeviceObject.h"

namespace {

// Made on first use and never destroyed: listeners that are themselves statics, or that the
// collector deletes late, must always find the list.
std::list<CPDeviceObject*>& Listeners() {
    static auto* list = new std::list<CPDeviceObject*>();
    return *list;
}

// The entry the current walk is calling. A listener that destroys itself in its callback
// moves it on to its successor and flags that; the next entry is taken only after the call, so
// listeners destroyed or made by a callback are skipped or visited as the list then stands.
bool s_isWalking = false;
std::list<CPDeviceObject*>::iterator s_walkCurrent;
bool s_isCurrentGone = false;

template <class Call>
void Walk(Call call) {
    auto& list = Listeners();
    if (s_isWalking)
        return;   // callbacks must not start a walk of their own: it is ignored
    s_isWalking = true;
    for (s_walkCurrent = list.begin(); s_walkCurrent != list.end();) {
        s_isCurrentGone = false;
        call(*s_walkCurrent);
        if (!s_isCurrentGone)
            ++s_walkCurrent;
    }
    s_isWalking = false;
}

}  // namespace

CPDeviceObject::CPDeviceObject() { m_entry = Listeners().insert(Listeners().end(), this); }

CPDeviceObject::CPDeviceObject(const CPDeviceObject&) : CPDeviceObject() {}

CPDeviceObject::~CPDeviceObject() {
    if (s_isWalking && s_walkCurrent == m_entry) {
        ++s_walkCurrent;
        s_isCurrentGone = true;
    }
    Listeners().erase(m_entry);
}

void CPDeviceObject::LoseAll() {
    Walk([](CPDeviceObject* object) { object->OnLostDevice(); });
}

void CPDeviceObject::ResetAll() {
    Walk([](CPDeviceObject* object) { object->OnResetDevice(); });
}

const std::list<CPDeviceObject*>& CPDeviceObject::GetAll() { return Listeners(); }
