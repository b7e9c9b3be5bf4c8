// Stepping through timed key matrices: segments, cycle ends, looping, the interpolated matrix,
// and the degenerate key lists that must neither read past the keys nor spin.
#include "Core/GameObject/PPartAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/Math/D3DXMath.h"
#include "Support/FrameClock.h"

namespace {

class CCountingObject : public CPGameObject {
public:
    using CPGameObject::CPGameObject;
    void OnAnimationEnd() override { ++ends; }
    int ends = 0;
};

class PPartAnimationTest : public ::testing::Test {
protected:
    void TearDown() override {
        g_deltaTime = 0.0f;
        CollectGarbage();
    }

    // Keys moving along x: key i at x = 10 i.
    CPRef<CPPartAnimation> Make(const std::vector<float>& durations, bool isLooping) {
        std::vector<D3DXMATRIX> keys(durations.size());
        for (size_t i = 0; i < keys.size(); ++i)
            D3DXMatrixTranslation(&keys[i], 10.0f * static_cast<float>(i), 0, 0);
        CPRef<CPPartAnimation> animation = new CPPartAnimation();
        animation->SetKeys(keys, durations);
        animation->SetLoop(isLooping);
        animation->SetTarget(m_target.Get());
        animation->Start();
        return animation;
    }
    void Step(CPPartAnimation& animation, float dt) {
        g_deltaTime = dt;
        animation.Update();
    }

