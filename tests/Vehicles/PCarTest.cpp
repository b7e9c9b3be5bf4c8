// The vehicle: the description and the messages it sends, the set-up of wheels, sensors and
// parts, the controls and lights, the exhaust; the dynamics with scripted sensors on the
// recording simulator (balance, drive, slide, fly, slope, brake, heat, engine pitch, dust,
// wheel poses); and a car on Bullet that settles, drives and steers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "Platform/System/PathResolver.h"
#include "Platform/System/Rand.h"
#include "Render/PParticleEmission.h"
#include "Render/PSprite.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptManager.h"
#include "Sound/NSound.h"
#include "Support/TempDir.h"
#include "Vehicles/VehicleTestSupport.h"

namespace {

using namespace vehicletest;

// Single-precision pi, used for the 30-degree slope normals and the expected slope forces.
constexpr float PI = 3.14159265f;

// Every tuning value in one list, so that a whole description compares at once.
std::vector<double> Values(const SPCarTuning& t) {
    // Counts and flags are cast to double so that one vector comparison covers the whole tuning.
    // shadowName is not in the list and is checked on its own.
    return {double(t.wheelCount), t.jump, t.fly, t.x, t.y, t.length, t.wheelRadius, t.frontMinRadius,
            t.backMinRadius, t.width, double(t.isFixedMin), double(t.isFixedMax), double(t.isDebug),
            t.springFront, t.springRear, t.damping, t.maxFrontSpeed, t.maxRearSpeed, t.frictionFront,
            t.frictionBack, t.slide, t.accelerationFront, t.accelerationBack, t.brake, t.inertionYaw,
            t.inertionPitch};
}

// Loads a description for a car of mass 10 into a new CPCar and returns its tuning. Passing false
// keeps the load from sending script messages.
SPCarTuning Read(const std::string& description) {
    CPRef<CPPlayerCar> car = Car(10.0f, description);
    CPRef<CPCar> vehicle = new CPCar(car.Get());
    vehicle->LoadDescription(false);
    return vehicle->GetTuning();
}

TEST(PCarDescription, ValuesComeFromTheirElements) {
    const struct {
        const char* text;
        void (*change)(SPCarTuning&);
    } cases[] = {
        {"<physics><params><friction slide='0.5'/></params></physics>", [](SPCarTuning& t) { t.slide = 0.5f; }},
        {"<physics debug='true'><geometry><wheels count='6.7' jump='2' fly='3' x='0.1' y='0.2' length='1.1' "
         "radius='0.4' front_min_radius='-0.3' back_min_radius='-0.2' width='1.8' fixed='MAX'/></geometry>"
         "</physics>",
         [](SPCarTuning& t) {
             // count='6.7' gives 6 wheels, fixed='MAX' sets only isFixedMax, and debug='true' sets
             // isDebug.
             t.wheelCount = 6, t.jump = 2, t.fly = 3, t.x = 0.1f, t.y = 0.2f, t.length = 1.1f, t.wheelRadius = 0.4f;
             t.frontMinRadius = -0.3f, t.backMinRadius = -0.2f, t.width = 1.8f, t.isFixedMax = true, t.isDebug = true;
         }},
        {"<physics><geometry><wheels fixed='Min'/></geometry></physics>", [](SPCarTuning& t) { t.isFixedMin = true; }},
        {"<physics debug='TRUE'><geometry><wheels fixed='both'/></geometry></physics>", [](SPCarTuning&) {}},
        {"<physics><params><wheels spring1='1' spring2='2' damping='3'/><speed max_front_speed='4' "
         "max_rear_speed='5' angle='9'/><friction front='6' back='7'/><acceleration front='8' back='9' "
         "brake='10' accel_front='99'/><inertion yaw='11' pitch='12'/></params></physics>",
         [](SPCarTuning& t) {
             // The speed angle and accel_front have no tuning fields here; they reach only the
             // jeep script's messages.
             t.springFront = 1, t.springRear = 2, t.damping = 3, t.maxFrontSpeed = 4, t.maxRearSpeed = 5;
             t.frictionFront = 6, t.frictionBack = 7, t.accelerationFront = 8, t.accelerationBack = 9;
             t.brake = 10, t.inertionYaw = 11, t.inertionPitch = 12;
         }},
        {"<physics><geometry><wheels radius='big' length='nan' jump='inf' count='1e30'/></geometry></physics>",
         [](SPCarTuning& t) { t.wheelCount = 1000000000; }},
        {"<car><physics><params><friction slide='0.5'/></params></physics></car>", [](SPCarTuning&) {}},
        {"<physics><geometry/></physics><physics><geometry><wheels count='2'/></geometry></physics>",
         [](SPCarTuning&) {}},
        {"", [](SPCarTuning&) {}},
    };
    // Each expectation is a default tuning plus the case's change. The cases show the following:
    // fixed matches 'Min' in any case, but 'both' sets neither flag, and debug='TRUE' leaves
    // isDebug off. Unreadable values keep their defaults, while count='1e30' stops at 1000000000.
    // Physics nested in another element, a second physics element and an empty text all change
    // nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SPCarTuning want;
        c.change(want);
        EXPECT_EQ(Values(Read(c.text)), Values(want));
    }
    // The shadow name comes from render/shadow, outside the physics element.
    EXPECT_EQ(Read("<render><shadow name='car_shadow.tga'/></render>").shadowName, "car_shadow.tga");
}

