#pragma once
#include <string>
#include <unordered_map>
#include <list>

// Root of every shared engine object: tasks, game objects, render objects and resources, sounds,
// scripts, interface screens, fonts, setting objects.
//
// Ownership: the count starts at 0 and is changed by CPRef (or explicit AddRef/Release). An
// object whose count falls to 0 or below is never deleted on the spot: it moves from the live
// list to the released list and stays valid until the next CollectGarbage, which the main loop
// runs once per iteration. An AddRef before that collection brings it back to the live list.
// Nobody calls delete on a CPObject; an object that never gets a reference stays live until the
// process ends.
//
// Main thread only: the registry takes no locks.
class CPObject {
public:
    CPObject();
    // A copy is a new object with its own count of 0 (the copied count is not taken over).
    CPObject(const CPObject& other);
    CPObject& operator=(const CPObject&) { return *this; }
    // Unlinks the object from the registry if it is still on a list, so that an object that is
    // destroyed other than by the collector (a member, a local) never leaves a dangling entry.
    virtual ~CPObject();

    virtual void AddRef();
    virtual void Release();
    // The object's size in bytes, for log lines.
    virtual int GetSize() const = 0;
    // The class name ("CPGlobalTimer"); some classes append the object's own name.
    virtual std::string GetClassName() const = 0;

    int GetRefCount() const { return m_refCount; }
    // True while the object is on the released list, waiting for the collector.
    bool IsPending() const { return m_state == State::PENDING; }

private:
    friend void CollectGarbage();
    enum class State { LIVE, PENDING, COLLECTING };

    std::list<CPObject*>::iterator m_node;   // own entry in the live or the released list
    State m_state = State::LIVE;
    int m_refCount = 0;
};

// Deletes every released object, in order of release. Objects released by those destructors are
// deleted in the same call. Each deletion writes one log line with the class name and size.
void CollectGarbage();

// Logs every released object (count, class, size) and recounts the live objects per class name
// into the table GetObjectCounts returns. Names with no live object left keep their old count.
void DumpObjectRegistry();

// True when the address names a live or pending CPObject (the address of its CPObject base,
// which is the object's own address since CPObject is always the first base). Constant time;
// the script host uses it to turn a stale or forged address into null. False once the collector
// has begun deleting the object.
bool IsLiveObject(const void* address);

// The registry, for diagnostics and tests: live objects in order of construction (revived ones
// appended again), released objects in order of release, and the per-class counts of the last
// DumpObjectRegistry.
const std::list<CPObject*>& GetLiveObjects();
const std::list<CPObject*>& GetReleasedObjects();
const std::unordered_map<std::string, int>& GetObjectCounts();
