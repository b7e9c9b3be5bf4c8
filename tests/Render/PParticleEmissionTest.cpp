/*
 * Tests for building an SPParticle from a CPParticleEmission request. The request's fields are
 * copied into the particle's own fields. The particle takes one reference on the callback owner.
 * The chain of later stages is deep-copied, with callbacks and owners stripped from each copied
 * stage. Copying a particle copies its chain again. CopyChain and the freeing of a 200000-stage
 * chain must finish without per-stage recursion.
 */
#include "Render/PParticleEmission.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Core/Base/PObject.h"

namespace {

// A minimal CPObject whose reference count the tests can read, to check what the particle holds.
class CTestOwner : public CPObject {
public:
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CTestOwner"; }
    // Exposes GetRefCount to the tests.
    int GetRefs() const { return GetRefCount(); }
};

// The flame weapon's kind of callback: reads the particle's fields by name and ends it.
void EndAtOnce(CPObject*, SPParticle* particle) { particle->age = 1000.0f; }

TEST(PParticleEmission, AParticleTakesTheRequestAndACopyOfItsChainWithoutCallbacks) {
    CPRef<CTestOwner> owner = new CTestOwner();
    {
        CPParticleEmission request;
        request.typeName = "fire";
        request.position = D3DXVECTOR3(1, 2, 3);
        request.velocity = D3DXVECTOR3(0, 0, 4);
        request.acceleration = D3DXVECTOR3(0, 0, -8);
        request.startSize = 0.5f;
        request.growth = 2.0f;
        request.lifetime = 1.5f;
        request.isFading = true;
        request.isStretched = true;
        request.callback = &EndAtOnce;
        request.callbackOwner = owner.Get();
        request.next = std::make_unique<CPParticleEmission>();
        request.next->typeName = "smoke";
        request.next->position = D3DXVECTOR3(0, 0, 1);
        request.next->callback = &EndAtOnce;
        request.next->callbackOwner = owner.Get();
        request.next->next = std::make_unique<CPParticleEmission>();
        request.next->next->typeName = "ash";
        request.next->next->lifetime = 3.0f;
        // Taken after the request is fully filled in, so the later +1 counts only the reference
        // taken by the particle.
        const int ownerRefs = owner->GetRefs();

        SPParticle particle(request);
        EXPECT_EQ(particle.position, D3DXVECTOR3(1, 2, 3));
        EXPECT_EQ(particle.previousPosition, D3DXVECTOR3(1, 2, 3));
        EXPECT_EQ(particle.velocity, D3DXVECTOR3(0, 0, 4));
        // lastMovingVelocity starts at zero instead of being copied from velocity.
        EXPECT_EQ(particle.lastMovingVelocity, D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(particle.acceleration, D3DXVECTOR3(0, 0, -8));
        EXPECT_FLOAT_EQ(particle.size, 0.5f);
        EXPECT_FLOAT_EQ(particle.growth, 2.0f);
        EXPECT_FLOAT_EQ(particle.lifetime, 1.5f);
        EXPECT_FLOAT_EQ(particle.age, 0.0f);
        EXPECT_FLOAT_EQ(particle.rotation, 0.0f);
        EXPECT_TRUE(particle.isFading);
        EXPECT_TRUE(particle.isStretched);
        EXPECT_EQ(particle.callback, &EndAtOnce);
        EXPECT_EQ(particle.callbackOwner.Get(), owner.Get());
        EXPECT_EQ(owner->GetRefs(), ownerRefs + 1);

        // The next stages are the particle's own copies, stripped of callbacks and owners.
        ASSERT_NE(particle.nextStage, nullptr);
        // The pointers differ, so the particle owns a copy rather than sharing the request's
        // chain.
        EXPECT_NE(particle.nextStage.get(), request.next.get());
        EXPECT_EQ(particle.nextStage->typeName, "smoke");
        EXPECT_EQ(particle.nextStage->position, D3DXVECTOR3(0, 0, 1));
        EXPECT_EQ(particle.nextStage->callback, nullptr);
        EXPECT_FALSE(particle.nextStage->callbackOwner);
        ASSERT_NE(particle.nextStage->next, nullptr);
        EXPECT_EQ(particle.nextStage->next->typeName, "ash");
        EXPECT_FLOAT_EQ(particle.nextStage->next->lifetime, 3.0f);
        EXPECT_EQ(particle.nextStage->next->next, nullptr);

        // A copy of the particle has a chain of its own; the callback reaches the fields.
        SPParticle copy = particle;
        EXPECT_NE(copy.nextStage.get(), particle.nextStage.get());
        EXPECT_EQ(copy.nextStage->next->typeName, "ash");
        // The callback changes only the copy's age; the original particle keeps age 0.
        copy.callback(copy.callbackOwner.Get(), &copy);
        EXPECT_FLOAT_EQ(copy.age, 1000.0f);
        EXPECT_FLOAT_EQ(particle.age, 0.0f);
    }
    // The request, the particle and its copy have all been destroyed, so only `owner` holds a
    // reference.
    EXPECT_EQ(owner->GetRefs(), 1);
    owner = nullptr;
    CollectGarbage();
}

// The chain is built with a tail pointer in a loop. The test passes only if both CopyChain and the
// destruction through unique_ptr finish without running out of stack.
TEST(PParticleEmission, AVeryLongChainIsCopiedAndFreedWithoutDeepRecursion) {
    constexpr int STAGES = 200000;
    auto head = std::make_unique<CPParticleEmission>();
    CPParticleEmission* tail = head.get();
    for (int i = 1; i < STAGES; ++i) {
        tail->next = std::make_unique<CPParticleEmission>();
        tail = tail->next.get();
    }
    // Only the last stage is named, so finding "last" at the end shows the copy reached the final
    // stage.
    tail->typeName = "last";
    std::unique_ptr<CPParticleEmission> copy = head->CopyChain();
    int count = 0;
    const CPParticleEmission* stage = copy.get();
    // Counts the links between stages, so the number of stages is count + 1.
    for (; stage->next; stage = stage->next.get())
        ++count;
    EXPECT_EQ(count + 1, STAGES);
    EXPECT_EQ(stage->typeName, "last");
    // The copy and the original are freed one after the other; each has 200000 stages.
    copy.reset();
    head.reset();
}

}  // namespace
