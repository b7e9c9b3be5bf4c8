// The race's frame. A tool-made level: a 3 km ring of about 300 track nodes (path and centre
// line), the player's car and five computer cars on it, 200 movable objects asleep away from
// them; loaded, started and run as the level's updater runs it, at 60 frames a second with the
// race running.
// - BM_LevelFrameStubbedCars: CPLevel::Update with cars whose own update and drawing do nothing,
//   on the recording simulator: the level's own work (clocks, laps of six cars, the camera step
//   and both cameras, the wake window, drivers bound, scene). Baseline: the nearest-point scan of
//   the six cars over the track points, the heaviest single piece of it.
// - BM_LevelFrameRealCars: the cars' own (least) update handing fixed controls to their
//   vehicles, on Bullet over a flat road of 7,200 triangles; each frame the physics task's
//   frame (two steps) and then CPLevel::Update, timed apart. Baseline: the physics frame.
// - BM_ChaseCameraUpdate: CPCamera::Update in chase mode following the player's car. Baseline:
//   the two render cameras' own matrix update, which it ends with.
// Each reports the operator new calls per frame once the scene runs (the physics library's own
// allocations are counted apart).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "AI/AI_Task.h"
#include "BenchBaseline.h"
#include "BenchCarModel.h"
#include "BenchClock.h"
#include "BenchRoad.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PSettings.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPhysicData.h"
#include "Level/Data/PGameData.h"
#include "Level/Data/PLevelFile.h"
#include "level/LevelWriter.h"
#include "Level/Race/PCamera.h"
#include "Level/Race/PCinemaCamera.h"
#include "Level/Race/PLevel.h"
#include "Physics/AllocationCount.h"
#include "Platform/Physics/PhysRecordingSimulator.h"
#include "Platform/Physics/PhysSimulator.h"
#include "Platform/System/AtomicFile.h"
#include "Platform/System/PathResolver.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRenderBlock.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCar.h"

namespace {

constexpr float PI = 3.141592654f;
constexpr int RING_POINTS = 96;
constexpr float RING_LENGTH = 3150.0f;   // 300 nodes of 10.5
constexpr int SLEEPERS = 200;
constexpr int FRAMES = 120;
constexpr float FRAME_TIME = 1.0f / 60.0f;

// A car whose own frame and drawing do nothing: the level's frame alone is timed.
class CStubCar : public CPPlayerCar {
public:
    void Update(float) override {}
    void Draw(CPRenderBlock*, const CPPerspectiveCamera*) override {}
};

// A render queue that only counts what it is given.
class CCountingQueue : public CPRenderBlock {
public:
    void AddObject(const CPRef<CPGameObject>&) override { ++count; }
    void AddObjectTree(const CPRef<CPGameObject>&) override { ++count; }
    int count = 0;
};

D3DXVECTOR3 OnRing(float angle) {
    const float radius = RING_LENGTH / (2.0f * RING_POINTS * std::sin(PI / RING_POINTS));
    return D3DXVECTOR3(radius * std::cos(angle), radius * std::sin(angle), 0.0f);
}

CPLevelSplineRecord Ring(const char* name) {
    CPLevelSplineRecord record;
    record.name = name;
    for (int i = 0; i < RING_POINTS; ++i) {
        const D3DXVECTOR3 a = OnRing(2.0f * PI * static_cast<float>(i) / RING_POINTS);
        const D3DXVECTOR3 b = OnRing(2.0f * PI * static_cast<float>(i + 1) / RING_POINTS);
        const D3DXVECTOR3 step = (b - a) / 3.0f;
        record.segments.push_back({a, a + step, b - step, b});
    }
    return record;
}

// name followed by the number.
std::string Numbered(const char* name, int number) {
    char text[32];
    std::snprintf(text, sizeof(text), "%s%d", name, number);
    return text;
}

CPLevelObjectRecord Record(const std::string& name, const D3DXVECTOR3& position) {
    CPLevelObjectRecord object;
    object.name = name;
    object.position = position;
    object.rotation = D3DXQUATERNION(0, 0, 0, 1);
    object.scale = D3DXVECTOR3(1, 1, 1);
    return object;
}

// The level written by the level tool's library into a temporary data folder; the folder.
std::string WriteRace() {
    CPLevelFileData file;
    file.objects.push_back(Record("player", OnRing(0.0f) + D3DXVECTOR3(0, 0, -5)));
    for (int i = 1; i <= 5; ++i)
        file.objects.push_back(Record(Numbered("enemy", i), OnRing(-0.02f * static_cast<float>(i))));
    file.objects.push_back(Record("stolb_start_left", OnRing(0.01f) * 0.99f));
    file.objects.push_back(Record("stolb_start_right", OnRing(0.01f) * 1.01f));
    // Asleep on the far side of the ring.
    for (int i = 0; i < SLEEPERS; ++i)
        file.objects.push_back(Record(Numbered("crate", i), OnRing(PI) + D3DXVECTOR3(float(i % 20) * 3.0f, float(i / 20) * 3.0f, 1.0f)));
    file.splines.push_back(Ring("path"));
    file.splines.push_back(Ring("c_path"));
    std::vector<std::uint8_t> bytes;
    CLevelWriter writer;
    if (!writer.Write(file, &bytes))
        std::abort();
    std::error_code error;
    const std::filesystem::path root = std::filesystem::temp_directory_path(error) / "quellrun-levelframebench";
    std::filesystem::create_directories(root / "Data" / "Levels", error);
    if (!WriteFileAtomic((root / "Data" / "Levels" / "race.lvl").string(), bytes.data(), bytes.size()))
        std::abort();
    return root.string();
}

CPRef<CPGameObject> Crate(const std::string& file) {
    CPRef<CPGameObject> crate = new CPGameObject(file);
    CPRef<CPPhysicData> data = new CPPhysicData(crate.Get());
    data->SetBoxBody(1, 1, 1, 10);
    data->AddBoxGeometry(D3DXVECTOR3(), D3DXQUATERNION(0, 0, 0, 1), 1, 1, 1, 10);
    crate->SetPhysicData(data);
    return crate;
}

// A started race on the recording simulator (stubbed cars) or on Bullet (real cars).
struct SRace {
    CPGameData gameData;
    CPRef<AI_Task> drivers = new AI_Task();
    CPPhysics physics;
    CPRef<CCountingQueue> queue = new CCountingQueue();
    std::unique_ptr<CPLevel> level;
    bool hasPhysics = false;

