// The sample game's race (build/game: track level1, the jeep against two computer drivers, the
// sky, the particles) at 1024x768 on the OpenGL device, each figure beside a baseline of the
// same run. Every drawn frame ends by reading one pixel back, so the device has finished its
// work when the clock stops.
// - BM_StartToFirstRaceFrame: what the game does once the launcher's start button is pressed,
//   up to the first race frame drawn: the main window, the renderer, the particles manager, the
//   weapons system and the fonts as the application starts them, then level1 loaded with its
//   cars and started, and one frame. The title screen's own frames and the player's key press
//   are not part of it. Baseline: the window and the renderer's start alone.
// - BM_LevelLoad: the level's load as InitLevel does it (the old level stopped and deleted,
//   level1 loaded with its cars), once the game has loaded it before: the libraries hold the
//   meshes and materials. The first (cold) load of the process is reported beside it.
// - BM_RaceFrame: a frame of the whole main loop during the race (the physics, the drivers, the
//   level, the cars, the weapons, the particles, the renderer; no script runs, so neither does
//   the in-race display), with the setting `bloom`, which gates both post effects, off and on
//   (`blur` stays on), frame by frame in turn; beside each, the renderer's frame of an empty
//   scene with the same settings. Median and 95th percentile of the wall time of each, and the
//   median CPU time of a frame over every thread (the rasteriser's workers too) and over the
//   frame's own thread.
// - BM_RaceFrameBreakdown: the race frame's drawing pass by pass (the sky's steps, each layer's
//   effect, each post-effect pass, the copy to the window), with the post effects off and on,
//   printed as a table and summed into the parts of the picture.
// - BM_Simulation: the same frames' tasks other than the particles and the renderer (physics,
//   drivers, level update, cars, weapons): no drawing. Baseline: the physics task alone.
// The sample's config.cfg applies, then QUELLRUN_BENCH_SETTINGS when it is set (config.cfg
// lines separated by ';', such as "shadows = 0; distance = 100"), then the screen size and both
// post effects. Runs headless: SDL_VIDEODRIVER=offscreen is set when nothing else is. Prints
// the load average at the start, as other work on the machine stretches every figure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/AI_Task.h"
#include "BenchClock.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PPackArchive.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Core/Base/PTokenizer.h"
#include "DynamicSky/PSkyscape.h"
#include "Interface/PFontManager.h"
#include "Level/Data/PGameData.h"
#include "Level/Data/PLine.h"
#include "Level/Data/PSpline.h"
#include "Level/Race/PCamera.h"
#include "Level/Race/PCinemaCamera.h"
#include "Level/Race/PLevel.h"
#include "Platform/Gfx/GfxDirect3D.h"
#include "Platform/System/PathResolver.h"
#include "Render/PAnimationCache.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PParticlesManager.h"
#include "Render/PRender.h"
#include "Render/PRenderObjectLibrary.h"
#include "Render/RenderBenchSupport.h"
#include "Script/Functions/PEngineScriptFunctions.h"
#include "Script/Host/PScriptFunctions.h"
#include "Script/Host/PScriptManager.h"
#include "ScriptApi/PGameScriptFunctions.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCar.h"
#include "Weapons/PWeaponsSystem.h"