class PCarMessagesTest : public ::testing::Test {
protected:
    // Only the jeep script is listed and started, so every message the description sends lands in
    // its queue.
    void SetUp() override {
        SetPathRoot(m_temp.Path());
        m_temp.Write("Data/Scripts/list.dat", "jeep t_level\n");
        m_temp.Write("Data/Scripts/jeep.lua", "while true do Update() end\n");
        m_scripts = new CPScriptManager();
        ASSERT_TRUE(m_scripts->LoadList());
        m_jeep = m_scripts->GetScript("jeep");
        m_jeep->Start();
    }
    void TearDown() override {
        // The script reference is dropped before its manager is deleted, and garbage collection
        // then frees what remains.
        m_jeep = nullptr;
        delete m_scripts;
        CollectGarbage();
        SetPathRoot("");
    }

    std::vector<std::string> Sent(const std::string& description, bool sendFlag) {
        CPRef<CPPlayerCar> car = Car(10.0f, description);
        CPRef<CPCar> vehicle = new CPCar(car.Get());
        vehicle->LoadDescription(sendFlag);
        std::vector<std::string> sent;
        // Drains the jeep's queue, joining each command and its parameters with single spaces.
        while (m_jeep->SetNextCommand()) {
            std::string line = m_jeep->GetCurrentMessage()->command;
            for (const std::string& param : m_jeep->GetCurrentMessage()->params)
                line.append(" ").append(param);
            sent.push_back(line);
        }
        return sent;
    }

    CTempDir m_temp{"quellrun-car"};
    CPScriptManager* m_scripts = nullptr;
    CPRef<CPLuaScript> m_jeep;
};

TEST_F(PCarMessagesTest, PlayerCarWithASpeedAngleTellsTheJeepScript) {
    const std::string full =
        "<camera fov_div='1.5'/><physics><params><speed angle='30'/><acceleration accel_front='2.125' "
        "accel_back='-3' speed_front='40' speed_back='12.345'/></params></physics>";
    // Parameters are printed with two decimals in this order: the angle 30, the camera's fov_div
    // 1.5, accel_front 2.125 as 2.12 and accel_back -3. The second message carries speed_front 40
    // and speed_back 12.345 as 12.35.
    EXPECT_EQ(Sent(full, true),
              (std::vector<std::string>{"set_car_params 30.00 1.50 2.12 -3.00", "set_car_params2 40.00 12.35"}));
    // Values the description lacks go as 0.
    EXPECT_EQ(Sent("<physics><params><speed angle='-5'/></params></physics>", true),
              (std::vector<std::string>{"set_car_params -5.00 0.00 0.00 0.00", "set_car_params2 0.00 0.00"}));
    EXPECT_TRUE(Sent(full, false).empty()) << "a computer car never sends";
    // Without a speed angle, even the player's car sends nothing.
    EXPECT_TRUE(Sent("<physics><params><speed max_front_speed='3'/></params></physics>", true).empty());
}

TEST(PCarSounds, EngineSoundGoesByTheExactModelName) {
    const struct {
        const char* model;
        const char* sound;
    } cases[] = {{"datsun", "main1.wav"}, {"celica", "main1.wav"}, {"buggy", "main2.wav"}, {"dakar", "main2.wav"},
                 {"bakkie", "main3.wav"}, {"pickup", "main3.wav"}, {"Pickup", "main.wav"}, {"monster", "main4.wav"},
                 {"truck", "main4.wav"},  {"truck ", "main.wav"},  {"", "main.wav"}};
    // The match is exact and case-sensitive: "Pickup", "truck " with its blank, and the empty name
    // all fall back to main.wav.
    for (const auto& c : cases)
        EXPECT_STREQ(CPCar::EngineSoundFile(c.model), c.sound) << "'" << c.model << "'";
}

// --- With a physics manager over the recording simulator

class PCarTest : public PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        g_weightDiv = 1;
        // g_dust 1 turns the wheel dust on; one case below turns it off.
        g_dust = 1;
        m_physics->CreateSimulator();
    }

    static CPhysBody* Body(const CPRef<CPPlayerCar>& car) { return car->GetPhysicData()->GetRigidBody(); }

    // Steps, one per frame.
    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i)
            Frame(CPPhysics::STEP / 2.0f);
    }
    // Controller 0 is the vehicle's own, as InitAddsSensorsControllerAndParts checks. Force and
    // Torque therefore read what the vehicle applied in the last step.
    static D3DXVECTOR3 Force(const CPRef<CPPlayerCar>& car) {
        return Body(car)->GetController(0)->GetControllerForce();
    }
    static D3DXVECTOR3 Torque(const CPRef<CPPlayerCar>& car) {
        return Body(car)->GetController(0)->GetControllerTorque();
    }
};