    explicit SRace(bool isReal) : hasPhysics(isReal) {
        static const std::string root = WriteRace();
        SetPathRoot(root);
        g_weightDiv = 1;
        gameData.SetPlayerName("buggy");
        gameData.SetRoundCount(3);
        if (isReal)
            physics.SetSimulatorFactory(
                [] { return CPhysSimulator::CreateBullet(SPhysSizes(), D3DXVECTOR3(0.0f, 0.0f, -8.0f)); });
        else
            physics.SetSimulatorFactory([] { return std::unique_ptr<CPhysSimulator>(new CPhysRecordingSimulator()); });
        CPLevel::SetModelLoader([](const std::string& file, int, bool) -> CPRef<CPGameObject> {
            if (file.rfind("buggy", 0) == 0)
                return BenchCarModel(file);
            if (file.rfind("crate", 0) == 0)
                return Crate(file);
            CPRef<CPGameObject> object = new CPGameObject(file);
            if (file == "road_phys0.rdf")
                object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT,
                                          CPRef<CPObject>(FlatRoadMesh(60, 60, D3DXVECTOR3(-600, -600, 0), 1200, 1200)));
            return object;
        });
        CPLevel::SetCarFactory([isReal]() -> CPRef<CPPlayerCar> {
            if (isReal)
                return new CPPlayerCar();
            return new CStubCar();
        });
        CPLevel::SetRenderQueue([this] { return CPRef<CPRenderBlock>(queue); });
        level = std::make_unique<CPLevel>();
        if (!level->Load("race", true, false))
            std::abort();
        level->Start();
        level->GetCinemaCamera()->Reset();
        level->GetCamera()->SetLookAtMode(false);
        level->SetRaceRunning(true);
        std::vector<CPRef<CPPlayerCar>> cars = level->GetComputerCars();
        cars.push_back(level->GetPlayerCarRef());
        for (const CPRef<CPPlayerCar>& car : cars) {
            car->SetLocked(false);
            car->SetControls(1.0f, 0.05f);
        }
        // Past the first wake and sleep passes and the cars' landing.
        for (int i = 0; i < 120; ++i)
            Frame();
    }
    ~SRace() {
        level.reset();
        CPLevel::SetModelLoader(nullptr);
        CPLevel::SetCarFactory(nullptr);
        CPLevel::SetRenderQueue(nullptr);
        SetPathRoot("");
    }

