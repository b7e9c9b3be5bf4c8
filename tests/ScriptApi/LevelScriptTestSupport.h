#pragma once
// The game script function tests that need a race level: the script fixture (with its task
// kernel), the computer drivers' task, the physics manager over the recording simulator, a fixed
// clock and a model loader that makes four-wheeled cars for the car models ("uaz.rdf", the
// player's, and every "..._enemy..." file) and plain objects for everything else. Levels are
// tool-made.
// UseWeapons adds the weapons system over the sample's weapon table.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "AI/AI_Task.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PTaskKernel.h"
#include "GameScriptTestSupport.h"
#include "Level/Race/PLevel.h"
#include "Support/LevelFixtures.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/VehicleTestSupport.h"
#include "Weapons/PWeaponsSystem.h"

namespace gamescripttest {

// Two computer cars, three numbered objects (hidden until shown) and a level file of the name
// "level3".
inline const char* const RACE_LEVEL =
    "object player 0 0 0 0 0 0 1\n"
    "object enemy1 150 0 0 0 0 0 1\n"
    "object enemy2 10 0 0 0 0 0 1\n"
    "object chk2_gate 60 0 0 0 0 0 1\n"
    "object chk5_gate 70 0 0 0 0 0 1\n"
    "object \"checkpoint1,5\" 50 0 0 0 0 0 1\n"
    "object \"checkpoint2,5\" 90 0 0 0 0 0 1\n";

class LevelScriptFixture : public GameScriptFixture {
protected:
    void SetUp() override {
        GameScriptFixture::SetUp();
        m_drivers = new AI_Task();
        m_physics = new CPPhysics();
        m_physics->SetSimulatorFactory([] { return std::unique_ptr<CPhysSimulator>(new CPhysRecordingSimulator()); });
        CPLevel::SetClock([] { return DWORD{1000}; });
        CPLevel::SetModelLoader([](const std::string& file, int, bool) {
            if (file.find("_enemy") != std::string::npos || file == "uaz.rdf")
                return CPRef<CPGameObject>(vehicletest::Car(58.0f));
            return CPRef<CPGameObject>(new CPGameObject(file));
        });
        m_gameData->SetPlayerName("uaz");
        WriteLevel("level3", RACE_LEVEL);
    }
    void TearDown() override {
        delete CPLevel::GetInstance();
        m_weapons = nullptr;
        CPLevel::SetClock(nullptr);
        CPLevel::SetModelLoader(nullptr);
        m_drivers = nullptr;
        m_kernel.reset();
        m_physics = nullptr;
        g_deltaTime = 0.0f;
        g_timeScale = 1.0f;
        GameScriptFixture::TearDown();
    }

    void WriteLevel(const std::string& name, const std::string& source) {
        WriteFile("Data/Levels/" + name + ".lvl", levelfixtures::Bytes(source));
    }
    CPLevel* Level() const { return CPLevel::GetInstance(); }

    // The weapons system, started on the weapon table the sample ships (real lines of every
    // shot type), in the kernel's task list.
    void UseWeapons() {
        std::ifstream table(std::string(QUELLRUN_SOURCE_DIR) + "/sample/Data/weapons.dat", std::ios::binary);
        WriteFile("Data/weapons.dat", std::string(std::istreambuf_iterator<char>(table), {}));
        m_weapons = new CPWeaponsSystem();
        ASSERT_TRUE(m_kernel->AddTask(CPRef<CPTask>(m_weapons)));
        ASSERT_FALSE(m_weapons->GetPools().empty());
    }

    CPRef<AI_Task> m_drivers;
    // Counted: the main loop holds it too while a level runs.
    CPRef<CPPhysics> m_physics;
    CPRef<CPWeaponsSystem> m_weapons;
};

}