void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST_F(PCarTest, InitAddsSensorsControllerAndParts) {
    CPRef<CPPlayerCar> car = Car(10.0f, "<physics><geometry><wheels x='0.2' y='0.3' length='1.2' radius='0.4'/>"
                                        "</geometry></physics>");
    for (const char* name : {"stoplights", "stoplights2", "backlights", "backlights2"})
        car->AddChild(new CPGameObject(name));
    SetUpCar(car);
    CPCar* vehicle = car->GetCar();
    ASSERT_TRUE(vehicle);
    CPhysBody* body = Body(car);
    ASSERT_EQ(body->GetSensorCount(), 4);
    // Sensors 0 and 1 sit at y -1.5, the front, since forward is -Y. Sensors 2 and 3 sit at the
    // rear.
    const D3DXVECTOR3 starts[4] = {{-1.1f, -1.5f, 0.3f}, {1.1f, -1.5f, 0.3f}, {-1.1f, 1.5f, 0.3f}, {1.1f, 1.5f, 0.3f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(vehicle->GetWheel(i).sensor->GetLinePos(), starts[i], 1e-6f);
        EXPECT_EQ(vehicle->GetWheel(i).sensor->GetLineVector(), D3DXVECTOR3(0, 0, -1.2f));
        // dropOffset is the radius minus the length: 0.4 - 1.2 = -0.8.
        EXPECT_NEAR(vehicle->GetWheel(i).dropOffset, 0.4f - 1.2f, 1e-6f);
    }
    ASSERT_EQ(body->GetControllerCount(), 1);
    // Period 0 with the vehicle as callback.
    EXPECT_EQ(body->GetController(0)->GetPeriod(), 0);
    EXPECT_EQ(body->GetController(0)->GetCallback(), vehicle);
    D3DXVECTOR3 min, max;
    body->GetBounds(&min, &max);
    EXPECT_NEAR(min.z, 1.0f + 0.3f - 1.2f, 1e-5f) << "the terrain query's box reaches the sensors' ends";
    EXPECT_EQ(body->GetMass(), 10.0f) << "the body was built";
    // After set-up the plain stop and back lights show, and their "2" variants are hidden.
    EXPECT_TRUE(car->FindObject("stoplights")->IsVisible());
    EXPECT_FALSE(car->FindObject("stoplights2")->IsVisible());
    EXPECT_TRUE(car->FindObject("backlights")->IsVisible());
    EXPECT_FALSE(car->FindObject("backlights2")->IsVisible());
}

TEST_F(PCarTest, WheelFaultsAreSkipped) {
    std::vector<std::string> lines;
    // The sink collects each log line so the faults can be counted. The previous sink is put back
    // at the end.
    CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });
    // Twelve wheels described, four parts present: w4 to w7 are missing, the rest is cut.
    CPRef<CPPlayerCar> car = Car(10.0f, "<physics><geometry><wheels count='12'/></geometry></physics>");
    SetUpCar(car);
    // The twelve described wheels are cut to MAX_WHEELS, and only the four present parts get
    // sensors.
    EXPECT_EQ(car->GetCar()->GetTuning().wheelCount, CPCar::MAX_WHEELS);
    EXPECT_EQ(Body(car)->GetSensorCount(), 4);
    // One line reports the cut and one reports each of the four missing parts.
    EXPECT_EQ(lines.size(), 1u + 4u);
    TouchAll(car, 0.5f);
    Step();
    // The faults are skipped rather than fatal: the four real wheels still touch.
    EXPECT_EQ(car->GetCar()->GetWheelsInContact(), 4);

    // A car without a body or wheel parts gets a vehicle without sensors or controller.
    CPRef<CPPlayerCar> ghost = new CPPlayerCar();
    m_physics->CreateVehicle(ghost, false);
    EXPECT_TRUE(ghost->GetCar());
    // The ghost adds five more lines.
    EXPECT_EQ(lines.size(), 5u + 4u + 1u);
    GetLog()->SetSink(previous);
}

