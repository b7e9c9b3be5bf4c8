/*
 * Copies and tears down particle requests and particles. Chains of next stages are duplicated in a
 * loop through CopyValues, which drops callbacks and owners. They are also destroyed in a loop, so
 * a chain's length never deepens the stack.
 */
#include "Render/PParticleEmission.h"

namespace {

// The request's own values, without its chain, callback or owner.
void CopyValues(const CPParticleEmission& from, CPParticleEmission* to) {
    to->typeName = from.typeName;
    to->position = from.position;
    to->velocity = from.velocity;
    to->acceleration = from.acceleration;
    to->startSize = from.startSize;
    to->growth = from.growth;
    to->lifetime = from.lifetime;
    to->isFading = from.isFading;
    to->isStretched = from.isStretched;
}

// A null chain gives null; otherwise every stage is copied.
std::unique_ptr<CPParticleEmission> CopyOf(const CPParticleEmission* chain) {
    return chain ? chain->CopyChain() : nullptr;
}

}  // namespace

CPParticleEmission::~CPParticleEmission() {
    // Each step moves the following stage out before the current one is freed, so every destructor
    // runs with next already empty.
    std::unique_ptr<CPParticleEmission> rest = std::move(next);
    while (rest)
        rest = std::move(rest->next);
}

std::unique_ptr<CPParticleEmission> CPParticleEmission::CopyChain() const {
    auto head = std::make_unique<CPParticleEmission>();
    CopyValues(*this, head.get());
    CPParticleEmission* tail = head.get();
    // tail is always the last copied stage; for a three-stage chain the loop runs twice, adding
    // two copies after the head.
    for (const CPParticleEmission* stage = next.get(); stage; stage = stage->next.get()) {
        tail->next = std::make_unique<CPParticleEmission>();
        tail = tail->next.get();
        CopyValues(*stage, tail);
    }
    return head;
}

SPParticle::SPParticle(const CPParticleEmission& request)
    : position(request.position),
      previousPosition(request.position),
      emittedAt(request.position),
      velocity(request.velocity),
      acceleration(request.acceleration),
      growth(request.growth),
      size(request.startSize),
      lifetime(request.lifetime),
      isFading(request.isFading),
      isStretched(request.isStretched),
      nextStage(CopyOf(request.next.get())),
      callback(request.callback),
      callbackOwner(request.callbackOwner) {}

// Construction goes through assignment, so both share one field list and the deep copy of the next
// stage.
SPParticle::SPParticle(const SPParticle& other) { *this = other; }

SPParticle& SPParticle::operator=(const SPParticle& other) {
    if (this == &other)
        return *this;
    position = other.position;
    previousPosition = other.previousPosition;
    emittedAt = other.emittedAt;
    velocity = other.velocity;
    lastMovingVelocity = other.lastMovingVelocity;
    acceleration = other.acceleration;
    growth = other.growth;
    size = other.size;
    age = other.age;
    lifetime = other.lifetime;
    isFading = other.isFading;
    cellsPerSecond = other.cellsPerSecond;
    rotation = other.rotation;
    isStretched = other.isStretched;
    // Deep-copied, so each particle owns its pending stages; the copied stages lose their
    // callbacks while this particle keeps its own.
    nextStage = CopyOf(other.nextStage.get());
    callback = other.callback;
    callbackOwner = other.callbackOwner;
    return *this;
}
