// The computer drivers on a 3 km ring of 96 straight pieces (286 nodes), five computer cars
// and the player's car spread round it, each car's segment kept as the race scripts keep it.
// - BM_TaskFrame: one frame of AI_Task::Update with all five main drivers bound, the frame time
//   1/50 s so that the driver whose turn it is takes six steps, each with a closest-point
//   search, a bend check and a ray test against the other cars. Baseline: six bare closest-point
//   searches from the same node, the query each step begins with.
// - BM_Step: one AI_Vehicle::Step. Baseline: one bare closest-point search.
// Both count the heap allocations of 1,000 calls made before the timing: the drivers make none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "AI/AI_Task.h"
#include "AI/AI_Vehicle.h"
#include "AI/AiTestSupport.h"
#include "BenchBaseline.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Platform/Math/D3DXMath.h"

namespace {

std::atomic<long> s_allocations{0};

}  // namespace

// The replaced pair allocates with malloc and frees with free; GCC cannot see that the two match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++s_allocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

constexpr float PI = 3.1415927f;
constexpr float RING_LENGTH = 3000.0f;
constexpr int RING_POINTS = 96;
constexpr int CARS = AI_Task::MAIN_DRIVER_COUNT;

D3DXVECTOR3 Corner(int i) {
    const float radius = RING_LENGTH / (2.0f * RING_POINTS * std::sin(PI / RING_POINTS));
    const float angle = 2.0f * PI * static_cast<float>(i % RING_POINTS) / RING_POINTS;
    return D3DXVECTOR3(radius * std::cos(angle), radius * std::sin(angle), 0.0f);
}

// The ring, five computer cars a few segments apart with the player's car among them, and the
// drivers bound to them.
struct Race {
    Race() {
        std::vector<D3DXVECTOR3> corners;
        for (int i = 0; i <= RING_POINTS; ++i)
            corners.push_back(Corner(i));
        race.path = aitest::Polyline(corners);
        task = new AI_Task();
        for (int i = 0; i < CARS; ++i) {
            const int segment = 4 * i;
            // Across the middle of the segment, 1.5 units off the line.
            const D3DXVECTOR3 at = (Corner(segment) + Corner(segment + 1)) * 0.5f;
            const D3DXVECTOR3 along = Corner(segment + 1) - Corner(segment);
            D3DXVECTOR3 forward;
            D3DXVec3Normalize(&forward, &along);
            cars.push_back(aitest::SolidCar(at + D3DXVECTOR3(-forward.y, forward.x, 0.0f) * 1.5f));
            cars.back()->isRecording = false;
            cars.back()->SetCurrentLine(segment);
            headings.push_back(forward);
            task->GetDriver(i)->SetRoutes(0, race.path->GetSegments()[segment].node);
        }
        // The player's car 12 units ahead of the first computer car, in its ray's way.
        race.playerCar = aitest::SolidCar(cars[0]->GetPosition() + headings[0] * 12.0f);
        race.playerLine = race.path->GetSegments()[1].node;
        race.levelNumber = 5;
        Bind();
    }
    ~Race() {
        race.playerCar = nullptr;
        task = nullptr;
        cars.clear();
        CollectGarbage();
    }
    void Bind() {
        for (int i = 0; i < CARS; ++i) {
            const CPRef<CPPlayerCar> car(cars[i].Get());
            task->BindDriver(i, car, &headings[i], 30.0f, car, 10, 30);
        }
    }

    aitest::CFakeRace race;
    CPRef<AI_Task> task;
    std::vector<CPRef<aitest::CRecordingCar>> cars;
    std::vector<D3DXVECTOR3> headings;
};

// The closest-point search a step starts with, from the node the car's segment gives.
float Search(Race& race, int driver) {
    CPLine* node = race.race.path->GetSegments()[static_cast<std::size_t>(race.cars[driver]->GetCurrentLine())].node;
    float range = 100.0f;
    return race.race.path->GetClosestPoint(race.cars[driver]->GetPosition(), range, -3, node);
}

void BM_TaskFrame(benchmark::State& state) {
    Race race;
    const float savedDelta = g_deltaTime;
    g_deltaTime = 0.02f;
    const long before = s_allocations;
    for (int i = 0; i < 1000; ++i)
        race.task->Update();
    state.counters["allocations"] = static_cast<double>(s_allocations - before);
    for (auto _ : state) {
        ReportAgainstBaseline(
            state, "frame_us", [&race] { race.task->Update(); },
            [&race] {
                for (int i = 0; i < 6; ++i)
                    benchmark::DoNotOptimize(Search(race, 0));
            });
    }
    g_deltaTime = savedDelta;
}
BENCHMARK(BM_TaskFrame)->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_Step(benchmark::State& state) {
    Race race;
    AI_Vehicle* driver = race.task->GetDriver(0);
    const long before = s_allocations;
    for (int i = 0; i < 1000; ++i)
        driver->Step(AI_Vehicle::STEP);
    state.counters["allocations"] = static_cast<double>(s_allocations - before);
    for (auto _ : state) {
        ReportAgainstBaseline(
            state, "step_us", [driver] { driver->Step(AI_Vehicle::STEP); },
            [&race] { benchmark::DoNotOptimize(Search(race, 0)); });
    }
}
BENCHMARK(BM_Step)->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
