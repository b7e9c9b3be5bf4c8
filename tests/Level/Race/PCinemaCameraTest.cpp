// The cinema camera: its start, shots on a car (turning with it or fixed) and about a pivot,
// captions, the capped shot time, the holds, and the end of a sequence, on a loaded level whose
// scripts record what they are told.
#include "Level/Race/PCinemaCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Level/LevelTestSupport.h"
#include "Level/Race/PCamera.h"
#include "Render/PPerspectiveCamera.h"

namespace {

constexpr float PI = 3.1415927f;

void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

class PCinemaCameraTest : public leveltest::LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        WriteLevel("level1", "object player 10 0 -6 0 0 0 1\n");
        ASSERT_TRUE(Load("level1"));
        m_car = m_level->GetPlayerCar();
        m_cinema = m_level->GetCinemaCamera();
        m_camera = m_level->GetCamera().Get();
        for (const char* script : SCRIPTS)
            Sent(script);
    }
    // A shot on the player's car (or, with isPivot, about the pivot (10, 0, 0)).
    CPCinemaShot Shot(float duration, bool isPivot = false) const {
        CPCinemaShot shot;
        shot.duration = duration;
        shot.targetCar = isPivot ? nullptr : m_car;
        shot.eyeOffset = D3DXVECTOR3(0, -9, 6);
        shot.pivot = D3DXVECTOR3(10, 0, 0);
        shot.up = D3DXVECTOR3(0, 0, 1);
        shot.caption = "controls";
        return shot;
    }
    void Update(float seconds) {
        g_deltaTime = seconds;
        m_cinema->Update();
        m_camera->Update();
    }

    CPPlayerCar* m_car = nullptr;
    CPCinemaCamera* m_cinema = nullptr;
    CPCamera* m_camera = nullptr;
};

TEST_F(PCinemaCameraTest, StartHidesTheDisplayAndLocksTheFollowedCar) {
    m_level->SetCrashSequence(true);
    m_cinema->AddShot(Shot(1.0f));
    m_cinema->Start();
    EXPECT_TRUE(m_cinema->IsActive());
    EXPECT_EQ(m_cinema->GetShotIndex(), 0);
    EXPECT_TRUE(m_camera->IsLookAtMode());
    EXPECT_TRUE(m_car->IsLocked());
    EXPECT_FALSE(m_level->IsCrashSequence());
    EXPECT_EQ(Sent("game_interface"), (std::vector<std::string>{"set_active false"}));
    EXPECT_EQ(Sent("stripes"), (std::vector<std::string>{"set_active true"}));
}

TEST_F(PCinemaCameraTest, ACarShotTurnsWithTheCarUnlessItIsFixed) {
    // The car at (10, 0, 0) turned a quarter to the left.
    m_car->SetPosition(D3DXVECTOR3(10, 0, 0));
    m_car->SetRotation(D3DXQUATERNION(0, 0, 0.7071068f, 0.7071068f));
    for (bool isFixed : {false, true}) {
        SCOPED_TRACE(isFixed ? "fixed" : "with the car");
        m_cinema->ClearShots();
        CPCinemaShot shot = Shot(10.0f);
        shot.isFixed = isFixed;
        shot.spinRate = PI / 2;
        m_cinema->AddShot(shot);
        m_cinema->Start();
        Update(0.1f);
        // At shot time 0 only the car's own turn counts: (0, -9, 6) becomes (9, 0, 6).
        ExpectNear(m_camera->GetEye(), isFixed ? D3DXVECTOR3(10, -9, 6) : D3DXVECTOR3(19, 0, 6));
        ExpectNear(m_camera->GetRenderCamera()->GetUp(), D3DXVECTOR3(0, 0, 1));
        // A tenth of a second later the spin has turned the offset by pi/20 more, and the eye
        // follows the car where it went.
        m_car->SetPosition(D3DXVECTOR3(10, 5, 0));
        Update(0.1f);
        const float spin = PI / 2 * 0.1f;
        const D3DXVECTOR3 spun(9 * std::sin(spin), -9 * std::cos(spin), 6);
        ExpectNear(m_camera->GetEye(), isFixed ? D3DXVECTOR3(10, 5, 0) + spun
                                               : D3DXVECTOR3(10, 5, 0) + D3DXVECTOR3(-spun.y, spun.x, spun.z));
        m_car->SetPosition(D3DXVECTOR3(10, 0, 0));
    }
}

TEST_F(PCinemaCameraTest, APivotShotTurnsAboutThePivotAndMovesTheUpAsAPoint) {
    CPCinemaShot shot = Shot(10.0f, true);
    shot.eyeOffset = D3DXVECTOR3(20, 0, 5);
    shot.spinRate = PI / 2;
    m_cinema->AddShot(shot);
    m_cinema->Start();
    for (int frame = 0; frame < 10; ++frame)
        Update(0.1f);
    // At shot time 1 a quarter turn about (10, 0, 0): the eye (20, 0, 5) goes to (10, 10, 5);
    // the up (0, 0, 1), moved as a point, to (10, -10, 1).
    Update(0.1f);
    ExpectNear(m_camera->GetEye(), D3DXVECTOR3(10, 10, 5), 1e-3f);
    ExpectNear(m_camera->GetRenderCamera()->GetUp(), D3DXVECTOR3(10, -10, 1), 1e-3f);
    EXPECT_EQ(m_camera->GetRenderCamera()->GetLookAt(), D3DXVECTOR3(10, 0, 0));
}

