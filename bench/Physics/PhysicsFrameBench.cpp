// The physics task's frame as a race runs it: CPPhysics::Update over Bullet with the terrain
// served from the grid, 40 loose boxes and 6 cars (CPCar: four wheel sensors and the driving
// controller) on a road of 10,000 triangles, two steps of 1/60 s per frame. The baseline, run
// first in the same process, is the same scene on a road of two triangles; the others report
// their time as a ratio to it, which holds better than absolute figures on a busy machine.
// A third run keeps the boxes sliding over the road (a push every frame), so that none of them
// rests: the cost of the terrain contacts of moving bodies. Also: the grid's build from the
// 10,000-triangle road mesh. Times are the thread's processor time.
// Allocations per frame are counted once the scene has settled, from the physics library and
// from everything else (operator new).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "AllocationCount.h"
#include "BenchRoad.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PSettings.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPhysicData.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/Physics/PhysSimulator.h"
#include "Render/PRenderObject.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCar.h"

namespace {

// A flat road of 100 x 200 units: `columns` x `rows` quads of two triangles.
CPRef<CPRenderObject> Road(int columns, int rows) {
    return FlatRoadMesh(columns, rows, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 100.0f, 200.0f);
}

CPRef<CPGameObject> Box(const D3DXVECTOR3& position) {
    CPRef<CPGameObject> box = new CPGameObject("crate");
    CPRef<CPPhysicData> data = new CPPhysicData(box.Get());
    data->SetBoxBody(1, 1, 1, 1);
    data->AddBoxGeometry(D3DXVECTOR3(), D3DXQUATERNION(0, 0, 0, 1), 1, 1, 1, 1);
    box->SetPhysicData(data);
    box->SetPosition(position);
    return box;
}

CPRef<CPPlayerCar> Car(const D3DXVECTOR3& position) {
    CPRef<CPPlayerCar> car = new CPPlayerCar();
    CPRef<CPPhysicData> data = new CPPhysicData(car.Get());
    data->SetBoxBody(1.8f, 1.0f, 4.0f, 50.0f);
    data->AddBoxGeometry(D3DXVECTOR3(), D3DXQUATERNION(0, 0, 0, 1), 1.8f, 1.0f, 4.0f, 50.0f);
    car->SetPhysicData(data);
    const char* names[4] = {"w0", "w1", "w2", "w3"};
    for (int w = 0; w < 4; ++w) {
        CPRef<CPGameObject> wheel = new CPGameObject(names[w]);
        wheel->SetPosition(D3DXVECTOR3(w % 2 ? 0.9f : -0.9f, w < 2 ? -1.5f : 1.5f, 0.0f));
        car->AddChild(wheel);
    }
    car->SetPosition(position);
    return car;
}

struct SScene {
    CPPhysics physics;
    std::vector<CPRef<CPGameObject>> boxes;
    std::vector<CPRef<CPPlayerCar>> cars;

    bool isSliding = false;

    explicit SScene(bool isDense) {
        g_weightDiv = 1;
        physics.BuildTerrainGrid(isDense ? Road(50, 100) : Road(1, 1));
        physics.CreateSimulator();
        for (int i = 0; i < 40; ++i) {
            boxes.push_back(Box({10.0f + float(i % 8) * 4.0f, 20.0f + float(i / 8) * 6.0f, 1.5f}));
            physics.ActivateObject(boxes.back());
            boxes.back()->GetPhysicData()->AddToPhysics(4);
        }
        for (int i = 0; i < 6; ++i) {
            cars.push_back(Car({30.0f + float(i) * 8.0f, 120.0f, 1.5f}));
            physics.ActivateObject(cars.back());
            physics.AddObject(cars.back(), 1, 6);
            physics.CreateVehicle(cars.back(), false);
        }
        // Let everything land and settle.
        for (int i = 0; i < 150; ++i)
            Frame();
    }

    void Frame() {
        if (isSliding) {
            // Each box slides off in its own direction, turning a little every frame.
            for (size_t i = 0; i < boxes.size(); ++i) {
                const float angle = float(i) + float(g_frameCount) * 0.05f;
                boxes[i]->GetPhysicData()->GetRigidBody()->SetVelocity(
                    D3DXVECTOR3(3.0f * std::cos(angle), 3.0f * std::sin(angle), 0.0f));
            }
        }
        g_deltaTime = CPPhysics::STEP;   // doubled: two steps
        physics.Update();
        ++g_frameCount;
    }
};

double g_baselineSeconds = 0.0;   // per frame, set by the baseline

double ThreadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void RunFrames(benchmark::State& state, bool isDense, bool isSliding = false) {
    // Built once: the library runs a benchmark function several times while it sizes the run.
    static std::unique_ptr<SScene> scenes[3];
    std::unique_ptr<SScene>& slot = scenes[isDense + isSliding];
    if (!slot) {
        slot = std::make_unique<SScene>(isDense);
        slot->isSliding = isSliding;
    }
    SScene& scene = *slot;
    const double start = ThreadSeconds();
    for (auto _ : state)
        scene.Frame();
    const double seconds = (ThreadSeconds() - start) / double(state.iterations());
    if (!isDense)
        g_baselineSeconds = seconds;
    else if (g_baselineSeconds > 0.0)
        state.counters["ratioToBaseline"] = seconds / g_baselineSeconds;

    constexpr int FRAMES = 120;
    const uint64_t libraryBefore = CPhysSimulator::GetLibraryAllocationCount();
    const uint64_t newBefore = NewCount();
    for (int i = 0; i < FRAMES; ++i)
        scene.Frame();
    // Both read before the counters' names are allocated.
    const uint64_t libraryAllocations = CPhysSimulator::GetLibraryAllocationCount() - libraryBefore;
    const uint64_t newAllocations = NewCount() - newBefore;
    state.counters["libraryAllocsPerFrame"] = double(libraryAllocations) / FRAMES;
    state.counters["newPerFrame"] = double(newAllocations) / FRAMES;
    state.counters["triangles"] = double(scene.physics.GetTerrain().GetTriangles().size());
}

void BM_BaselineFrameOnTwoTriangles(benchmark::State& state) {
    RunFrames(state, false);
}

void BM_FrameFortyBoxesSixCars(benchmark::State& state) {
    RunFrames(state, true);
}

void BM_FrameFortyBoxesSlidingSixCars(benchmark::State& state) {
    RunFrames(state, true, true);
}

void BM_BuildTerrainGrid(benchmark::State& state) {
    CPRef<CPRenderObject> road = Road(50, 100);
    CPPhysics physics;
    for (auto _ : state)
        physics.BuildTerrainGrid(road);
    state.counters["triangles"] = double(physics.GetTerrain().GetTriangles().size());
}

}

BENCHMARK(BM_BaselineFrameOnTwoTriangles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameFortyBoxesSixCars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameFortyBoxesSlidingSixCars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildTerrainGrid)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