namespace {

const std::string GAME = QUELLRUN_BINARY_DIR "/game";
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr float FRAME_TIME = 1.0f / 60.0f;
// The application's task priorities for what the bench starts itself.
constexpr int RENDER_PRIORITY = 10000;
constexpr int PARTICLES_PRIORITY = 9000;
constexpr int WEAPONS_PRIORITY = 390;
// Frames run before any is timed: the countdown's worth, the cars away from the grid.
constexpr int WARM_UP_FRAMES = 180;

// The value below which the fraction of the values lies (nearest rank).
double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// Milliseconds of one frame's parts.
struct SFrameParts {
    double frameMs = 0.0;
    double simulationMs = 0.0;   // every task but the particles and the renderer
    double physicsMs = 0.0;
    double particlesMs = 0.0;
    double renderMs = 0.0;
    // CPU time of every thread (the device's workers too) and of the frame's own thread: what
    // the frame costs, which a loaded machine stretches less than the wall time.
    double cpuMs = 0.0;
    double threadCpuMs = 0.0;
};

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// The median and 95th percentile of a series as name_median_ms and name_p95_ms.
void ReportSeries(benchmark::State& state, const std::string& name, const std::vector<double>& ms) {
    state.counters[name + "_median_ms"] = Percentile(ms, 0.5);
    state.counters[name + "_p95_ms"] = Percentile(ms, 0.95);
}

// The race as the game runs it after the player has pressed start, on a kernel of its own.
class CRace {
public:
    CRace() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        g_deltaTime = 0.0f;
        // What the application does before the launcher shows: the sample's settings, then
        // those the bench's caller gives, at the bench's screen size with both post effects.
        SetPathRoot(GAME);
        UnmountPacks();
        if (FAILED(MountPacks()))
            return;
        m_settings->LoadConfig("config.cfg");
        if (const char* lines = std::getenv("QUELLRUN_BENCH_SETTINGS")) {
            CPTokenizer tokenizer(lines, ";", true);
            std::string line;
            while (tokenizer.NextToken(line))
                m_settings->ParseLine(line);
        }
        g_screenWidth = WIDTH;
        g_screenHeight = HEIGHT;
        g_fullScreen = 0;
        g_bloom = 1;
        g_blur = 1;
        SetScriptFunctionTable(ScriptFunctionTable::ENGINE, g_engineScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME, g_gameScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME2, g_gameScriptFunctions2);
        CPSkyscape::InstallFactory();
        m_scripts = new CPScriptManager();
        m_scripts->LoadList();
        m_gameData = std::make_unique<CPGameData>();
        m_gameData->LoadStrings();
        m_gameData->SetPlayerName("jeep");
        m_gameData->InitPlayer();

        // The start button pressed.
        const auto start = std::chrono::steady_clock::now();
        m_window = GfxCreateHiddenWindow(WIDTH, HEIGHT);
        if (!m_window)
            return;
        m_kernel->SetMainWindow(m_window);
        m_render = new CPRender();
        m_render->SetPriority(RENDER_PRIORITY);
        if (!m_kernel->AddTask(CPRef<CPTask>(m_render)))
            return;
        m_windowAndRendererSeconds = TimeSince(start);
        m_particles = new CPParticlesManager();
        m_particles->SetPriority(PARTICLES_PRIORITY);
        m_kernel->AddTask(CPRef<CPTask>(m_particles));
        CPCar::SetParticleEmitter([](const CPParticleEmission& request) {
            if (CPParticlesManager* particles = CPParticlesManager::GetInstance())
                particles->Emit(request);
        });
        m_weapons = new CPWeaponsSystem();
        m_weapons->SetPriority(WEAPONS_PRIORITY);
        m_kernel->AddTask(CPRef<CPTask>(m_weapons));
        m_drivers = new AI_Task();
        m_physics = new CPPhysics();
        m_fonts = std::make_unique<CPFontManager>();
        m_fonts->LoadFonts();
        // InitLevel, then StartLevel.
        const auto loadStart = std::chrono::steady_clock::now();
        if (!LoadLevel())
            return;
        m_coldLoadSeconds = TimeSince(loadStart);
        StartLevel();
        m_probe = std::make_unique<CPixelProbe>(m_render->GetDevice());
        m_render->SetSceneHook([this] { m_probe->Read(); });
        Frame();
        m_startSeconds = TimeSince(start);
        m_isReady = m_probe->IsReady();
    }
    ~CRace() {
        if (m_render)
            m_render->SetSceneHook(nullptr);
        StopLevel();
        m_level.reset();
        m_probe.reset();
        // The kernel lets go of its tasks without stopping them; the renderer stops below.
        m_kernel.reset();
        CPCar::SetParticleEmitter(nullptr);
        m_fonts.reset();
        m_drivers = nullptr;
        delete m_physics;
        m_weapons = nullptr;
        m_particles = nullptr;
        m_gameData.reset();
        delete m_scripts;
        CPRef<CPRender> render = m_render;
        m_render = nullptr;
        StopRender(render, m_materials);
        if (m_window)
            GfxDestroyWindow(m_window);
        UnmountPacks();
        SetPathRoot("");
    }
    CRace(const CRace&) = delete;
    CRace& operator=(const CRace&) = delete;

