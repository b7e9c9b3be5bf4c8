// Two computer cars race a lap of a ring level made by the level tool, on Bullet, with nothing
// but their drivers at the controls: the level loads them, starts the race and binds the
// drivers every frame; the frame runs the drivers, the physics and the level in task order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Level/LevelTestSupport.h"
#include "Platform/Physics/PhysSimulator.h"

namespace {

constexpr float PI = 3.1415927f;
constexpr float RADIUS = 150.0f;
constexpr int CORNERS = 48;

// The test car with an eighth of the default drive: its speed then levels out near 15, which
// the ring's bend allows (the default drive has no top speed within the tyres' grip).
const char* const CAR_DESCRIPTION = "<physics><params><acceleration front='8' back='8'/></params></physics>";

// A quarter turn about z by angle, as the level source writes it (x y z w).
std::string Turn(float angle) {
    return "0 0 " + std::to_string(std::sin(angle / 2.0f)) + " " + std::to_string(std::cos(angle / 2.0f));
}

// The ring, about 940 units round, anticlockwise, and two computer cars on it facing along it
// (a car's forward is its -y); the player's car waits in the middle.
std::string RingLevel() {
    std::string source = "object player 0 0 0 0 0 0 1\n";
    const float starts[] = {0.0f, -0.04f};
    for (int i = 0; i < 2; ++i) {
        const float angle = starts[i];
        source += "object enemy" + std::to_string(i + 1) + " " + std::to_string(RADIUS * std::cos(angle)) + " " +
                  std::to_string(RADIUS * std::sin(angle)) + " 0 " + Turn(angle + PI) + "\n";
    }
    source += "spline path 0\n";
    for (int i = 0; i < CORNERS; ++i) {
        const float angle = 2.0f * PI * float(i) / CORNERS;
        source += "point " + std::to_string(RADIUS * std::cos(angle)) + " " + std::to_string(RADIUS * std::sin(angle)) +
                  " 0\n";
    }
    return source;
}

class AI_RingLapTest : public leveltest::LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        g_weightDiv = 1;
        m_physics->SetSimulatorFactory(
            [] { return CPhysSimulator::CreateBullet(SPhysSizes(), D3DXVECTOR3(0.0f, 0.0f, -8.0f)); });
        m_gameData->SetPlayerName("buggy");
        for (const char* file : {"buggy.rdf", "buggy_enemy1.rdf", "buggy_enemy2.rdf"})
            CarModel(file, CAR_DESCRIPTION);
        m_models["road_phys13.rdf"] = [] {
            CPRef<CPGameObject> road = new CPGameObject("road");
            road->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT,
                                    CPRef<CPObject>(vehicletest::FlatRoad(200.0f, 10.0f)));
            return road;
        };
        WriteLevel("level13", RingLevel());
    }
};

TEST_F(AI_RingLapTest, TwoComputerCarsDriveALapUnaided) {
    ASSERT_TRUE(Load("level13", true));
    m_level->Start();
    const std::vector<CPRef<CPPlayerCar>>& cars = m_level->GetComputerCars();
    ASSERT_EQ(cars.size(), 2u);
    for (const CPRef<CPPlayerCar>& car : cars)
        car->SetLocked(false);   // the race script's countdown would

    float travelled[2] = {0.0f, 0.0f}, previous[2], drift[2] = {0.0f, 0.0f};
    for (int i = 0; i < 2; ++i)
        previous[i] = std::atan2(cars[i]->GetPosition().y, cars[i]->GetPosition().x);
    int frame = 0;
    for (; frame < 150 * 60 && !(travelled[0] > 2.0f * PI && travelled[1] > 2.0f * PI); ++frame) {
        g_deltaTime = CPPhysics::STEP;
        m_drivers->Update();
        m_physics->Update();
        m_level->Update();
        ++g_frameCount;
        for (int i = 0; i < 2; ++i) {
            const D3DXVECTOR3 at = cars[i]->GetPosition();
            const float angle = std::atan2(at.y, at.x);
            float step = angle - previous[i];
            step -= 2.0f * PI * std::round(step / (2.0f * PI));
            travelled[i] += step;
            previous[i] = angle;
            drift[i] = std::fmax(drift[i], std::fabs(std::hypot(at.x, at.y) - RADIUS));
        }
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(travelled[i], 2.0f * PI) << "after " << frame << " frames";
        // It keeps within 1.5 of the line; a side term ten times too weak drifts 8 out.
        EXPECT_LT(drift[i], 4.0f) << "the car keeps to its line";
    }
}

}  // namespace
