// The weapons system's frame.
// - BM_TracerFrame: 500 tracers alive at once, each ray-testing its step against a tree of
//   2,000 static objects (boxes 2 x 2 x 4 spread over 1.5 km square) through a stand-in level
//   whose ray test is the tree's walk; every tracer that ends is fired again from its warm pool,
//   so 500 fly in every frame. Reported: milliseconds per frame. Baseline: the 500 rays alone.
// - BM_ExplosionFrame: 100 explosions fired in one frame and stepped once (bursts of 8 and 6
//   particles handed to a counting emitter, a blast over 5 objects in range). Reported:
//   milliseconds for the frame. Baseline: firing and stepping 100 sparks shots with no sparks.
// - BM_WarmFire: heap allocations per Fire of a tracer whose pool holds spent shots (counted by
//   this program's operator new); must be 0.
// - BM_RunawayFrame: a table whose explosion throws a pick-up that expires into the explosion
//   again among 254 pick-ups that never end, run for 20 s of frames of 0.05 s: the shots alive
//   stop at the system's bound. Reported: milliseconds per frame there and the shots alive.
//   Baseline: a frame of as many lone pick-ups, fired directly.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PRayQuery.h"
#include "Level/Data/PLevelBranch.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/System/Rand.h"
#include "Render/PRenderObject.h"
#include "Support/RaceStateStub.h"
#include "Weapons/PShot.h"
#include "Weapons/PWeaponsSystem.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The replacement new takes its memory from malloc: the pair is matched, whatever the compiler
// sees when it inlines one into the other.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int TREE_OBJECTS = 2000;
constexpr int TRACERS = 500;
constexpr int EXPLOSIONS = 100;
const std::string TRACER = "trasser11";
const std::string EXPLOSION = "expl1";
const std::string SPARKS = "sparks";

// The level as the shots see it: the tree for the rays, a fixed set for the range queries.
class CBenchRace : public CRaceStateStub {
public:
    void CollectObjectsInRange(const D3DXVECTOR3&, float, CPGameObjectSet& out) const override {
        out.insert(inRange.begin(), inRange.end());
    }
    bool CrossPlayerRay(CPRayQuery& query) const override { return tree && tree->RayVisit(query); }
    bool CrossInterfaceRay(CPRayQuery& query) const override { return CrossPlayerRay(query); }

    CPRef<CPLevelBranch> tree;
    std::vector<CPRef<CPGameObject>> inRange;
};

float Coordinate() { return static_cast<float>(QrRand() % 3000) - 1500.0f; }

std::vector<CPRef<CPGameObject>> StaticObjects() {
    QrSrand(7);
    std::vector<CPRef<CPGameObject>> objects;
    for (int i = 0; i < TREE_OBJECTS; ++i) {
        CPRef<CPGameObject> object = new CPGameObject("house");
        CPRef<CPRenderObject> mesh = new CPRenderObject(object.Get());
        mesh->GetVertices().resize(24);
        mesh->GetIndices().resize(36);
        object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(mesh));
        object->GetOwnBox().SetHalfSize(D3DXVECTOR3(1.0f, 1.0f, 2.0f));
        object->AddCollisionBox(CPBoundingBox(D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(1.0f, 1.0f, 2.0f)));
        object->SetPosition(D3DXVECTOR3(Coordinate(), Coordinate(), 0.0f));
        object->UpdateTransforms();
        objects.push_back(object);
    }
    return objects;
}

const char* TABLE =
    "trasser11 trasser player;400;2;0.3;tracer.dds;light_nofog.fx;100;sparks;5;none\n"
    "sparks sparks spark;0;0.1;8;30;1;0.5;none\n"
    "expl1 s_explosion fire.dds;;x;6;2;10;4;4;16;4;3;0.5;0.5;1,0.6,0.2;smoke;8;dust;6;glow;none\n";

// A weapons system over the table with the stand-in level installed, the particles counted.
struct SWeapons {
    SWeapons() {
        CPRaceState::SetInstance(&race);
        CPShot::SetParticleEmitter([this](const CPParticleEmission&) { ++particles; });
        CPShot::SetLightQueue([](const D3DLIGHT9&) {});
        system = new CPWeaponsSystem();
        system->ReadTable(TABLE, std::char_traits<char>::length(TABLE));
    }
    ~SWeapons() {
        system = nullptr;
        CPRaceState::SetInstance(nullptr);
        CPShot::SetParticleEmitter(nullptr);
        CPShot::SetLightQueue(nullptr);
        CollectGarbage();
    }
    void FireTracer() {
        const float angle = static_cast<float>(QrRand() % 6283) / 1000.0f;
        system->Fire(TRACER, D3DXVECTOR3(Coordinate(), Coordinate(), 1.0f),
                     D3DXVECTOR3(std::cos(angle), std::sin(angle), 0.0f), -1.0f, nullptr, nullptr);
    }

    CBenchRace race;
    CPRef<CPWeaponsSystem> system;
    long particles = 0;
};