TEST_F(PCinemaCameraTest, AShotTakesAtMostATenthOfASecondAFrame) {
    m_cinema->AddShot(Shot(2.0f));
    m_cinema->AddShot(Shot(1.0f));
    m_cinema->Start();
    Sent("stripes");
    int updates = 0;
    while (m_cinema->GetShotIndex() == 0 && updates < 100) {
        Update(0.25f);
        ++updates;
    }
    EXPECT_EQ(updates, 20);
    EXPECT_EQ(m_cinema->GetShotTime(), 0.0f);
    EXPECT_TRUE(m_cinema->IsActive());
    // Every frame of a captioned shot repeats its caption; an uncaptioned one sends none.
    EXPECT_EQ(Sent("stripes"), std::vector<std::string>(20, "set_text controls"));
    m_cinema->ClearShots();
    CPCinemaShot silent = Shot(1.0f);
    silent.caption.clear();
    m_cinema->AddShot(silent);
    m_cinema->Start();
    Sent("stripes");
    Update(0.1f);
    EXPECT_TRUE(Sent("stripes").empty());
}

TEST_F(PCinemaCameraTest, HoldingShotsWaitForTheirFlags) {
    CPCinemaShot crash = Shot(0.1f);
    crash.isHeldForCrash = true;
    CPCinemaShot held = Shot(0.1f);
    held.isHeldWhileFlag = true;
    m_cinema->AddShot(crash);
    m_cinema->AddShot(held);
    m_cinema->AddShot(Shot(0.1f));
    m_cinema->Start();
    for (int frame = 0; frame < 5; ++frame)
        Update(0.1f);
    EXPECT_EQ(m_cinema->GetShotIndex(), 0) << "no crash sequence yet";
    m_level->SetCrashSequence(true);
    Update(0.1f);
    EXPECT_EQ(m_cinema->GetShotIndex(), 1);
    EXPECT_FALSE(m_level->IsCrashSequence()) << "cleared for the next shot";
    m_level->SetSecondHold(true);
    for (int frame = 0; frame < 5; ++frame)
        Update(0.1f);
    EXPECT_EQ(m_cinema->GetShotIndex(), 1);
    m_level->SetSecondHold(false);
    Update(0.1f);
    EXPECT_EQ(m_cinema->GetShotIndex(), 2);
}

TEST_F(PCinemaCameraTest, TheEndGivesTheViewAndTheScreenBack) {
    for (bool isExit : {false, true}) {
        SCOPED_TRACE(isExit ? "exit" : "plain");
        m_cinema->ClearShots();
        m_cinema->SetExit(isExit);
        CPCinemaShot shot = Shot(0.1f);
        shot.fieldOfView = 70.0f;
        m_cinema->AddShot(shot);
        m_camera->SetFieldOfViewTarget(55.0f);
        m_cinema->Start();
        for (const char* script : SCRIPTS)
            Sent(script);
        Update(0.1f);
        EXPECT_FALSE(m_cinema->IsActive());
        EXPECT_FALSE(m_camera->IsLookAtMode());
        EXPECT_EQ(Sent("game_interface"), (std::vector<std::string>{"set_active true"}));
        EXPECT_EQ(Sent("stripes"), (std::vector<std::string>{"set_text controls", "set_active false"}));
        const std::vector<std::string> jeep = isExit ? std::vector<std::string>{"reset_controls", "game_over"}
                                                     : std::vector<std::string>{"reset_controls"};
        EXPECT_EQ(Sent("jeep"), jeep);
        EXPECT_EQ(Sent("main"), (isExit ? std::vector<std::string>{"player_exit"} : std::vector<std::string>()));
        // Neither the lock nor the field of view is put back.
        EXPECT_TRUE(m_car->IsLocked());
        EXPECT_EQ(m_camera->GetFieldOfViewTarget(), 55.0f);
        // An ended sequence does nothing more.
        Update(0.1f);
        EXPECT_TRUE(Sent("stripes").empty());
    }
}

TEST_F(PCinemaCameraTest, EmptyingTheShotsOfARunningSequenceEndsNothing) {
    m_cinema->AddShot(Shot(0.1f));
    m_cinema->Start();
    m_cinema->ClearShots();
    Update(0.1f);
    EXPECT_TRUE(m_cinema->IsActive());
    m_cinema->AddShot(Shot(0.1f));
    Update(0.1f);
    EXPECT_FALSE(m_cinema->IsActive());
}

}  // namespace
