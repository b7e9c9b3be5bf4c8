// Two computer cars on Bullet drive a lap of a ring track made by the level tool, with nothing
// but their drivers at the controls: the frame binds each driver to its car and hands the
// car's controls to its vehicle, as the level's frame does.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AI/AI_Task.h"
#include "AiTestSupport.h"
#include "Support/LevelFixtures.h"
#include "Vehicles/VehicleTestSupport.h"

namespace {

constexpr float PI = 3.1415927f;
constexpr float RADIUS = 150.0f;
constexpr int CORNERS = 48;

// The test car with an eighth of the default drive: its speed then levels out near 15, which
// the ring's bend allows (the default drive has no top speed within the tyres' grip).
const char* const CAR_DESCRIPTION = "<physics><params><acceleration front='8' back='8'/></params></physics>";

// The ring's source: corners anticlockwise round the origin, about 940 units round.
std::string RingSource() {
    std::string source = "spline path 0\n";
    for (int i = 0; i < CORNERS; ++i) {
        const float angle = 2.0f * PI * float(i) / CORNERS;
        source += "point " + std::to_string(RADIUS * std::cos(angle)) + " " + std::to_string(RADIUS * std::sin(angle)) +
                  " 0\n";
    }
    return source;
}

// The car's forward, -y of its frame.
D3DXVECTOR3 Forward(const CPPlayerCar& car) {
    const D3DXMATRIX& world = car.GetWorldMatrix();
    return D3DXVECTOR3(-world._21, -world._22, -world._23);
}

class AI_RingLapTest : public vehicletest::PhysicsFixture {
protected:
    void TearDown() override {
        m_task = nullptr;
        m_cars.clear();
        vehicletest::PhysicsFixture::TearDown();
    }

    CPRef<AI_Task> m_task;
    std::vector<CPRef<aitest::CRecordingCar>> m_cars;
};

TEST_F(AI_RingLapTest, TwoComputerCarsDriveALapUnaided) {
    const CPLevelFileData level = levelfixtures::Read(levelfixtures::Bytes(RingSource()));
    ASSERT_EQ(level.splines.size(), 1u);
    aitest::CFakeRace race;
    race.path = new CPSpline();
    ASSERT_TRUE(race.path->Build(level.splines[0]));

    g_weightDiv = 1;
    UseBullet();
    m_physics->BuildTerrainGrid(vehicletest::FlatRoad(200.0f, 10.0f));
    m_physics->CreateSimulator();
    m_task = new AI_Task();
    // Two cars on the line a little apart, facing along it (anticlockwise).
    const float starts[] = {0.0f, -0.04f};
    for (float start : starts) {
        CPRef<aitest::CRecordingCar> car = vehicletest::Car<aitest::CRecordingCar>(58.0f, CAR_DESCRIPTION);
        car->isRecording = false;
        car->SetPosition(D3DXVECTOR3(RADIUS * std::cos(start), RADIUS * std::sin(start), 1.5f));
        car->SetRotation(vehicletest::AxisRotation(D3DXVECTOR3(0.0f, 0.0f, 1.0f), start + PI));
        m_physics->ActivateObject(car);
        m_physics->AddObject(car, 1, 6);
        m_physics->CreateVehicle(car, false);
        m_task->GetDriver(int(m_cars.size()))->SetRoutes(0, race.path->GetFirstNode());
        m_cars.push_back(car);
    }

    // Angle travelled round the ring by each car, and its largest distance from the line.
    std::vector<float> travelled(m_cars.size(), 0.0f), previous(m_cars.size()), drift(m_cars.size(), 0.0f);
    for (std::size_t i = 0; i < m_cars.size(); ++i)
        previous[i] = std::atan2(m_cars[i]->GetPosition().y, m_cars[i]->GetPosition().x);
    const int frames = 150 * 60;
    int frame = 0;
    for (; frame < frames; ++frame) {
        g_deltaTime = CPPhysics::STEP;
        m_task->Update();
        for (std::size_t i = 0; i < m_cars.size(); ++i) {
            const CPRef<CPPlayerCar> car(m_cars[i].Get());
            const D3DXVECTOR3 forward = Forward(*car);
            m_task->BindDriver(int(i), car, &forward, car->GetCar()->GetSpeed(), car, 10, 30);
            m_physics->SetVehicleControls(car.Get(), car->GetThrottle(), car->GetSteering());
        }
        Frame(CPPhysics::STEP);
        bool isDone = true;
        for (std::size_t i = 0; i < m_cars.size(); ++i) {
            const D3DXVECTOR3 at = m_cars[i]->GetPosition();
            const float angle = std::atan2(at.y, at.x);
            float step = angle - previous[i];
            step -= 2.0f * PI * std::round(step / (2.0f * PI));
            travelled[i] += step;
            previous[i] = angle;
            drift[i] = std::fmax(drift[i], std::fabs(std::hypot(at.x, at.y) - RADIUS));
            isDone = isDone && travelled[i] > 2.0f * PI;
        }
        if (isDone)
            break;
    }
    for (std::size_t i = 0; i < m_cars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(travelled[i], 2.0f * PI) << "after " << frame << " frames";
        EXPECT_LT(drift[i], 8.0f) << "the car keeps to the road";
    }
}

}  // namespace