void BM_TracerFrame(benchmark::State& state) {
    SWeapons weapons;
    weapons.race.tree = new CPLevelBranch();
    weapons.race.tree->Insert(StaticObjects());
    weapons.race.tree->Build(0);
    g_deltaTime = 1.0f / 60.0f;
    for (int i = 0; i < TRACERS; ++i)
        weapons.FireTracer();
    double frameSeconds = 0.0;
    double baselineSeconds = 0.0;
    std::vector<CPRayQuery> rays(TRACERS);
    for (auto _ : state) {
        for (std::size_t i = 0; i < rays.size(); ++i) {
            const CPRef<CPShot>& shot = weapons.system->GetActiveShots()[i % weapons.system->GetActiveShots().size()];
            rays[i] = CPRayQuery();
            rays[i].origin = shot->GetLaunchPosition();
            rays[i].direction = shot->GetDirection();
            rays[i].distance = 400.0f * g_deltaTime;
        }
        auto start = std::chrono::steady_clock::now();
        for (CPRayQuery& ray : rays)
            benchmark::DoNotOptimize(weapons.race.CrossPlayerRay(ray));
        baselineSeconds += TimeSince(start);

        start = std::chrono::steady_clock::now();
        weapons.system->Update();
        while (weapons.system->GetActiveShots().size() < TRACERS)
            weapons.FireTracer();
        frameSeconds += TimeSince(start);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frameSeconds * 1000.0 / frames;
    state.counters["baseline_ms"] = baselineSeconds * 1000.0 / frames;
    state.counters["ratio_to_baseline"] = frameSeconds / baselineSeconds;
}
BENCHMARK(BM_TracerFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ExplosionFrame(benchmark::State& state) {
    SWeapons weapons;
    for (int i = 0; i < 5; ++i) {
        CPRef<CPGameObject> object = new CPGameObject("crate");
        object->SetPosition(D3DXVECTOR3(static_cast<float>(i), 1.0f, 0.0f));
        weapons.race.inRange.push_back(object);
    }
    g_deltaTime = 1.0f / 60.0f;
    auto frame = [&](const std::string& weapon) {
        for (int i = 0; i < EXPLOSIONS; ++i)
            weapons.system->Fire(weapon, D3DXVECTOR3(Coordinate(), Coordinate(), 0.0f), D3DXVECTOR3(0.0f, 0.0f, 1.0f),
                                 -1.0f, nullptr, nullptr);
        weapons.system->Update();
        weapons.system->ReleaseShots();
    };
    // Warm the pools: the released shots are gone, so keep a frame's worth spent in the pools.
    for (int i = 0; i < EXPLOSIONS; ++i)
        weapons.system->Fire(EXPLOSION, D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 1.0f), -1.0f, nullptr,
                             nullptr);
    g_deltaTime = 10.0f;
    weapons.system->Update();   // every explosion ends and returns to its pool
    g_deltaTime = 1.0f / 60.0f;
    double frameSeconds = 0.0;
    double baselineSeconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        frame(SPARKS);
        baselineSeconds += TimeSince(start);
        start = std::chrono::steady_clock::now();
        frame(EXPLOSION);
        frameSeconds += TimeSince(start);
        state.PauseTiming();
        // Put the frame's explosions back into their pool for the next round.
        for (int i = 0; i < EXPLOSIONS; ++i)
            weapons.system->Fire(EXPLOSION, D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 1.0f), -1.0f,
                                 nullptr, nullptr);
        g_deltaTime = 10.0f;
        weapons.system->Update();
        g_deltaTime = 1.0f / 60.0f;
        state.ResumeTiming();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frameSeconds * 1000.0 / frames;
    state.counters["baseline_ms"] = baselineSeconds * 1000.0 / frames;
    state.counters["ratio_to_baseline"] = frameSeconds / baselineSeconds;
    state.counters["particles_per_frame"] = static_cast<double>(weapons.particles) / frames / 2.0;
}
BENCHMARK(BM_ExplosionFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_WarmFire(benchmark::State& state) {
    SWeapons weapons;
    g_deltaTime = 1.0f / 60.0f;
    // Warm: 50 tracers flown to their end, their pool holding 50 spent shots.
    for (int i = 0; i < 50; ++i)
        weapons.FireTracer();
    while (!weapons.system->GetActiveShots().empty())
        weapons.system->Update();
    long fires = 0;
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load(std::memory_order_relaxed);
        for (int i = 0; i < 50; ++i)
            weapons.FireTracer();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        fires += 50;
        state.PauseTiming();
        while (!weapons.system->GetActiveShots().empty())
            weapons.system->Update();
        state.ResumeTiming();
    }
    state.counters["allocations_per_fire"] = static_cast<double>(allocations) / static_cast<double>(fires);
}
BENCHMARK(BM_WarmFire)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_RunawayFrame(benchmark::State& state) {
    std::string debris = "r";
    for (int i = 0; i < 254; ++i)
        debris += ",p";
    const std::string table = "e s_explosion t.dds;" + debris + ";x;1;1;1;4;4;16;1;1;0;0;1,1,1;a;1;b;1;g;none\n"
                              "r bonus box;;e;;0.3;time;none\n"
                              "p bonus box;;;;1e9;time;none\n";
    SWeapons runaway;
    runaway.system->ReadTable(table.data(), table.size());
    SWeapons lone;
    lone.system->ReadTable(table.data(), table.size());
    // The shots fire through the launcher, which the last system made took over.
    CPWeaponLauncher::SetInstance(runaway.system.Get());
    g_deltaTime = 0.05f;
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
    runaway.system->Fire("e", origin, up, -1.0f, nullptr, nullptr);
    for (int frame = 0; frame < 400; ++frame)
        runaway.system->Update();
    const std::size_t alive = runaway.system->GetActiveShots().size();
    while (lone.system->GetActiveShots().size() < alive)
        lone.system->Fire("p", origin, up, -1.0f, nullptr, nullptr);
    double frameSeconds = 0.0;
    double baselineSeconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        lone.system->Update();
        baselineSeconds += TimeSince(start);
        start = std::chrono::steady_clock::now();
        runaway.system->Update();
        frameSeconds += TimeSince(start);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frameSeconds * 1000.0 / frames;
    state.counters["baseline_ms"] = baselineSeconds * 1000.0 / frames;
    state.counters["ratio_to_baseline"] = frameSeconds / baselineSeconds;
    state.counters["shots_alive"] = static_cast<double>(runaway.system->GetActiveShots().size());
}
BENCHMARK(BM_RunawayFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
