// Car descriptions: any bytes as the description of a car, read as the vehicle reads it, then
// the car set up on the recording simulator and stepped with its wheels on the ground, so that
// whatever numbers a description holds reach the driving code.
#include <cstddef>
#include <cstdint>

#include <tinyxml.h>

#include "Core/Base/PObject.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PXmlDocument.h"
#include "Core/GameObject/PPhysicData.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/Physics/PhysRecordingSimulator.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_weightDiv = 1;
    {
        CPPhysics physics;
        physics.SetSimulatorFactory([] { return std::make_unique<CPhysRecordingSimulator>(); });
        physics.CreateSimulator();
        CPRef<CPPlayerCar> car = new CPPlayerCar();
        CPRef<CPPhysicData> body = new CPPhysicData(car.Get());
        body->SetBoxBody(2, 1, 4, 50);
        body->AddBoxGeometry(D3DXVECTOR3(), D3DXQUATERNION(0, 0, 0, 1), 2, 1, 4, 50);
        car->SetPhysicData(body);
        for (const char* name : {"w0", "w1", "w2", "w3", "w4", "w5", "w6", "w7"}) {
            CPRef<CPGameObject> wheel = new CPGameObject(name);
            wheel->SetPosition(D3DXVECTOR3(name[1] % 2 ? 0.9f : -0.9f, name[1] < '2' ? -1.5f : 1.5f, 0));
            car->AddChild(wheel);
        }
        ParseXmlBytes(car->GetDescription(), reinterpret_cast<const char*>(data), size, TIXML_ENCODING_UNKNOWN);
        physics.ActivateObject(car);
        physics.AddObject(car, 1, 1);
        physics.CreateVehicle(car, false);
        CPCar* vehicle = car->GetCar();
        CPhysBody* rigid = body->GetRigidBody();
        for (int i = 0; i < CPCar::MAX_WHEELS; ++i) {
            if (CPhysSensor* sensor = vehicle->GetWheel(i).sensor)
                sensor->SetDetection(0.5f, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0.3f, 1));
        }
        rigid->SetVelocity(D3DXVECTOR3(1, -6, 0));
        car->SetControls(1.0f, 0.4f);
        physics.SetVehicleControls(car.Get(), 1.0f, 0.4f);
        vehicle->SetBrakeLights(true);
        for (int step = 0; step < 3; ++step)
            physics.GetSimulator()->Advance(CPPhysics::STEP);
        car->SetLocked(true);
        physics.GetSimulator()->Advance(CPPhysics::STEP);
    }
    CollectGarbage();
    return 0;
}