TEST_F(PCarTest, ControlsSetDriveSteeringAndLights) {
    CPRef<CPPlayerCar> car = Car(10.0f, "<physics><params><acceleration front='80' back='30'/></params></physics>");
    for (const char* name : {"backlights", "backlights2", "stoplights", "stoplights2"})
        car->AddChild(new CPGameObject(name));
    SetUpCar(car);
    CPCar* vehicle = car->GetCar();
    CPGameObject* normal = car->FindObject("backlights").Get();
    CPGameObject* reverse = car->FindObject("backlights2").Get();
    const struct {
        const char* what;
        D3DXVECTOR3 velocity;
        float throttle, steering;
        float drive, wantSteering;
        bool reverseShown;
    } cases[] = {
        {"reverse while rolling forward", {0, -3, 0}, -1.0f, 0.9f, -30.0f, 0.7f, false},
        {"reverse while rolling backward", {0, 3, 0}, -0.5f, 0.0f, -15.0f, 0.0f, true},
        {"reverse again, standing", {0, 0, 0}, -1.0f, -0.2f, -30.0f, -0.2f, true},
        {"forward", {0, 3, 0}, 0.5f, -2.0f, 40.0f, -0.7f, false},
    };
    // Going forward, drive is throttle times the front acceleration (0.5 x 80 = 40). In reverse it
    // is throttle times the back acceleration (-0.5 x 30 = -15). Steering is clamped to 0.7 either
    // way, so 0.9 gives 0.7 and -2.0 gives -0.7. The reverse light shows only when the throttle is
    // negative and the car is not rolling towards -Y.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Body(car)->SetVelocity(c.velocity);
        vehicle->SetControls(c.throttle, c.steering);
        EXPECT_EQ(vehicle->GetDrive(), c.drive);
        EXPECT_EQ(vehicle->GetSteering(), c.wantSteering);
        EXPECT_TRUE(vehicle->AreControlsChanged());
        EXPECT_EQ(reverse->IsVisible(), c.reverseShown);
        EXPECT_EQ(normal->IsVisible(), !c.reverseShown);
    }

    // Braking swaps stoplights for stoplights2, and releasing swaps them back.
    vehicle->SetBrakeLights(true);
    EXPECT_FALSE(car->FindObject("stoplights")->IsVisible());
    EXPECT_TRUE(car->FindObject("stoplights2")->IsVisible());
    car->FindObject("stoplights2")->SetVisible(false);
    vehicle->SetBrakeLights(true);
    EXPECT_FALSE(car->FindObject("stoplights2")->IsVisible()) << "only a change switches the lights";
    vehicle->SetBrakeLights(false);
    EXPECT_TRUE(car->FindObject("stoplights")->IsVisible());
    EXPECT_TRUE(vehicle->IsBraking() == false);
}

TEST_F(PCarTest, ExhaustFlamesShowTheNitroWithARandomFlicker) {
    // Two pipes, each with two flame sprites; and a part whose flames are its own children.
    auto flame = [] {
        CPRef<CPGameObject> emitter = new CPGameObject("flame");
        emitter->SetRepresentation(CPGameObject::REPRESENTATION_SPRITE, CPRef<CPObject>(new CPSprite(0.5f)));
        return emitter;
    };
    CPRef<CPGameObject> tube = new CPGameObject("tube");
    for (int pipe = 0; pipe < 2; ++pipe) {
        CPRef<CPGameObject> holder = new CPGameObject("pipe");
        holder->AddChild(flame());
        holder->AddChild(flame());
        tube->AddChild(holder);
    }
    CPRef<CPGameObject> single = new CPGameObject("tube");
    single->AddChild(flame());
    auto view = [](const CPRef<CPGameObject>& emitter) {
        return static_cast<CPSprite*>(emitter->GetRepresentation())->GetViewAngle();
    };
    CPRef<CPPlayerCar> car = Car(10.0f);
    CPRef<CPCar> vehicle = new CPCar(car.Get());

    vehicle->SetExhaust(tube.Get(), 0.0f);
    // With no nitro, every flame lies at the base angle of -0.09.
    EXPECT_EQ(view(tube->GetChildren()[1]->GetChildren()[1]), -0.09f) << "hidden without nitro";
    // Reseeding to 7 before and after taking one draw gives the test the value that the next call
    // will draw. One draw serves every sprite, so all four get the same angle.
    QrSrand(7);
    const float r = float(QrRand()) * 0.00003051851f;
    QrSrand(7);
    vehicle->SetExhaust(tube.Get(), 2.0f);
    // The angle is -(nitro x (0.728 + 18.2 r)) - 0.09, with r from that one draw.
    const float want = -(2.0f * (0.728f + 18.2f * r)) - 0.09f;
    for (const auto& pipe : tube->GetChildren())
        for (const auto& emitter : pipe->GetChildren())
            EXPECT_EQ(view(emitter), want);
    EXPECT_EQ(static_cast<CPSprite*>(tube->GetChildren()[0]->GetChildren()[0]->GetRepresentation())->GetDirection(),
              D3DXVECTOR3(0, 0, 0));
    // Flames that are the tube's own children are found as well, and nitro 1 puts them below -0.1.
    vehicle->SetExhaust(single.Get(), 1.0f);
    EXPECT_LT(view(single->GetChildren()[0]), -0.1f);
    // A null exhaust object is accepted.
    vehicle->SetExhaust(nullptr, 1.0f);
}

TEST_F(PCarTest, AtRestTheSpringsCarryTheCar) {
    // 580 = 2 x 140 + 2 x 150: a depth of 0.8 carries 58 units of mass under gravity 8.
    CPRef<CPPlayerCar> car = Car(58.0f);
    SetUpCar(car);
    TouchAll(car, 0.8f);
    Step();
    // The upward force is 58 x 8 = 464.
    ExpectNear(Force(car), D3DXVECTOR3(0, 0, 58.0f * 8.0f));
    EXPECT_EQ(car->GetCar()->GetWheelsInContact(), 4);
    // Springs of the front and the rear pull different amounts: the car pitches, no more.
    EXPECT_NEAR(Torque(car).x, 2 * 0.8f * (1.5f * 150 - 1.5f * 140), 1e-3f);
    EXPECT_NEAR(Torque(car).y, 0.0f, 1e-3f);
    EXPECT_NEAR(Torque(car).z, 0.0f, 1e-3f);
}

