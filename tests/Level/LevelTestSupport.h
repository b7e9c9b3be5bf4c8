#pragma once
// A level load without the render-object library: tool-made level files in a temporary data
// folder, a model loader that records each request and makes plain objects (or what a test asks
// for), a fixed clock, the game data, the computer drivers' task, a task kernel, the physics
// manager over the recording simulator and the scripts the level talks to. For the race frame:
// cars that record their frame calls and a render queue that records what is queued.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/AI_Task.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Core/GameObject/PGameObject.h"
#include "Level/Data/PGameData.h"
#include "Level/Race/PLevel.h"
#include "Platform/Physics/PhysSimulator.h"
#include "Platform/System/PathResolver.h"
#include "Render/PRenderBlock.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptManager.h"
#include "Script/Host/PScriptMessage.h"
#include "Support/LevelFixtures.h"
#include "Support/SentCommands.h"
#include "Support/TempDir.h"
#include "Vehicles/VehicleTestSupport.h"

namespace leveltest {

// A car whose frame calls are counted: Update and Respawn keep the car's behaviour unless told
// otherwise; Draw queues the car whether the view sees it or not, so that the level's order of
// drawing shows; Damage only counts and, like an elimination, empties the health.
class CRecordingCar : public CPPlayerCar {
public:
    void Update(float dt) override {
        ++updateCalls;
        lastStep = dt;
        if (isUpdateKept)
            CPPlayerCar::Update(dt);
    }
    void Draw(CPRenderBlock* queue, const CPPerspectiveCamera* view) override {
        (void)view;
        ++drawCalls;
        if (queue)
            queue->AddObjectTree(CPRef<CPGameObject>(this));
    }
    bool Respawn() override {
        ++respawnCalls;
        return CPPlayerCar::Respawn();
    }
    bool Damage(float amount, CPGameObject* source) override {
        ++damageCalls;
        lastDamage = amount;
        (void)source;
        SetHealth(0.0f);
        return false;
    }
    void Deactivate() override {
        ++deactivateCalls;
        CPPlayerCar::Deactivate();
    }
    int updateCalls = 0;
    int drawCalls = 0;
    int respawnCalls = 0;
    int damageCalls = 0;
    int deactivateCalls = 0;
    float lastStep = 0.0f;
    float lastDamage = 0.0f;
    bool isUpdateKept = true;
};

// A render queue that lists the names of what the level queues, one entry per call.
class CRecordingQueue : public CPRenderBlock {
public:
    void AddObject(const CPRef<CPGameObject>& object) override { queued.push_back(object->GetName()); }
    void AddObjectTree(const CPRef<CPGameObject>& object) override { queued.push_back(object->GetName()); }
    std::vector<std::string> queued;
};

struct ModelRequest {
    std::string file;
    int layerKey = 0;
    bool isMaterialFlag = false;
};

class LevelFixture : public ::testing::Test {
protected:
    // The scripts the level and its cameras talk to, and two that computer cars may carry as
    // their own, all running.
    static constexpr const char* SCRIPTS[] = {"gamemenu", "game_interface", "stripes", "jeep", "main",
                                              "enemy1", "enemy2"};

    void SetUp() override {
        SetPathRoot(m_temp.Path());
        m_temp.Write("Data/Scripts/list.dat", "gamemenu t_menu\ngame_interface t_level\nstripes t_level\njeep t_level\n"
                                              "main t_system\nenemy1 t_level\nenemy2 t_level\n");
        for (const char* name : SCRIPTS)
            m_temp.Write(std::string("Data/Scripts/") + name + ".lua", "while true do Update() end\n");
        m_scripts = new CPScriptManager();
        ASSERT_TRUE(m_scripts->LoadList());
        for (const char* name : SCRIPTS)
            m_scripts->GetScript(name)->Start();

        m_kernel = std::make_unique<CPTaskKernel>();
        m_gameData = std::make_unique<CPGameData>();
        m_drivers = new AI_Task();
        m_physics = new CPPhysics();
        m_physics->SetSimulatorFactory([] { return std::unique_ptr<CPhysSimulator>(new CPhysRecordingSimulator()); });

        CPLevel::SetClock([this] { return m_clock; });
        CPLevel::SetModelLoader([this](const std::string& file, int layerKey, bool isMaterialFlag) {
            m_requests.push_back({file, layerKey, isMaterialFlag});
            auto made = m_models.find(file);
            if (made != m_models.end())
                return made->second();
            if (m_isLibraryEmpty)
                return CPRef<CPGameObject>();
            return CPRef<CPGameObject>(new CPGameObject(file));
        });
    }

