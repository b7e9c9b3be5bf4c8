// The sample race's picture stays what it was while the drawing is made cheaper: a fixed race
// frame (level1 with the sample's settings at 1024 x 768, the player's car at full throttle
// from the start for two seconds, the two computer cars driving) is drawn with the post
// effects off and then, in the next frame, with bloom and motion blur on, and each picture is
// compared with the one the earlier drawing code made, kept in data/ as the mean colour of
// every 8 x 8 block (128 x 96 blocks, binary PPM). A block may differ by a few levels of 255,
// the whole picture by less than one level on average: what the eye cannot tell apart.
//
// QUELLRUN_RACE_FRAME_DIR=<folder> also writes both pictures there at full size and as blocks
// (race_frame_off.ppm, race_frame_on.ppm and the _blocks files): the blocks are how the
// references are made, the full pictures are for a look and a pixel-by-pixel comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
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
#include "Level/Race/PCamera.h"
#include "Level/Race/PCinemaCamera.h"
#include "Level/Race/PLevel.h"
#include "Platform/System/PathResolver.h"
#include "Render/PAnimationCache.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PParticlesManager.h"
#include "Render/PRender.h"
#include "Render/PRenderObjectLibrary.h"
#include "Render/RenderTestSupport.h"
#include "Script/Host/PScriptManager.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCar.h"
#include "Weapons/PWeaponsSystem.h"

namespace {

const std::string GAME = QUELLRUN_BINARY_DIR "/game";
const std::string REFERENCES = QUELLRUN_SOURCE_DIR "/tests/Sample/data/";
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr int BLOCK = 8;
constexpr int BLOCKS_X = WIDTH / BLOCK;
constexpr int BLOCKS_Y = HEIGHT / BLOCK;

// 0xAARRGGBB pixels as the mean red, green and blue of each block, rows from the top.
std::vector<unsigned char> BlockMeans(const std::vector<DWORD>& pixels) {
    std::vector<unsigned char> means(std::size_t(BLOCKS_X) * BLOCKS_Y * 3);
    for (int by = 0; by < BLOCKS_Y; ++by) {
        for (int bx = 0; bx < BLOCKS_X; ++bx) {
            int sum[3] = {};
            for (int y = by * BLOCK; y < (by + 1) * BLOCK; ++y) {
                for (int x = bx * BLOCK; x < (bx + 1) * BLOCK; ++x) {
                    const DWORD p = pixels[std::size_t(y) * WIDTH + x];
                    sum[0] += int((p >> 16) & 0xff);
                    sum[1] += int((p >> 8) & 0xff);
                    sum[2] += int(p & 0xff);
                }
            }
            for (int c = 0; c < 3; ++c)
                means[(std::size_t(by) * BLOCKS_X + bx) * 3 + c] =
                    static_cast<unsigned char>((sum[c] + BLOCK * BLOCK / 2) / (BLOCK * BLOCK));
        }
    }
    return means;
}

void WritePpm(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

std::vector<unsigned char> Rgb(const std::vector<DWORD>& pixels) {
    std::vector<unsigned char> rgb;
    rgb.reserve(pixels.size() * 3);
    for (DWORD p : pixels) {
        rgb.push_back(static_cast<unsigned char>(p >> 16));
        rgb.push_back(static_cast<unsigned char>(p >> 8));
        rgb.push_back(static_cast<unsigned char>(p));
    }
    return rgb;
}

// The pixels of a binary PPM of the given size; empty when it is not one.
std::vector<unsigned char> ReadPpm(const std::string& path, int width, int height) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maximum = 0;
    in >> magic >> w >> h >> maximum;
    in.get();
    if (!in || magic != "P6" || w != width || h != height || maximum != 255)
        return {};
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return in ? rgb : std::vector<unsigned char>();
}

// The race as the game runs it once the player has pressed start: its tasks on a kernel of the
// test's own, each frame run in the kernel's order.
class RaceFramePicture : public ::testing::Test {
protected:
    void SetUp() override {
        SetPathRoot(GAME);
        UnmountPacks();
        ASSERT_EQ(MountPacks(), S_OK) << GAME;
        m_settings->LoadConfig("config.cfg");
        g_weightDiv = 1;
        g_deltaTime = 0.0f;
        m_window = OpenTestWindow(*m_kernel, WIDTH, HEIGHT);
        ASSERT_NE(m_window, nullptr);
        g_fullScreen = 0;
        CPSkyscape::InstallFactory();
        m_scripts = new CPScriptManager();
        m_scripts->LoadList();
        m_gameData = std::make_unique<CPGameData>();
        m_gameData->LoadStrings();
        m_gameData->SetPlayerName("jeep");
        m_gameData->InitPlayer();
        m_render = new CPRender();
        m_render->SetPriority(10000);
        ASSERT_TRUE(m_kernel->AddTask(CPRef<CPTask>(m_render)));
        m_particles = new CPParticlesManager();
        m_particles->SetPriority(9000);
        m_kernel->AddTask(CPRef<CPTask>(m_particles));
        CPCar::SetParticleEmitter([](const CPParticleEmission& request) {
            if (CPParticlesManager* particles = CPParticlesManager::GetInstance())
                particles->Emit(request);
        });
        m_weapons = new CPWeaponsSystem();
        m_weapons->SetPriority(390);
        m_kernel->AddTask(CPRef<CPTask>(m_weapons));
        m_drivers = new AI_Task();
        m_physics = new CPPhysics();
        m_level = std::make_unique<CPLevel>();
        ASSERT_TRUE(m_level->Load("level1", true, false));
        ASSERT_NE(m_level->GetPlayerCar(), nullptr);
        m_level->Start();
        m_level->GetCinemaCamera()->Reset();
        m_level->GetCamera()->SetLookAtMode(false);
        m_level->SetRaceRunning(true);
        m_level->GetPlayerCar()->SetLocked(false);
        for (const CPRef<CPPlayerCar>& car : m_level->GetComputerCars())
            car->SetLocked(false);
    }
    void TearDown() override {
        if (m_render)
            m_render->SetSceneHook(nullptr);
        if (m_level && m_level->IsLoaded() && !m_level->IsStopped()) {
            if (m_particles)
                m_particles->Reset();
            m_level->Stop();
        }
        m_level.reset();
        m_kernel.reset();
        CPCar::SetParticleEmitter(nullptr);
        m_drivers = nullptr;
        delete m_physics;
        m_weapons = nullptr;
        m_particles = nullptr;
        m_gameData.reset();
        delete m_scripts;
        if (m_render)
            m_render->Stop();
        m_render = nullptr;
        CollectGarbage();
        m_materials.reset();
        CollectGarbage();
        if (m_window)
            GfxDestroyWindow(m_window);
        UnmountPacks();
        SetPathRoot("");
        g_deltaTime = 0.0f;
    }