    CPRef<CCountingObject> m_target = new CCountingObject("door");
};

TEST_F(PPartAnimationTest, ACycleRunsFromTheFirstKeyToTheLastButOne) {
    // Four keys: two segments a cycle, the segment into the last key is never played.
    CPRef<CPPartAnimation> animation = Make({1, 1, 1, 1}, false);
    const struct {
        float dt;
        int segment;
        float x;
        int ends;
        bool isRunning;
    } steps[] = {{0.25f, 0, 2.5f, 0, true}, {1.0f, 1, 12.5f, 0, true}, {0.5f, 1, 17.5f, 0, true},
                 {0.5f, 2, 22.5f, 1, false}};   // resting in the segment into the last key
    for (const auto& step : steps) {
        SCOPED_TRACE(step.x);
        Step(*animation, step.dt);
        EXPECT_EQ(animation->GetSegment(), step.segment);
        EXPECT_NEAR(animation->GetMatrix()._41, step.x, 1e-4f);
        EXPECT_NEAR(m_target->GetWorldMatrix()._41, step.x, 1e-4f);
        EXPECT_EQ(m_target->ends, step.ends);
        EXPECT_EQ(animation->IsRunning(), step.isRunning);
        EXPECT_FALSE(m_target->IsDirty());
    }
    EXPECT_EQ(m_target->GetPosition(), D3DXVECTOR3(0, 0, 0)) << "the keys place the part, its position stays";

    // Started again, it plays a new cycle instead of walking past its keys.
    animation->Start();
    Step(*animation, 0.5f);
    EXPECT_EQ(animation->GetSegment(), 0);
    EXPECT_NEAR(animation->GetMatrix()._41, 5.0f, 1e-4f);
}

// The interpolated key is the part's placement in its parent: the part and what hangs below it
// follow the keys in the world, under a moved and turned parent; setting the part's position
// again puts it back in charge.
TEST_F(PPartAnimationTest, TheKeysPlaceThePartInItsParent) {
    CPRef<CPGameObject> body = new CPGameObject("body");
    CPRef<CPGameObject> knob = new CPGameObject("knob");
    body->AddChild(CPRef<CPGameObject>(m_target));
    m_target->AddChild(knob);
    knob->SetPosition(D3DXVECTOR3(0, 1, 0));
    body->SetPosition(D3DXVECTOR3(100, 0, 5));
    const D3DXVECTOR3 up(0, 0, 1);
    D3DXQUATERNION quarterTurn;   // about z: x becomes y, y becomes -x
    D3DXQuaternionRotationAxis(&quarterTurn, &up, D3DX_PI / 2);
    body->SetRotation(quarterTurn);
    body->UpdateTransforms();

    // Keys along x at 10 per key, the second one also turned a quarter about z.
    std::vector<D3DXMATRIX> keys(3);
    D3DXMatrixTranslation(&keys[0], 0, 0, 0);
    D3DXMatrixRotationZ(&keys[1], D3DX_PI / 2);
    keys[1]._41 = 10;
    D3DXMatrixTranslation(&keys[2], 20, 0, 0);
    CPRef<CPPartAnimation> animation = new CPPartAnimation();
    animation->SetKeys(keys, {1, 1, 1});
    animation->SetTarget(m_target.Get());
    animation->Start();

    const struct {
        float dt;
        D3DXVECTOR3 part;   // world positions
        D3DXVECTOR3 knob;
    } steps[] = {
        // Halfway to key 1, the part's y axis is (-0.5, 0.5, 0): the knob sits at (4.5, 0.5, 0)
        // in the body.
        {0.5f, {100, 5, 5}, {99.5f, 4.5f, 5}},
        // At key 1 the part is turned: the knob sits at (9, 0, 0) in the body.
        {0.5f, {100, 10, 5}, {100, 9, 5}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.part.y);
        Step(*animation, step.dt);
        const D3DXMATRIX& part = m_target->GetWorldMatrix();
        const D3DXMATRIX& end = knob->GetWorldMatrix();
        EXPECT_NEAR(part._41, step.part.x, 1e-4f);
        EXPECT_NEAR(part._42, step.part.y, 1e-4f);
        EXPECT_NEAR(part._43, step.part.z, 1e-4f);
        EXPECT_NEAR(end._41, step.knob.x, 1e-4f);
        EXPECT_NEAR(end._42, step.knob.y, 1e-4f);
        EXPECT_NEAR(end._43, step.knob.z, 1e-4f);
    }

    m_target->SetPosition(D3DXVECTOR3(1, 0, 0));
    m_target->UpdateTransforms();
    EXPECT_NEAR(m_target->GetWorldMatrix()._41, 100.0f, 1e-4f);
    EXPECT_NEAR(m_target->GetWorldMatrix()._42, 1.0f, 1e-4f);
}

TEST_F(PPartAnimationTest, ALongFrameEndsEveryCycleItPasses) {
    CPRef<CPPartAnimation> animation = Make({1, 1, 5}, true);   // one segment of 1 s a cycle
    Step(*animation, 3.5f);
    EXPECT_EQ(m_target->ends, 3);
    EXPECT_EQ(animation->GetSegment(), 0);
    EXPECT_FLOAT_EQ(animation->GetSegmentTime(), 0.5f);
    EXPECT_TRUE(animation->IsRunning());
}

TEST_F(PPartAnimationTest, DegenerateKeysNeitherReadPastNorSpin) {
    // Fewer than three keys: nothing happens at all.
    for (const std::vector<float>& durations : {std::vector<float>{}, {1}, {1, 1}}) {
        SCOPED_TRACE(durations.size());
        CPRef<CPPartAnimation> animation = Make(durations, true);
        Step(*animation, 10.0f);
        EXPECT_EQ(animation->GetSegmentTime(), 0.0f);
        EXPECT_EQ(m_target->ends, 0);
        EXPECT_TRUE(animation->IsRunning());
    }

    // A looping cycle of no length ends once per update, however long the frame.
    const std::vector<std::vector<float>> noLength = {{0, 0, 1}, {0, 0, 0, 0}, {2, -2, 1, 1}, {-1, -1, 0}};
    for (const std::vector<float>& durations : noLength) {
        SCOPED_TRACE(durations[0]);
        m_target->ends = 0;
        CPRef<CPPartAnimation> animation = Make(durations, true);
        Step(*animation, 5.0f);
        Step(*animation, 1000.0f);
        EXPECT_EQ(m_target->ends, 2);
    }

    // A cycle of very little length: a long frame ends many cycles but returns.
    m_target->ends = 0;
    CPRef<CPPartAnimation> tiny = Make({1e-6f, 1e-6f, 1}, true);
    Step(*tiny, 1e6f);
    EXPECT_GE(m_target->ends, CPPartAnimation::MAX_CYCLE_ENDS_PER_UPDATE);
    EXPECT_LT(tiny->GetSegmentTime(), 1e-5f);

    // Without a target the animation still steps.
    CPRef<CPPartAnimation> loose = Make({1, 1, 1}, false);
    loose->SetTarget(nullptr);
    Step(*loose, 2.0f);
    EXPECT_FALSE(loose->IsRunning());
}

// A huge, infinite or undefined frame time (a script's time scale) holds no frame: a looping
// animation ends at most MAX_CYCLE_ENDS_PER_UPDATE cycles and wraps the rest, one that does not
// loop ends once; a time no float can hold is dropped, so the part keeps a place and a looping
// animation plays on from its first key.
TEST_F(PPartAnimationTest, AHugeFrameEndsABoundedNumberOfCycles) {
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int most = CPPartAnimation::MAX_CYCLE_ENDS_PER_UPDATE;
    const struct {
        float dt;
        bool isLooping;
        int ends;
    } cases[] = {{1.0e9f, true, most}, {infinity, true, most}, {nan, true, 0},
                 {1.0e9f, false, 1},   {infinity, false, 1},   {nan, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dt << (c.isLooping ? " looping" : " once"));
        m_target->ends = 0;
        // Two segments of 1 s a cycle.
        CPRef<CPPartAnimation> animation = Make({1, 1, 1, 5}, c.isLooping);
        Step(*animation, c.dt);
        EXPECT_EQ(m_target->ends, c.ends);
        EXPECT_TRUE(std::isfinite(animation->GetSegmentTime()));
        EXPECT_TRUE(std::isfinite(m_target->GetWorldMatrix()._41));
        if (!animation->IsRunning())
            continue;
        Step(*animation, 0.5f);
        EXPECT_EQ(animation->GetSegment(), 0);
        EXPECT_NEAR(m_target->GetWorldMatrix()._41, 5.0f, 1e-4f);
    }
}

// After a frame at a time scale that is no time, measured by the timer, a looping animation
// plays on: in every frame the part stays between the keys of its cycle, and four seconds of
// frames end two cycles of two seconds.
TEST_F(PPartAnimationTest, AFrameAtABadTimeScaleLeavesTheAnimationPlaying) {
    for (const frameclock::SBadScale& bad : frameclock::BAD_SCALES) {
        SCOPED_TRACE(bad.name);
        CPRef<CPPartAnimation> animation = Make({1, 1, 1, 5}, true);
        frameclock::CFrameClock clock;
        clock.Frame(0.25);
        animation->Update();
        clock.Frame(1.0, bad.scale);
        animation->Update();
        m_target->ends = 0;
        float farthest = 0.0f;   // from the cycle's stretch, x 0 to 20
        for (int frame = 0; frame <= 80; ++frame) {
            if (frame > 0) {
                clock.Frame(0.05);
                animation->Update();
            }
            const float x = m_target->GetWorldMatrix()._41;
            farthest = std::max(farthest, std::isnan(x) ? 1.0f : std::max({-x, x - 20.0f, 0.0f}));
        }
        EXPECT_LT(farthest, 1e-3f);
        EXPECT_GE(m_target->ends, 2);
    }
}

}  // namespace