    bool IsReady() const { return m_isReady; }
    double GetStartSeconds() const { return m_startSeconds; }
    double GetWindowAndRendererSeconds() const { return m_windowAndRendererSeconds; }
    double GetColdLoadSeconds() const { return m_coldLoadSeconds; }
    CPLevel& Level() { return *m_level; }

    // The old level stopped and deleted, then level1 loaded again and started: seconds of the
    // load alone. Negative when the load failed.
    double ReloadLevel() {
        StopLevel();
        m_level.reset();
        CollectGarbage();
        const auto start = std::chrono::steady_clock::now();
        if (!LoadLevel())
            return -1.0;
        const double seconds = TimeSince(start);
        StartLevel();
        return seconds;
    }

    // One iteration of the main loop with the post effects on or off.
    SFrameParts Frame(bool isPostOn = true) {
        g_bloom = isPostOn ? 1 : 0;
        g_deltaTime = FRAME_TIME;
        Steer();
        SFrameParts parts;
        const double cpuStart = ProcessCpuSeconds();
        const double threadStart = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        // The kernel's walk, each task timed: a copy, as tasks may leave the list during it.
        m_tasks.assign(m_kernel->GetActiveTasks().begin(), m_kernel->GetActiveTasks().end());
        for (const CPRef<CPTask>& task : m_tasks) {
            if (!task || task->IsStopRequested())
                continue;
            const auto taskStart = std::chrono::steady_clock::now();
            task->Update();
            const double ms = TimeSince<std::milli>(taskStart);
            if (task.Get() == m_render.Get())
                parts.renderMs += ms;
            else if (task.Get() == m_particles.Get())
                parts.particlesMs += ms;
            else
                parts.simulationMs += ms;
            if (task.Get() == m_physics)
                parts.physicsMs += ms;
        }
        m_tasks.clear();
        ++g_frameCount;
        CollectGarbage();
        parts.frameMs = TimeSince<std::milli>(start);
        parts.cpuMs = (ProcessCpuSeconds() - cpuStart) * 1e3;
        parts.threadCpuMs = ThreadCpuMs() - threadStart;
        return parts;
    }

    // The renderer's frame with nothing in the scene (no level camera, so no sky either).
    double EmptyFrame(bool isPostOn) {
        g_bloom = isPostOn ? 1 : 0;
        g_deltaTime = FRAME_TIME;
        CPRef<CPBaseCamera> camera = m_render->GetLevelCamera();
        m_render->SetLevelCamera(nullptr);
        const auto start = std::chrono::steady_clock::now();
        m_render->Update();
        const double ms = TimeSince<std::milli>(start);
        m_render->SetLevelCamera(camera);
        return ms;
    }

private:
    bool LoadLevel() {
        m_level = std::make_unique<CPLevel>();
        return m_level->Load("level1", true, false) && m_level->GetPlayerCar();
    }
    // The level started and the race under way, every car free to drive.
    void StartLevel() {
        m_level->Start();
        m_level->GetCinemaCamera()->Reset();
        m_level->GetCamera()->SetLookAtMode(false);
        m_level->SetRaceRunning(true);
        m_level->GetPlayerCar()->SetLocked(false);
        for (const CPRef<CPPlayerCar>& car : m_level->GetComputerCars())
            car->SetLocked(false);
        m_node = m_level->GetPathSpline() ? m_level->GetPathSpline()->GetFirstNode() : nullptr;
    }
    void StopLevel() {
        if (!m_level || !m_level->IsLoaded() || m_level->IsStopped())
            return;
        if (m_particles)
            m_particles->Reset();
        m_level->Stop();
    }
    // The player's car driven round the ring: full throttle below a cruising speed, aimed at
    // the racing line three nodes ahead of the nearest node.
    void Steer() {
        CPPlayerCar* car = m_level ? m_level->GetPlayerCar() : nullptr;
        if (!car || !m_node || !m_physics)
            return;
        float range = 40.0f;
        m_level->GetPathSpline()->GetClosestPoint(car->GetPosition(), range, -3, m_node);
        const D3DXVECTOR3 to = m_node->centre - car->GetPosition();
        const D3DXMATRIX& world = car->GetWorldMatrix();
        const D3DXVECTOR3 forward(-world._21, -world._22, 0.0f);
        const float cross = forward.x * to.y - forward.y * to.x;
        const float along = forward.x * to.x + forward.y * to.y;
        const float steering = std::clamp(-std::atan2(cross, along) * 1.5f, -0.5f, 0.5f);
        m_physics->SetVehicleControls(car, car->GetCar()->GetSpeed() < 24.0f ? 1.0f : 0.0f, steering);
    }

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
    std::unique_ptr<CPFontManager> m_fonts;
    std::unique_ptr<CPLevel> m_level;
    std::unique_ptr<CPixelProbe> m_probe;
    std::vector<CPRef<CPTask>> m_tasks;
    CPLine* m_node = nullptr;
    double m_startSeconds = 0.0;
    double m_windowAndRendererSeconds = 0.0;
    double m_coldLoadSeconds = 0.0;
    bool m_isReady = false;
};

