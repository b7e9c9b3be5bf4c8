#pragma once
// What the sample's in-process tests share: the built game folder (build/game) mounted as the
// game mounts it, its tagged warnings collected, and a level of it loaded through the real
// render-object library on an offscreen device, with Bullet under the cars.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AI/AI_Task.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PPackArchive.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "DynamicSky/PSkyscape.h"
#include "Level/Data/PGameData.h"
#include "Level/Race/PLevel.h"
#include "Platform/System/PathResolver.h"
#include "Render/PAnimationCache.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PParticlesManager.h"
#include "Render/PRender.h"
#include "Render/PRenderObjectLibrary.h"
#include "Render/RenderTestSupport.h"
#include "Script/Host/PScriptManager.h"
#include "Vehicles/PPhysics.h"

namespace sampletest {

inline const std::string GAME = QUELLRUN_BINARY_DIR "/game";

class SampleData : public ::testing::Test {
protected:
    void SetUp() override {
        SetPathRoot(GAME);
        UnmountPacks();
        ASSERT_EQ(MountPacks(), S_OK) << GAME;
        m_previousSink = GetLog()->SetSink([this](int, const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override {
        GetLog()->SetSink(m_previousSink);
        UnmountPacks();
        SetPathRoot("");
    }
    // The tagged warnings about outside data ("[Render] ...: cannot be read" and the like); the
    // untagged progress lines of the renderer are left out.
    std::string Log() const {
        std::string all;
        for (const std::string& line : m_log)
            if (!line.empty() && line[0] == '[')
                all += line + "\n";
        return all;
    }

    std::vector<std::string> m_log;
    CPLog::Sink m_previousSink;
};

class SampleLevel : public SampleData {
protected:
    void SetUp() override {
        SampleData::SetUp();
        m_window = OpenTestWindow(m_kernel, 320, 240);
        ASSERT_NE(m_window, nullptr);
        m_materials = std::make_unique<CPMaterialLibrary>();
        m_render = new CPRender();
        ASSERT_TRUE(m_render->Start());
        m_scripts = new CPScriptManager();
        ASSERT_TRUE(m_scripts->LoadList());
        m_gameData = std::make_unique<CPGameData>();
        m_gameData->LoadStrings();
        m_gameData->SetPlayerName("jeep");
        m_gameData->InitPlayer();
        m_particles = new CPParticlesManager();
        ASSERT_TRUE(m_particles->Start());
        m_drivers = new AI_Task();
        m_physics = new CPPhysics();
        // The level's sky, as the game makes it.
        m_savedSkyFactory = CPSkyBase::s_factory;
        CPSkyscape::InstallFactory();
        g_weightDiv = 1;
        g_deltaTime = 0.0f;
    }
    void TearDown() override {
        m_level.reset();
        m_drivers = nullptr;
        delete m_physics;
        m_particles = nullptr;
        m_gameData.reset();
        delete m_scripts;
        if (m_render)
            m_render->Stop();
        m_render = nullptr;
        CPSkyBase::s_factory = m_savedSkyFactory;
        CollectGarbage();
        m_materials.reset();
        CollectGarbage();
        if (m_window)
            GfxDestroyWindow(m_window);
        g_weightDiv = m_savedWeightDiv;
        g_deltaTime = 0.0f;
        SampleData::TearDown();
    }

    void Load(const char* name = "level1") {
        m_level = std::make_unique<CPLevel>();
        ASSERT_TRUE(m_level->Load(name, true, false));
    }

    // Real time in frames of 1/60 s through the physics (which runs at twice real time).
    void Run(float seconds, const std::function<void()>& eachFrame = nullptr) {
        for (int i = 0; i < int(seconds * 60.0f + 0.5f); ++i) {
            if (eachFrame)
                eachFrame();
            g_deltaTime = 1.0f / 60.0f;
            m_physics->Update();
            ++g_frameCount;
        }
    }

    SRenderSettingsGuard m_settings;
    CPTaskKernel m_kernel;
    HWND m_window = nullptr;
    std::unique_ptr<CPMaterialLibrary> m_materials;
    CPRef<CPRender> m_render;
    CPAnimationCache m_cache;
    CPRenderObjectLibrary m_library;
    CPScriptManager* m_scripts = nullptr;
    std::unique_ptr<CPGameData> m_gameData;
    CPRef<CPParticlesManager> m_particles;
    CPRef<AI_Task> m_drivers;
    CPPhysics* m_physics = nullptr;
    std::unique_ptr<CPLevel> m_level;
    int m_savedWeightDiv = g_weightDiv;
    std::function<CPSkyBase*()> m_savedSkyFactory;
};

}  // namespace sampletest
