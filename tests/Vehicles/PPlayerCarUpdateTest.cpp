// The car's frame and its drawing: dead timer, wreck and game over, drift, engine temperature,
// controls, the view test, the shadow and the reset fade.
#include <gtest/gtest.h>

#include "Level/Data/PLevelFile.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderObjectLibrary.h"
#include "Vehicles/CarRulesTestSupport.h"

namespace {

using namespace cartest;

// Records the names of the objects handed to the render block, in order, with single objects and
// whole trees in one list; the car shows as "PLAYER" and its shadow as "empty".
class CRecordingQueue : public CPRenderBlock {
public:
    void AddObject(const CPRef<CPGameObject>& object) override { queued.push_back(object->GetName()); }
    void AddObjectTree(const CPRef<CPGameObject>& object) override { queued.push_back(object->GetName()); }
    std::vector<std::string> queued;
};

class PPlayerCarUpdateTest : public CarRulesFixture {
protected:
    void SetUp() override {
        CarRulesFixture::SetUp();
        // The fixture's car is the level's followed car, and the "drift_time" string gives the
        // word "Drift" used in the bonus message.
        m_car = MakeCar(true);
        StartLevel(m_car.Get());
        m_gameData->ReadStrings("drift_time~Drift\n", 16);
    }

    CPRef<CPPlayerCar> m_car;
};

// The dead timer counts the steps it is given, the world's seconds: three fixed steps of a frame
// add a frame's time once, not three times (a wreck came back after two frames of 200 ms).
TEST_F(PPlayerCarUpdateTest, DeadTimerAdvancesByTheStepOfEachCall) {
    CPRef<CPPlayerCar> computerCar = MakeCar(false);
    m_car->Damage(100.0f, nullptr);
    computerCar->Damage(100.0f, nullptr);
    g_deltaTime = 0.05f;
    // The player's car in three fixed steps of one frame, a computer car once with the frame.
    for (int i = 0; i < 3; ++i)
        m_car->Update(1.0f / 60.0f);
    computerCar->Update(g_deltaTime);
    EXPECT_FLOAT_EQ(m_car->GetDeadTimer(), 0.05f);
    EXPECT_FLOAT_EQ(computerCar->GetDeadTimer(), 0.05f);
}

// A crashed car sends nothing to the interface and leaves the drive at 0; after Respawn it sends
// the arrow message and drives at 1.0 x 100 = 100.
TEST_F(PPlayerCarUpdateTest, CrashedCarIsSilentAndHandsNoControls) {
    m_car->SetPlayerDriven(true);
    m_car->SetControls(1.0f, 0.3f);
    m_car->Damage(100.0f, nullptr);
    ForgetSent();
    m_car->Update(0.1f);
    EXPECT_TRUE(Sent("game_interface").empty());
    EXPECT_EQ(m_car->GetCar()->GetDrive(), 0.0f);

    m_car->Respawn();
    m_car->SetControls(1.0f, 0.3f);
    m_car->Update(0.1f);
    EXPECT_EQ(Sent("game_interface"), std::vector<std::string>({"update_arrows 0"}));
    EXPECT_NEAR(m_car->GetCar()->GetDrive(), 100.0f, 1e-4f) << "throttle times the acceleration";
}

// The drift is scored rounded down to tenths only when it is over 0.5 (0.54 gives 0.5, 0.97 gives
// 0.9, 0.5 gives nothing), and each update clears it afterwards.
TEST_F(PPlayerCarUpdateTest, DriftOverHalfASecondScoresInTenths) {
    m_car->SetPlayerDriven(true);
    const struct {
        float drift;
        std::vector<std::string> sent;
    } cases[] = {
        {0.54f, {"bonus_points2 time Drift 0.500000", "update_arrows 0"}},
        {0.97f, {"bonus_points2 time Drift 0.900000", "update_arrows 0"}},
        {0.5f, {"update_arrows 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drift);
        m_car->SetDriftTime(c.drift);
        m_car->Update(0.01f);
        EXPECT_EQ(Sent("game_interface"), c.sent);
        EXPECT_EQ(m_car->GetDriftTime(), 0.0f);
    }

    // A drift counts the car's steps, the world's time: the three steps of a frame of 200 ms
    // are 0.05 s of drift (not three times the frame).
    m_car->GetCar()->SetBrakeLights(true);
    m_car->GetPhysicData()->GetRigidBody()->SetVelocity(D3DXVECTOR3(0.0f, -10.0f, 0.0f));
    Frame(0.05f);
    ASSERT_GT(m_car->GetCar()->GetSlideTimer(), 0.0f);
    m_car->SetControls(1.0f, 0.3f);
    m_car->Update(CPLevel::PLAYER_STEP);   // the steering reaches the car
    m_car->SetDriftTime(0.0f);
    g_deltaTime = 0.2f;
    for (int step = 0; step < 3; ++step)
        m_car->Update(CPLevel::PLAYER_STEP);
    EXPECT_NEAR(m_car->GetDriftTime(), 3 * CPLevel::PLAYER_STEP, 1e-6f);
}

// A level whose followed car stands on the first of a chain of nodes with the given headings.
class CArrowLevel : public CPLevel {
public:
    CArrowLevel(float trackAngle, const std::vector<float>& headings) : m_trackAngle(trackAngle) {
        m_nodes.resize(headings.size());
        for (size_t i = 0; i < m_nodes.size(); ++i) {
            m_nodes[i].heading = headings[i];
            m_nodes[i].next = i + 1 < m_nodes.size() ? &m_nodes[i + 1] : nullptr;
            m_nodes[i].previous = i > 0 ? &m_nodes[i - 1] : nullptr;
        }
        m_start = &m_nodes.front();
    }
    CPLine* GetPlayerLine() const override { return m_start; }
    float GetPlayerTrackAngle() const override { return m_trackAngle; }
    // Starts the followed car on the last node, so a reversed level walks the chain through
    // previous.
    void StartFromEnd() { m_start = &m_nodes.back(); }

private:
    float m_trackAngle;
    std::vector<CPLine> m_nodes;
    CPLine* m_start = nullptr;
};

// The arrow compares the track angle with the node eight links ahead (eight back when reversed): a
// turn of exactly 30 degrees gives 0, while 31 degrees gives 1 to the left and -1 to the right.
TEST_F(PPlayerCarUpdateTest, ArrowPointsToTheTurnEightNodesAhead) {
    m_car->SetPlayerDriven(true);
    const float degree = 0.017453292f;
    const struct {
        const char* name;
        float turn;
        bool isReversed;
        const char* arrow;
    } cases[] = {
        {"straight", 0.0f, false, "update_arrows 0"},
        {"exactly 30 degrees", 0.5235988f, false, "update_arrows 0"},
        {"left", 31 * degree, false, "update_arrows 1"},
        {"right", -31 * degree, false, "update_arrows -1"},
        {"reversed: the nodes behind", 31 * degree, true, "update_arrows 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nine nodes: the followed car's and the eighth after it, which turns; the others run on.
        std::vector<float> headings(9, 1.0f);
        // A reversed level starts at node 8 and looks back to node 0, so the turn goes there.
        headings[c.isReversed ? 0 : 8] = 1.0f + c.turn;
        m_level.reset();
        auto level = std::make_unique<CArrowLevel>(1.0f, headings);
        if (c.isReversed) {
            level->StartFromEnd();
            level->SetReversed(true);
        }
        m_level = std::move(level);
        m_level->SetPlayerCar(m_car.Get());
        m_car->Update(0.01f);
        EXPECT_EQ(Sent("game_interface"), std::vector<std::string>({c.arrow}));
    }
}

// At full throttle the temperature rises by 1 a second: 0.5 s gives 0.5 with no warning, and a
// further 0.375 s gives 0.875, past 0.8, so "engine_temp 1" is sent. With no throttle it falls by
// 0.5 a second: 1 - 0.25 = 0.75 drops back under 0.8 and sends "engine_temp 0".
TEST_F(PPlayerCarUpdateTest, EngineTemperatureWarnsOnCrossingFourFifths) {
    m_car->GetEngineRecord().stats[3] = 1.0;   // heating per second
    m_car->GetEngineRecord().stats[4] = 0.5;   // cooling per second
    m_car->SetControls(1.0f, 0.0f);
    m_car->Update(0.5f);
    EXPECT_TRUE(Sent("gamemenu").empty());
    m_car->Update(0.375f);
    EXPECT_EQ(Sent("gamemenu"), std::vector<std::string>({"engine_temp 1"}));
    m_car->Update(1.0f);
    EXPECT_EQ(m_car->GetEngineTemperature(), 1.0f) << "at most 1";
    EXPECT_TRUE(Sent("gamemenu").empty());
    m_car->SetControls(0.0f, 0.0f);
    m_car->Update(0.5f);
    EXPECT_EQ(Sent("gamemenu"), std::vector<std::string>({"engine_temp 0"}));
    m_car->Update(10.0f);
    EXPECT_EQ(m_car->GetEngineTemperature(), 0.0f) << "at least 0";
}

TEST_F(PPlayerCarUpdateTest, DestroyedPlayerCarSmokesAndLosesOnce) {
    // A player-kind car with a damage value of 100, locked, becomes dead and visible and brakes
    // over eight half-second updates (4 s). It gives one smoke particle per update, and the
    // interface and "jeep" messages go out once.
    m_car->SetCarKind(CPPlayerCar::KIND_PLAYER);
    m_car->SetDamageValue(100.0f);
    m_car->SetLocked(true);
    m_car->SetVisible(false);
    for (int i = 0; i < 8; ++i)
        m_car->Update(0.5f);
    EXPECT_TRUE(m_car->IsDead());
    EXPECT_TRUE(m_car->IsVisible());
    EXPECT_TRUE(m_car->GetCar()->IsBraking());
    EXPECT_EQ(CountParticles("smoke3car"), 8);
    EXPECT_EQ(Sent("game_interface"), std::vector<std::string>({"show_message proigrish!"}));
    EXPECT_EQ(Sent("jeep"), std::vector<std::string>({"game_over"}));
    // The defeat goes out once the timer reaches 3 seconds, and only once.
    EXPECT_EQ(Sent("main"), std::vector<std::string>({"defeat"}));
    m_car->Update(10.0f);
    EXPECT_TRUE(Sent("main").empty());
}

TEST_F(PPlayerCarUpdateTest, TrafficWreckRaisesNoSmoke) {
    // A traffic car with a higher damage value still dies, but gives no smoke.
    m_car->SetCarKind(CPPlayerCar::KIND_TRAFFIC);
    m_car->SetDamageValue(120.0f);
    m_car->SetLocked(true);
    m_car->Update(1.0f);
    EXPECT_EQ(CountParticles("smoke3car"), 0);
    EXPECT_TRUE(m_car->IsDead());
}

// The stuck timer does not advance while the car is locked, and advances by the step once it is
// unlocked (1.0 + 0.5).
TEST_F(PPlayerCarUpdateTest, LockedCarDoesNotAgeItsStuckTimer) {
    m_car->SetLocked(true);
    m_car->SetStuckTimer(1.0f);
    m_car->Update(0.5f);
    EXPECT_EQ(m_car->GetStuckTimer(), 1.0f);
    m_car->SetLocked(false);
    m_car->Update(0.5f);
    EXPECT_EQ(m_car->GetStuckTimer(), 1.5f);
}

// The shadow model file names its object "empty", and the car gets a box with half sizes (1, 2,
// 0.5) before its shadow is made, so every draw test has a shadow.
class PPlayerCarDrawTest : public PPlayerCarUpdateTest {
protected:
    void SetUp() override {
        PPlayerCarUpdateTest::SetUp();
        m_temp.Write("Data/Meshes/shadow.rdf", "g=empty\n");
        m_library = std::make_unique<CPRenderObjectLibrary>();
        m_car->CopyBoundingBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 2, 0.5f)));
        m_car->UpdateTransforms();
        EXPECT_TRUE(m_car->CreateShadow());
        ASSERT_TRUE(m_car->GetShadow());
        m_queue = new CRecordingQueue();
    }
    void TearDown() override {
        // The queue and the library are released before the base fixture tears down.
        m_queue = nullptr;
        m_library.reset();
        PPlayerCarUpdateTest::TearDown();
    }

    // A camera at the eye looking along +x.
    CPRef<CPPerspectiveCamera> Camera(const D3DXVECTOR3& eye) const {
        CPRef<CPPerspectiveCamera> camera = new CPPerspectiveCamera();
        camera->SetEye(eye);
        camera->SetLookAt(eye + D3DXVECTOR3(1, 0, 0));
        camera->SetUp(D3DXVECTOR3(0, 0, 1));
        camera->SetFieldOfView(1.0f);
        camera->SetNear(0.5f);
        camera->SetFar(1000.0f);
        camera->SetViewDirty();
        camera->SetProjectionDirty();
        camera->Update();
        return camera;
    }

    std::unique_ptr<CPRenderObjectLibrary> m_library;
    CPRef<CRecordingQueue> m_queue;
};

// A car in front of the camera is queued; its shadow is added only while the eye is under 100 away
// (99.5 yes, 100 no), and nothing is queued when the car is behind the eye.
TEST_F(PPlayerCarDrawTest, QueuedInViewAndShadowedNearTheEye) {
    const struct {
        const char* name;
        D3DXVECTOR3 eye;
        std::vector<std::string> queued;
    } cases[] = {
        {"near", {-20, 0, 1}, {"PLAYER", "empty"}},
        {"just within 100", {-99.5f, 0, 1}, {"PLAYER", "empty"}},
        {"100 away", {-100, 0, 1}, {"PLAYER"}},
        {"behind the eye", {20, 0, 1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_queue->queued.clear();
        m_car->Draw(m_queue.Get(), Camera(c.eye).Get());
        EXPECT_EQ(m_queue->queued, c.queued);
    }
}

// Frames of 1/32 s: fading out over 0.1 s takes 0.3125 a frame, so the fade runs 0.6875, 0.375,
// 0.0625 and then stops at 0. Fading back over 0.4 s takes 0.078125 a frame, reaching 1.0 on the
// 17th frame.
TEST_F(PPlayerCarDrawTest, ResetOfTheFollowedCarFadesToBlackAndBack) {
    CPRef<CPRender> render = new CPRender();
    m_car->SetPlayerDriven(true);
    m_physics->BuildTerrainGrid(vehicletest::FlatRoad(3.0f, 3.0f, 0.0f));
    CPLevelFileData file;
    CPLevelSplineRecord record;
    record.name = "path";
    record.segments.push_back({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    file.splines.push_back(record);
    m_level->BuildSplines(file);
    m_car->ResetToTrack(true, false);

    const CPRef<CPPerspectiveCamera> camera = Camera({-20, 0, 1});
    g_deltaTime = 0.03125f;
    std::vector<float> fades;
    for (int i = 0; i < 20; ++i) {
        m_car->Draw(m_queue.Get(), camera.Get());
        fades.push_back(render->GetFade());
    }
    // 0.1 s to black, then 0.4 s back, then the picture stays whole (the frame keeps the fade
    // in 256ths).
    const std::vector<float> expected = {0.6875f, 0.375f, 0.0625f, 0.0f,    0.078125f, 0.15625f, 0.234375f,
                                         0.3125f, 0.390625f, 0.46875f, 0.546875f, 0.625f,  0.703125f, 0.78125f,
                                         0.859375f, 0.9375f, 1.0f,     1.0f,    1.0f,      1.0f};
    ASSERT_EQ(fades.size(), expected.size());
    for (size_t i = 0; i < fades.size(); ++i)
        EXPECT_FLOAT_EQ(fades[i], expected[i] * 256.0f) << i;
    // The render is released and the garbage collected before the fixture tears down.
    render = nullptr;
    CollectGarbage();
}

TEST_F(PPlayerCarDrawTest, ShadowIsMadeFromTheShadowModel) {
    EXPECT_EQ(m_car->GetShadow()->GetName(), "empty");
    EXPECT_TRUE(m_car->GetShadow()->IsVisible());
    EXPECT_TRUE(m_car->GetShadow()->IsStatic());
    EXPECT_EQ(m_car->GetCurrentLine(), 0);
    EXPECT_FALSE(m_car->IsDead());
    EXPECT_FALSE(m_car->IsRemoved());
}

}  // namespace
