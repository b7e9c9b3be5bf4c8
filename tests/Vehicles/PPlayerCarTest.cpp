// The car game object's controls: lock, throttle cut, nitro, brake and flares, impulses and
// velocity, and a new car's values.
#include <gtest/gtest.h>

#include <cmath>

#include "Vehicles/VehicleTestSupport.h"

namespace {

using namespace vehicletest;

// Each test has a car with a vehicle in a live simulator; the three named children let the tests
// watch the brake lights and the rear flare, and m_vehicle is the car's own vehicle, read back
// with GetCar.
class PPlayerCarTest : public PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        g_weightDiv = 1;
        m_physics->CreateSimulator();
        m_car = Car(20.0f);
        for (const char* name : {"stoplights", "stoplights2", "lflarerear"})
            m_car->AddChild(new CPGameObject(name));
        m_physics->AddObject(m_car, 1, 1);
        m_physics->CreateVehicle(m_car, false);
        m_vehicle = m_car->GetCar();
    }

    CPRef<CPPlayerCar> m_car;
    CPCar* m_vehicle = nullptr;
};

TEST(PPlayerCar, NewCarValues) {
    // A car made bare, with no physics body and no vehicle.
    CPRef<CPPlayerCar> car = new CPPlayerCar();
    EXPECT_EQ(car->GetName(), "PLAYER");
    EXPECT_EQ(car->GetHealth(), 100.0f);
    EXPECT_EQ(car->GetMaxHealth(), 100.0f);
    for (int slot = 0; slot < CPPlayerCar::WEAPON_SLOTS; ++slot)
        EXPECT_EQ(car->GetAmmunition(slot), 1.0f);
    EXPECT_EQ(car->GetWeaponIndex(), 0);
    EXPECT_EQ(car->GetCarKind(), 0);
    EXPECT_FALSE(car->GetCar());
    // With no vehicle the car reports zero velocity, ignores impulses and still takes damage into
    // its health (100 - 10 = 90).
    EXPECT_EQ(car->GetVelocity(), D3DXVECTOR3(0, 0, 0)) << "no vehicle: standing";
    car->ApplyImpulse({0, 0, 0}, {1, 0, 0});   // no vehicle: nothing
    EXPECT_TRUE(car->Damage(10.0f, nullptr)) << "no vehicle: damage still counts";
    EXPECT_EQ(car->GetHealth(), 90.0f);
}

// Drive here is 100 times the throttle, so a throttle of 0.6 gives 60.
TEST_F(PPlayerCarTest, LockHoldsEveryControl) {
    m_car->SetControls(0.6f, -0.2f);
    m_physics->SetVehicleControls(m_car.Get(), m_car->GetThrottle(), m_car->GetSteering());
    EXPECT_NEAR(m_vehicle->GetDrive(), 60.0f, 1e-4f);

    // Locking zeroes the vehicle's drive straight away but keeps its steering, and later controls,
    // nitro and brake are ignored until the car is unlocked.
    m_car->SetLocked(true);
    EXPECT_TRUE(m_vehicle->IsLocked());
    EXPECT_EQ(m_vehicle->GetDrive(), 0.0f) << "the vehicle stops driving at once";
    EXPECT_EQ(m_vehicle->GetSteering(), -0.2f);
    EXPECT_EQ(m_car->GetThrottle(), 0.6f) << "the car keeps its own controls";
    m_car->SetControls(1.0f, 0.3f);
    EXPECT_EQ(m_car->GetThrottle(), 0.6f);
    EXPECT_EQ(m_car->GetSteering(), -0.2f);
    // A locked car's nitro request leaves the vehicle at 0 nitro with a nitro time of 1, the same
    // values a zero request gives once unlocked.
    m_car->SetNitro(5.0f);
    EXPECT_EQ(m_vehicle->GetNitro(), 0.0f);
    EXPECT_EQ(m_vehicle->GetNitroTime(), 1.0f);
    m_car->SetBrake(true);
    EXPECT_FALSE(m_vehicle->IsBraking());
    // Cutting the throttle while locked still sets the cut flag, though the throttle keeps its
    // value.
    m_car->CutThrottle(1.0f, 2.0f);
    EXPECT_TRUE(m_car->IsThrottleCut());
    EXPECT_EQ(m_car->GetThrottle(), 0.6f) << "a locked car's throttle stays";

    m_car->SetLocked(false);
    EXPECT_FALSE(m_vehicle->IsLocked());
    // The cut set while locked would block the throttle, so it is cleared before the controls are
    // checked.
    m_car->SetThrottleCut(false);
    m_car->SetControls(1.0f, 0.3f);
    EXPECT_EQ(m_car->GetThrottle(), 1.0f);
    EXPECT_EQ(m_car->GetSteering(), 0.3f);
    m_car->SetNitro(5.0f);
    EXPECT_EQ(m_vehicle->GetNitro(), 5.0f);
    EXPECT_EQ(m_vehicle->GetNitroTime(), 0.0f);
    // A request of -0.0 reaches the vehicle as +0.0 and, like any zero request, sets the nitro
    // time to 1.
    m_car->SetNitro(-0.0f);
    EXPECT_FALSE(std::signbit(m_vehicle->GetNitro())) << "no negative zero";
    EXPECT_EQ(m_vehicle->GetNitroTime(), 1.0f);
}

