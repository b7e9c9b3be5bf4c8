#include "Core/Base/PObject.h"

#include <unordered_set>

#include "Core/Base/PLog.h"

namespace {

struct Registry {
    std::list<CPObject*> live;
    std::list<CPObject*> released;
    // Every object on either list, for constant-time address checks.
    std::unordered_set<const void*> known;
    std::unordered_map<std::string, int> counts = std::unordered_map<std::string, int>(100);
};

// Created on first use and never destroyed: objects that outlive main (statics, objects that
// never lost their last reference) may still unlink themselves at exit.
Registry& GetRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

}

CPObject::CPObject() {
    Registry& registry = GetRegistry();
    m_node = registry.live.insert(registry.live.end(), this);
    registry.known.insert(this);
}

CPObject::CPObject(const CPObject&) : CPObject() {}

CPObject::~CPObject() {
    if (m_state == State::COLLECTING)
        return;   // the collector has already taken it off every list
    Registry& registry = GetRegistry();
    (m_state == State::LIVE ? registry.live : registry.released).erase(m_node);
    registry.known.erase(this);
}

void CPObject::AddRef() {
    ++m_refCount;
    if (m_state != State::PENDING)
        return;
    // Revived before the collection: back to the end of the live list.
    Registry& registry = GetRegistry();
    registry.released.erase(m_node);
    m_node = registry.live.insert(registry.live.end(), this);
    m_state = State::LIVE;
}

void CPObject::Release() {
    --m_refCount;
    if (m_state != State::LIVE || m_refCount > 0)
        return;   // a pending object is never queued twice
    Registry& registry = GetRegistry();
    registry.live.erase(m_node);
    m_node = registry.released.insert(registry.released.end(), this);
    m_state = State::PENDING;
}

void CollectGarbage() {
    Registry& registry = GetRegistry();
    // Destructors may release (append) or revive (remove) other entries; taking the front each
    // time keeps the walk valid and deletes what they append in this same call.
    while (!registry.released.empty()) {
        CPObject* object = registry.released.front();
        registry.released.pop_front();
        registry.known.erase(object);
        object->m_state = CPObject::State::COLLECTING;
        GetLog()->Printf(0, "неудаленный объект: класс - %s, размер - %d bytes",
                         object->GetClassName().c_str(), object->GetSize());
        delete object;
    }
}

void DumpObjectRegistry() {
    Registry& registry = GetRegistry();
    for (const CPObject* object : registry.released)
        GetLog()->Printf(0, "Удаленный объект: ссылок - %d, класс - %s, размер - %d bytes",
                         object->GetRefCount(), object->GetClassName().c_str(), object->GetSize());
    std::unordered_map<std::string, int> liveCounts(100);
    for (const CPObject* object : registry.live)
        ++liveCounts[object->GetClassName()];
    for (const auto& [name, count] : liveCounts)
        registry.counts[name] = count;
}

bool IsLiveObject(const void* address) {
    return address && GetRegistry().known.count(address) != 0;
}

const std::list<CPObject*>& GetLiveObjects() { return GetRegistry().live; }
const std::list<CPObject*>& GetReleasedObjects() { return GetRegistry().released; }
const std::unordered_map<std::string, int>& GetObjectCounts() { return GetRegistry().counts; }
