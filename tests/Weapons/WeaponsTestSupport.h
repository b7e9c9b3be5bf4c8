#pragma once
// Shared fixtures of the weapon tests: a level stand-in with scripted ray hits and range
// answers, a launcher that records what the shots fire, recorders for particles and lights,
// and objects whose damage a creature controller records.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PEnemyControllerBase.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPhysicData.h"
#include "Core/GameObject/PRayQuery.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysRecordingSimulator.h"
#include "Platform/System/Rand.h"
#include "Render/PParticleEmission.h"
#include "Support/RaceStateStub.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/VehicleTestSupport.h"
#include "Vehicles/PWeaponLauncher.h"
#include "Weapons/PShot.h"

namespace weapontest {

// One hit the level stand-in gives to the next ray that reaches it.
struct SHit {
    float distance = 0.0f;
    CPRef<CPGameObject> object;
    D3DXVECTOR3 normal{0.0f, 0.0f, 1.0f};
};

// The race level as the shots see it: the player's car, the objects the range queries return,
// and a queue of hits handed out to the rays in turn (a ray shorter than the hit misses it and
// the hit waits for the next ray).
class CFakeRace : public CRaceStateStub {
public:
    void CollectObjectsInRange(const D3DXVECTOR3& centre, float radius, CPGameObjectSet& out) const override {
        lastRangeCentre = centre;
        lastRadius = radius;
        out.insert(inRange.begin(), inRange.end());
    }
    void CollectObjectsBetweenLines(const float[3], const float[3], CPGameObjectSet& out) const override {
        out.insert(inWedge.begin(), inWedge.end());
    }
    bool CrossPlayerRay(CPRayQuery& query) const override {
        ++playerRays;
        return Cross(query);
    }
    bool CrossInterfaceRay(CPRayQuery& query) const override {
        ++interfaceRays;
        return Cross(query);
    }
    bool RayHitsCar(CPRayQuery& query) const override {
        ++carRays;
        return Cross(query);
    }

    std::vector<CPRef<CPGameObject>> inRange;
    std::vector<CPRef<CPGameObject>> inWedge;
    mutable std::deque<SHit> hits;
    mutable D3DXVECTOR3 lastRangeCentre{0.0f, 0.0f, 0.0f};
    mutable float lastRadius = -1.0f;
    mutable int playerRays = 0;
    mutable int interfaceRays = 0;
    mutable int carRays = 0;

private:
    bool Cross(CPRayQuery& query) const {
        if (hits.empty() || hits.front().distance > query.distance)
            return false;
        const SHit hit = hits.front();
        hits.pop_front();
        query.distance = hit.distance;
        query.hitPoint = query.origin + query.direction * hit.distance;
        query.hitObject = hit.object;
        query.hitOwner = hit.object;
        query.hitPlane = D3DXPLANE(hit.normal.x, hit.normal.y, hit.normal.z, 0.0f);
        return true;
    }
};

// One Fire call as the launcher received it.
struct SFired {
    std::string weapon;
    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
    float value;
};

class CRecordingLauncher : public CPWeaponLauncher {
public:
    void Fire(const std::string& weaponName, const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
              CPRef<CPGameObject>, void*) override {
        fired.push_back({weaponName, position, direction, value});
    }
    std::vector<SFired> fired;
};

// The fields of a particle request that the shots set.
struct SParticle {
    std::string type;
    D3DXVECTOR3 position;
    D3DXVECTOR3 velocity;
    D3DXVECTOR3 acceleration;
    float size;
    float growth;
    float lifetime;
    bool isFading;
    bool isStretched;
};

// Records the damage an object takes.
class CDamageRecorder : public CPEnemyControllerBase {
public:
    void OnAnimationEnd() override {}
    void Think() override {}
    void Damage(const D3DXVECTOR3&, const D3DXVECTOR3& direction, float amount, CPGameObject*, bool isSilent) override {
        damages.push_back({direction, amount, isSilent});
    }
    void SetBleeding(bool) override {}
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CDamageRecorder"; }

