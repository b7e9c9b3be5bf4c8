// The physics manager: fixed stepping, parking and freeing, the simulator's set-up and
// replacement, the handles it clears, the driven objects, the terrain query; and with Bullet,
// bodies resting on the terrain it serves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Vehicles/PCollisionCallback.h"
#include "Vehicles/VehicleTestSupport.h"

namespace {

using namespace vehicletest;

class PPhysicsTest : public PhysicsFixture {};

TEST_F(PPhysicsTest, StepsInFixedSixtiethsAtTwiceTheFrameTime) {
    const struct {
        const char* what;
        std::vector<float> frames;
        int steps;
        float remainder;
    } cases[] = {
        {"a long frame counts as 0.05 s", {0.2f}, 6, 0.0f},
        {"a 0.01 s frame", {0.01f}, 1, 0.02f - CPPhysics::STEP},
        {"short frames add up", {0.005f, 0.005f}, 1, 0.02f - CPPhysics::STEP},
        {"a frame of nothing", {0.0f}, 0, 0.0f},
        {"a huge frame counts as 0.05 s", {1.0e9f}, 6, 0.0f},
        {"an infinite frame counts as nothing", {std::numeric_limits<float>::infinity()}, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPPhysics physics;
        CPhysRecordingSimulator* simulator = nullptr;
        // The factory hands out the recording simulator and keeps a raw pointer to it, so the case
        // can read the steps it recorded. It is set before CreateSimulator, which is the call that
        // makes the simulator through it.
        physics.SetSimulatorFactory([&simulator] {
            auto made = std::make_unique<CPhysRecordingSimulator>();
            simulator = made.get();
            return std::unique_ptr<CPhysSimulator>(std::move(made));
        });
        physics.CreateSimulator();
        // g_physicsUpdateCount is global and carries over from earlier cases, so only the
        // difference from this snapshot is checked.
        const int updates = g_physicsUpdateCount;
        for (float frame : c.frames) {
            g_deltaTime = frame;
            physics.Update();
        }
        EXPECT_EQ(simulator->GetStepCount(), c.steps);
        for (float time : simulator->GetStepTimes())
            EXPECT_EQ(time, CPPhysics::STEP);
        EXPECT_NEAR(physics.GetAccumulatedTime(), c.remainder, 1e-6f);
        // An update that finds no time at all does nothing, not even count itself.
        EXPECT_EQ(g_physicsUpdateCount - updates, c.steps > 0 ? int(c.frames.size()) : 0);
    }
}

// With no simulator, a frame of 0.2 s leaves nothing behind. A later frame of 0.01 s therefore
// gives exactly one step from its own 0.02 s and nothing more.
TEST_F(PPhysicsTest, WithoutASimulatorTimePassesAndNothingSteps) {
    Frame(0.2f);
    EXPECT_NEAR(m_physics->GetAccumulatedTime(), 0.0f, 1e-6f) << "the time is spent, not saved up";
    m_physics->CreateSimulator();
    Frame(0.01f);
    EXPECT_EQ(m_recording->GetStepCount(), 1);
}

// Each of the three boxes is parked 500 below the last one, starting at -1000: at -1000, -1500 and
// -2000. It is also made inactive, and the global body and geometry counters drop back to zero.
TEST_F(PPhysicsTest, RemovedBodiesAreParkedApartAndFreedInTheThirdUpdate) {
    m_physics->CreateSimulator();
    std::vector<CPRef<CPGameObject>> boxes;
    std::vector<CPhysBody*> bodies;
    for (int i = 0; i < 3; ++i) {
        boxes.push_back(Box("box", {1, 1, 1}, 1.0f, {float(i), 0, 5}));
        boxes.back()->GetPhysicData()->AddToPhysics(4);
        bodies.push_back(boxes.back()->GetPhysicData()->GetRigidBody());
    }
    EXPECT_EQ(g_physicsBodyCount, 3);
    for (const auto& box : boxes)
        EXPECT_EQ(box->GetPhysicData()->RemoveFromPhysics(), 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bodies[size_t(i)]->GetPosition(), D3DXVECTOR3(0, 0, -1000.0f - 500.0f * float(i)));
        EXPECT_FALSE(bodies[size_t(i)]->IsActive());
        EXPECT_FALSE(boxes[size_t(i)]->GetPhysicData()->HasBody()) << "the data forgets it at once";
    }
    EXPECT_EQ(g_physicsBodyCount, 0);
    EXPECT_EQ(g_physicsGeometryCount, 0);

    // A paused frame with no time left over does nothing; one with a remainder runs (without
    // a step). The third update that runs frees them.
    Frame(0.0f);
    // The first Frame(0.0f) finds nothing saved up and does not run. This frame is the first
    // update that runs. The next zero frame finds the remainder of 0.02 - STEP and runs without a
    // step, which is the second. The frame after that is the third, and it frees the parked
    // bodies.
    Frame(0.01f);
    Frame(0.0f);
    EXPECT_EQ(m_recording->GetFreedBodies().size(), 0u);
    Frame(0.01f);
    EXPECT_TRUE(m_recording->IsFreed(bodies[0]) && m_recording->IsFreed(bodies[2]));
    EXPECT_EQ(m_physics->GetPendingFreeCount(), 0);

    // The depth goes on moving without a body, and wraps below -100000.
    m_physics->RemoveObject(CPRef<CPPhysicData>());
    // GetParkDepth reports the depth the next removal will use. The three boxes took -1000, -1500
    // and -2000. This empty removal took -2500, which leaves -3000.
    EXPECT_EQ(m_physics->GetParkDepth(), -3000.0f);
    // Each empty removal lowers the depth by 500 until it reaches -100000. The removal after that
    // wraps the depth back to the start.
    while (m_physics->GetParkDepth() > -100000.0f)
        m_physics->RemoveObject(CPRef<CPPhysicData>());
    m_physics->RemoveObject(CPRef<CPPhysicData>());
    EXPECT_EQ(m_physics->GetParkDepth(), -1000.0f);
}

// The recording simulator keeps the gravity, the friction and restitution of materials 0 to 6, and
// the collision table, so each of them can be read back after CreateSimulator.
TEST_F(PPhysicsTest, SimulatorIsConfiguredAndReplacedWithoutLeaks) {
    CPRef<CPRenderObject> land = FlatRoad(10, 20);
    m_physics->AddTerrainMesh(land);
    m_physics->BuildTerrainGrid(FlatRoad(10, 5));
    m_physics->CreateSimulator();
    CPhysRecordingSimulator* first = m_recording;
    EXPECT_EQ(first->GetGravity(), D3DXVECTOR3(0, 0, -8));
    for (int material = 0; material <= 6; ++material) {
        SCOPED_TRACE(material);
        float friction, restitution;
        first->GetMaterial(material, &friction, &restitution);
        EXPECT_EQ(friction, material < 6 ? 0.0f : PHYS_DEFAULT_FRICTION);
        EXPECT_EQ(restitution, 0.0f);
    }
    const struct {
        int a, b;
        EPhysResponse want;
    } table[] = {{0, -1, EPhysResponse::IMPULSE_AND_CALLBACK}, {0, 0, EPhysResponse::IMPULSE_AND_CALLBACK},
                 {1, 0, EPhysResponse::IMPULSE_AND_CALLBACK},  {-1, 1, EPhysResponse::IMPULSE_AND_CALLBACK},
                 {2, 1, EPhysResponse::IGNORE},                {2, 0, EPhysResponse::IMPULSE},
                 {0, 3, EPhysResponse::IGNORE},                {3, 3, EPhysResponse::IMPULSE}};
    // Each row pairs two ids with the response the table must give for them. Several rows put -1
    // on one side, and rows such as (2, 1) and (2, 0) swap which side an id sits on.
    for (const auto& entry : table)
        EXPECT_EQ(first->GetCollisionResponse(entry.a, entry.b), entry.want) << entry.a << ", " << entry.b;

    // A second simulator over the first frees the first with its bodies and lists, but keeps
    // the terrain the level has just built.
    CPRef<CPGameObject> driven = Box("driven", {1, 1, 1}, 1.0f);
    // The object is made driven first and then given its body. That lets the test check that
    // replacing the simulator clears both the body and the driven entry.
    m_physics->ActivateObject(driven);
    m_physics->AddObject(driven, 1, 1);
    CPRef<CPGameObject> loose = Box("loose", {1, 1, 1}, 1.0f);
    loose->GetPhysicData()->AddToPhysics(2);
    // This second CreateSimulator goes through the fixture's factory again. The terrain grid and
    // the extra mesh built before it must survive the replacement.
    m_physics->CreateSimulator();
    EXPECT_FALSE(driven->GetPhysicData()->HasBody());
    EXPECT_FALSE(loose->GetPhysicData()->HasBody()) << "not driven, still cleared";
    EXPECT_FALSE(m_physics->IsDriven(driven.Get()));
    EXPECT_FALSE(m_physics->GetTerrain().IsEmpty());
    EXPECT_EQ(m_physics->GetExtraTerrainMeshes().size(), 1u);

    // Stopping the task destroys everything; a second destruction is harmless.
    loose->GetPhysicData()->AddToPhysics(2);
    // Stop clears what replacing the simulator kept: the terrain grid and the extra meshes. It
    // also clears the simulator and the loose body.
    m_physics->Stop();
    EXPECT_FALSE(m_physics->GetSimulator());
    EXPECT_FALSE(loose->GetPhysicData()->HasBody());
    EXPECT_TRUE(m_physics->GetTerrain().IsEmpty());
    EXPECT_TRUE(m_physics->GetExtraTerrainMeshes().empty());
    m_physics->DestroySimulator();
}

TEST_F(PPhysicsTest, DrivenObjectsFollowTheirBodies) {
    m_physics->CreateSimulator();
    CPRef<CPGameObject> plain = new CPGameObject("plain");
    m_physics->ActivateObject(plain);
    m_physics->AddObject(plain, 1, 4);
    // Plain has no physics data, so neither ActivateObject nor AddObject takes it, and no body is
    // made.
    EXPECT_FALSE(m_physics->IsDriven(plain.Get())) << "no physics data: ignored";
    EXPECT_EQ(g_physicsBodyCount, 0);

    // Activated before its body exists, as the level does with cars: skipped until then.
    CPRef<CPGameObject> box = Box("box", {1, 1, 1}, 1.0f, {1, 2, 3});
    // The box is activated before it has a body. The frame that follows must set its data active
    // while skipping the box, instead of reading a body that does not exist yet.
    m_physics->ActivateObject(box);
    Frame(0.01f);
    EXPECT_TRUE(box->GetPhysicData()->IsActive());
    m_physics->AddObject(box, 1, 4);
    // Calling AddObject a second time for the same box must not add a body; the global body
    // counter stays at one.
    m_physics->AddObject(box, 1, 4);
    EXPECT_EQ(g_physicsBodyCount, 1) << "a second AddObject makes no second body";
    CPhysBody* body = box->GetPhysicData()->GetRigidBody();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->GetUserData(), box.Get());
    const D3DXQUATERNION turned = AxisRotation({0, 0, 1}, 0.5f);
    body->SetPosition({4, 5, 6});
    body->SetRotation(turned);
    // After one frame, the box's position, its orientation and its world matrix translation (_41)
    // all take the body's new values.
    Frame(0.01f);
    EXPECT_EQ(box->GetPosition(), D3DXVECTOR3(4, 5, 6));
    EXPECT_NEAR(box->GetOrientation().z, turned.z, 1e-6f);
    EXPECT_NEAR(box->GetWorldMatrix()._41, 4.0f, 1e-6f) << "transforms updated";