    void Frame(double* physicsSeconds = nullptr, double* levelSeconds = nullptr) {
        g_deltaTime = FRAME_TIME;
        auto start = std::chrono::steady_clock::now();
        if (hasPhysics)
            physics.Update();
        const auto middle = std::chrono::steady_clock::now();
        level->Update();
        const auto end = std::chrono::steady_clock::now();
        if (physicsSeconds)
            *physicsSeconds += std::chrono::duration<double>(middle - start).count();
        if (levelSeconds)
            *levelSeconds += std::chrono::duration<double>(end - middle).count();
        queue->count = 0;
        ++g_frameCount;
    }

    // Calls of operator new (and of the physics library's allocator) per frame over FRAMES.
    void CountAllocations(benchmark::State& state) {
        const std::uint64_t libraryBefore = CPhysSimulator::GetLibraryAllocationCount();
        const std::uint64_t newBefore = NewCount();
        for (int i = 0; i < FRAMES; ++i)
            Frame();
        // Both read before the counters' names are allocated.
        const std::uint64_t library = CPhysSimulator::GetLibraryAllocationCount() - libraryBefore;
        const std::uint64_t news = NewCount() - newBefore;
        state.counters["new_per_frame"] = static_cast<double>(news) / FRAMES;
        state.counters["physics_library_allocs_per_frame"] = static_cast<double>(library) / FRAMES;
    }
};

void BM_LevelFrameStubbedCars(benchmark::State& state) {
    SRace race(false);
    std::vector<D3DXVECTOR3> positions;
    for (const CPRef<CPPlayerCar>& car : race.level->GetComputerCars())
        positions.push_back(car->GetPosition());
    positions.push_back(race.level->GetPlayerCar()->GetPosition());
    const CPRaceProgress& progress = race.level->GetProgress();
    for (auto _ : state) {
        ReportAgainstBaseline(state, "frame_us", [&] { race.Frame(); },
                              [&] {
                                  int sum = 0;
                                  for (const D3DXVECTOR3& position : positions)
                                      sum += progress.FindNearestPoint(position);
                                  benchmark::DoNotOptimize(sum);
                              });
    }
    race.CountAllocations(state);
    state.counters["track_points"] = progress.GetPointCount();
    state.counters["sleeping"] = static_cast<double>(race.level->GetSleepingObjects().size());
}
BENCHMARK(BM_LevelFrameStubbedCars)->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_LevelFrameRealCars(benchmark::State& state) {
    SRace race(true);
    double physicsSeconds = 0.0, levelSeconds = 0.0;
    int frames = 0;
    for (auto _ : state) {
        race.Frame(&physicsSeconds, &levelSeconds);
        ++frames;
    }
    state.counters["level_update_us"] = levelSeconds * 1e6 / frames;
    state.counters["physics_frame_us"] = physicsSeconds * 1e6 / frames;
    state.counters["frame_us"] = (levelSeconds + physicsSeconds) * 1e6 / frames;
    state.counters["level_vs_physics"] = levelSeconds / physicsSeconds;
    race.CountAllocations(state);
    state.counters["player_speed"] = race.level->GetPlayerSpeed();
}
BENCHMARK(BM_LevelFrameRealCars)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_ChaseCameraUpdate(benchmark::State& state) {
    SRace race(false);
    CPCamera& camera = *race.level->GetCamera();
    CPPerspectiveCamera& main = *camera.GetRenderCamera();
    CPPerspectiveCamera& second = *camera.GetSecondCamera();
    g_deltaTime = FRAME_TIME;
    for (auto _ : state) {
        ReportAgainstBaseline(state, "camera_update_us", [&] { camera.Update(); },
                              [&] {
                                  for (CPPerspectiveCamera* view : {&main, &second}) {
                                      view->SetViewDirty();
                                      view->SetProjectionDirty();
                                      view->Update();
                                  }
                              });
    }
    const std::uint64_t before = NewCount();
    for (int i = 0; i < FRAMES; ++i)
        camera.Update();
    state.counters["new_per_update"] = static_cast<double>(NewCount() - before) / FRAMES;
}
BENCHMARK(BM_ChaseCameraUpdate)->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CollectGarbage();
    return 0;
}