TEST_F(PCarTest, OnlyTheSignOfTheThrottleDrives) {
    CPRef<CPPlayerCar> car = Car(58.0f);
    SetUpCar(car);
    TouchAll(car, 0.8f);
    const struct {
        float throttle;
        float wantY;
    } cases[] = {{0.3f, -400.0f}, {1.0f, -400.0f}, {0.0f, 0.0f}, {-0.1f, 400.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.throttle);
        car->GetCar()->SetControls(c.throttle, 0.0f);
        Step();
        EXPECT_NEAR(Force(car).y, c.wantY, 1e-3f);
        EXPECT_NEAR(Force(car).x, 0.0f, 1e-3f);
    }
}

TEST_F(PCarTest, BrakingAtSpeedBuildsTheSlideTimerThatCutsRearGrip) {
    CPRef<CPPlayerCar> car = Car(58.0f);
    SetUpCar(car);
    TouchAll(car, 0.8f);
    CPCar* vehicle = car->GetCar();
    Body(car)->SetVelocity({0, -5, 0});
    vehicle->SetBrakeLights(true);
    Step(27);
    // 27 steps give 0.45, so braking above the speed limit adds about 0.0167 a step.
    EXPECT_NEAR(vehicle->GetSlideTimer(), 0.45f, 1e-4f);
    Step(28);
    // After 55 steps the timer has reached 0.9 and stays there.
    EXPECT_EQ(vehicle->GetSlideTimer(), 0.9f) << "held at the slide limit";

    // Sliding sideways now: the rear wheels grip with 10 %, the front ones fully.
    Body(car)->SetVelocity({2, -5, 0});
    Step();
    // Side force: the front wheels give 2 x 100 and the rear wheels 2 x 240 at 10 %, so -(200 +
    // 48) = -248.
    EXPECT_NEAR(Force(car).x, -(2 * 100.0f + 2 * 240.0f * 0.1f), 1e-2f);

    // Released, it decays three times as fast.
    vehicle->SetBrakeLights(false);
    Step(9);
    // Once released, 9 steps take off 0.45, which is 0.05 a step, three times the build-up.
    EXPECT_NEAR(vehicle->GetSlideTimer(), 0.45f, 1e-4f);
    Step(10);
    EXPECT_EQ(vehicle->GetSlideTimer(), 0.0f);

    // Slow cars do not slide; hard steering does like the brake.
    Body(car)->SetVelocity({0, -2.9f, 0});
    vehicle->SetBrakeLights(true);
    Step(5);
    // At 2.9 along -Y the brake builds no timer, where 5 did.
    EXPECT_EQ(vehicle->GetSlideTimer(), 0.0f);
    vehicle->SetBrakeLights(false);
    Body(car)->SetVelocity({0, -5, 0});
    vehicle->SetControls(0, 0.66f);
    Step(3);
    // Steering at 0.66 with no brake raises the timer too: 3 steps give 3 x STEP.
    EXPECT_NEAR(vehicle->GetSlideTimer(), 3 * CPPhysics::STEP, 1e-6f);
}

TEST_F(PCarTest, FewerThanThreeWheelsDownTurnsTheCarByFly) {
    CPRef<CPPlayerCar> car = Car(58.0f);
    SetUpCar(car);
    CPCar* vehicle = car->GetCar();
    const struct {
        int wheelsDown;
        float wantExtra;
    } cases[] = {{2, 2.0f}, {0, 2.0f}, {3, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wheelsDown);
        for (int i = 0; i < 4; ++i) {
            if (i < c.wheelsDown)
                Touch(car, i, 0.8f);
            else
                Lift(car, i);
        }
        vehicle->GetTuning().fly = 0.0f;
        Step();
        // Stepping once with fly 0 and once with fly 2, then subtracting, leaves only the fly
        // torque. That is 2 about x with 2 or 0 wheels down, and nothing with 3.
        const D3DXVECTOR3 plain = Torque(car);
        vehicle->GetTuning().fly = 2.0f;
        Step();
        ExpectNear(Torque(car) - plain, D3DXVECTOR3(c.wantExtra, 0, 0));
        EXPECT_EQ(vehicle->GetWheelsInContact(), c.wheelsDown);
        // Wheel 3 is lifted in every case, so it is airborne each time.
        EXPECT_EQ(vehicle->GetWheel(3).isAirborne, c.wheelsDown < 4);
    }
}

