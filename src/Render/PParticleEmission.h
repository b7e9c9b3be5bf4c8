#pragma once
#include <memory>
#include <string>

#include "Core/Base/PObject.h"
#include "Core/Base/PRef.h"
#include "Platform/Math/D3DXTypes.h"

struct SPParticle;

// Called for a live particle at every step after it ages, with the request's owner; it may
// change the particle, and one whose age it sets past the lifetime ends at the next step.
using ParticleCallback = void (*)(CPObject* owner, SPParticle* particle);

// A request for one particle, handed to the particles manager, which copies what it needs: the
// request stays the caller's. Its chain of next stages is emitted later, one stage when the
// particle before it passes half its life, offset from where that particle is.
struct CPParticleEmission {
    CPParticleEmission() = default;
    // Takes the chain down stage by stage, so that a long chain cannot exhaust the stack.
    ~CPParticleEmission();
    CPParticleEmission(const CPParticleEmission&) = delete;
    CPParticleEmission& operator=(const CPParticleEmission&) = delete;

    // A copy of this request and its whole chain, stage by stage: names, vectors, sizes,
    // lifetimes and flags; the copies have no callback and no owner.
    std::unique_ptr<CPParticleEmission> CopyChain() const;

    std::string typeName;
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};       // world units
    D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};       // units per second; for a spot type, rotation angles
    D3DXVECTOR3 acceleration{0.0f, 0.0f, 0.0f};   // units per second squared
    float startSize = 0.0f;
    float growth = 0.0f;                          // size per second
    float lifetime = 0.0f;                        // seconds
    bool isFading = false;
    bool isStretched = false;                     // drawn as a streak along its motion
    std::unique_ptr<CPParticleEmission> next;
    ParticleCallback callback = nullptr;
    CPRef<CPObject> callbackOwner;
};

// One live particle, in the field order callbacks have always read it in.
struct SPParticle {
    SPParticle() = default;
    // The particle a request makes: its values, age 0, previous position = position, no
    // rotation, the callback and a counted owner from the request, and a copy of the request's
    // chain (CPParticleEmission::CopyChain) as its next stage.
    explicit SPParticle(const CPParticleEmission& request);
    // Copies take their own copy of the next stage (without callbacks); the callback and the
    // owner are shared.
    SPParticle(const SPParticle& other);
    SPParticle& operator=(const SPParticle& other);
    SPParticle(SPParticle&&) noexcept = default;
    SPParticle& operator=(SPParticle&&) noexcept = default;

    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 previousPosition{0.0f, 0.0f, 0.0f};     // where it was last drawn
    D3DXVECTOR3 emittedAt{0.0f, 0.0f, 0.0f};            // where the request put it
    D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 lastMovingVelocity{0.0f, 0.0f, 0.0f};   // kept for streaks
    D3DXVECTOR3 acceleration{0.0f, 0.0f, 0.0f};
    float growth = 0.0f;
    float size = 0.0f;
    float age = 0.0f;                                    // seconds
    float lifetime = 0.0f;                               // seconds
    bool isFading = false;
    float cellsPerSecond = 0.0f;                         // atlas cells over the lifetime
    float rotation = 0.0f;                               // radians about the view axis
    bool isStretched = false;
    std::unique_ptr<CPParticleEmission> nextStage;
    ParticleCallback callback = nullptr;
    CPRef<CPObject> callbackOwner;
};
