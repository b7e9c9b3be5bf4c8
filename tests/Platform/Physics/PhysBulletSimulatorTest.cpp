/*
 * Checks the Bullet-backed CPhysSimulator end to end. Each test builds its own SWorld, adds bodies
 * (mostly boxes through AddBox), advances by fixed 1/60 steps with Advance or StepFor, and then
 * reads back poses, velocities, contacts, sensor hits or allocation counts. Nothing is shared
 * between tests: each world lives only for its own test. Order within a test matters. The world is
 * configured first, then bodies are added, and handlers, controllers or terrain changes go in
 * before the steps whose results they should affect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "Platform/Physics/PControllerCallback.h"
#include "Platform/Physics/PhysSimulator.h"
#include "Platform/Math/MathExpect.h"
#include "Platform/Physics/PhysTestSupport.h"

namespace {

// One step in seconds, so 60 steps make one second; the controller test expects StepFor to hand
// controllers this same length.
constexpr float STEP = 1.0f / 60.0f;

// A simulator configured as the game configures it: Z-up gravity of 8, materials 0 to 5
// frictionless and without bounce, the terrain through the test terrain's query.
struct SWorld {
    // Default sizes, and gravity along -Z with magnitude 8: a free fall of 1 unit lands at sqrt(2
    // * 8 * 1) = 4 units per second.
    std::unique_ptr<CPhysSimulator> simulator = CPhysSimulator::CreateBullet(SPhysSizes(), {0.0f, 0.0f, -8.0f});
    STestTerrain terrain;

    // Material 6 and up are left at their defaults, which the material test relies on.
    SWorld() {
        for (int m = 0; m <= 5; ++m)
            simulator->SetMaterial(m, 0.0f, 0.0f);
        // Bodies start with collision id 0, so these two entries make every body push against and
        // report both the terrain and other bodies.
        simulator->SetCollisionResponse(0, PHYS_TERRAIN_COLLISION_ID, EPhysResponse::IMPULSE_AND_CALLBACK);
        simulator->SetCollisionResponse(0, 0, EPhysResponse::IMPULSE_AND_CALLBACK);
        // Installed last, after the table is set; tests that set enabled to false keep this query
        // but get no triangles from it.
        simulator->SetTerrainQuery(terrain.Query());
    }
};

TEST(PhysBulletSimulator, BoxComesToRestOnTwoTriangleTerrain) {
    SWorld world;
    // Arguments are sizes, mass and position; the rest height 0.5 is half of the 1-unit z size.
    CPhysBody* box = AddBox(world.simulator.get(), {3.0f, 2.0f, 1.0f}, 3.0f, {0.3f, -0.2f, 2.0f});
    // 240 steps make four seconds, long enough to settle after a 1.5-unit drop.
    StepFor(world.simulator.get(), 240);

    // Sizes are full sizes along x, y, z: the box lies on its 3 x 2 face. It lands across the
    // edge the two triangles share, which does not push it aside.
    EXPECT_NEAR(box->GetPosition().z, 0.5f, 0.01f);
    EXPECT_NEAR(box->GetPosition().x, 0.3f, 0.001f);
    EXPECT_NEAR(box->GetPosition().y, -0.2f, 0.001f);
    ExpectNear(box->GetVelocity(), {0.0f, 0.0f, 0.0f}, 0.02f);
    ExpectNear(box->GetRotation(), {0.0f, 0.0f, 0.0f, 1.0f}, 1e-3f);
    // More than 200 of the 240 steps must have asked the terrain query, so the terrain keeps being
    // queried while the box settles.
    EXPECT_GT(world.terrain.queries, 200);
}

TEST(PhysBulletSimulator, BoxesSlideOverTriangleSeamsWithoutBeingTurnedAside) {
    SWorld world;
    // A flat road of 1-unit quads, each cut along a diagonal; the ground has no friction.
    STestTerrain& road = world.terrain;
    // The comma operator clears all three lists in one statement, replacing the default
    // two-triangle terrain.
    road.vertices.clear(), road.triangles.clear(), road.candidates.clear();
    // A 21 by 21 grid from -10 to 10 at height 0; vertex (i, j) sits at index j * 21 + i.
    for (int j = 0; j <= 20; ++j)
        for (int i = 0; i <= 20; ++i)
            road.vertices.push_back({float(i) - 10.0f, float(j) - 10.0f, 0.0f});
    for (int j = 0; j < 20; ++j) {
        for (int i = 0; i < 20; ++i) {
            // For cell (0, 0): a = 0, b = 1, c = 21, d = 22, the corners at (-10,-10), (-9,-10),
            // (-10,-9) and (-9,-9).
            const int a = j * 21 + i, b = a + 1, c = a + 21, d = c + 1;
            SPhysTriangle first, second;
            // Both triangles share the diagonal a-d, and both wind counterclockwise seen from +Z.
            first.indices[0] = a, first.indices[1] = b, first.indices[2] = d;
            second.indices[0] = a, second.indices[1] = d, second.indices[2] = c;
            road.triangles.push_back(first);
            road.triangles.push_back(second);
        }
    }
    // Every one of the 800 triangles is offered to every query.
    for (int t = 0; t < int(road.triangles.size()); ++t)
        road.candidates.push_back(t);

    // Placed at its rest height of 0.25, so the 30 steps below only settle it.
    CPhysBody* box = AddBox(world.simulator.get(), {1.0f, 1.0f, 0.5f}, 1.0f, {-6.0f, 0.3f, 0.25f});
    StepFor(world.simulator.get(), 30);
    box->SetVelocity({4.0f, 0.0f, 0.0f});
    // At 4 units per second for 120 steps (2 seconds), it travels 8 units, from x = -6 to x = 2,
    // across many cell edges and diagonals.
    StepFor(world.simulator.get(), 120);
    EXPECT_NEAR(box->GetPosition().x, -6.0f + 8.0f, 0.05f);
    EXPECT_NEAR(box->GetPosition().y, 0.3f, 0.001f) << "no seam pushed it aside";
    EXPECT_NEAR(box->GetPosition().z, 0.25f, 0.01f);
    ExpectNear(box->GetRotation(), {0.0f, 0.0f, 0.0f, 1.0f}, 1e-3f);

    // Put somewhere else, turned, it lands there: the contacts it kept while lying still are
    // made anew once it has moved.
    box->SetVelocity({0.0f, 0.0f, 0.0f});
    StepFor(world.simulator.get(), 60);
    // Moved and turned 0.6 radians about Z while at rest; the expected height is still 0.25,
    // because turning about Z keeps the 0.5 extent vertical.
    box->SetPosition({-3.0f, -4.0f, 0.3f});
    box->SetRotation(AxisRotation({0.0f, 0.0f, 1.0f}, 0.6f));
    StepFor(world.simulator.get(), 120);
    EXPECT_NEAR(box->GetPosition().z, 0.25f, 0.01f);
    EXPECT_NEAR(box->GetPosition().x, -3.0f, 0.001f);
    ExpectNear(box->GetVelocity(), {0.0f, 0.0f, 0.0f}, 0.01f);
}

// The rest heights 0.5 and 1.5 are half of the arguments 1 and 3. So the first argument sets the
// extent across the axis and the second the extent along it, and only a cylinder whose axis is
// local Y gives these heights.
TEST(PhysBulletSimulator, CylinderAxisIsLocalY) {
    const struct {
        const char* name;
        D3DXQUATERNION rotation;
        float restHeight;   // half the extent along world Z
    } cases[] = {
        {"lying: axis along world Y", {0.0f, 0.0f, 0.0f, 1.0f}, 0.5f},
        {"standing: axis turned onto world Z", AxisRotation({1.0f, 0.0f, 0.0f}, D3DX_PI / 2), 1.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SWorld world;
        CPhysBody* body = world.simulator->CreateRigidBody();
        body->AddGeometry()->SetCylinder(1.0f, 3.0f);
        body->SetMass(1.0f);
        // The inertia is built from the same sizes and the mass 1.
        body->SetInertiaTensor(PhysCylinderInertia(1.0f, 3.0f, 1.0f));
        body->SetRotation(c.rotation);
        body->SetPosition({0.0f, 0.0f, 3.0f});
        StepFor(world.simulator.get(), 240);
        EXPECT_NEAR(body->GetPosition().z, c.restHeight, 0.03f);
    }
}

// With no terrain, only the platform is under the box. The platform's top is at 3 + 0.5 = 3.5, so
// the 1-unit box rests at 4.
TEST(PhysBulletSimulator, AnimatedBodiesIgnoreGravityAndCarryRigidOnes) {
    SWorld world;
    world.terrain.enabled = false;
    // Negative mass is passed for the animated kind.
    CPhysBody* platform = AddBox(world.simulator.get(), {10.0f, 10.0f, 1.0f}, -1.0f, {0.0f, 0.0f, 3.0f},
                                 EPhysBodyKind::ANIMATED);
    CPhysBody* box = AddBox(world.simulator.get(), {1.0f, 1.0f, 1.0f}, 1.0f, {0.0f, 0.0f, 5.0f});
    StepFor(world.simulator.get(), 180);

    // Zero tolerance: gravity must not move the animated body at all.
    ExpectNear(platform->GetPosition(), {0.0f, 0.0f, 3.0f}, 0.0f);
    ExpectNear(platform->GetVelocity(), {0.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_NEAR(box->GetPosition().z, 4.0f, 0.02f);

    // Moving the animated body moves only it; what stood on it falls.
    platform->SetPosition({100.0f, 0.0f, 3.0f});
    StepFor(world.simulator.get(), 60);
    ExpectNear(platform->GetPosition(), {100.0f, 0.0f, 3.0f}, 0.0f);
    EXPECT_LT(box->GetPosition().z, 0.0f);
}

// The same off-center impulse is applied to a rigid body and a particle; only the rigid body may
// take up spin.
TEST(PhysBulletSimulator, ParticlesDoNotSpin) {
    for (const EPhysBodyKind kind : {EPhysBodyKind::RIGID, EPhysBodyKind::PARTICLE}) {
        SCOPED_TRACE(kind == EPhysBodyKind::RIGID ? "rigid body" : "particle");
        SWorld world;
        world.terrain.enabled = false;
        // No gravity and no terrain, so only the impulse moves the body.
        world.simulator->SetGravity({0.0f, 0.0f, 0.0f});
        CPhysBody* body = AddBox(world.simulator.get(), {1.0f, 1.0f, 1.0f}, 1.0f, {0.0f, 0.0f, 0.0f}, kind);
        // Impulse (0, 2, 0) at (0.5, 0, 0) on mass 1 gives 2 units per second along Y. Its moment
        // (0.5, 0, 0) x (0, 2, 0) = (0, 0, 1) is about +Z.
        body->ApplyImpulse({0.0f, 2.0f, 0.0f}, {0.5f, 0.0f, 0.0f});
        StepFor(world.simulator.get(), 30);

        ExpectNear(body->GetVelocity(), {0.0f, 2.0f, 0.0f}, 1e-4f);
        // 30 steps at 2 units per second make half a second, so y reaches 1.
        EXPECT_NEAR(body->GetPosition().y, 1.0f, 1e-3f);
        if (kind == EPhysBodyKind::PARTICLE) {
            // Exact zeros: a particle never turns, even under an off-center impulse.
            ExpectNear(body->GetAngularVelocity(), {0.0f, 0.0f, 0.0f}, 0.0f);
            ExpectNear(body->GetRotation(), {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
        } else {
            EXPECT_GT(body->GetAngularVelocity().z, 1.0f);
            EXPECT_LT(body->GetRotation().w, 0.99f);
        }
    }
}

TEST(PhysBulletSimulator, TurningFollowsTheVelocityAtPoint) {
    // The pose Bullet integrates and the point velocity we report must agree on handedness:
    // a point moving along +Y at +X means the X axis turns towards +Y.
    SWorld world;
    world.terrain.enabled = false;
    world.simulator->SetGravity({0.0f, 0.0f, 0.0f});
    CPhysBody* body = AddBox(world.simulator.get(), {1.0f, 1.0f, 1.0f}, 1.0f, {0.0f, 0.0f, 0.0f});
    // At 0.5 radians per second about Z, the point (1, 0, 0) moves at (0, 0, 1) x ... = (0, 0.5,
    // 0).
    body->SetAngularVelocity({0.0f, 0.0f, 0.5f});
    ExpectNear(body->GetVelocityAtPoint({1.0f, 0.0f, 0.0f}), {0.0f, 0.5f, 0.0f});
    StepFor(world.simulator.get(), 60);

    const D3DXMATRIX m = body->GetTransform();
    // After 60 steps (one second) the body has turned 0.5 radians. The first row of the D3DX
    // matrix is the local X axis, so it must read (cos 0.5, sin 0.5, 0).
    ExpectNear({m._11, m._12, m._13}, {std::cos(0.5f), std::sin(0.5f), 0.0f}, 2e-3f);
    D3DXMATRIX fromRotation;
    D3DXQUATERNION rotation = body->GetRotation();
    D3DXMatrixRotationQuaternion(&fromRotation, &rotation);
    // The quaternion gives only the rotation part; the translation row is copied so the whole
    // transform can be compared with it.
    fromRotation._41 = m._41, fromRotation._42 = m._42, fromRotation._43 = m._43;
    ExpectNear(m, fromRotation);
}

// Each case sets material 7 and chooses the materials of the body and of both terrain triangles;
// friction and bounce must appear only where both sides were given them.
TEST(PhysBulletSimulator, MaterialsGiveFrictionAndBounceOnlyWhereSet) {
    const struct {
        const char* name;
        int bodyMaterial;
        int terrainMaterial;
        float friction;      // set on material 7 before the run
        float restitution;
        bool slows;
        bool bounces;
    } cases[] = {
        {"game materials on material 0 terrain", 1, 0, 0.0f, 0.0f, false, false},
        {"default material on material 0 terrain", 6, 0, 0.0f, 0.0f, false, false},
        {"both sides with friction", 7, 7, 0.8f, 0.0f, true, false},
        {"both sides bouncy", 7, 7, 0.0f, 0.9f, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SWorld world;
        world.simulator->SetMaterial(7, c.friction, c.restitution);
        // Chained assignment gives both triangles of the default terrain the same material.
        world.terrain.triangles[0].materialIndex = world.terrain.triangles[1].materialIndex = c.terrainMaterial;

        // Dropped from 1 unit above its resting height: it lands at about 4 units per second.
        CPhysBody* box = AddBox(world.simulator.get(), {1.0f, 1.0f, 1.0f}, 1.0f, {0.0f, 0.0f, 1.5f});
        box->GetGeometry(0)->SetMaterialIndex(c.bodyMaterial);
        float highestAfterLanding = 0.0f;
        bool landed = false;
        for (int i = 0; i < 120; ++i) {
            world.simulator->Advance(STEP);
            // Checked after each step: the first step already leaves the box at -8/60, about
            // -0.13, so landing is only marked once impact brings the downward speed above -0.1.
            landed = landed || box->GetVelocity().z > -0.1f;
            if (landed)
                highestAfterLanding = std::max(highestAfterLanding, box->GetPosition().z);
        }
        // 0.7 is 0.2 above the 0.5 rest height. A rebound with restitution 0.9 from 4 units per
        // second (3.6) would rise about 3.6² / 16, roughly 0.8.
        EXPECT_EQ(highestAfterLanding > 0.7f, c.bounces) << highestAfterLanding;

        box->SetPosition({0.0f, 0.0f, 0.5f});
        // With friction 0.8 and gravity 8 the box slows by 6.4 per second squared and stops within
        // a second; frictionless, it keeps its 4.
        box->SetVelocity({4.0f, 0.0f, 0.0f});
        StepFor(world.simulator.get(), 60);
        EXPECT_EQ(box->GetVelocity().x < 3.0f, c.slows) << box->GetVelocity().x;
    }
}

TEST(PhysBulletSimulator, SensorsSeeTheTerrainOnlyThroughTheQueryAndNeverTheirBody) {
    SWorld world;
    // Immovable, so it hangs 1.5 above the ground; its line starts inside its own box.
    CPhysBody* body = AddBox(world.simulator.get(), {1.0f, 1.0f, 1.0f}, 0.0f, {2.0f, 3.0f, 1.5f});
    CPhysSensor* sensor = body->AddSensor();
    // The line runs from the body origin to 2 below it, from z = 1.5 down to z = -0.5, and starts
    // inside the body's own box.
    ASSERT_TRUE(sensor->SetLineSensor({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -2.0f}));

    world.simulator->Advance(STEP);
    // The query's box covers the line.
    EXPECT_NEAR(world.terrain.lastMin.z, -0.5f, 1e-5f);
    // The depth is how far the line reaches past the hit: the ground is at 0 and the end at -0.5.
    EXPECT_NEAR(sensor->GetDetectDepth(), 0.5f, 1e-4f);
    ExpectNear(sensor->GetDetectContactPoint(), {2.0f, 3.0f, 0.0f}, 1e-4f);
    ExpectNear(sensor->GetDetectNormal(), {0.0f, 0.0f, 1.0f}, 1e-5f);
    // A terrain hit names no body.
    EXPECT_EQ(sensor->GetDetectBody(), nullptr);

    world.terrain.enabled = false;
    world.simulator->Advance(STEP);
    // With the query answering nothing, the depth goes back to exactly zero.
    EXPECT_EQ(sensor->GetDetectDepth(), 0.0f);

    // Another body under the line is seen, with the material of the geometry hit.
    CPhysBody* other = AddBox(world.simulator.get(), {1.0f, 1.0f, 0.2f}, 0.0f, {2.0f, 3.0f, 0.5f});
    // The first geometry is moved 5 along X, out of the line's way, so only the added geometry can
    // be hit.
    other->GetGeometry(0)->SetTransform({5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    other->GetGeometry(0)->SetMaterialIndex(1);
    CPhysGeometry* hit = other->AddGeometry();
    hit->SetBoxSize({1.0f, 1.0f, 0.2f});
    hit->SetMaterialIndex(4);
    world.simulator->Advance(STEP);
    // The added geometry's top is at 0.5 + 0.1 = 0.6, and the line ends at -0.5, giving 1.1.
    EXPECT_NEAR(sensor->GetDetectDepth(), 1.1f, 1e-4f);
    EXPECT_EQ(sensor->GetDetectBody(), other);
    EXPECT_EQ(sensor->GetDetectMaterial(), 4);
}

// Each entry for id 0 against the terrain decides separately whether the box is stopped and
// whether the handler hears of it.
TEST(PhysBulletSimulator, CollisionTableDecidesImpulseAndCallback) {
    const struct {
        EPhysResponse response;
        bool rests;
        bool reported;
    } cases[] = {
        {EPhysResponse::IGNORE, false, false},
        {EPhysResponse::IMPULSE, true, false},
        {EPhysResponse::CALLBACK, false, true},
        {EPhysResponse::IMPULSE_AND_CALLBACK, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.response));
        SWorld world;
        ASSERT_TRUE(world.simulator->SetCollisionResponse(0, PHYS_TERRAIN_COLLISION_ID, c.response));
        int reports = 0;
        world.simulator->SetContactHandler([&](const SPhysContact&) { ++reports; });
        CPhysBody* box = AddBox(world.simulator.get(), {1.0f, 1.0f, 1.0f}, 1.0f, {0.0f, 0.0f, 1.0f});
        StepFor(world.simulator.get(), 60);
        // Without the impulse the box falls through the ground for a second, ending far below 0.4;
        // with it, it rests at 0.5.
        EXPECT_EQ(box->GetPosition().z > 0.4f, c.rests) << box->GetPosition().z;
        EXPECT_EQ(reports > 0, c.reported) << reports;
    }
}

TEST(PhysBulletSimulator, OneContactPerTouchingPairAfterEachStep) {
    SWorld world;
    // The lower box rests on the terrain at 0.5 and has material 3; the upper pair of geometries
    // rests on its top at z 1.0.
    CPhysBody* lower = AddBox(world.simulator.get(), {2.0f, 2.0f, 1.0f}, 2.0f, {0.0f, 0.0f, 0.5f});
    lower->GetGeometry(0)->SetMaterialIndex(3);
    // Two geometries: two Bullet children touch the lower box, still one contact.
    CPhysBody* upper = AddBox(world.simulator.get(), {0.5f, 0.5f, 0.5f}, 1.0f, {0.0f, 0.0f, 1.3f});
    upper->AddGeometry()->SetBoxSize({0.5f, 0.5f, 0.5f});
    // The second geometry sits 0.6 along X, still over the lower box's 2 by 2 top, so both
    // children touch it.
    upper->GetGeometry(1)->SetTransform({0.6f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    StepFor(world.simulator.get(), 120);

    std::map<std::pair<CPhysBody*, CPhysBody*>, int> seen;
    std::vector<SPhysContact> contacts;
    // The handler is installed only after 120 settling steps, so the single step below reports the
    // resting contacts.
    world.simulator->SetContactHandler([&](const SPhysContact& c) {
        ++seen[{c.bodyA, c.bodyB}];
        contacts.push_back(c);
    });
    world.simulator->Advance(STEP);

    // Only two pairs: lower with the terrain, and lower with upper. Upper never touches the
    // terrain.
    ASSERT_EQ(seen.size(), 2u);
    // The terrain is always reported as body B, with a null body.
    EXPECT_EQ((seen[{lower, nullptr}]), 1);
    EXPECT_EQ((seen[{lower, upper}]), 1);
    for (const SPhysContact& c : contacts) {
        EXPECT_EQ(c.materialA, 3);
        if (!c.bodyB) {
            // The terrain: material 0, no geometry, a triangle of the query, normal from B to A.
            EXPECT_EQ(c.materialB, 0);
            EXPECT_EQ(c.geometryB, nullptr);
            EXPECT_TRUE(c.terrainTriangle == 0 || c.terrainTriangle == 1);
            ExpectNear(c.collisionNormal, {0.0f, 0.0f, 1.0f}, 1e-3f);
            EXPECT_NEAR(c.worldContactPointA.z, 0.0f, 0.01f);
            // In body space the contact lies on the bottom face, half the 1-unit height below the
            // center.
            EXPECT_NEAR(c.bodyContactPointA.z, -0.5f, 0.01f);
        } else {
            // Lower (older) is A, so the normal points down from the upper box to it.
            EXPECT_EQ(c.geometryA, lower->GetGeometry(0));
            ExpectNear(c.collisionNormal, {0.0f, 0.0f, -1.0f}, 1e-3f);
        }
    }
}

// Without gravity the box starts overlapping the ground by 0.05 (bottom at -0.05), so the first
// step reports one terrain contact.
TEST(PhysBulletSimulator, RelativeVelocityIsAMinusB) {
    SWorld world;
    world.simulator->SetGravity({0.0f, 0.0f, 0.0f});
    CPhysBody* box = AddBox(world.simulator.get(), {1.0f, 1.0f, 1.0f}, 1.0f, {0.0f, 0.0f, 0.45f});
    SPhysContact contact;
    int reports = 0;
    world.simulator->SetContactHandler([&](const SPhysContact& c) {
        contact = c;
        ++reports;
    });
    box->SetVelocity({3.0f, 0.0f, -1.0f});
    world.simulator->Advance(STEP);
    ASSERT_EQ(reports, 1);
    // Frictionless: the sliding part stays, the push into the ground is taken out.
    EXPECT_NEAR(contact.relativeVelocity.x, 3.0f, 1e-3f);
    EXPECT_GE(contact.relativeVelocity.z, -1e-3f);
    EXPECT_GT(contact.depth, 0.0f);
}

// Freeing and creating bodies from inside the contact handler must leave later contacts of the
// same step without the freed body.
TEST(PhysBulletSimulator, HandlersMayFreeAndCreateBodies) {
    SWorld world;
    CPhysBody* a = AddBox(world.simulator.get(), {1.0f, 1.0f, 1.0f}, 1.0f, {0.0f, 0.0f, 0.5f});
    CPhysBody* b = AddBox(world.simulator.get(), {1.0f, 1.0f, 1.0f}, 1.0f, {0.0f, 0.0f, 1.5f});
    CPhysBody* created = nullptr;
    bool freedSeen = false;
    world.simulator->SetContactHandler([&](const SPhysContact& c) {
        if (c.bodyA == b || c.bodyB == b)
            freedSeen = freedSeen || !created;
        if (!created) {
            // Free b and replace it, in the middle of the contacts.
            EXPECT_TRUE(world.simulator->FreeBody(b));
            EXPECT_FALSE(world.simulator->FreeBody(b));
            created = AddBox(world.simulator.get(), {1.0f, 1.0f, 1.0f}, 1.0f, {5.0f, 0.0f, 0.5f});
            return;
        }
        EXPECT_NE(c.bodyA, b);
        EXPECT_NE(c.bodyB, b);
    });
    StepFor(world.simulator.get(), 30);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(world.simulator->GetBodyCount(), 2);
    // The created body takes the place after a, so indices stay dense.
    EXPECT_EQ(world.simulator->GetBody(0), a);
    EXPECT_EQ(world.simulator->GetBody(1), created);
    EXPECT_NEAR(created->GetPosition().z, 0.5f, 0.02f);
    EXPECT_NEAR(a->GetPosition().z, 0.5f, 0.02f);
}

class CHoverController : public CPControllerCallback {
public:
    // The force 8 * mass exactly cancels gravity 8. The unit torque about Z is set again on each
    // call.
    void OnPhysicsStep(CPhysController* controller, float timeStep) override {
        ++calls;
        lastStep = timeStep;
        // Lift equal to the weight, and a torque about Z.
        controller->SetControllerForce({0.0f, 0.0f, 8.0f * controller->GetRigidBody()->GetMass()});
        controller->SetControllerTorque({0.0f, 0.0f, 1.0f});
    }
    int calls = 0;
    float lastStep = 0.0f;
};

TEST(PhysBulletSimulator, ControllersForceAndTorqueActEveryStep) {
    SWorld world;
    world.terrain.enabled = false;
    CPhysBody* body = AddBox(world.simulator.get(), {1.0f, 1.0f, 1.0f}, 2.0f, {0.0f, 0.0f, 10.0f});
    // Inertia 4 on every axis makes the spin-up easy to compute.
    body->SetInertiaTensor({4.0f, 4.0f, 4.0f});
    CHoverController hover;
    // Period 0 runs the controller on each step, as the recording simulator's period test shows.
    ASSERT_NE(body->AddController(&hover, 0), nullptr);
    StepFor(world.simulator.get(), 60);

    EXPECT_EQ(hover.calls, 60);
    EXPECT_FLOAT_EQ(hover.lastStep, STEP);
    // Mass 2 weighs 16 and the controller lifts 16, so the body hangs at 10.
    EXPECT_NEAR(body->GetPosition().z, 10.0f, 1e-3f);
    // One second of a unit torque on inertia 4.
    EXPECT_NEAR(body->GetAngularVelocity().z, 0.25f, 0.01f);
}

TEST(PhysBulletSimulator, InactiveBodiesStayOutOfTheSimulation) {
    SWorld world;
    CPhysBody* box = AddBox(world.simulator.get(), {1.0f, 1.0f, 1.0f}, 1.0f, {0.0f, 0.0f, 5.0f});
    // The line reaches 10 below the body's center at z 5, down to z = -5.
    CPhysSensor* sensor = box->AddSensor();
    sensor->SetLineSensor({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -10.0f});
    box->SetActive(false);
    const int queries = world.terrain.queries;
    StepFor(world.simulator.get(), 30);
    // Exact equality: an inactive body is not moved, not queried against the terrain and not
    // sensed with.
    EXPECT_EQ(box->GetPosition().z, 5.0f);
    EXPECT_EQ(world.terrain.queries, queries);
    EXPECT_EQ(sensor->GetDetectDepth(), 0.0f);

    box->SetActive(true);
    StepFor(world.simulator.get(), 1);
    EXPECT_LT(box->GetPosition().z, 5.0f);
    // One step after reactivation, the line from about z 5 reaches 5 past the ground at 0.
    EXPECT_NEAR(sensor->GetDetectDepth(), 5.0f, 0.01f);
}

TEST(PhysBulletSimulator, StepsAllocateNothingOnceSettled) {
    SWorld world;
    for (int i = 0; i < 20; ++i)
        AddBox(world.simulator.get(), {1.0f, 1.0f, 1.0f}, 1.0f, {float(i % 5) * 1.5f, float(i / 5) * 1.5f, 2.0f + i * 0.1f});
    StepFor(world.simulator.get(), 180);
    // After 180 settling steps, the next 60 must not change the library's allocation count.
    const uint64_t before = CPhysSimulator::GetLibraryAllocationCount();
    StepFor(world.simulator.get(), 60);
    EXPECT_EQ(CPhysSimulator::GetLibraryAllocationCount(), before);
}

}
