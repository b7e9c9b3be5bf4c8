// The chase camera: the first distance, easing on the capped frame time, the yaw's short way
// round and its snap, the paused orbit, speed pulling the camera in, the shake, the pitch with
// the followed car's wheels on the ground, and look-at mode.
#include "Level/Race/PCamera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Level/Race/PLevel.h"
#include "Render/PPerspectiveCamera.h"
#include "Support/FrameClock.h"
#include "Vehicles/VehicleTestSupport.h"

namespace {

constexpr float PI = 3.1415927f;

void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &v);
    return n;
}

TEST(PCamera, TheFirstDistanceIsTakenAtOnceAndOnlyWithAFollowedCar) {
    CPRef<CPCamera> camera = new CPCamera();
    camera->SetDistance(7.0f);
    EXPECT_EQ(camera->GetTargetDistance(), 10.0f) << "no level";
    CPLevel level;
    camera->SetDistance(7.0f);
    EXPECT_EQ(camera->GetTargetDistance(), 10.0f) << "no followed car";
    CPRef<CPPlayerCar> car = new CPPlayerCar();
    level.SetPlayerCar(car.Get());
    camera->SetDistance(7.0f);
    EXPECT_EQ(camera->GetDistance(), 7.0f);
    EXPECT_EQ(camera->GetTargetDistance(), 7.0f);
    camera->SetDistance(10.0f);
    EXPECT_EQ(camera->GetDistance(), 7.0f);
    EXPECT_EQ(camera->GetTargetDistance(), 10.0f);
}

// A followed car on the recording simulator (its wheels touch only when told), a level that
// follows it, and a camera at distance 8 looking along +x (angle 0, yaw 0) at the origin.
class PCameraTest : public vehicletest::PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        g_weightDiv = 1;
        m_physics->CreateSimulator();
        m_car = vehicletest::Car(20.0f);
        SetUpCar(m_car, true);
        StartLevel(m_car.Get());
        m_level->SetFollowedForward(D3DXVECTOR3(1, 0, 0));
        m_camera = MakeCamera(0.0f);
    }
    void TearDown() override {
        m_camera = nullptr;
        m_car = nullptr;
        g_timeScale = m_savedTimeScale;
        PhysicsFixture::TearDown();
    }
    CPRef<CPCamera> MakeCamera(float yaw) {
        CPRef<CPCamera> camera = new CPCamera();
        camera->SetAngle(0.0f);
        camera->SetHeading(yaw);
        camera->SetDistance(8.0f);
        return camera;
    }
    // One frame of the camera with the frame time.
    void Update(float seconds) {
        g_deltaTime = seconds;
        m_camera->Update();
    }
    const CPPerspectiveCamera& Main() const { return *m_camera->GetRenderCamera(); }

    CPRef<CPPlayerCar> m_car;
    CPRef<CPCamera> m_camera;
    float m_savedTimeScale = g_timeScale;
};

TEST_F(PCameraTest, ItLooksAtTheTargetFromBehindItsHeading) {
    m_camera->SetTargetPoint(D3DXVECTOR3(10, 20, 1));
    Update(0.0f);
    // The look-at point is one unit along the view.
    for (const CPPerspectiveCamera* view : {m_camera->GetRenderCamera().Get(), m_camera->GetSecondCamera().Get()}) {
        ExpectNear(view->GetEye(), D3DXVECTOR3(2, 20, 1));
        ExpectNear(view->GetLookAt(), D3DXVECTOR3(3, 20, 1));
        ExpectNear(view->GetUp(), D3DXVECTOR3(0, 0, 1));
    }
    // The followed car turned to +y: eased a fifth of the way in a tenth of a second.
    m_level->SetFollowedForward(D3DXVECTOR3(0, 5, 0));
    Update(0.1f);
    EXPECT_NEAR(m_camera->GetHeading(), PI / 2, 1e-5f);
    EXPECT_NEAR(m_camera->GetYaw(), PI / 2 * 0.2f, 1e-5f);
}