TEST_F(PCarTest, RearWheelsPushHarderUpAndDownSlopes) {
    CPRef<CPPlayerCar> car = Car(58.0f);
    SetUpCar(car);
    const float s = std::sin(PI / 6), k = std::cos(PI / 6);
    const struct {
        const char* what;
        int wheel;
        D3DXVECTOR3 normal;
        float want;
    } cases[] = {
        {"rear, flat", 2, {0, 0, 1}, 100.0f},
        {"rear, 30 degrees up", 2, {0, s, k}, (1 + 5 * PI / 6) * 100.0f},
        {"rear, 30 degrees down", 3, {0, -s, k}, (1 + 5 * PI / 6) * 100.0f},
        {"front, 30 degrees up", 0, {0, s, k}, 100.0f},
    };
    // Only one wheel touches in each case, and full-throttle force minus idle force isolates the
    // drive. A rear wheel on a 30-degree slope, up or down, pushes (1 + 5 x pi/6) x 100, about
    // 361.8. The front wheel stays at 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 4; ++i)
            Lift(car, i);
        Touch(car, c.wheel, 0.8f, c.normal);
        car->GetCar()->SetControls(0.0f, 0.0f);
        Step();
        const D3DXVECTOR3 idle = Force(car);
        car->GetCar()->SetControls(1.0f, 0.0f);
        Step();
        const D3DXVECTOR3 drive = Force(car) - idle;
        EXPECT_NEAR(D3DXVec3Length(&drive), c.want, 1e-2f);
        EXPECT_LT(drive.y, 0.0f) << "forwards";
    }
}

TEST_F(PCarTest, LockedWheelsBrakeWhileTheCarLivesAndTheRaceGoesOn) {
    CPRef<CPPlayerCar> car = Car(58.0f);
    SetUpCar(car);
    StartLevel(car.Get());
    TouchAll(car, 0.8f);
    Body(car)->SetVelocity({0, -5, 0});
    car->SetControls(1.0f, 0.0f);
    car->SetLocked(true);
    // Locked, the drive is zero although the throttle is 1.
    EXPECT_EQ(car->GetCar()->GetDrive(), 0.0f);
    // Each wheel: -Y x (v . Y) x 2 = +10 backwards; the drag adds 2.5.
    const struct {
        const char* what;
        float health;
        bool isDecided;
        float wantY;
    } cases[] = {
        {"alive", 100.0f, false, 4 * 10.0f + 2.5f},
        {"no health: rolls freely", 0.0f, false, 2.5f},
        {"race decided", 50.0f, true, 2.5f},
    };
    // v . Y is -5, so each wheel gives -Y x -5 x 2 = +10 along y. Four wheels plus drag 2.5 make
    // 42.5. With no health or a decided race, only the drag remains.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        car->SetHealth(c.health);
        m_level->SetRaceDecided(c.isDecided);
        Step();
        EXPECT_NEAR(Force(car).y, c.wantY, 1e-3f);
    }
}

TEST_F(PCarTest, NitroHeatsThePlayersEngineUntilItTakesItsHealthOnce) {
    CPRef<CDamageCountingCar> car = Car<CDamageCountingCar>(58.0f);
    // Passing true sets the car up as the player's, with its engine sound.
    SetUpCar(car, true);
    ASSERT_TRUE(car->GetCar()->HasEngineSound());
    StartLevel(car.Get());
    TouchAll(car, 0.8f);
    car->SetNitro(1.0f);
    EXPECT_EQ(car->GetCar()->GetNitroTime(), 0.0f);
    Frame(0.05f);   // six steps, once-per-frame work once
    EXPECT_NEAR(car->GetCar()->GetNitroTime(), 0.05f, 1e-6f);
    // With the nitro on, heat rises 10 a second, so 0.05 s adds 0.5.
    EXPECT_NEAR(car->GetCar()->GetEngineHeat(), 0.5f, 1e-5f);
    // The 300-frame bound ends the loop if damage never comes.
    for (int frame = 0; frame < 300 && car->damageCalls == 0; ++frame)
        Frame(0.05f);
    EXPECT_EQ(car->damageCalls, 1);
    EXPECT_GE(car->GetCar()->GetEngineHeat(), 119.0f);
    EXPECT_EQ(car->lastDamage, 100.0f);
    EXPECT_EQ(car->lastSource, nullptr);
    for (int frame = 0; frame < 40; ++frame)
        Frame(0.05f);
    EXPECT_EQ(car->damageCalls, 1) << "a dead car is not damaged again";
    // Heat stops at 120.
    EXPECT_EQ(car->GetCar()->GetEngineHeat(), 120.0f);

    // Off the nitro it cools by 10 a second, of the world's time: a frame of 0.4 s moves the
    // world 0.05 s.
    car->SetNitro(0.0f);
    Frame(0.05f);
    EXPECT_NEAR(car->GetCar()->GetEngineHeat(), 119.5f, 1e-4f);
    Frame(0.4f);
    EXPECT_NEAR(car->GetCar()->GetEngineHeat(), 119.0f, 1e-4f);
}

TEST_F(PCarTest, EnginePitchSettlesAtItsTarget) {
    CPRef<CPPlayerCar> car = Car(58.0f);
    SetUpCar(car, true);
    StartLevel(car.Get());
    car->GetCar()->SetSounds(new CNSound(nullptr, "engine.wav", 0), nullptr);
    TouchAll(car, 0.8f);
    for (int frame = 0; frame < 400; ++frame)
        Frame(0.05f);
    // On the ground the pitch settles at 0.5 x 0.33333334 + 0.5 x 0.4, about 0.3667.
    EXPECT_NEAR(car->GetCar()->GetEnginePitch(), 0.5f * 0.33333334f + 0.5f * 0.4f, 1e-4f);
    // In the air: the engine runs up, doubled while the player's car has fewer than 3 wheels down.
    for (int i = 0; i < 4; ++i)
        Lift(car, i);
    for (int frame = 0; frame < 400; ++frame)
        Frame(0.05f);
    // In the air: (1 x 0.33333334 + 0.2) x 2, about 1.0667.
    EXPECT_NEAR(car->GetCar()->GetEnginePitch(), (1.0f * 0.33333334f + 0.5f * 0.4f) * 2.0f, 1e-4f);
}