    // One iteration of the main loop, the player's car at full throttle straight ahead.
    void Frame(bool isPostOn) {
        g_bloom = isPostOn ? 1 : 0;
        g_deltaTime = 1.0f / 60.0f;
        m_physics->SetVehicleControls(m_level->GetPlayerCar(), 1.0f, 0.0f);
        std::vector<CPRef<CPTask>> tasks(m_kernel->GetActiveTasks().begin(), m_kernel->GetActiveTasks().end());
        for (const CPRef<CPTask>& task : tasks) {
            if (task && !task->IsStopRequested())
                task->Update();
        }
        ++g_frameCount;
        CollectGarbage();
    }

    // The picture of the next frame as the scene ends (post effects and fade drawn).
    std::vector<DWORD> Picture(bool isPostOn) {
        std::vector<DWORD> pixels;
        m_render->SetSceneHook([&] { pixels = ReadBackBuffer(m_render->GetDevice(), WIDTH, HEIGHT); });
        Frame(isPostOn);
        m_render->SetSceneHook(nullptr);
        return pixels;
    }

    SRenderSettingsGuard m_guard;
    std::unique_ptr<CPSettings> m_settings = std::make_unique<CPSettings>();
    std::unique_ptr<CPTaskKernel> m_kernel = std::make_unique<CPTaskKernel>();
    HWND m_window = nullptr;
    std::unique_ptr<CPMaterialLibrary> m_materials = std::make_unique<CPMaterialLibrary>();
    CPRenderObjectLibrary m_library;
    CPAnimationCache m_cache;
    CPScriptManager* m_scripts = nullptr;
    std::unique_ptr<CPGameData> m_gameData;
    CPRef<CPRender> m_render;
    CPRef<CPParticlesManager> m_particles;
    CPRef<CPWeaponsSystem> m_weapons;
    CPRef<AI_Task> m_drivers;
    CPPhysics* m_physics = nullptr;
    std::unique_ptr<CPLevel> m_level;
};

TEST_F(RaceFramePicture, LooksAsTheEarlierDrawingMadeItWithThePostEffectsOffAndOn) {
    // Two seconds of the race, the post effects on (so that the motion blur's strength has
    // followed the car's speed), then one frame without them and one with them.
    for (int i = 0; i < 120; ++i)
        Frame(true);
    const std::vector<DWORD> off = Picture(false);
    const std::vector<DWORD> on = Picture(true);
    ASSERT_EQ(off.size(), std::size_t(WIDTH) * HEIGHT);
    ASSERT_EQ(on.size(), std::size_t(WIDTH) * HEIGHT);

    const char* dump = std::getenv("QUELLRUN_RACE_FRAME_DIR");
    struct SCase {
        const char* name;
        const std::vector<DWORD>& pixels;
    };
    for (const SCase& picture : {SCase{"race_frame_off", off}, SCase{"race_frame_on", on}}) {
        SCOPED_TRACE(picture.name);
        const std::vector<unsigned char> blocks = BlockMeans(picture.pixels);
        if (dump) {
            WritePpm(std::string(dump) + "/" + picture.name + ".ppm", WIDTH, HEIGHT, Rgb(picture.pixels));
            WritePpm(std::string(dump) + "/" + picture.name + "_blocks.ppm", BLOCKS_X, BLOCKS_Y, blocks);
        }
        const std::vector<unsigned char> reference =
            ReadPpm(REFERENCES + picture.name + "_blocks.ppm", BLOCKS_X, BLOCKS_Y);
        ASSERT_EQ(reference.size(), blocks.size()) << REFERENCES << picture.name << "_blocks.ppm";
        int worst = 0, worstAt = 0;
        double total = 0.0;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const int difference = std::abs(int(blocks[i]) - int(reference[i]));
            total += difference;
            if (difference > worst) {
                worst = difference;
                worstAt = int(i / 3);
            }
        }
        const double mean = total / double(blocks.size());
        EXPECT_LE(worst, 6) << "block " << worstAt % BLOCKS_X << ", " << worstAt / BLOCKS_X;
        EXPECT_LT(mean, 1.0);
        std::printf("%s: mean block difference %.3f, largest %d\n", picture.name, mean, worst);
    }
    // The post effects show: the frames differ.
    EXPECT_NE(BlockMeans(off), BlockMeans(on));
}

}  // namespace
