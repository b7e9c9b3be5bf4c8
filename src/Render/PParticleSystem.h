#pragma once
#include <string>
#include <vector>

#include "Core/PTask.h"

class CPGameObject;

// A task bound to a game object that emits chains of particles at a fixed interval, burns its
// owner by a set amount per interval and may run for a set duration. It holds its settings;
// emitting comes with the particle tables.
class CPParticleSystem : public CPTask {
public:
    // owner may be null (the flame systems of the particle manager); names are the emitter
    // descriptions the system emits, in order.
    CPParticleSystem(CPGameObject* owner, const std::vector<std::string>& names);
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPParticleSystem"; }
    int GetCategory() const override { return TASK_CATEGORY_LEVEL; }
    void Update() override {}
    // A new system with the same owner, names, interval, duration and damage; not running.
    CPRef<CPTask> Clone() override;

    // The game object carrying the system; not counted.
    CPGameObject* GetOwner() const { return m_owner; }
    void SetOwner(CPGameObject* owner) { m_owner = owner; }
    const std::vector<std::string>& GetNames() const { return m_names; }
    float GetEmitInterval() const { return m_emitInterval; }
    void SetEmitInterval(float seconds) { m_emitInterval = seconds; }
    // Seconds; 0 or less: endless.
    float GetDuration() const { return m_duration; }
    void SetDuration(float seconds) { m_duration = seconds; }
    // Damage dealt to the owner's script owner per interval.
    float GetDamage() const { return m_damage; }
    void SetDamage(float amount) { m_damage = amount; }

private:
    CPGameObject* m_owner;
    std::vector<std::string> m_names;
    float m_emitInterval = 0.0f;
    float m_duration = 0.0f;
    float m_damage = 0.0f;
};