    struct SDamage {
        D3DXVECTOR3 direction;
        float amount;
        bool isSilent;
    };
    std::vector<SDamage> damages;
};

// An object at the position whose damage its recorder sees. Objects with a creature controller
// set mines off: the mine tests use plain objects.
struct STarget {
    CPRef<CPGameObject> object;
    CDamageRecorder* recorder;
};

inline STarget MakeTarget(const D3DXVECTOR3& position) {
    CPRef<CPGameObject> object = new CPGameObject("target");
    CPRef<CDamageRecorder> recorder = new CDamageRecorder();
    object->SetCreatureController(CPRef<CPEnemyControllerBase>(recorder.Get()));
    object->SetPosition(position);
    object->UpdateTransforms();
    return {object, recorder.Get()};
}

inline D3DXVECTOR3 V(float x, float y, float z) { return D3DXVECTOR3(x, y, z); }

// The physics manager on the recording simulator, for shots that push what they hit: its crates
// are targets with rigid bodies, and the simulator keeps every impulse given to them.
class CPushRecorder {
public:
    CPushRecorder() {
        m_physics->SetSimulatorFactory([this] {
            auto simulator = std::make_unique<CPhysRecordingSimulator>();
            m_recording = simulator.get();
            return std::unique_ptr<CPhysSimulator>(std::move(simulator));
        });
        m_physics->CreateSimulator();
    }
    ~CPushRecorder() {
        for (const CPRef<CPGameObject>& crate : m_crates)
            crate->GetPhysicData()->RemoveFromPhysics();
        delete m_physics;
    }
    CPushRecorder(const CPushRecorder&) = delete;
    CPushRecorder& operator=(const CPushRecorder&) = delete;

    // A unit crate of mass 1 at the position, whose damage its recorder sees.
    STarget Crate(const D3DXVECTOR3& position) {
        const CPRef<CPGameObject> crate = vehicletest::Box("crate", V(1, 1, 1), 1.0f, position);
        CPRef<CDamageRecorder> recorder = new CDamageRecorder();
        crate->SetCreatureController(CPRef<CPEnemyControllerBase>(recorder.Get()));
        crate->UpdateTransforms();
        crate->GetPhysicData()->AddToPhysics(4);
        m_crates.push_back(crate);
        return {crate, recorder.Get()};
    }
    const std::vector<CPhysRecordingSimulator::SImpulse>& Impulses() const { return m_recording->GetImpulses(); }
    CPhysBody* BodyOf(const STarget& target) const { return target.object->GetPhysicData()->GetRigidBody(); }

private:
    CPPhysics* m_physics = new CPPhysics();
    CPhysRecordingSimulator* m_recording = nullptr;
    std::vector<CPRef<CPGameObject>> m_crates;
};

inline float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d);
}

// Installs the level stand-in, the recording launcher and the recorders, seeds the random
// sequence and sets the frame time; undoes it all afterwards.
class WeaponsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QrSrand(1);
        g_deltaTime = 0.0f;
        CPRaceState::SetInstance(&race);
        CPWeaponLauncher::SetInstance(&launcher);
        CPShot::SetParticleEmitter([this](const CPParticleEmission& r) {
            particles.push_back({r.typeName, r.position, r.velocity, r.acceleration, r.startSize, r.growth, r.lifetime,
                                 r.isFading, r.isStretched});
        });
        CPShot::SetLightQueue([this](const D3DLIGHT9& light) { lights.push_back(light); });
        CPShot::SetModelLoader([](const std::string&) { return CPRef<CPGameObject>(); });
    }

    void TearDown() override {
        CPRaceState::SetInstance(nullptr);
        CPWeaponLauncher::SetInstance(nullptr);
        CPShot::SetParticleEmitter(nullptr);
        CPShot::SetLightQueue(nullptr);
        CPShot::SetModelLoader(nullptr);
        g_deltaTime = m_savedDelta;
        g_timeScale = m_savedScale;
    }

    // A template of the class made from the parameters (Init must accept them).
    template <class T, class... Extra>
    CPRef<T> Template(const CPShotParameters& parameters, Extra... extra) {
        CPRef<T> shot = new T("w", extra...);
        EXPECT_TRUE(shot->Init(parameters));
        return shot;
    }

    // A launched clone of the template.
    template <class T>
    CPRef<T> Launched(const CPRef<T>& shot, const D3DXVECTOR3& position, const D3DXVECTOR3& direction,
                      float value = -1.0f, CPRef<CPGameObject> owner = nullptr) {
        CPRef<CPShot> clone = shot->Clone();
        CPRef<T> typed(dynamic_cast<T*>(clone.Get()));
        typed->Launch(position, direction, value, std::move(owner), nullptr);
        return typed;
    }

    // Updates the shot by the seconds of a frame until it ends or the count is used; the number
    // of updates that returned true.
    static int Run(CPShot& shot, float frame, int count) {
        for (int i = 0; i < count; ++i)
            if (!shot.Update(frame))
                return i;
        return count;
    }

    CFakeRace race;
    CRecordingLauncher launcher;
    std::vector<SParticle> particles;
    std::vector<D3DLIGHT9> lights;

private:
    float m_savedDelta = g_deltaTime;
    float m_savedScale = g_timeScale;
};

}  // namespace weapontest