    void TearDown() override {
        m_level.reset();
        m_cars.clear();
        m_queue = nullptr;
        CPLevel::SetClock(nullptr);
        CPLevel::SetModelLoader(nullptr);
        CPLevel::SetCarFactory(nullptr);
        CPLevel::SetRenderQueue(nullptr);
        m_drivers = nullptr;
        m_kernel.reset();
        delete m_physics;
        m_gameData.reset();
        delete m_scripts;
        CollectGarbage();
        SetPathRoot("");
        g_quadlevels = m_savedQuadLevels;
        g_plane = m_savedPlane;
        g_rolling = m_savedRolling;
        g_weightDiv = m_savedWeightDiv;
        g_blur = m_savedBlur;
        g_deltaTime = m_savedDelta;
        g_timeScale = m_savedTimeScale;
        g_frameCount = m_savedFrameCount;
    }

    // The cars the load makes from now on record their frame calls; each is also listed here.
    void UseRecordingCars() {
        CPLevel::SetCarFactory([this] {
            CPRef<CRecordingCar> car = new CRecordingCar();
            m_cars.push_back(car);
            return CPRef<CPPlayerCar>(car);
        });
    }
    // Bullet under the cars, on a flat road 100 units long and 4 high, with the buggy as the
    // player's car and weights as the game gives them.
    void UseBulletOnAFlatRoad() {
        g_weightDiv = 1;
        m_physics->SetSimulatorFactory(
            [] { return CPhysSimulator::CreateBullet(SPhysSizes(), D3DXVECTOR3(0.0f, 0.0f, -8.0f)); });
        m_models["road_phys0.rdf"] = [] {
            CPRef<CPGameObject> road = new CPGameObject("road");
            road->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT,
                                    CPRef<CPObject>(vehicletest::FlatRoad(100.0f, 4.0f)));
            return road;
        };
        m_gameData->SetPlayerName("buggy");
    }
    // The level's frames queue into m_queue.
    void UseRecordingQueue() {
        m_queue = new CRecordingQueue();
        CPLevel::SetRenderQueue([this] { return CPRef<CPRenderBlock>(m_queue); });
    }
    // One frame of the race: the frame time, then the level's update.
    void Frame(float seconds) {
        g_deltaTime = seconds;
        m_level->Update();
        ++g_frameCount;
    }

    void WriteLevel(const std::string& name, const std::string& source) {
        m_temp.Write("Data/Levels/" + name + ".lvl", levelfixtures::Bytes(source));
    }
    void WriteLevelBytes(const std::string& name, const std::string& bytes) {
        m_temp.Write("Data/Levels/" + name + ".lvl", bytes);
    }

    // A new level loaded from the file of that name.
    bool Load(const std::string& name, bool isSingleRace = false, bool isTimeMode = false, bool isNoPlayer = false) {
        m_level.reset();
        m_level = std::make_unique<CPLevel>();
        m_level->SetNoPlayer(isNoPlayer);
        return m_level->Load(name, isSingleRace, isTimeMode);
    }

    // Car models: a four-wheeled car of that mass with the description text.
    void CarModel(const std::string& file, const std::string& description = std::string(),
                  std::vector<std::string> parts = {}) {
        m_models[file] = [description, parts] {
            CPRef<CPPlayerCar> car = vehicletest::Car(58.0f, description);
            for (const std::string& part : parts)
                car->AddChild(CPRef<CPGameObject>(new CPGameObject(part)));
            return CPRef<CPGameObject>(car);
        };
    }

    std::vector<std::string> RequestedFiles() const {
        std::vector<std::string> files;
        for (const ModelRequest& request : m_requests)
            files.push_back(request.file);
        return files;
    }
    const ModelRequest* FindRequest(const std::string& file) const {
        for (const ModelRequest& request : m_requests)
            if (request.file == file)
                return &request;
        return nullptr;
    }

    // The commands queued for a script since the last call, "command param param".
    std::vector<std::string> Sent(const std::string& script) {
        return TakeSentCommands(*m_scripts, script);
    }

    CTempDir m_temp{"quellrun-level"};
    CPScriptManager* m_scripts = nullptr;
    std::unique_ptr<CPTaskKernel> m_kernel;
    std::unique_ptr<CPGameData> m_gameData;
    CPRef<AI_Task> m_drivers;
    CPPhysics* m_physics = nullptr;
    std::unique_ptr<CPLevel> m_level;
    DWORD m_clock = 1000;
    bool m_isLibraryEmpty = false;
    std::vector<ModelRequest> m_requests;
    std::map<std::string, std::function<CPRef<CPGameObject>()>> m_models;
    std::vector<CPRef<CRecordingCar>> m_cars;
    CPRef<CRecordingQueue> m_queue;

private:
    int m_savedQuadLevels = g_quadlevels;
    float m_savedPlane = g_plane;
    int m_savedRolling = g_rolling;
    int m_savedWeightDiv = g_weightDiv;
    int m_savedBlur = g_blur;
    float m_savedDelta = g_deltaTime;
    float m_savedTimeScale = g_timeScale;
    int m_savedFrameCount = g_frameCount;
};

}  // namespace leveltest
