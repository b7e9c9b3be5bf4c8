/*
 * Tests CPhysBody through a CPhysRecordingSimulator, which creates the bodies, counts their
 * geometries, sensors and controllers against SPhysSizes, and records impulses so a test can see
 * whether ApplyImpulse passed one on. The tests cover the pose and its matrix, angular momentum
 * through the rotated inertia, and which bodies take impulses. They also cover refusal of
 * non-finite input, zero mass, world bounds over geometries and sensor lines, clamping of geometry
 * values, and room limits. Each test builds its own simulator, so counts start fresh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/Math/MathExpect.h"
#include "Platform/Physics/PhysRecordingSimulator.h"
#include "Platform/Physics/PhysTestSupport.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// Box: 2/3 * 2 * 3^2 = 12 for the first case and 2/3 * 0.5 * 3^2 = 3 for the second.
TEST(PhysBody, InertiaFunctionsGiveTheDiagonals) {
    // Box: 2/3 m s^2 on every axis with the largest size; cylinder about local Y.
    ExpectNear(PhysBoxInertia({1.0f, 2.0f, 3.0f}, 2.0f), {12.0f, 12.0f, 12.0f});
    ExpectNear(PhysBoxInertia({3.0f, 1.0f, 1.0f}, 0.5f), {3.0f, 3.0f, 3.0f});
    // These values fit diameter 2, height 3 and mass 4: m r^2 / 2 = 2 about Y, and m (3 r^2 + h^2)
    // / 12 = 4 (3 + 9) / 12 = 4 across.
    ExpectNear(PhysCylinderInertia(2.0f, 3.0f, 4.0f), {4.0f, 2.0f, 4.0f});
}

TEST(PhysBody, PoseReadsAsD3DXTransform) {
    CPhysRecordingSimulator simulator;
    CPhysBody* body = simulator.CreateRigidBody();
    // Not normalised on the way in.
    body->SetRotation({0.0f, 0.0f, 2.0f, 2.0f});
    body->SetPosition({1.0f, 2.0f, 3.0f});
    // (0, 0, 2, 2) has length sqrt(8), so it reads back as (0, 0, sqrt(0.5), sqrt(0.5)), a quarter
    // turn about Z.
    const D3DXQUATERNION q = body->GetRotation();
    ExpectNear(q, {0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)});
    D3DXMATRIX want;
    D3DXMatrixRotationQuaternion(&want, &q);
    want._41 = 1.0f, want._42 = 2.0f, want._43 = 3.0f;
    ExpectNear(body->GetTransform(), want);
    // 90 degrees about Z: the local X axis (row 1) is world +Y.
    ExpectNear({want._11, want._12, want._13}, {0.0f, 1.0f, 0.0f});
}

TEST(PhysBody, AngularMomentumGoesThroughTheWorldInertia) {
    CPhysRecordingSimulator simulator;
    CPhysBody* body = simulator.CreateRigidBody();
    body->SetInertiaTensor({1.0f, 2.0f, 3.0f});
    body->SetRotation(AxisRotation({0.0f, 0.0f, 1.0f}, D3DX_PI / 2));
    // World X is the body's -Y here, about which the inertia is 2.
    body->SetAngularMomentum({2.0f, 0.0f, 0.0f});
    // omega = L / I = 2 / 2 along world X, while GetAngularMomentum hands back the value set.
    ExpectNear(body->GetAngularVelocity(), {1.0f, 0.0f, 0.0f});
    ExpectNear(body->GetAngularMomentum(), {2.0f, 0.0f, 0.0f});
    body->SetAngularMomentum({0.0f, 0.0f, 6.0f});
    // Z is the same axis in both frames, with inertia 3, so 6 / 3 = 2. The point's velocity is
    // omega x r with r = (1, 0, 0): (0, 0, 2) x (1, 0, 0) = (0, 2, 0).
    ExpectNear(body->GetAngularVelocity(), {0.0f, 0.0f, 2.0f});
    ExpectNear(body->GetVelocityAtPoint({1.0f, 0.0f, 0.0f}), {0.0f, 2.0f, 0.0f});
}

TEST(PhysBody, ImpulsesMoveOnlyBodiesThatCanMove) {
    const struct {
        const char* name;
        EPhysBodyKind kind;
        float mass;
        D3DXVECTOR3 velocity;
        D3DXVECTOR3 angular;
        bool recorded;
    } cases[] = {
        {"rigid", EPhysBodyKind::RIGID, 2.0f, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 2.0f}, true},
        {"particle", EPhysBodyKind::PARTICLE, 2.0f, {0.0f, 1.0f, 0.0f}, {}, true},
        {"animated", EPhysBodyKind::ANIMATED, 2.0f, {}, {}, false},
        {"massless rigid", EPhysBodyKind::RIGID, 0.0f, {}, {}, false},
        {"negative mass", EPhysBodyKind::RIGID, -1.0f, {}, {}, false},
        {"infinite mass", EPhysBodyKind::RIGID, INF, {}, {}, false},
    };
    // An impulse of (0, 2, 0) at (6, 0, 0) on a mass-2 box at (5, 0, 0) adds 2 / 2 = 1 to y
    // velocity. With unit inertia the lever (1, 0, 0) gives (1, 0, 0) x (0, 2, 0) = (0, 0, 2) of
    // spin. A particle takes only the linear part. Animated bodies, and bodies with zero, negative
    // or infinite mass, change nothing and record nothing, and IsMovable must match.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPhysRecordingSimulator simulator;
        CPhysBody* body = AddBox(&simulator, {1.0f, 1.0f, 1.0f}, c.mass, {5.0f, 0.0f, 0.0f}, c.kind);
        body->SetInertiaTensor({1.0f, 1.0f, 1.0f});
        body->ApplyImpulse({0.0f, 2.0f, 0.0f}, {6.0f, 0.0f, 0.0f});
        ExpectNear(body->GetVelocity(), c.velocity);
        ExpectNear(body->GetAngularVelocity(), c.angular);
        ASSERT_EQ(simulator.GetImpulses().size(), c.recorded ? 1u : 0u);
        if (c.recorded) {
            EXPECT_EQ(simulator.GetImpulses()[0].body, body);
            ExpectNear(simulator.GetImpulses()[0].point, {6.0f, 0.0f, 0.0f});
        }
        EXPECT_EQ(body->IsMovable(), c.recorded);
    }
}

TEST(PhysBody, ValuesThatAreNotFiniteAreRefused) {
    CPhysRecordingSimulator simulator;
    CPhysBody* body = AddBox(&simulator, {1.0f, 1.0f, 1.0f}, 1.0f, {1.0f, 2.0f, 3.0f});
    body->SetVelocity({1.0f, 0.0f, 0.0f});
    body->SetForce({0.0f, 0.0f, 5.0f});
    const D3DXQUATERNION rotation = AxisRotation({1.0f, 0.0f, 0.0f}, 0.5f);
    body->SetRotation(rotation);

    // Each call below carries a NaN, an infinity or a zero quaternion, which cannot be normalised.
    // Every one must be ignored, leaving the values set above; tolerance 0 demands they stay
    // exact.
    body->SetPosition({NaN, 0.0f, 0.0f});
    body->SetRotation({0.0f, 0.0f, 0.0f, 0.0f});
    body->SetRotation({INF, 0.0f, 0.0f, 1.0f});
    body->SetVelocity({0.0f, INF, 0.0f});
    body->SetAngularMomentum({NaN, 0.0f, 0.0f});
    body->SetForce({0.0f, NaN, 0.0f});
    body->ApplyImpulse({1.0f, 0.0f, 0.0f}, {NaN, 0.0f, 0.0f});
    body->ApplyImpulse({INF, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});

    ExpectNear(body->GetPosition(), {1.0f, 2.0f, 3.0f}, 0.0f);
    ExpectNear(body->GetRotation(), rotation);
    ExpectNear(body->GetVelocity(), {1.0f, 0.0f, 0.0f}, 0.0f);
    ExpectNear(body->GetAngularVelocity(), {0.0f, 0.0f, 0.0f}, 0.0f);
    ExpectNear(body->GetForce(), {0.0f, 0.0f, 5.0f}, 0.0f);
    EXPECT_TRUE(simulator.GetImpulses().empty());

    CPhysController* controller = body->AddController(nullptr, 0);
    // The controller, added with period 0, must end with a zero force after a NaN one.
    controller->SetControllerForce({NaN, 1.0f, 1.0f});
    ExpectNear(controller->GetControllerForce(), {0.0f, 0.0f, 0.0f}, 0.0f);
}

TEST(PhysBody, MassThatCannotMoveStopsTheBody) {
    CPhysRecordingSimulator simulator;
    CPhysBody* body = AddBox(&simulator, {1.0f, 1.0f, 1.0f}, 1.0f, {});
    body->SetVelocity({1.0f, 2.0f, 3.0f});
    body->SetAngularVelocity({0.0f, 0.0f, 1.0f});
    // Zero mass also zeroes both velocities, and a later SetVelocity has no effect.
    body->SetMass(0.0f);
    EXPECT_EQ(body->GetMass(), 0.0f);
    ExpectNear(body->GetVelocity(), {0.0f, 0.0f, 0.0f}, 0.0f);
    ExpectNear(body->GetAngularVelocity(), {0.0f, 0.0f, 0.0f}, 0.0f);
    body->SetVelocity({1.0f, 0.0f, 0.0f});
    ExpectNear(body->GetVelocity(), {0.0f, 0.0f, 0.0f}, 0.0f);
}

TEST(PhysBody, BoundsCoverGeometriesAndSensorLinesAtThePose) {
    CPhysRecordingSimulator simulator;
    CPhysBody* body = simulator.CreateRigidBody();
    D3DXVECTOR3 min, max;
    body->SetPosition({10.0f, 0.0f, 0.0f});
    body->GetBounds(&min, &max);
    ExpectNear(min, {10.0f, 0.0f, 0.0f}, 0.0f);
    ExpectNear(max, {10.0f, 0.0f, 0.0f}, 0.0f);

    // A 2 x 4 x 6 box turned 90 degrees about Z and moved up by 1: 4 wide in x, 2 in y.
    CPhysGeometry* box = body->AddGeometry();
    box->SetBoxSize({2.0f, 4.0f, 6.0f});
    box->SetTransform({0.0f, 0.0f, 1.0f}, AxisRotation({0.0f, 0.0f, 1.0f}, D3DX_PI / 2));
    // A cylinder of diameter 2 and height 10 along local Y, at x = 3.
    CPhysGeometry* cylinder = body->AddGeometry();
    cylinder->SetCylinder(2.0f, 10.0f);
    cylinder->SetTransform({3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    // After the Z turn the box has half sizes (2, 1, 3), centred at (10, 0, 1): x 8..12, y -1..1,
    // z -2..4. The cylinder sits at (13, 0, 0) with half sizes (1, 5, 1): x 12..14, y -5..5, z
    // -1..1. Their union is the expected box.
    body->GetBounds(&min, &max);
    ExpectNear(min, {8.0f, -5.0f, -2.0f}, 1e-5f);
    ExpectNear(max, {14.0f, 5.0f, 4.0f}, 1e-5f);

    // A sensor line reaching below; the body now turned 90 degrees about X (local -Z is world +Y).
    body->AddSensor()->SetLineSensor({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -7.0f});
    body->SetRotation(AxisRotation({1.0f, 0.0f, 0.0f}, D3DX_PI / 2));
    // After the X turn the box spans x 8..12, y -4..2, z -1..1, and the cylinder spans x 12..14, y
    // -1..1, z -5..5. The sensor line runs from (10, 0, 0) to (10, 7, 0), which sets max y = 7.
    body->GetBounds(&min, &max);
    ExpectNear(min, {8.0f, -4.0f, -5.0f}, 1e-5f);
    ExpectNear(max, {14.0f, 7.0f, 5.0f}, 1e-5f);
}

TEST(PhysBody, GeometryValuesAreMadeUsable) {
    CPhysRecordingSimulator simulator;
    CPhysGeometry* geometry = simulator.CreateRigidBody()->AddGeometry();
    const float least = CPhysGeometry::PHYS_MIN_SIZE;
    // Negative sizes keep their magnitude, while zero and NaN become PHYS_MIN_SIZE. Below, the
    // infinite diameter also becomes the minimum and a height of -3 becomes 3.
    geometry->SetBoxSize({-2.0f, 0.0f, NaN});
    ExpectNear(geometry->GetBoxSize(), {2.0f, least, least}, 0.0f);
    geometry->SetCylinder(INF, -3.0f);
    EXPECT_EQ(geometry->GetKind(), EPhysGeometryKind::CYLINDER);
    EXPECT_EQ(geometry->GetDiameter(), least);
    EXPECT_EQ(geometry->GetHeight(), 3.0f);
    geometry->SetTransform({NaN, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f});
    ExpectNear(geometry->GetPosition(), {0.0f, 0.0f, 0.0f}, 0.0f);
    ExpectNear(geometry->GetRotation(), {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    EXPECT_TRUE(geometry->SetMaterialIndex(PHYS_MATERIAL_COUNT - 1));
    // Indices outside [0, PHYS_MATERIAL_COUNT) return false and leave the last accepted index in
    // place.
    EXPECT_FALSE(geometry->SetMaterialIndex(PHYS_MATERIAL_COUNT));
    EXPECT_FALSE(geometry->SetMaterialIndex(-1));
    EXPECT_EQ(geometry->GetMaterialIndex(), PHYS_MATERIAL_COUNT - 1);
}

TEST(PhysBody, PartsNeedRoomAndARigidBody) {
    SPhysSizes sizes;
    // The room is counted across the whole simulator: two geometries, one sensor and one
    // controller in all.
    sizes.geometries = 2;
    sizes.sensors = 1;
    sizes.controllers = 1;
    CPhysRecordingSimulator simulator(sizes);
    CPhysBody* animated = simulator.CreateAnimatedBody();
    // An animated body takes geometry but no sensors or controllers. Its geometry uses one of the
    // two slots, so the rigid body gets only the other.
    EXPECT_EQ(animated->AddSensor(), nullptr);
    EXPECT_EQ(animated->AddController(nullptr, 0), nullptr);
    ASSERT_NE(animated->AddGeometry(), nullptr);

    CPhysBody* rigid = simulator.CreateRigidBody();
    EXPECT_NE(rigid->AddGeometry(), nullptr);
    EXPECT_EQ(rigid->AddGeometry(), nullptr);
    EXPECT_NE(rigid->AddSensor(), nullptr);
    EXPECT_EQ(rigid->AddSensor(), nullptr);
    // A negative period is stored as 0.
    EXPECT_NE(rigid->AddController(nullptr, -3), nullptr);
    EXPECT_EQ(rigid->GetController(0)->GetPeriod(), 0);
    EXPECT_EQ(rigid->AddController(nullptr, 0), nullptr);
    EXPECT_EQ(rigid->GetGeometryCount(), 1);
    EXPECT_EQ(rigid->GetGeometry(1), nullptr);

    // Freeing a body gives its room back.
    simulator.FreeBody(rigid);
    // Only the animated body's geometry is still counted.
    EXPECT_EQ(simulator.GetGeometryCount(), 1);
    CPhysBody* next = simulator.CreateRigidBody();
    EXPECT_NE(next->AddGeometry(), nullptr);
    EXPECT_NE(next->AddSensor(), nullptr);
    EXPECT_NE(next->AddController(nullptr, 0), nullptr);

    // Taking a sensor or controller out gives its room back; another body's is refused.
    CPhysSensor* sensor = next->GetSensor(0);
    CPhysController* controller = next->GetController(0);
    // Removing a part through a body that does not own it returns false, and the owner can still
    // remove it.
    EXPECT_FALSE(animated->RemoveSensor(sensor));
    EXPECT_FALSE(animated->RemoveController(controller));
    EXPECT_TRUE(next->RemoveSensor(sensor));
    EXPECT_TRUE(next->RemoveController(controller));
    EXPECT_EQ(next->GetSensorCount(), 0);
    EXPECT_EQ(next->GetControllerCount(), 0);
    EXPECT_EQ(simulator.GetSensorCount(), 0);
    EXPECT_NE(next->AddSensor(), nullptr);
    EXPECT_NE(next->AddController(nullptr, 0), nullptr);
}

}
