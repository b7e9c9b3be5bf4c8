/*
 * Exercises CPhysRecordingSimulator, a simulator whose steps can be inspected: how many there
 * were, their lengths, which bodies were freed, and what terrain each body kept. Tests queue
 * contacts with QueueContact, and the next Advance delivers them to the contact handler after the
 * terrain queries and the controllers have run. CLoggingController writes names into a list that
 * the tests share with their queries and handlers, so the order of a step's parts can be compared
 * directly. Other tests cover the checks on times, terrain answers, collision ids, materials and
 * body capacity.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Math/MathExpect.h"
#include "Platform/Physics/PControllerCallback.h"
#include "Platform/Physics/PhysRecordingSimulator.h"
#include "Platform/Physics/PhysTestSupport.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;

// Logs its calls into a shared list, so that tests can see the order of a step's parts.
class CLoggingController : public CPControllerCallback {
public:
    // Keeps only a pointer to the log, so the log must outlive any step this controller takes part
    // in.
    CLoggingController(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void OnPhysicsStep(CPhysController* controller, float timeStep) override {
        m_log->push_back(m_name);
        lastStep = timeStep;
        // A fixed force, so tests can check that what a controller sets stays readable after the
        // step.
        controller->SetControllerForce({1.0f, 2.0f, 3.0f});
        if (onStep)
            onStep(controller);
    }
    float lastStep = 0.0f;
    // An optional hook that lets a test act from inside a step, such as calling Advance again.
    std::function<void(CPhysController*)> onStep;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

// Every pair of bodies and every body with the terrain reported, as the game sets it up.
void ReportEveryContact(CPhysSimulator* simulator) {
    simulator->SetCollisionResponse(0, 0, EPhysResponse::IMPULSE_AND_CALLBACK);
    simulator->SetCollisionResponse(0, PHYS_TERRAIN_COLLISION_ID, EPhysResponse::IMPULSE_AND_CALLBACK);
}

// Only the two bodies are filled; the handler tests care about nothing else.
SPhysContact ContactOf(CPhysBody* a, CPhysBody* b) {
    SPhysContact contact;
    contact.bodyA = a;
    contact.bodyB = b;
    return contact;
}

TEST(PhysRecordingSimulator, AdvanceTakesOnlyPositiveFiniteTimesAndNoReentry) {
    CPhysRecordingSimulator simulator;
    // Zero, negative, NaN and infinite lengths are each refused, and none counts as a step.
    for (const float bad : {0.0f, -STEP, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(simulator.Advance(bad)) << bad;
    EXPECT_EQ(simulator.GetStepCount(), 0);

    std::vector<std::string> log;
    CLoggingController controller(&log, "c");
    bool nested = true;
    // This nested call runs inside the outer step and must be refused, leaving nested false.
    controller.onStep = [&](CPhysController*) { nested = simulator.Advance(STEP); };
    simulator.CreateRigidBody()->AddController(&controller, 0);
    EXPECT_TRUE(simulator.Advance(STEP));
    EXPECT_FALSE(nested);
    EXPECT_EQ(simulator.GetStepCount(), 1);
    // Only the outer step is counted and recorded.
    EXPECT_EQ(simulator.GetStepTimes(), std::vector<float>{STEP});
    EXPECT_FALSE(simulator.IsInsideStep());
}

TEST(PhysRecordingSimulator, TerrainQueryThenControllersThenContacts) {
    CPhysRecordingSimulator simulator;
    ReportEveryContact(&simulator);
    std::vector<std::string> log;
    std::vector<CPhysBody*> queried;
    // Each call is logged, and the box it is given must equal the body's own bounds exactly.
    simulator.SetTerrainQuery([&](const D3DXVECTOR3& min, const D3DXVECTOR3& max, CPhysBody* body,
                                  SPhysTerrainCandidates*) {
        log.push_back("query");
        queried.push_back(body);
        D3DXVECTOR3 wantMin, wantMax;
        body->GetBounds(&wantMin, &wantMax);
        ExpectNear(min, wantMin, 0.0f);
        ExpectNear(max, wantMax, 0.0f);
    });
    simulator.SetContactHandler([&](const SPhysContact&) { log.push_back("contact"); });

    CPhysBody* rigid = AddBox(&simulator, {1.0f, 1.0f, 1.0f}, 1.0f, {1.0f, 2.0f, 3.0f});
    // Negative mass is passed for the animated kind.
    CPhysBody* animated = AddBox(&simulator, {1.0f, 1.0f, 1.0f}, -1.0f, {}, EPhysBodyKind::ANIMATED);
    CPhysBody* sleeping = AddBox(&simulator, {1.0f, 1.0f, 1.0f}, 1.0f, {});
    sleeping->SetActive(false);
    CPhysBody* particle = AddBox(&simulator, {1.0f, 1.0f, 1.0f}, 1.0f, {}, EPhysBodyKind::PARTICLE);
    // Controllers run in the order of their bodies, not of their periods: rigid, created first
    // with period 1, comes before the particle's period 0.
    CLoggingController first(&log, "controller 1"), second(&log, "controller 2"), skipped(&log, "inactive");
    particle->AddController(&second, 0);
    rigid->AddController(&first, 1);
    sleeping->AddController(&skipped, 0);
    // A queued contact is delivered on the next step, after all controllers.
    simulator.QueueContact(ContactOf(rigid, animated));

    simulator.Advance(STEP);
    // The animated body and the inactive one are never queried, and the inactive body's controller
    // never runs.
    EXPECT_EQ(queried, (std::vector<CPhysBody*>{rigid, particle}));
    EXPECT_EQ(log, (std::vector<std::string>{"query", "query", "controller 1", "controller 2", "contact"}));
    EXPECT_FLOAT_EQ(first.lastStep, STEP);
    ExpectNear(rigid->GetController(0)->GetControllerForce(), {1.0f, 2.0f, 3.0f}, 0.0f);
}

TEST(PhysRecordingSimulator, ControllersRunByTheirPeriod) {
    CPhysRecordingSimulator simulator;
    CPhysBody* body = simulator.CreateRigidBody();
    std::vector<std::string> log;
    CLoggingController every0(&log, "0"), every1(&log, "1"), every2(&log, "2"), every3(&log, "3");
    body->AddController(&every0, 0);
    body->AddController(&every1, 1);
    body->AddController(&every2, 2);
    body->AddController(&every3, 3);
    // Over 6 steps, periods 0 and 1 run on each step, period 2 runs 3 times and period 3 runs 2
    // times.
    StepFor(&simulator, 6);
    EXPECT_EQ(std::count(log.begin(), log.end(), "0"), 6);
    EXPECT_EQ(std::count(log.begin(), log.end(), "1"), 6);
    EXPECT_EQ(std::count(log.begin(), log.end(), "2"), 3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "3"), 2);
}

TEST(PhysRecordingSimulator, TerrainAnswersAreCheckedBeforeUse) {
    CPhysRecordingSimulator simulator;
    STestTerrain terrain;
    // A third triangle with material 4, and the kinds of bad entries a faulty grid can hold.
    SPhysTriangle good;
    good.indices[0] = 1, good.indices[1] = 2, good.indices[2] = 3, good.materialIndex = 4;
    SPhysTriangle empty;   // built empty: indices -1
    SPhysTriangle beyond = good;
    beyond.indices[2] = 4;
    terrain.vertices.push_back({std::numeric_limits<float>::infinity(), 0.0f, 0.0f});
    terrain.triangles.insert(terrain.triangles.end(), {good, empty, beyond});
    // Candidates 2 and 0 are kept, and 2 twice, since repeats stay in answer order. -1 and 99 name
    // no triangle, 3 has -1 indices, and 4 uses vertex 4, which the count of 4 below leaves out.
    terrain.candidates = {2, -1, 3, 4, 99, 0, 2};
    // Only four of the five vertices are offered: index 4 is beyond them.
    simulator.SetTerrainQuery([&](const D3DXVECTOR3& min, const D3DXVECTOR3& max, CPhysBody* body,
                                  SPhysTerrainCandidates* out) {
        terrain.Query()(min, max, body, out);
        // Overrides the count after the test terrain fills the answer.
        out->vertexCount = 4;
    });
    CPhysBody* body = simulator.CreateRigidBody();
    simulator.Advance(STEP);

    ASSERT_EQ(body->GetTerrainTriangleCount(), 3);
    const int wantIndex[] = {2, 0, 2};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(body->GetTerrainTriangle(i).index, wantIndex[i]);
    EXPECT_EQ(body->GetTerrainTriangle(0).material, 4);
    // The kept triangle 2 has indices 1, 2, 3, so its last corner is vertex 3.
    ExpectNear(body->GetTerrainTriangle(0).corners[2], terrain.vertices[3], 0.0f);

    // A vertex that is not finite spoils its triangle.
    terrain.triangles[3].indices[0] = 4;
    terrain.candidates = {3};
    // The plain query offers all five vertices, so index 4 is no longer out of range, and the
    // infinite vertex is what is checked.
    simulator.SetTerrainQuery(terrain.Query());
    simulator.Advance(STEP);
    EXPECT_EQ(body->GetTerrainTriangleCount(), 0);

    // No query: no terrain.
    simulator.SetTerrainQuery(nullptr);
    terrain.candidates = {0};
    simulator.Advance(STEP);
    EXPECT_EQ(body->GetTerrainTriangleCount(), 0);
}

TEST(PhysRecordingSimulator, BodiesKeepTheAnsweredTrianglesNearThem) {
    CPhysRecordingSimulator simulator;
    // Two small triangles 10 apart; the query offers both to every body.
    STestTerrain terrain;
    terrain.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {10, 0, 0}, {11, 0, 0}, {10, 1, 0}};
    terrain.triangles.resize(2);
    for (int k = 0; k < 3; ++k) {
        terrain.triangles[0].indices[k] = k;
        terrain.triangles[1].indices[k] = k + 3;
    }
    terrain.candidates = {0, 1};
    simulator.SetTerrainQuery(terrain.Query());
    CPhysBody* body = simulator.CreateRigidBody();
    // The 1-unit box at (0.5, 0.5, 0.5) spans 0 to 1, which overlaps only the first triangle; the
    // second lies 10 away.
    body->AddGeometry()->SetBoxSize({1, 1, 1});
    body->SetPosition({0.5f, 0.5f, 0.5f});
    simulator.Advance(STEP);
    ASSERT_EQ(body->GetTerrainTriangleCount(), 1);
    EXPECT_EQ(body->GetTerrainTriangle(0).index, 0);

    // The same answer for a body gone elsewhere is looked at again.
    body->SetPosition({10.5f, 0.5f, 0.5f});
    simulator.Advance(STEP);
    ASSERT_EQ(body->GetTerrainTriangleCount(), 1);
    EXPECT_EQ(body->GetTerrainTriangle(0).index, 1);

    // Vertices changed in place go unseen until the simulator is told.
    terrain.vertices[4].z = 0.25f;
    simulator.Advance(STEP);
    EXPECT_EQ(body->GetTerrainTriangle(0).corners[1].z, 0.0f);
    simulator.TerrainChanged();
    simulator.Advance(STEP);
    EXPECT_EQ(body->GetTerrainTriangle(0).corners[1].z, 0.25f);
}

TEST(PhysRecordingSimulator, ContactsNeedTheCallbackResponse) {
    CPhysRecordingSimulator simulator;
    CPhysBody* a = simulator.CreateRigidBody();
    CPhysBody* b = simulator.CreateRigidBody();
    // Setting b's id to 2 puts its contacts under different table entries from a's id 0.
    ASSERT_TRUE(b->SetCollisionId(2));
    ASSERT_TRUE(simulator.SetCollisionResponse(0, 2, EPhysResponse::CALLBACK));
    // The ids are given in terrain-first order; the table treats the pair the same either way.
    ASSERT_TRUE(simulator.SetCollisionResponse(PHYS_TERRAIN_COLLISION_ID, 0, EPhysResponse::IMPULSE));
    std::vector<SPhysContact> seen;
    simulator.SetContactHandler([&](const SPhysContact& c) { seen.push_back(c); });
    simulator.QueueContact(ContactOf(a, b));
    simulator.QueueContact(ContactOf(a, nullptr));
    // Of the three contacts, only a with b has a callback entry: a with the terrain is impulse
    // only, and b's id 2 with the terrain has no callback entry.
    simulator.QueueContact(ContactOf(nullptr, b));
    simulator.Advance(STEP);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].bodyA, a);

    ASSERT_TRUE(simulator.SetCollisionResponse(0, PHYS_TERRAIN_COLLISION_ID, EPhysResponse::IMPULSE_AND_CALLBACK));
    simulator.QueueContact(ContactOf(a, nullptr));
    simulator.Advance(STEP);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].bodyB, nullptr);
}

TEST(PhysRecordingSimulator, BodiesFreedInsideAStepLeaveWhenItEnds) {
    CPhysRecordingSimulator simulator;
    ReportEveryContact(&simulator);
    CPhysBody* a = simulator.CreateRigidBody();
    CPhysBody* b = simulator.CreateRigidBody();
    CPhysBody* made = nullptr;
    std::vector<std::pair<CPhysBody*, CPhysBody*>> seen;
    // On the first contact the handler frees b, creates a body and swaps itself out. The later
    // contacts check what a freed body and a swapped handler mean for the rest of the step.
    simulator.SetContactHandler([&](const SPhysContact& c) {
        seen.push_back({c.bodyA, c.bodyB});
        if (made)
            return;
        EXPECT_TRUE(simulator.FreeBody(b));
        EXPECT_FALSE(simulator.FreeBody(b));
        // A body freed inside a step is still counted until the step ends.
        EXPECT_EQ(simulator.GetBodyCount(), 2);
        made = simulator.CreateRigidBody();
        // Replacing the handler from inside it is safe; this step's contacts stay with it.
        simulator.SetContactHandler([&](const SPhysContact&) { seen.push_back({nullptr, nullptr}); });
    });
    simulator.QueueContact(ContactOf(a, nullptr));
    simulator.QueueContact(ContactOf(a, b));
    simulator.QueueContact(ContactOf(b, nullptr));
    simulator.QueueContact(ContactOf(a, nullptr));
    simulator.Advance(STEP);

    // Contacts naming b are dropped once b is freed, so the second and third are skipped and only
    // the two contacts of a with the terrain reach the first handler.
    EXPECT_EQ(seen, (std::vector<std::pair<CPhysBody*, CPhysBody*>>{{a, nullptr}, {a, nullptr}}));
    EXPECT_TRUE(simulator.IsFreed(b));
    // After the step, b is gone and the created body takes index 1.
    EXPECT_EQ(simulator.GetBodyCount(), 2);
    EXPECT_EQ(simulator.GetBody(0), a);
    EXPECT_EQ(simulator.GetBody(1), made);
    EXPECT_FALSE(simulator.FreeBody(b));

    simulator.QueueContact(ContactOf(a, made));
    simulator.Advance(STEP);
    EXPECT_EQ(seen.size(), 3u);
    // The next step's contact goes to the replacement handler, which logs a null pair.
    EXPECT_EQ(seen.back().first, nullptr);
}

TEST(PhysRecordingSimulator, FreesAreRecordedInOrder) {
    CPhysRecordingSimulator simulator;
    CPhysBody* a = simulator.CreateRigidBody();
    CPhysBody* b = simulator.CreateAnimatedBody();
    CPhysRecordingSimulator other;
    // A simulator refuses to free a body it did not create, and refuses null.
    EXPECT_FALSE(other.FreeBody(a));
    EXPECT_FALSE(simulator.FreeBody(nullptr));
    EXPECT_TRUE(simulator.FreeBody(b));
    EXPECT_TRUE(simulator.FreeBody(a));
    ASSERT_EQ(simulator.GetFreedBodies().size(), 2u);
    // Freed bodies are listed in the order they were freed: b before a.
    EXPECT_EQ(simulator.GetFreedBodies()[0].get(), b);
    EXPECT_EQ(simulator.GetFreedBodies()[1].get(), a);
    EXPECT_EQ(simulator.GetBodyCount(), 0);
}

TEST(PhysRecordingSimulator, BodiesNeedRoom) {
    // Each kind has its own capacity: one rigid body, no particles, two animated bodies.
    SPhysSizes sizes;
    sizes.rigidBodies = 1;
    sizes.rigidParticles = 0;
    sizes.animatedBodies = 2;
    CPhysRecordingSimulator simulator(sizes);
    CPhysBody* rigid = simulator.CreateRigidBody();
    ASSERT_NE(rigid, nullptr);
    EXPECT_EQ(simulator.CreateRigidBody(), nullptr);
    EXPECT_EQ(simulator.CreateRigidParticle(), nullptr);
    EXPECT_NE(simulator.CreateAnimatedBody(), nullptr);
    EXPECT_NE(simulator.CreateAnimatedBody(), nullptr);
    EXPECT_EQ(simulator.CreateAnimatedBody(), nullptr);
    simulator.FreeBody(rigid);
    // Freeing the only rigid body makes room for another.
    EXPECT_NE(simulator.CreateRigidBody(), nullptr);
}

TEST(PhysRecordingSimulator, CollisionTableAndMaterialsAreChecked) {
    CPhysRecordingSimulator simulator;
    // Unset entries default to impulse without callback.
    EXPECT_EQ(simulator.GetCollisionResponse(0, 0), EPhysResponse::IMPULSE);
    EXPECT_TRUE(simulator.SetCollisionResponse(1, 2, EPhysResponse::IGNORE));
    // Setting (1, 2) also answers (2, 1), so the table is symmetric.
    EXPECT_EQ(simulator.GetCollisionResponse(2, 1), EPhysResponse::IGNORE);
    EXPECT_TRUE(simulator.SetCollisionResponse(PHYS_MAX_COLLISION_ID, PHYS_TERRAIN_COLLISION_ID,
                                               EPhysResponse::CALLBACK));
    EXPECT_EQ(simulator.GetCollisionResponse(PHYS_TERRAIN_COLLISION_ID, PHYS_MAX_COLLISION_ID),
              EPhysResponse::CALLBACK);
    // Ids below the accepted range, ids above PHYS_MAX_COLLISION_ID, and responses outside the
    // enumeration are refused.
    EXPECT_FALSE(simulator.SetCollisionResponse(-2, 0, EPhysResponse::IMPULSE));
    EXPECT_FALSE(simulator.SetCollisionResponse(0, PHYS_MAX_COLLISION_ID + 1, EPhysResponse::IMPULSE));
    EXPECT_FALSE(simulator.SetCollisionResponse(0, 0, EPhysResponse(7)));
    // Asking about an id out of range answers IGNORE rather than failing.
    EXPECT_EQ(simulator.GetCollisionResponse(0, 99), EPhysResponse::IGNORE);
    CPhysBody* body = simulator.CreateRigidBody();
    // A body cannot take the terrain's id or one past the maximum; its id stays 0.
    EXPECT_FALSE(body->SetCollisionId(PHYS_TERRAIN_COLLISION_ID));
    EXPECT_FALSE(body->SetCollisionId(PHYS_MAX_COLLISION_ID + 1));
    EXPECT_EQ(body->GetCollisionId(), 0);

    float friction = -1.0f, restitution = -1.0f;
    // Material 9 was never set, so it reads the default friction and restitution.
    simulator.GetMaterial(9, &friction, &restitution);
    EXPECT_EQ(friction, PHYS_DEFAULT_FRICTION);
    EXPECT_EQ(restitution, PHYS_DEFAULT_RESTITUTION);
    EXPECT_TRUE(simulator.SetMaterial(0, 0.0f, 0.0f));
    EXPECT_TRUE(simulator.SetMaterial(PHYS_MATERIAL_COUNT - 1, 2.0f, 0.5f));
    // The index must be below PHYS_MATERIAL_COUNT; friction must not be negative and restitution
    // must not be NaN.
    EXPECT_FALSE(simulator.SetMaterial(PHYS_MATERIAL_COUNT, 0.0f, 0.0f));
    EXPECT_FALSE(simulator.SetMaterial(1, -0.1f, 0.0f));
    EXPECT_FALSE(simulator.SetMaterial(1, 0.0f, std::numeric_limits<float>::quiet_NaN()));
    simulator.GetMaterial(0, &friction, &restitution);
    EXPECT_EQ(friction, 0.0f);
    // An out-of-range index also reads the defaults.
    simulator.GetMaterial(-5, &friction, &restitution);
    EXPECT_EQ(friction, PHYS_DEFAULT_FRICTION);
}

}