TEST_F(PCarTest, FastWheelsRaiseDustNowAndThen) {
    struct SPuff {
        std::string type;
        D3DXVECTOR3 position, velocity, acceleration;
        float size, growth, lifetime;
        bool isFading, isStretched;
    };
    std::vector<SPuff> puffs;
    // This test's own emitter records only the fields it checks.
    CPCar::SetParticleEmitter([&puffs](const CPParticleEmission& p) {
        puffs.push_back({p.typeName, p.position, p.velocity, p.acceleration, p.startSize, p.growth, p.lifetime,
                         p.isFading, p.isStretched});
    });
    CPRef<CPPlayerCar> car = Car(58.0f);
    SetUpCar(car);
    // Far from where the wheels last made dust (their set-up place).
    Body(car)->SetPosition({100, 0, 1});
    Body(car)->SetVelocity({0, -7, 0});
    // Only rear wheel 2 touches, moving at 7 along -Y.
    Touch(car, 2, 0.8f);
    // The dust timer grows by a step and up to 0.01 more each step: 11 steps stay below 0.3,
    // 18 reach it.
    Step(11);
    EXPECT_TRUE(puffs.empty());
    Step(7);
    ASSERT_EQ(puffs.size(), 1u);
    const SPuff& puff = puffs[0];
    EXPECT_EQ(puff.type, "pil_");
    // The puff starts 0.25 above the wheel's contact point and rises at 0.5 with no acceleration.
    // Its size is 0.45 to 0.55, its growth 1 and its life 2, and it fades.
    ExpectNear(puff.position, car->GetCar()->GetWheel(2).contactPoint + D3DXVECTOR3(0, 0, 0.25f), 1e-5f);
    EXPECT_EQ(puff.velocity, D3DXVECTOR3(0, 0, 0.5f));
    EXPECT_EQ(puff.acceleration, D3DXVECTOR3(0, 0, 0));
    EXPECT_FALSE(puff.isStretched);
    EXPECT_GE(puff.size, 0.45f);
    EXPECT_LE(puff.size, 0.55f);
    EXPECT_EQ(puff.growth, 1.0f);
    EXPECT_EQ(puff.lifetime, 2.0f);
    EXPECT_TRUE(puff.isFading);

    // Standing on the same spot, a slow car, a full frame or the setting off: no more dust.
    const struct {
        const char* what;
        D3DXVECTOR3 position;
        D3DXVECTOR3 velocity;
        int effects;
        int dust;
    } cases[] = {
        {"same spot", {100, 0, 1}, {0, -7, 0}, 0, 1},
        {"slow", {200, 0, 1}, {0, -6, 0}, 0, 1},
        {"twenty effects this frame", {300, 0, 1}, {0, -7, 0}, 20, 1},
        {"dust off", {400, 0, 1}, {0, -7, 0}, 0, 0},
    };
    // Each case runs 30 steps, more than the 18 that made the first puff, yet the count stays at
    // 1. The reasons are: the same spot, 6 is too slow where 7 was not, 20 effects in the frame,
    // or g_dust 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Body(car)->SetPosition(c.position);
        Body(car)->SetVelocity(c.velocity);
        Touch(car, 2, 0.8f);
        g_dust = c.dust;
        for (int i = 0; i < 30; ++i) {
            // The count is set before each step, so every step sees the case's value.
            g_frameEffectCount = c.effects;
            Step();
        }
        EXPECT_EQ(puffs.size(), 1u);
    }
}

TEST_F(PCarTest, WheelsTurnSpinAndDropForDisplay) {
    CPRef<CPPlayerCar> car = Car(58.0f);
    SetUpCar(car);
    CPCar* vehicle = car->GetCar();
    Touch(car, 0, 0.8f);   // front left down, the rest in the air
    vehicle->SetControls(1.0f, 0.5f);
    Step();
    CPRef<CPGameObject> front = car->FindObject("w0");
    // Steering 0.5 turns the front wheel by -0.5 about the up axis.
    const D3DXQUATERNION steered = AxisRotation({0, 0, 1}, -0.5f);
    // q and -q are the same turn.
    EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&front->GetOrientation(), &steered)), 1.0f, 1e-5f)
        << "turned by the steering, not spinning";
    // Dropped to radius - (length - depth) = 0.5 - 0.7, within the front minimum radius 0.
    ExpectNear(front->GetPosition(), D3DXVECTOR3(-0.9f, -1.5f, -0.2f), 1e-5f);
    // An airborne wheel spins back by dt x drive; a rear one keeps its pose while braking.
    CPRef<CPGameObject> rear = car->FindObject("w2");
    EXPECT_NEAR(vehicle->GetWheel(2).spin, -CPPhysics::STEP * 100.0f, 1e-4f);
    // Rear wheel 2 is in the air, so it hangs at its full drop: radius 0.5 minus length 1.5 =
    // -1.0.
    ExpectNear(rear->GetPosition(), D3DXVECTOR3(-0.9f, 1.5f, 0.5f - 1.5f), 1e-5f);
    vehicle->SetBrakeLights(true);
    Step();
    // While braking, rear wheel 2 keeps its spin. Front wheel 1, also in the air, spins one step
    // further, to 2 x STEP x 100 backwards.
    EXPECT_NEAR(vehicle->GetWheel(2).spin, -CPPhysics::STEP * 100.0f, 1e-4f);
    EXPECT_NEAR(vehicle->GetWheel(1).spin, -2 * CPPhysics::STEP * 100.0f, 1e-4f);
}