TEST_F(PPlayerCarTest, ThrottleCutLeavesSteeringNitroAndBrake) {
    m_car->SetControls(1.0f, 0.1f);
    // After the cut, the throttle stays at 0 under later controls, while steering, nitro and brake
    // go through.
    m_car->CutThrottle(0.0f, 0.0f);
    EXPECT_EQ(m_car->GetThrottle(), 0.0f);
    m_car->SetControls(1.0f, 0.3f);
    EXPECT_EQ(m_car->GetThrottle(), 0.0f);
    EXPECT_EQ(m_car->GetSteering(), 0.3f);
    m_car->SetNitro(2.0f);
    EXPECT_EQ(m_vehicle->GetNitro(), 2.0f);
    m_car->SetBrake(true);
    EXPECT_TRUE(m_vehicle->IsBraking());
}

TEST_F(PPlayerCarTest, SlowCarsBrakeOnTheRearFlaresOnly) {
    // The flare is hidden first so that SetBrake on a slow car can be seen showing it.
    CPRef<CPGameObject> flare = m_car->FindObject("lflarerear");
    flare->SetVisible(false);
    m_car->SetSlow(true);
    m_car->SetBrake(true);
    EXPECT_TRUE(flare->IsVisible());
    EXPECT_FALSE(m_vehicle->IsBraking()) << "the stop lights stay as they were";
    EXPECT_TRUE(m_car->FindObject("stoplights")->IsVisible());
    m_car->SetBrake(false);
    EXPECT_FALSE(flare->IsVisible());

    // A car that is not slow brakes the vehicle itself, hiding "stoplights" and showing
    // "stoplights2".
    m_car->SetSlow(false);
    m_car->SetBrake(true);
    EXPECT_TRUE(m_vehicle->IsBraking());
    EXPECT_FALSE(m_car->FindObject("stoplights")->IsVisible());
    EXPECT_TRUE(m_car->FindObject("stoplights2")->IsVisible());
}

TEST_F(PPlayerCarTest, TheFrameHandsTheControlsOnAndAgesAWreck) {
    m_car->SetControls(0.5f, 0.25f);
    // A frame time of 0.2 differs from the step, to show that the dead timer counts the steps and
    // not the frame.
    g_deltaTime = 0.2f;
    m_car->Update(CPLevel::PLAYER_STEP);
    EXPECT_NEAR(m_vehicle->GetDrive(), 50.0f, 1e-4f);
    EXPECT_EQ(m_vehicle->GetSteering(), 0.25f);
    EXPECT_EQ(m_car->GetDeadTimer(), 0.0f);
    // A crashed car ages by its steps, whatever the frame time; a dead one drives no more.
    m_car->SetHealth(0.0f);
    m_car->SetDead(true);
    m_car->SetControls(1.0f, 0.0f);
    m_car->Update(CPLevel::PLAYER_STEP);
    m_car->Update(CPLevel::PLAYER_STEP);
    EXPECT_NEAR(m_car->GetDeadTimer(), 2 * CPLevel::PLAYER_STEP, 1e-6f);
    // The drive stays at the 50 from before the crash, so the dead car's full-throttle controls
    // never reached the vehicle.
    EXPECT_NEAR(m_vehicle->GetDrive(), 50.0f, 1e-4f);
}

TEST_F(PPlayerCarTest, RespawnRepairsOrTakesAnEliminatedCarOut) {
    for (bool isRemoved : {false, true}) {
        SCOPED_TRACE(isRemoved ? "eliminated" : "crashed");
        // Reactivated each round, so the eliminated round starts from an active car with a body.
        m_car->Activate(200);
        m_car->SetHealth(0.0f);
        m_car->SetDead(true);
        m_car->SetDeadTimer(5.0f);
        m_car->SetLocked(true);
        m_car->SetRemoved(isRemoved);
        EXPECT_EQ(m_car->Respawn(), isRemoved);
        EXPECT_EQ(m_car->GetHealth(), 100.0f);
        EXPECT_EQ(m_car->GetDeadTimer(), 0.0f);
        EXPECT_FALSE(m_car->IsDead());
        EXPECT_FALSE(m_car->IsLocked());
        EXPECT_EQ(m_car->IsActive(), !isRemoved);
        EXPECT_EQ(m_car->GetPhysicData()->HasBody(), !isRemoved);
    }
}

TEST_F(PPlayerCarTest, ImpulsesAndVelocityGoThroughTheBody) {
    // The impulse goes to the car's rigid body at the given point, as recorded.
    m_car->ApplyImpulse({1, 2, 3}, {0, 40, 0});
    ASSERT_EQ(m_recording->GetImpulses().size(), 1u);
    EXPECT_EQ(m_recording->GetImpulses()[0].impulse, D3DXVECTOR3(0, 40, 0));
    EXPECT_EQ(m_recording->GetImpulses()[0].point, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(m_recording->GetImpulses()[0].body, m_car->GetPhysicData()->GetRigidBody());

    // The vehicle's velocity is the body's as of its last step.
    Frame(0.01f);
    // An impulse of 40 shows as a velocity of 2 after one step, the impulse over 20.
    EXPECT_EQ(m_car->GetVelocity(), D3DXVECTOR3(0, 2, 0));

    // Once the car leaves physics, it has no rigid body and the impulse is dropped.
    m_car->GetPhysicData()->RemoveFromPhysics();
    m_car->ApplyImpulse({0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(m_recording->GetImpulses().size(), 1u) << "no rigid body: nothing";
}

}  // namespace
