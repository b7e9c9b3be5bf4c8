#pragma once
// Shared fixtures of the vehicle tests: a physics manager over the recording or the Bullet
// simulator, a flat road mesh, boxes and cars with wheels, and the globals they read, saved
// and restored around each test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PXmlDocument.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPhysicData.h"
#include "Level/Data/PGameData.h"
#include "Level/Race/PLevel.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/Physics/PhysRecordingSimulator.h"
#include "Platform/Physics/PhysSensor.h"
#include "Platform/Physics/PhysSimulator.h"
#include "Render/PRenderObject.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCar.h"

namespace vehicletest {

// A flat square road from (-half, -half) to (half, half) at height z, in quads of the given
// size, two triangles each; its owner is none, so it lies where its vertices say.
inline CPRef<CPRenderObject> FlatRoad(float half, float quad, float z = 0.0f) {
    CPRef<CPRenderObject> mesh = new CPRenderObject();
    const int n = int(2.0f * half / quad + 0.5f);
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            CPVertex vertex;
            vertex.position = D3DXVECTOR3(-half + quad * float(i), -half + quad * float(j), z);
            mesh->GetVertices().push_back(vertex);
        }
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 1),
                           d = uint16_t(c + 1);
            for (uint16_t index : {a, b, d, a, d, c})
                mesh->GetIndices().push_back(index);
        }
    }
    return mesh;
}

inline D3DXQUATERNION Identity() { return D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f); }

inline D3DXQUATERNION AxisRotation(const D3DXVECTOR3& axis, float angle) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, angle);
    return q;
}

// A game object whose physics data is one box geometry of kit sizes (x, y, z) and the mass.
inline CPRef<CPGameObject> Box(const std::string& name, const D3DXVECTOR3& sizes, float mass,
                               const D3DXVECTOR3& position = D3DXVECTOR3()) {
    CPRef<CPGameObject> object = new CPGameObject(name);
    CPRef<CPPhysicData> data = new CPPhysicData(object.Get());
    // The records keep (a, b, c) = (x, z, y) of the kit's box.
    data->SetBoxBody(sizes.x, sizes.z, sizes.y, mass);
    data->AddBoxGeometry(D3DXVECTOR3(), Identity(), sizes.x, sizes.z, sizes.y, mass);
    object->SetPhysicData(data);
    object->SetPosition(position);
    return object;
}

// A car whose damage only counts the calls and, like a crash, sets the dead flag.
class CDamageCountingCar : public CPPlayerCar {
public:
    bool Damage(float amount, CPGameObject* source) override {
        ++damageCalls;
        lastDamage = amount;
        lastSource = source;
        SetDead(true);
        return false;
    }
    int damageCalls = 0;
    float lastDamage = 0.0f;
    CPGameObject* lastSource = nullptr;
};