TEST_F(PCarTest, VehicleGoingAwayLeavesTheBody) {
    CPRef<CPPlayerCar> car = Car(58.0f);
    SetUpCar(car);
    CPhysBody* body = Body(car);
    ASSERT_EQ(body->GetControllerCount(), 1);
    // A second vehicle for the same car replaces the first, which takes its parts along.
    m_physics->CreateVehicle(car, false);
    CollectGarbage();
    // After garbage collection the body has one controller and four sensors, not two and eight.
    EXPECT_EQ(body->GetControllerCount(), 1);
    EXPECT_EQ(body->GetSensorCount(), 4);
    TouchAll(car, 0.8f);
    Step();
    EXPECT_EQ(car->GetCar()->GetWheelsInContact(), 4);
}

// --- On Bullet

class PCarBulletTest : public PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        g_weightDiv = 1;
        // Bullet is chosen before the terrain and the simulator are built.
        UseBullet();
        m_physics->BuildTerrainGrid(FlatRoad(100, 4));
        m_physics->CreateSimulator();
        m_car = Car(58.0f);
        m_car->SetPosition({0, 40, 1.5f});
        m_physics->ActivateObject(m_car);
        m_physics->AddObject(m_car, 1, 6);
        // A computer car (false) with material 6, placed at y 40 and 1.5 up.
        m_physics->CreateVehicle(m_car, false);
    }
    void Run(float seconds) {
        // seconds x 120 frames, rounded, with each frame one step.
        for (int i = 0; i < int(seconds * 120.0f + 0.5f); ++i)
            Frame(CPPhysics::STEP / 2.0f);
    }
    CPRef<CPPlayerCar> m_car;
};

TEST_F(PCarBulletTest, SettlesOnItsSpringsAndDrivesForward) {
    Run(5.0f);
    // Front springs give 140 x depth and rear ones 150 x depth, each carrying a quarter of 58 x 8.
    const float front = 58.0f * 8.0f / (4 * 140.0f), rear = 58.0f * 8.0f / (4 * 150.0f);
    EXPECT_NEAR(m_car->GetPosition().z, 1.5f - (front + rear) / 2.0f, 0.02f);
    EXPECT_EQ(m_car->GetCar()->GetWheelsInContact(), 4);
    EXPECT_LT(m_car->GetCar()->GetSpeed(), 0.05f);

    m_physics->SetVehicleControls(m_car.Get(), 1.0f, 0.0f);
    Run(1.0f);
    // One second at full throttle moves the car more than 2 along -Y.
    EXPECT_LT(m_car->GetPosition().y, 40.0f - 2.0f) << "forward is -Y";
    EXPECT_NEAR(m_car->GetPosition().x, 0.0f, 0.05f);
    EXPECT_LT(m_car->GetVelocity().y, -2.0f);
    EXPECT_EQ(m_car->GetCar()->GetWheelsInContact(), 4);
}

TEST_F(PCarBulletTest, SteersTheWayItsFrontWheelsPoint) {
    Run(2.0f);
    for (float steering : {0.5f, -0.5f}) {
        SCOPED_TRACE(steering);
        // Pose and velocities are reset on each pass, so both steering signs start alike.
        m_car->SetPosition({0, 40, m_car->GetPosition().z});
        m_car->SetRotation(Identity());
        m_car->GetPhysicData()->GetRigidBody()->SetVelocity({0, 0, 0});
        m_car->GetPhysicData()->GetRigidBody()->SetAngularVelocity({0, 0, 0});
        m_physics->SetVehicleControls(m_car.Get(), 1.0f, steering);
        Run(1.5f);
        // The front wheels point along (-sin s, -cos s): the car's path and heading bend that way.
        const D3DXMATRIX& world = m_car->GetWorldMatrix();
        // Forward is -Y, so the heading's x is minus the world matrix's _21.
        const float headingX = -world._21;
        // Positive steering bends the heading and the path towards -X; negative steering bends
        // them towards +X.
        EXPECT_LT(headingX * steering, -0.1f);
        EXPECT_LT(m_car->GetPosition().x * steering, -0.5f);
        EXPECT_LT(m_car->GetPosition().y, 39.0f);
        m_physics->SetVehicleControls(m_car.Get(), 0.0f, 0.0f);
    }
}

}  // namespace
