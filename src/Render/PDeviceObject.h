#pragma once
#include <list>

// Second base of every owner of default-pool device resources (dynamic buffers, render
// targets, effect state), which die when the device is lost and must be made again after
// the device's Reset. Each listener enters one global list when its base is constructed and
// leaves it when its base is destroyed; CPRender::ResetDevice walks the list before and after
// the reset, so listeners are called in order of construction.
//
// Contract for listeners: OnResetDevice may come without a preceding OnLostDevice (an object
// made between the two walks), and OnLostDevice may come twice in a row (a failed reset is
// followed by a new LoseAll at the next attempt).
//
// Main thread only: the list takes no locks.
class CPDeviceObject {
public:
    CPDeviceObject();
    CPDeviceObject(const CPDeviceObject&);
    CPDeviceObject& operator=(const CPDeviceObject&) { return *this; }
    virtual ~CPDeviceObject();

    virtual void OnLostDevice() = 0;
    virtual void OnResetDevice() = 0;

    // OnLostDevice, then (for ResetAll) OnResetDevice on every listed object, first to last. A
    // listener made or destroyed by a callback is handled safely: one made during the walk is
    // called too, one destroyed before its turn is skipped. A walk asked for from inside a
    // callback is ignored.
    static void LoseAll();
    static void ResetAll();
    // Listeners in order of construction, for diagnostics and tests.
    static const std::list<CPDeviceObject*>& GetAll();

private:
    std::list<CPDeviceObject*>::iterator m_entry;
};