// One race for the whole run: the first benchmark's start is the process's cold start.
std::unique_ptr<CRace>& TheRace() {
    static std::unique_ptr<CRace> race;
    if (!race)
        race = std::make_unique<CRace>();
    return race;
}

void BM_StartToFirstRaceFrame(benchmark::State& state) {
    CRace& race = *TheRace();
    for (auto _ : state) {
    }
    if (!race.IsReady()) {
        state.SkipWithError("the race did not start (is build/game built?)");
        return;
    }
    state.counters["start_to_first_frame_s"] = race.GetStartSeconds();
    state.counters["baseline_s"] = race.GetWindowAndRendererSeconds();
    state.counters["ratio_to_baseline"] = race.GetStartSeconds() / race.GetWindowAndRendererSeconds();
    state.counters["of_which_cold_load_s"] = race.GetColdLoadSeconds();
}
BENCHMARK(BM_StartToFirstRaceFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RaceFrame(benchmark::State& state) {
    CRace& race = *TheRace();
    if (!race.IsReady()) {
        state.SkipWithError("the race did not start (is build/game built?)");
        return;
    }
    for (int i = 0; i < WARM_UP_FRAMES; ++i)
        race.Frame(i % 2 == 0);
    std::vector<double> plain, post, emptyPlain, emptyPost, render, postRender, particles, cpu, postCpu, thread;
    for (auto _ : state) {
        const SFrameParts plainParts = race.Frame(false);
        const SFrameParts postParts = race.Frame(true);
        plain.push_back(plainParts.frameMs);
        render.push_back(plainParts.renderMs);
        particles.push_back(plainParts.particlesMs);
        post.push_back(postParts.frameMs);
        postRender.push_back(postParts.renderMs);
        cpu.push_back(plainParts.cpuMs);
        postCpu.push_back(postParts.cpuMs);
        thread.push_back(plainParts.threadCpuMs);
        emptyPlain.push_back(race.EmptyFrame(false));
        emptyPost.push_back(race.EmptyFrame(true));
    }
    ReportSeries(state, "frame", plain);
    ReportSeries(state, "empty", emptyPlain);
    ReportSeries(state, "post_frame", post);
    ReportSeries(state, "post_empty", emptyPost);
    // The renderer's and the particles manager's shares of the frames.
    state.counters["render_median_ms"] = Percentile(render, 0.5);
    state.counters["post_render_median_ms"] = Percentile(postRender, 0.5);
    state.counters["particles_median_ms"] = Percentile(particles, 0.5);
    state.counters["frame_cpu_median_ms"] = Percentile(cpu, 0.5);
    state.counters["post_frame_cpu_median_ms"] = Percentile(postCpu, 0.5);
    state.counters["frame_thread_cpu_median_ms"] = Percentile(thread, 0.5);
    state.counters["frame_vs_empty"] = Percentile(plain, 0.5) / Percentile(emptyPlain, 0.5);
    state.counters["post_frame_vs_empty"] = Percentile(post, 0.5) / Percentile(emptyPost, 0.5);
    state.counters["player_speed"] = race.Level().GetPlayerSpeed();
}
BENCHMARK(BM_RaceFrame)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the race frame's drawing costs, pass by pass (the device's pass timing: each pass
// waits for the one before to finish, so the frame runs slower than without it, and each
// figure is that pass's alone). Per pass: the timer query's figure, the wall time and the CPU
// time over every thread (the rasteriser's workers too), medians over the frames, with the post
// effects off and on in turn. The passes are summed into the parts of the picture: the sky, the
// terrain and road, the cars, the shadows, particles, shots, interface, each post-effect pass,
// the clear and the copy to the window; the baseline of each share is the whole frame's CPU
// time over the same passes.
struct SPassFigures {
    std::vector<double> gpu, wall, cpu, draws;
};

// The part of the picture a pass draws, from its name: the renderer names its layers by key
// and effect file, the sky and the post effects by their steps.
std::string PartOf(const std::string& pass) {
    auto has = [&](const char* text) { return pass.find(text) != std::string::npos; };
    if (pass.rfind("sky", 0) == 0)
        return pass;
    if (pass.rfind("motion blur", 0) == 0 || pass.rfind("bloom", 0) == 0)
        return pass;
    if (has("shad") || has("shadow"))
        return "shadows";
    if (has("terrain") || has("road"))
        return "terrain and road";
    if (has("car.fx") || has("holey"))
        return "cars";
    if (has("particle"))
        return "particles";
    if (has("test.fx") || has("light_nofog") || has("super"))
        return "shots";
    if (has("interface") || has("font"))
        return "interface";
    return pass;
}

void PrintBreakdown(const char* title, const std::map<std::string, SPassFigures>& passes,
                    const std::vector<std::string>& order, std::size_t frames) {
    std::printf("\n%s: median per frame over %zu frames (ms)\n", title, frames);
    std::printf("  %-40s %8s %8s %8s %6s\n", "pass", "query", "wall", "cpu", "draws");
    std::map<std::string, double> parts;
    std::vector<std::string> partOrder;
    double total = 0.0;
    for (const std::string& name : order) {
        const SPassFigures& figures = passes.at(name);
        const double cpu = Percentile(figures.cpu, 0.5);
        std::printf("  %-40s %8.2f %8.2f %8.2f %6.0f\n", name.c_str(), Percentile(figures.gpu, 0.5),
                    Percentile(figures.wall, 0.5), cpu, Percentile(figures.draws, 0.5));
        const std::string part = PartOf(name);
        if (parts.find(part) == parts.end())
            partOrder.push_back(part);
        parts[part] += cpu;
        total += cpu;
    }
    std::printf("  %-40s %8s %8s %8.2f\n", "sum of the passes", "", "", total);
    std::printf("  by part (cpu ms, share of the sum):\n");
    for (const std::string& part : partOrder)
        std::printf("    %-38s %8.2f %7.1f%%\n", part.c_str(), parts[part], total > 0.0 ? parts[part] * 100.0 / total : 0.0);
}

void BM_RaceFrameBreakdown(benchmark::State& state) {
    CRace& race = *TheRace();
    if (!race.IsReady()) {
        state.SkipWithError("the race did not start (is build/game built?)");
        return;
    }
    IDirect3DDevice9* device = CPRender::GetInstance() ? CPRender::GetInstance()->GetDevice() : nullptr;
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    const bool wasTiming = device->IsPassTiming();
    device->SetPassTiming(true);
    for (int i = 0; i < 10; ++i)
        race.Frame(i % 2 == 0);
    std::map<std::string, SPassFigures> plain, post;
    std::vector<std::string> plainOrder, postOrder;
    std::size_t frames = 0;
    auto collect = [&](std::map<std::string, SPassFigures>& into, std::vector<std::string>& order) {
        // A pass that runs more than once a frame (an effect in two layers' names cannot, but a
        // name given twice can) counts once with its times summed.
        std::map<std::string, std::array<double, 4>> frame;
        for (const IDirect3DDevice9::PassTime& pass : device->GetPassTimes()) {
            std::array<double, 4>& sum = frame[pass.name];
            sum[0] += pass.gpuMs;
            sum[1] += pass.wallMs;
            sum[2] += pass.cpuMs;
            sum[3] += pass.draws;
            if (into.find(pass.name) == into.end()) {
                into[pass.name];
                order.push_back(pass.name);
            }
        }
        for (auto& [name, figures] : into) {
            const auto it = frame.find(name);
            const std::array<double, 4> sum = it == frame.end() ? std::array<double, 4>{} : it->second;
            figures.gpu.push_back(sum[0]);
            figures.wall.push_back(sum[1]);
            figures.cpu.push_back(sum[2]);
            figures.draws.push_back(sum[3]);
        }
    };
    std::vector<double> plainCpu, postCpu;
    for (auto _ : state) {
        plainCpu.push_back(race.Frame(false).cpuMs);
        collect(plain, plainOrder);
        postCpu.push_back(race.Frame(true).cpuMs);
        collect(post, postOrder);
        ++frames;
    }
    device->SetPassTiming(wasTiming);
    PrintBreakdown("post effects off", plain, plainOrder, frames);
    PrintBreakdown("bloom and motion blur on", post, postOrder, frames);
    double plainSum = 0.0, postSum = 0.0;
    for (const auto& [name, figures] : plain)
        plainSum += Percentile(figures.cpu, 0.5);
    for (const auto& [name, figures] : post)
        postSum += Percentile(figures.cpu, 0.5);
    state.counters["passes_cpu_ms"] = plainSum;
    state.counters["post_passes_cpu_ms"] = postSum;
    // The whole frame (every task, timing's waits included) as the baseline of the passes.
    state.counters["frame_cpu_ms"] = Percentile(plainCpu, 0.5);
    state.counters["post_frame_cpu_ms"] = Percentile(postCpu, 0.5);
    state.counters["passes_share_of_frame"] = plainSum / std::max(1e-9, Percentile(plainCpu, 0.5));
    state.counters["post_passes_share_of_frame"] = postSum / std::max(1e-9, Percentile(postCpu, 0.5));
}
BENCHMARK(BM_RaceFrameBreakdown)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Simulation(benchmark::State& state) {
    CRace& race = *TheRace();
    if (!race.IsReady()) {
        state.SkipWithError("the race did not start (is build/game built?)");
        return;
    }
    std::vector<double> simulation, physics;
    for (auto _ : state) {
        const SFrameParts parts = race.Frame(false);
        simulation.push_back(parts.simulationMs);
        physics.push_back(parts.physicsMs);
    }
    ReportSeries(state, "simulation", simulation);
    ReportSeries(state, "physics", physics);
    state.counters["ratio_to_baseline"] = Percentile(simulation, 0.5) / Percentile(physics, 0.5);
}
BENCHMARK(BM_Simulation)->Iterations(600)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LevelLoad(benchmark::State& state) {
    CRace& race = *TheRace();
    if (!race.IsReady()) {
        state.SkipWithError("the race did not start (is build/game built?)");
        return;
    }
    std::vector<double> loads;
    for (auto _ : state) {
        const double seconds = race.ReloadLevel();
        if (seconds < 0.0) {
            state.SkipWithError("level1 did not load again");
            return;
        }
        loads.push_back(seconds * 1e3);
    }
    ReportSeries(state, "load", loads);
    state.counters["cold_load_ms"] = race.GetColdLoadSeconds() * 1e3;
}
BENCHMARK(BM_LevelLoad)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheRace().reset();
    CollectGarbage();
    return 0;
}