    // Deactivating drops the box from the driven set and makes both its physics data and its body
    // inactive.
    m_physics->DeactivateObject(box);
    EXPECT_FALSE(m_physics->IsDriven(box.Get()));
    EXPECT_FALSE(box->GetPhysicData()->IsActive());
    EXPECT_FALSE(body->IsActive());
    body->SetPosition({7, 7, 7});
    // The body moves after the box has been deactivated, but the frame no longer copies the body's
    // position back, so the box stays at (4, 5, 6).
    Frame(0.01f);
    EXPECT_EQ(box->GetPosition(), D3DXVECTOR3(4, 5, 6));
}

TEST_F(PPhysicsTest, TerrainQueryAnswersFromTheGridAndTracksThePlayer) {
    // FlatRoad(30, 2, 1.5f) builds a flat terrain whose height 1.5 is the value the player's
    // height query must later report.
    m_physics->BuildTerrainGrid(FlatRoad(30, 2, 1.5f));
    m_physics->CreateSimulator();
    CPRef<CPPlayerCar> player = new CPPlayerCar();
    CPRef<CPPhysicData> data = new CPPhysicData(player.Get());
    data->SetBoxBody(1, 1, 1, 1);
    data->AddBoxGeometry(D3DXVECTOR3(), Identity(), 1, 1, 1, 1);
    player->SetPhysicData(data);
    player->SetPosition({0.5f, 0.5f, 2});
    // StartLevel registers this car as the player, and the player's query is what writes
    // g_playerTerrainHeight.
    StartLevel(player.Get());
    data->AddToPhysics(1);
    CPRef<CPGameObject> other = Box("other", {1, 1, 1}, 1.0f, {10, 10, 2});
    other->GetPhysicData()->AddToPhysics(4);

    Frame(0.01f);
    CPhysBody* body = data->GetRigidBody();
    ASSERT_GT(data->GetCandidateCount(), 0);
    // The simulator keeps those near the body's box.
    EXPECT_GT(body->GetTerrainTriangleCount(), 0);
    // The candidates come from the grid cell. The simulator then keeps only some of them, so its
    // count is above zero and below the candidate count.
    EXPECT_LT(body->GetTerrainTriangleCount(), data->GetCandidateCount());
    const CPTerrainGrid& terrain = m_physics->GetTerrain();
    int column, row;
    terrain.GetCellOf(body->GetPosition(), &column, &row);
    const std::vector<int32_t>& cell = terrain.GetCell(column, row).triangles;
    // The candidate buffer starts with exactly the triangle indices of the grid cell that holds
    // the body's position.
    EXPECT_EQ(std::vector<int32_t>(data->GetCandidateBuffer(), data->GetCandidateBuffer() + cell.size()), cell);
    EXPECT_EQ(g_playerTerrainHeight, 1.5f);

    // Another car's query leaves the player's height alone; a player over nothing keeps it.
    g_playerTerrainHeight = 7.0f;
    // At (5000, 5000) the player finds no candidates. The frame must leave g_playerTerrainHeight
    // at 7, while the other car still finds terrain.
    body->SetPosition({5000, 5000, 0});
    Frame(0.01f);
    EXPECT_GT(other->GetPhysicData()->GetCandidateCount(), 0);
    EXPECT_EQ(data->GetCandidateCount(), 0);
    EXPECT_EQ(g_playerTerrainHeight, 7.0f);
    // GetTerrainHeight answers straight from the grid, whatever the player's last query found.
    EXPECT_EQ(m_physics->GetTerrainHeight({0.1f, 0.1f, 0}), 1.5f);
}