// A car 2 wide, 4 long and 1 high with its wheel parts "w0" to "w3" (front left, front right,
// rear left, rear right) at x -+0.9 and y -+1.5, and the description text (may be empty).
template <class T = CPPlayerCar>
CPRef<T> Car(float mass, const std::string& description = std::string()) {
    CPRef<T> car = new T();
    CPRef<CPPhysicData> data = new CPPhysicData(car.Get());
    data->SetBoxBody(2.0f, 1.0f, 4.0f, mass);
    data->AddBoxGeometry(D3DXVECTOR3(), Identity(), 2.0f, 1.0f, 4.0f, mass);
    car->SetPhysicData(data);
    const D3DXVECTOR3 wheels[4] = {{-0.9f, -1.5f, 0.0f}, {0.9f, -1.5f, 0.0f}, {-0.9f, 1.5f, 0.0f}, {0.9f, 1.5f, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        CPRef<CPGameObject> wheel = new CPGameObject(std::string(1, 'w') + char('0' + i));
        wheel->SetPosition(wheels[i]);
        car->AddChild(wheel);
    }
    if (!description.empty())
        ParseXmlBytes(car->GetDescription(), description.data(), description.size(), TIXML_ENCODING_UNKNOWN);
    return car;
}

// On the recording simulator: the wheel's sensor finds the ground `depth` short of its end,
// below its start; Lift takes the ground away again.
inline void Touch(const CPRef<CPPlayerCar>& car, int wheel, float depth, const D3DXVECTOR3& normal = D3DXVECTOR3(0, 0, 1)) {
    CPhysSensor* sensor = car->GetCar()->GetWheel(wheel).sensor;
    const D3DXMATRIX transform = sensor->GetBody()->GetTransform();
    D3DXVECTOR3 start;
    D3DXVec3TransformCoord(&start, &sensor->GetLinePos(), &transform);
    const D3DXVECTOR3 contact = start - D3DXVECTOR3(0, 0, sensor->GetLineLength() - depth);
    sensor->SetDetection(depth, contact, normal);
}
inline void TouchAll(const CPRef<CPPlayerCar>& car, float depth) {
    for (int i = 0; i < 4; ++i)
        Touch(car, i, depth);
}
inline void Lift(const CPRef<CPPlayerCar>& car, int wheel) { car->GetCar()->GetWheel(wheel).sensor->ClearDetection(); }

// A physics manager (g_physics) over the recording simulator, or Bullet with UseBullet. The
// frame clock, frame counter and the settings the vehicles read are restored afterwards.
class PhysicsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_physics = new CPPhysics();
        m_physics->SetSimulatorFactory([this] {
            auto simulator = std::make_unique<CPhysRecordingSimulator>();
            m_recording = simulator.get();
            return std::unique_ptr<CPhysSimulator>(std::move(simulator));
        });
        g_deltaTime = 0.0f;
        g_frameCount = 0;
        g_frameEffectCount = 0;
    }

    void TearDown() override {
        delete m_physics;
        m_level.reset();
        m_gameData.reset();
        CollectGarbage();
        g_deltaTime = m_savedDelta;
        g_frameCount = m_savedFrame;
        g_frameEffectCount = m_savedEffects;
        g_weightDiv = m_savedWeightDiv;
        g_dust = m_savedDust;
        g_playerTerrainHeight = 0.0f;
        CPCar::SetParticleEmitter(nullptr);
    }

    void UseBullet() {
        m_physics->SetSimulatorFactory(
            [] { return CPhysSimulator::CreateBullet(SPhysSizes(), D3DXVECTOR3(0.0f, 0.0f, -8.0f)); });
    }

    // One frame of the given length through the physics task.
    void Frame(float seconds) {
        g_deltaTime = seconds;
        m_physics->Update();
        ++g_frameCount;
    }

    // Brings the car into the physics at (0, 0, 1) as the level loader does.
    void SetUpCar(const CPRef<CPPlayerCar>& car, bool isPlayer = false) {
        car->SetPosition({0, 0, 1});
        m_physics->ActivateObject(car);
        m_physics->AddObject(car, 1, isPlayer ? 1 : 6);
        m_physics->CreateVehicle(car, isPlayer);
    }

    // A level that has started, with the player's car (may be null).
    void StartLevel(CPPlayerCar* playerCar) {
        m_gameData = std::make_unique<CPGameData>();
        m_gameData->SetLevelStarted(true);
        m_level = std::make_unique<CPLevel>();
        m_level->SetPlayerCar(playerCar);
    }

    CPPhysics* m_physics = nullptr;
    CPhysRecordingSimulator* m_recording = nullptr;
    std::unique_ptr<CPGameData> m_gameData;
    std::unique_ptr<CPLevel> m_level;

private:
    float m_savedDelta = g_deltaTime;
    int m_savedFrame = g_frameCount;
    int m_savedEffects = g_frameEffectCount;
    int m_savedWeightDiv = g_weightDiv;
    int m_savedDust = g_dust;
};

}  // namespace vehicletest
