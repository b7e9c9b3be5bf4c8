/*
 * CarRulesFixture builds on vehicletest::PhysicsFixture. SetUp points the path root at a temporary
 * folder, writes a script list and five endless-loop scripts there, and loads and starts them. It
 * then routes car particles, player-car sounds and weapon fire into the recording members before
 * creating the simulator. Tests make cars with MakeCar and read what happened back through Sent,
 * CountParticles, CountSounds and m_launcher.shots. TearDown unhooks the sound player and the
 * launcher, drops the cars before the physics fixture goes, deletes the script manager and
 * restores the two globals saved when the fixture was built.
 */
#pragma once
// The car's rules headless: cars with vehicles on the recording simulator, a level without a
// file, the scripts the cars talk to (each command readable back), and recorders in place of the
// particles, the named sounds and the weapon launcher.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Platform/System/PathResolver.h"
#include "Platform/System/Rand.h"
#include "Render/PParticleEmission.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptManager.h"
#include "Script/Host/PScriptMessage.h"
#include "Support/SentCommands.h"
#include "Support/TempDir.h"
#include "Vehicles/PWeaponLauncher.h"
#include "Vehicles/VehicleTestSupport.h"

namespace cartest {

using vehicletest::Car;

// One particle request as the car passed it. The owner is a raw pointer taken with Get, so the
// record holds no reference to it.
struct SParticle {
    std::string type;
    D3DXVECTOR3 position;
    D3DXVECTOR3 velocity;
    D3DXVECTOR3 acceleration;
    float size = 0.0f;
    float growth = 0.0f;
    float lifetime = 0.0f;
    bool isFading = false;
    bool isStretched = false;
    ParticleCallback callback = nullptr;
    CPObject* owner = nullptr;
};

// One Fire call. The owner is likewise a raw pointer taken from the CPRef, and the target is kept
// as given.
struct SShot {
    std::string weapon;
    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
    float value = 0.0f;
    CPGameObject* owner = nullptr;
    void* target = nullptr;
};

// Installed through CPWeaponLauncher::SetInstance in SetUp. Each Fire is stored rather than
// launching anything.
class CRecordingLauncher : public CPWeaponLauncher {
public:
    void Fire(const std::string& weaponName, const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
              CPRef<CPGameObject> owner, void* target) override {
        shots.push_back({weaponName, position, direction, value, owner.Get(), target});
    }
    std::vector<SShot> shots;
};

struct SSound {
    std::string name;
    CPPlayerCar::ESoundAction action = CPPlayerCar::ESoundAction::PLAY;
};

class CarRulesFixture : public vehicletest::PhysicsFixture {
protected:
    // Each name matches a line of the list.dat written in SetUp. Sent and ForgetSent go through
    // the same names.
    static constexpr const char* SCRIPTS[] = {"gamemenu", "game_interface", "stripes", "jeep", "main"};

    void SetUp() override {
        PhysicsFixture::SetUp();
        g_weightDiv = 1;
        // A fixed seed makes every random draw in the car code repeat from run to run.
        QrSrand(1);
        // The path root must point at the temporary folder before LoadList, which finds
        // Data/Scripts/list.dat under it.
        SetPathRoot(m_temp.Path());
        m_temp.Write("Data/Scripts/list.dat",
                     "gamemenu t_menu\ngame_interface t_level\nstripes t_level\njeep t_level\nmain t_system\n");
        for (const char* name : SCRIPTS)
            m_temp.Write(std::string("Data/Scripts/") + name + ".lua", "while true do Update() end\n");
        m_scripts = new CPScriptManager();
        ASSERT_TRUE(m_scripts->LoadList());
        for (const char* name : SCRIPTS)
            m_scripts->GetScript(name)->Start();

        // Copies every field of each request into m_particles.
        CPCar::SetParticleEmitter([this](const CPParticleEmission& request) {
            m_particles.push_back({request.typeName, request.position, request.velocity, request.acceleration,
                                   request.startSize, request.growth, request.lifetime, request.isFading,
                                   request.isStretched, request.callback, request.callbackOwner.Get()});
        });
        CPPlayerCar::SetSoundPlayer(
            [this](const char* name, CPPlayerCar::ESoundAction action, const D3DXVECTOR3&) {
                // Only names a test has put into m_existingSounds count as played. Other names
                // return false and leave no record.
                if (!m_existingSounds.count(name))
                    return false;
                m_sounds.push_back({name, action});
                return true;
            });
        CPWeaponLauncher::SetInstance(&m_launcher);
        // The simulator is created last, after every hook is in place.
        m_physics->CreateSimulator();
    }

    void TearDown() override {
        CPWeaponLauncher::SetInstance(nullptr);
        CPPlayerCar::SetSoundPlayer(nullptr);
        // The cars are released before the physics fixture tears down, while the physics they were
        // added to still exists.
        m_cars.clear();
        PhysicsFixture::TearDown();
        delete m_scripts;
        CollectGarbage();
        SetPathRoot("");
        // Tests change these globals, so the values saved at construction are put back.
        g_psystems = m_savedPsystems;
        g_totalTime = m_savedTotalTime;
    }

    // A car with its vehicle in the simulation: material 1 for the player's, else 6; the parts
    // are added as children first.
    template <class T = CPPlayerCar>
    CPRef<T> MakeCar(bool isPlayer, const std::vector<std::string>& parts = {}, const D3DXVECTOR3& at = {0, 0, 1}) {
        CPRef<T> car = Car<T>(20.0f);
        for (const std::string& part : parts)
            car->AddChild(CPRef<CPGameObject>(new CPGameObject(part)));
        car->SetPosition(at);
        car->UpdateTransforms();
        m_physics->ActivateObject(car);
        m_physics->AddObject(car, 1, isPlayer ? 1 : 6);
        m_physics->CreateVehicle(car, isPlayer);
        // Over terrain, as the first terrain query of a race would find it.
        car->GetPhysicData()->SetCandidateCount(1);
        m_cars.push_back(car);
        return car;
    }

    // The commands queued for a script since the last call, "command param param".
    std::vector<std::string> Sent(const std::string& script) {
        return TakeSentCommands(*m_scripts, script);
    }
    // Drains all five queues and drops what they held, so the next Sent shows only later commands.
    void ForgetSent() {
        for (const char* name : SCRIPTS)
            Sent(name);
    }

    int CountParticles(const std::string& type) const {
        int count = 0;
        for (const SParticle& particle : m_particles)
            count += particle.type == type ? 1 : 0;
        return count;
    }
    int CountSounds(const std::string& name) const {
        int count = 0;
        for (const SSound& sound : m_sounds)
            count += sound.name == name ? 1 : 0;
        return count;
    }

    CTempDir m_temp{"quellrun-car"};
    CPScriptManager* m_scripts = nullptr;
    std::vector<SParticle> m_particles;
    std::set<std::string> m_existingSounds;
    std::vector<SSound> m_sounds;
    CRecordingLauncher m_launcher;
    std::vector<CPRef<CPPlayerCar>> m_cars;

private:
    // These are initialised when the fixture is constructed, so they hold the globals' values from
    // before SetUp.
    int m_savedPsystems = g_psystems;
    double m_savedTotalTime = g_totalTime;
};

}  // namespace cartest