TEST_F(PPhysicsTest, DataDestroyedWithABodyHandsItBack) {
    m_physics->CreateSimulator();
    CPhysBody* body = nullptr;
    {
        CPRef<CPGameObject> box = Box("box", {1, 1, 1}, 1.0f);
        box->GetPhysicData()->AddToPhysics(4);
        body = box->GetPhysicData()->GetRigidBody();
    }
    // Collecting the last reference destroys the physics data while its body still exists. The
    // body must be cut loose from the object and made inactive.
    CollectGarbage();
    EXPECT_EQ(body->GetUserData(), nullptr) << "no callback may reach the dead object";
    EXPECT_FALSE(body->IsActive());
    // Three updates that run pass between the hand-back and the freeing of the body, as with
    // bodies that are parked.
    Frame(0.01f);
    Frame(0.01f);
    Frame(0.01f);
    EXPECT_TRUE(m_recording->IsFreed(body));
}

// --- With Bullet

class PPhysicsBulletTest : public PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        // UseBullet comes before CreateSimulator, so the simulator the factory makes is the Bullet
        // one and it sees the grid built first.
        UseBullet();
        m_physics->BuildTerrainGrid(FlatRoad(20, 40));   // two triangles
        m_physics->CreateSimulator();
    }
    // Each frame lasts half a STEP. Since the frame time is doubled, every Frame makes exactly one
    // step.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            Frame(CPPhysics::STEP / 2.0f);   // one step each
    }
};