TEST_F(PCameraTest, TheYawTurnsTheShortWayAndSnapsBeyondHalfATurn) {
    const struct { const char* name; float yaw, heading, seconds, want; } cases[] = {
        {"eased", 0.0f, 1.0f, 0.1f, 0.2f},
        {"a long frame eases no further than a tenth of a second", 0.0f, 1.0f, 0.5f, 0.2f},
        {"from 6.2 to 0.1 across 0", 6.2f, 0.1f, 0.1f, 6.2f - 2 * PI + (0.1f - (6.2f - 2 * PI)) * 0.2f},
        {"from 0.1 to 6.2 across 0", 0.1f, 6.2f, 0.1f, 0.1f + 2 * PI + (6.2f - (0.1f + 2 * PI)) * 0.2f},
        {"still more than half a turn away after the wrap", -4.0f, 6.2f, 0.1f, 6.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_camera = MakeCamera(c.yaw);
        m_level->SetFollowedForward(D3DXVECTOR3(std::cos(c.heading), std::sin(c.heading), 0.3f));
        Update(c.seconds);
        EXPECT_NEAR(m_camera->GetHeading(), c.heading, 1e-5f);
        EXPECT_NEAR(m_camera->GetYaw(), c.want, 1e-5f);
    }
    // Once the chase has run, a new heading no longer moves the yaw by itself.
    m_camera->SetHeading(1.0f);
    EXPECT_NEAR(m_camera->GetYaw(), 6.2f, 1e-5f);
}

TEST_F(PCameraTest, WhilePausedItCirclesTheTargetOnRealTime) {
    g_timeScale = 0.0f;
    const struct { float seconds; D3DXVECTOR3 eye; } cases[] = {
        {0.0f, D3DXVECTOR3(-8, 0, 0)}, {PI / 2, D3DXVECTOR3(0, -8, 0)}, {PI, D3DXVECTOR3(8, 0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        m_level->SetRealTimeSeconds(c.seconds);
        Update(0.0f);
        ExpectNear(Main().GetEye(), c.eye);
    }
}

TEST_F(PCameraTest, SpeedPullsItInToHalfItsDistanceThenLowersIt) {
    const struct { const char* name; float divisor, speed; D3DXVECTOR3 eye, target; } cases[] = {
        {"2 over 1", 1.0f, 2.0f, D3DXVECTOR3(-6, 0, 0), D3DXVECTOR3(0, 0, 0)},
        {"exactly half", 1.0f, 4.0f, D3DXVECTOR3(-4, 0, 0), D3DXVECTOR3(0, 0, 0)},
        {"6 over 1: 2 short of half", 1.0f, 6.0f, D3DXVECTOR3(-4, 0, -2), D3DXVECTOR3(0, 0, -2)},
        {"a divisor of 0 drops the speed", 0.0f, 6.0f, D3DXVECTOR3(-8, 0, 0), D3DXVECTOR3(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_camera->SetDistanceDivisor(c.divisor);
        m_camera->SetSpeedMagnitude(c.speed);
        Update(0.0f);
        ExpectNear(Main().GetEye(), c.eye);
        ExpectNear(Main().GetLookAt(), c.eye + Normalized(c.target - c.eye));
    }
}

TEST_F(PCameraTest, TheShakeRunsAlongTheSideAxisUntilItsTimeIsUp) {
    Update(0.0f);
    m_camera->SetShakeTimer(0.2f);
    // The side axis is that of the view the last frame left (at first along +x with up +z: -y).
    for (float left : {0.15f, 0.1f, 0.05f, 0.0f}) {
        SCOPED_TRACE(left);
        D3DXVECTOR3 side;
        const D3DXVECTOR3 view = Normalized(Main().GetLookAt() - Main().GetEye()), up = Normalized(Main().GetUp());
        D3DXVec3Cross(&side, &view, &up);
        Update(0.05f);
        EXPECT_NEAR(m_camera->GetShakeTimer(), left, 1e-6f);
        ExpectNear(m_camera->GetShakeOffset(), side * (std::sin(-120.0f * left * left) * 0.5f), 1e-5f);
        if (left == 0.15f)
            ExpectNear(side, D3DXVECTOR3(0, -1, 0), 1e-6f);
    }
    ExpectNear(m_camera->GetShakeOffset(), D3DXVECTOR3(0, 0, 0), 1e-6f);
}

TEST_F(PCameraTest, ThePitchFollowsTheCarOnlyOnFourWheels) {
    // On four wheels the level's pitch is taken; on three it is not, and the camera aims for
    // pi/8 instead.
    vehicletest::TouchAll(m_car, 0.5f);
    Frame(CPPhysics::STEP / 2.0f);
    ASSERT_EQ(m_car->GetCar()->GetWheelsInContact(), 4);
    m_camera->SetPitchTarget(0.3f);
    EXPECT_EQ(m_camera->GetPitchTarget(), 0.3f);
    Update(0.1f);
    EXPECT_NEAR(m_camera->GetPitch(), 0.3f * 0.1f * 0.5f, 1e-6f);

    vehicletest::Lift(m_car, 2);
    Frame(CPPhysics::STEP / 2.0f);
    ASSERT_EQ(m_car->GetCar()->GetWheelsInContact(), 3);
    m_camera->SetPitchTarget(0.1f);
    EXPECT_EQ(m_camera->GetPitchTarget(), 0.3f);
    const float before = m_camera->GetPitch();
    Update(0.1f);
    EXPECT_EQ(m_camera->GetPitchTarget(), CPCamera::AIRBORNE_PITCH);
    const float pitch = before + (CPCamera::AIRBORNE_PITCH - before) * 0.1f * 0.5f;
    EXPECT_NEAR(m_camera->GetPitch(), pitch, 1e-6f);
    // The eye rises by the pitch and the view tilts down by it onto the target's height.
    ExpectNear(Main().GetEye(), D3DXVECTOR3(-8 * std::cos(pitch), 0, 8 * std::sin(pitch)), 1e-3f);
    const D3DXVECTOR3 view = Normalized(Main().GetLookAt() - Main().GetEye());
    ExpectNear(view, D3DXVECTOR3(std::cos(pitch), 0, -std::sin(pitch)), 1e-4f);
}

TEST_F(PCameraTest, TheFieldOfViewEasesTowardsItsTarget) {
    m_camera->SetFieldOfViewTarget(60.0f);
    Update(0.5f);
    EXPECT_NEAR(m_camera->GetFieldOfView(), 90.0f - 30.0f * 0.1f * 2.0f, 1e-4f);
    EXPECT_NEAR(Main().GetFieldOfView(), m_camera->GetFieldOfView() * 0.017453292f, 1e-6f);
    EXPECT_NEAR(m_camera->GetSecondCamera()->GetFieldOfView(), Main().GetFieldOfView(), 1e-7f);
}

TEST_F(PCameraTest, InLookAtModeBothRenderCamerasTakeTheValuesAsSet) {
    m_camera->SetLookAtMode(true);
    m_camera->SetLookAt(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(4, 5, 6), D3DXVECTOR3(0, 1, 0));
    Update(0.1f);
    for (const CPPerspectiveCamera* view : {m_camera->GetRenderCamera().Get(), m_camera->GetSecondCamera().Get()}) {
        EXPECT_EQ(view->GetEye(), D3DXVECTOR3(1, 2, 3));
        EXPECT_EQ(view->GetLookAt(), D3DXVECTOR3(4, 5, 6));
        EXPECT_EQ(view->GetUp(), D3DXVECTOR3(0, 1, 0));
    }
    EXPECT_EQ(m_camera->GetFieldOfView(), 90.0f) << "no easing in look-at mode";
}

// After a frame at a time scale that is no time, measured by the timer, the chase eases on:
// the field of view, the distance and the pitch stay finite and never move away from their
// targets, no shake starts, the eye stays finite, and two seconds of frames close the gaps as
// they would have without it (the pitch eases a quarter as fast as the others).
TEST_F(PCameraTest, AFrameAtABadTimeScaleLeavesTheChaseEasing) {
    for (const frameclock::SBadScale& bad : frameclock::BAD_SCALES) {
        SCOPED_TRACE(bad.name);
        frameclock::CFrameClock clock;
        m_camera = MakeCamera(0.0f);
        m_camera->SetDistance(12.0f);
        m_camera->SetFieldOfViewTarget(60.0f);
        m_camera->SetTargetPoint(D3DXVECTOR3(10, 20, 1));
        // From 90 degrees, distance 8 and pitch 0; with no wheel on the ground the pitch aims
        // for AIRBORNE_PITCH.
        const float fieldOfViewGap = 30.0f, distanceGap = 4.0f, pitchGap = CPCamera::AIRBORNE_PITCH;
        auto gaps = [&](float share, float pitchShare) {
            const D3DXVECTOR3& eye = Main().GetEye();
            return std::fabs(m_camera->GetFieldOfView() - 60.0f) <= fieldOfViewGap * share + 1e-3f &&
                   std::fabs(m_camera->GetDistance() - 12.0f) <= distanceGap * share + 1e-4f &&
                   std::fabs(m_camera->GetPitch() - CPCamera::AIRBORNE_PITCH) <= pitchGap * pitchShare + 1e-5f &&
                   m_camera->GetShakeTimer() == 0.0f && std::isfinite(eye.x) && std::isfinite(eye.y) &&
                   std::isfinite(eye.z);
        };
        clock.Frame(1.0, bad.scale);
        m_camera->Update();
        int firstAway = -1;
        for (int frame = 0; frame <= 120 && firstAway < 0; ++frame) {
            if (frame > 0) {
                clock.Frame(1.0 / 60.0);
                m_camera->Update();
            }
            if (!gaps(1.0f, 1.0f))
                firstAway = frame;
        }
        EXPECT_EQ(firstAway, -1) << "field of view " << m_camera->GetFieldOfView() << ", distance "
                                 << m_camera->GetDistance() << ", pitch " << m_camera->GetPitch() << ", shake "
                                 << m_camera->GetShakeTimer() << ", eye " << Main().GetEye().x << " "
                                 << Main().GetEye().y << " " << Main().GetEye().z;
        // exp(-4) and exp(-1) of the gaps are left.
        EXPECT_TRUE(gaps(0.05f, 0.4f));
    }
}

}  // namespace
