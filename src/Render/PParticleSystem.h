#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PRef.h"
#include "Core/Base/PTask.h"
#include "Core/GameObject/PRepresentation.h"
#include "Render/PParticleSystemDesc.h"

class CPGameObject;
struct CPParticleEmission;

// A task bound to a game object that emits, at a fixed interval, one chain of particles made
// from its emitter stages (lines of the particle-system table), burns its owner's script owner
// by a set amount per emission, switches that object to its alternate material halfway through
// its duration, and stops itself after the duration.
//
// Timing: the accumulator collects the frame deltas and pays out one emission per whole
// interval it strictly exceeds; elapsed grows by the interval per emission inside that loop
// (so a stop or the halfway switch is judged on it), and is corrected afterwards so that it
// grows by exactly the frame delta over the frame. An interval of 0 or less emits one chain
// per update in which time passes. One update emits at most 1000 chains and drops the rest of
// its time from the accumulator; a frame delta that is not a number counts as 0.
class CPParticleSystem : public CPTask, public CPRepresentation {
public:
    // owner may be null (the flame systems of the particle manager). For each name whose stage
    // the particles manager has, in order, the stage's direction is normalised in the
    // manager's table and a copy becomes one of this system's stages; the other names are
    // kept in the names but emit nothing. Interval 0.5, endless, no damage.
    CPParticleSystem(CPGameObject* owner, const std::vector<std::string>& names);
    ~CPParticleSystem() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPParticleSystem"; }
    int GetCategory() const override { return TASK_CATEGORY_LEVEL; }
    // Zeroes the accumulator and elapsed, then the task's start.
    bool Start() override;
    void Suspend() override {}
    void Resume() override {}
    void Update() override;
    // A new system with the same owner and names, then this system's interval, duration,
    // damage, target and stages; not running.
    CPRef<CPTask> Clone() override;

    // The game object carrying the system; not counted.
    CPGameObject* GetOwner() const { return m_owner; }
    void SetOwner(CPGameObject* owner) override { m_owner = owner; }
    // As the representation (kind 4) of its owner: a copy is a Clone, not running (activation
    // adds it to the kernel).
    int GetRepresentationKind() const override { return 4; }
    CPRef<CPObject> CopyForOwner(CPGameObject* owner) override;
    const std::vector<std::string>& GetNames() const { return m_names; }
    const std::vector<CPParticleSystemDesc>& GetStages() const { return m_stages; }
    float GetEmitInterval() const { return m_interval; }
    void SetEmitInterval(float seconds) { m_interval = seconds; }
    // Seconds; 0 or less: endless.
    float GetDuration() const { return m_duration; }
    void SetDuration(float seconds) { m_duration = seconds; }
    // Damage dealt to the owner's script owner per emission.
    float GetDamage() const { return m_damage; }
    void SetDamage(float amount) { m_damage = amount; }
    // An object that also takes the damage per emission, at its own position from a random
    // direction; none is set in the game.
    void SetTarget(const CPRef<CPGameObject>& target);
    float GetAccumulator() const { return m_accumulator; }
    float GetElapsed() const { return m_elapsed; }

    // The chain of one emission, one request per stage, the first placed at the owner's world
    // position and every velocity turned by the owner's orientation. Draws the random numbers
    // of each stage in order: position x, y, z, heading, then tilt when the spread allows one.
    // A system without stages makes one request with an empty type name.
    std::unique_ptr<CPParticleEmission> MakeChain() const;

private:
    // Target and owner damage, one chain to the particles manager, the stop past the duration.
    void EmitOnce(float step);

    std::vector<CPParticleSystemDesc> m_stages;
    std::vector<std::string> m_names;
    float m_accumulator = 0.0f;
    float m_interval = 0.5f;
    float m_duration = -1.0f;
    float m_elapsed = 0.0f;
    float m_damage = 0.0f;
    CPRef<CPGameObject> m_target;
    CPGameObject* m_owner;
};