TEST_F(PPhysicsBulletTest, BoxComesToRestOnTheTerrain) {
    // Clear of the seam between the two triangles: the ground has no friction to stop a nudge.
    CPRef<CPGameObject> box = Box("box", {1, 2, 0.5f}, 2.0f, {8, -6, 2});
    m_physics->ActivateObject(box);
    box->GetPhysicData()->AddToPhysics(4);
    // 240 steps of a sixtieth each are four seconds. The box, 0.5 high, comes to rest with its
    // centre at half that height, 0.25, and stays at x = 8.
    Run(240);
    EXPECT_NEAR(box->GetPosition().z, 0.25f, 0.02f);
    EXPECT_NEAR(box->GetPosition().x, 8.0f, 0.01f);
    EXPECT_LT(D3DXVec3Length(&box->GetPhysicData()->GetRigidBody()->GetVelocity()), 0.05f);
}

TEST_F(PPhysicsBulletTest, AnimatedBodiesFollowTheGameNotGravity) {
    // A negative mass makes the box an animated body, which the game moves and gravity does not.
    CPRef<CPGameObject> platform = Box("platform", {2, 2, 0.2f}, -1.0f, {0, 0, 5});
    platform->GetPhysicData()->AddToPhysics(2);
    CPhysBody* body = platform->GetPhysicData()->GetAnimatedBody();
    ASSERT_TRUE(body);
    Run(60);
    // Sixty steps of gravity leave the animated body where it was placed.
    EXPECT_EQ(body->GetPosition(), D3DXVECTOR3(0, 0, 5));
    const D3DXQUATERNION turned = AxisRotation({0, 0, 1}, 1.0f);
    platform->SetPosition({1, 2, 6});
    platform->SetRotation(turned);
    Run(10);
    // The body takes the object's new position and rotation within the next steps.
    EXPECT_EQ(body->GetPosition(), D3DXVECTOR3(1, 2, 6));
    EXPECT_NEAR(body->GetRotation().z, turned.z, 1e-6f);
}

TEST_F(PPhysicsBulletTest, ParticlesDoNotSpin) {
    CPRef<CPGameObject> piece = Box("piece", {0.5f, 0.5f, 0.5f}, 1.0f, {0, 0, 3});
    piece->GetPhysicData()->SetParticle(true);
    m_physics->ActivateObject(piece);
    piece->GetPhysicData()->AddToPhysics(3);
    CPhysBody* body = piece->GetPhysicData()->GetRigidBody();
    ASSERT_EQ(body->GetKind(), EPhysBodyKind::PARTICLE);
    // The impulse acts 0.25 off centre, so it would spin an ordinary body. The particle keeps the
    // identity rotation and only moves along y.
    body->ApplyImpulse({0, 3, 0}, {0.25f, 0, 3});
    Run(30);
    EXPECT_EQ(body->GetRotation(), Identity());
    EXPECT_GT(body->GetPosition().y, 0.5f);
}

}  // namespace
