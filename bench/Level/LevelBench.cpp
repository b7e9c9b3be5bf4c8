// Track queries and level files.
// - BM_ClosestPoint: a car drives round a 3 km ring of 286 nodes, weaving across the road, and
//   asks each step for its node from the previous answer, as the level update and the computer
//   drivers do (range 20, 40 or 200). Baseline: the same answer from a scan of every node.
// - BM_ReadLevelFile: a level file of 5,000 object records and the ring, written by the level
//   tool's library to a temporary folder, loaded by name and read into records. Baseline: loading
//   the file's bytes alone. The name rules over the records are timed on their own. Run twice:
//   with the allocator's defaults, which hand the freed records back to the system after every
//   iteration so that each one pays for fresh pages (costly on virtual machines), and with a warm
//   heap (glibc's trimming and mapping thresholds raised), which measures the reading itself.
// - BM_TreeInsertBuild: 5,000 static objects (a 24-vertex mesh each, spread over the level)
//   inserted into a new root branch and split into the tree. Baseline: collecting the same
//   objects' trees into a list, the walk Insert begins with.
// - BM_CullVisit: the view walk over that tree from a chase camera following a car round the
//   3 km ring (90 degrees, far 200, the race camera's), with the objects spread over the level
//   (argument 0) or lining the road (1). Baseline: testing every object's box against the
//   frustum. The first walk, which also indexes the tree, is reported on its own. The renderer has no device here, so the walk ends at the leaves' counts: filling
//   the render block is the renderer's cost, measured with it.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "BenchClock.h"
#include "Core/Base/PInputFile.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PSettings.h"
#include "Core/GameObject/PGameObject.h"
#include "Level/Data/PLevelBranch.h"
#include "Level/Data/PLevelFile.h"
#include "Level/Data/PLevelLayout.h"
#include "Level/Data/PSpline.h"
#include "level/LevelWriter.h"
#include "Platform/System/AtomicFile.h"
#include "Platform/System/PathResolver.h"
#include "Platform/System/Rand.h"
#include "Render/PDisplayAdapter.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderObject.h"

namespace {

constexpr float PI = 3.141592654f;
constexpr float RING_LENGTH = 3000.0f;
constexpr int RING_POINTS = 96;
constexpr int OBJECT_RECORDS = 5000;

D3DXVECTOR3 OnCircle(float radius, float angle) {
    return D3DXVECTOR3(radius * std::cos(angle), radius * std::sin(angle), 0.0f);
}

// The radius of the circle whose polygon of RING_POINTS corners is 3 km round.
float RingRadius() { return RING_LENGTH / (2.0f * RING_POINTS * std::sin(PI / RING_POINTS)); }

CPLevelSplineRecord Ring() {
    const float radius = RingRadius();
    CPLevelSplineRecord record;
    record.name = "path";
    for (int i = 0; i < RING_POINTS; ++i) {
        const D3DXVECTOR3 a = OnCircle(radius, 2.0f * PI * static_cast<float>(i) / RING_POINTS);
        const D3DXVECTOR3 b = OnCircle(radius, 2.0f * PI * static_cast<float>(i + 1) / RING_POINTS);
        const D3DXVECTOR3 step = (b - a) / 3.0f;
        record.segments.push_back({a, a + step, b - step, b});
    }
    return record;
}

void BM_ClosestPoint(benchmark::State& state) {
    const float range = static_cast<float>(state.range(0));
    CPRef<CPSpline> spline(new CPSpline());
    spline->Build(Ring());
    std::vector<CPLine*> nodes;
    for (CPLine* node = spline->GetFirstNode(); nodes.empty() || node != spline->GetFirstNode(); node = node->next)
        nodes.push_back(node);

    // A frame's worth of movement at about 150 km/h, weaving 4 units either side of the line.
    const float radius = RING_LENGTH / (2.0f * PI);
    const float step = 0.7f / radius;
    CPLine* node = spline->GetFirstNode();
    float angle = 0.0f;
    std::int64_t queries = 0;
    std::int64_t mismatches = 0;
    double walkSeconds = 0.0;
    double scanSeconds = 0.0;
    for (auto _ : state) {
        angle += step;
        const D3DXVECTOR3 car = OnCircle(radius + 4.0f * std::sin(angle * 40.0f), angle);
        float side = range;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 64; ++i) {
            side = range;
            benchmark::DoNotOptimize(spline->GetClosestPoint(car, side, 0, node));
        }
        walkSeconds += TimeSince(start);

        start = std::chrono::steady_clock::now();
        CPLine* nearest = nullptr;
        for (int i = 0; i < 64; ++i) {
            float best = 1e30f;
            for (CPLine* candidate : nodes) {
                const float dx = candidate->centre.x - car.x;
                const float dy = candidate->centre.y - car.y;
                if (dx * dx + dy * dy < best) {
                    best = dx * dx + dy * dy;
                    nearest = candidate;
                }
            }
            benchmark::DoNotOptimize(nearest);
        }
        scanSeconds += TimeSince(start);
        queries += 64;
        mismatches += node != nearest;
    }
    CollectGarbage();
    state.counters["walk_ns"] = walkSeconds * 1e9 / static_cast<double>(queries);
    state.counters["scan_ns"] = scanSeconds * 1e9 / static_cast<double>(queries);
    state.counters["walk_vs_scan"] = walkSeconds / scanSeconds;
    state.counters["nodes"] = static_cast<double>(nodes.size());
    state.counters["answers_off_scan"] = static_cast<double>(mismatches);
}
BENCHMARK(BM_ClosestPoint)->Arg(20)->Arg(40)->Arg(200)->Unit(benchmark::kNanosecond)->MinTime(1.0);

std::string WriteLevel() {
    const char* const names[] = {"tree12", "checkpoint3,15.5", "chk7_gate", "src_north2", "house_a",
                                 "arrow_blue", "lamp_post4", "barrel", "hit", "fence_long17"};
    CPLevelFileData file;
    file.lightCount = 1;
    for (int i = 0; i < OBJECT_RECORDS; ++i) {
        CPLevelObjectRecord object;
        object.name = names[i % 10];
        object.position = D3DXVECTOR3(static_cast<float>(i % 300) * 10.0f - 1500.0f,
                                      static_cast<float>(i / 300) * 10.0f - 1500.0f, 0.0f);
        object.rotation = D3DXQUATERNION(0.0f, 0.0f, 0.3826834f, 0.9238795f);
        object.scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
        file.objects.push_back(object);
    }
    file.splines.push_back(Ring());
    std::vector<std::uint8_t> bytes;
    CLevelWriter writer;
    if (!writer.Write(file, &bytes))
        std::abort();
    std::error_code error;
    const std::filesystem::path root = std::filesystem::temp_directory_path(error) / "quellrun-levelbench";
    std::filesystem::create_directories(root / "Data" / "Levels", error);
    if (!WriteFileAtomic((root / "Data" / "Levels" / "bench.lvl").string(), bytes.data(), bytes.size()))
        std::abort();
    return root.string();
}

void BM_ReadLevelFile(benchmark::State& state) {
    static const std::string root = WriteLevel();
    if (state.range(0) == 1) {
        // Lasts for the rest of the process, so the warm run comes last.
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
    }
    SetPathRoot(root);
    double fileSeconds = 0.0;
    double readSeconds = 0.0;
    double layoutSeconds = 0.0;
    std::int64_t files = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        CPInputFile bytes(CPLevelFile::MakePath("bench"));
        if (bytes.Load() != S_OK) {
            state.SkipWithError("cannot load the fixture");
            break;
        }
        fileSeconds += TimeSince(start);

        start = std::chrono::steady_clock::now();
        CPLevelFileData file;
        if (!CPLevelFile::Load("bench", &file) || file.objects.size() != OBJECT_RECORDS) {
            state.SkipWithError("the fixture did not read");
            break;
        }
        readSeconds += TimeSince(start);

        start = std::chrono::steady_clock::now();
        const CPLevelLayout layout = CPLevelLayout::Make(file, {});
        benchmark::DoNotOptimize(layout.objects.data());
        layoutSeconds += TimeSince(start);
        ++files;
    }
    SetPathRoot("");
    state.counters["file_ms"] = fileSeconds * 1e3 / static_cast<double>(files);
    state.counters["load_and_read_ms"] = readSeconds * 1e3 / static_cast<double>(files);
    state.counters["read_vs_file"] = readSeconds / fileSeconds;
    state.counters["layout_ms"] = layoutSeconds * 1e3 / static_cast<double>(files);
}
BENCHMARK(BM_ReadLevelFile)->ArgName("warm_heap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

constexpr int TREE_OBJECTS = 5000;

// Static objects 2 x 2 x 4, each with its own mesh, at random places over the 3 km level or,
// isRoadside, 8 to 40 units either side of the ring.
std::vector<CPRef<CPGameObject>> StaticObjects(bool isRoadside = false) {
    QrSrand(7);
    std::vector<CPRef<CPGameObject>> objects;
    for (int i = 0; i < TREE_OBJECTS; ++i) {
        CPRef<CPGameObject> object = new CPGameObject("house");
        CPRef<CPRenderObject> mesh = new CPRenderObject(object.Get());
        mesh->GetVertices().resize(24);
        mesh->GetIndices().resize(36);
        object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(mesh));
        object->GetOwnBox().SetHalfSize(D3DXVECTOR3(1.0f, 1.0f, 2.0f));
        if (isRoadside) {
            const float angle = 2.0f * PI * static_cast<float>(QrRand() % 10000) / 10000.0f;
            const float side = static_cast<float>(8 + QrRand() % 33) * (QrRand() % 2 ? 1.0f : -1.0f);
            object->SetPosition(OnCircle(RingRadius() + side, angle));
        } else {
            object->SetPosition(D3DXVECTOR3(static_cast<float>(QrRand() % 3000) - 1500.0f,
                                            static_cast<float>(QrRand() % 3000) - 1500.0f, 0.0f));
        }
        object->UpdateTransforms();
        objects.push_back(object);
    }
    return objects;
}

void BM_TreeInsertBuild(benchmark::State& state) {
    const std::vector<CPRef<CPGameObject>> objects = StaticObjects();
    double treeSeconds = 0.0;
    double baselineSeconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::vector<CPRef<CPGameObject>> collected;
        for (const CPRef<CPGameObject>& object : objects)
            object->CollectObjects(collected);
        benchmark::DoNotOptimize(collected.data());
        baselineSeconds += TimeSince(start);

        start = std::chrono::steady_clock::now();
        CPRef<CPLevelBranch> root = new CPLevelBranch();
        root->Insert(objects);
        root->Build(0);
        benchmark::DoNotOptimize(root.Get());
        treeSeconds += TimeSince(start);
        root = nullptr;
        collected.clear();
        CollectGarbage();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["insert_build_ms"] = treeSeconds * 1e3 / runs;
    state.counters["vs_collect"] = treeSeconds / baselineSeconds;
}
BENCHMARK(BM_TreeInsertBuild)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CullVisit(benchmark::State& state) {
    const std::vector<CPRef<CPGameObject>> objects = StaticObjects(state.range(0) == 1);
    CPRef<CPRender> render = new CPRender([] { return std::unique_ptr<CPDisplayAdapter>(); });
    CPRef<CPLevelBranch> root = new CPLevelBranch();
    root->Insert(objects);
    root->Build(0);
    CPPerspectiveCamera camera;
    camera.SetUp(D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    camera.SetFieldOfView(1.5707964f);
    camera.SetNear(1.0f);
    camera.SetFar(200.0f);
    camera.SetProjectionDirty();
    // A frame's worth of the ring at about 150 km/h; the camera 6 behind the car and 3 above.
    const float radius = RingRadius();
    const float step = 0.7f / radius;
    float angle = 0.0f;
    // The first walk also makes the tree's index.
    camera.SetEye(D3DXVECTOR3(radius, -6.0f, 3.0f));
    camera.SetLookAt(D3DXVECTOR3(radius, 0.0f, 1.0f));
    camera.SetViewDirty();
    camera.Update();
    const auto firstStart = std::chrono::steady_clock::now();
    root->CullVisit(camera, 0);
    state.counters["first_walk_ms"] = TimeSince<std::milli>(firstStart);
    double walkSeconds = 0.0;
    double scanSeconds = 0.0;
    std::int64_t queued = 0;
    std::int64_t seen = 0;
    for (auto _ : state) {
        angle += step;
        const D3DXVECTOR3 car = OnCircle(radius, angle);
        const D3DXVECTOR3 heading(-std::sin(angle), std::cos(angle), 0.0f);
        camera.SetEye(car - heading * 6.0f + D3DXVECTOR3(0.0f, 0.0f, 3.0f));
        camera.SetLookAt(car + D3DXVECTOR3(0.0f, 0.0f, 1.0f));
        camera.SetViewDirty();
        camera.Update();

        auto start = std::chrono::steady_clock::now();
        render->SetQueuedObjectCount(0);
        root->CullVisit(camera, 0);
        walkSeconds += TimeSince(start);
        queued += render->GetQueuedObjectCount();

        start = std::chrono::steady_clock::now();
        int inFrustum = 0;
        for (const CPRef<CPGameObject>& object : objects) {
            const CPAxisBox& box = object->GetVisibilityBox();
            inFrustum += camera.IsBoxInFrustum(box.min, box.max) ? 1 : 0;
        }
        benchmark::DoNotOptimize(inFrustum);
        scanSeconds += TimeSince(start);
        seen += inFrustum;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["walk_us"] = walkSeconds * 1e6 / runs;
    state.counters["scan_us"] = scanSeconds * 1e6 / runs;
    state.counters["vs_scan"] = walkSeconds / scanSeconds;
    state.counters["queued"] = static_cast<double>(queued) / runs;
    state.counters["in_frustum"] = static_cast<double>(seen) / runs;
}
BENCHMARK(BM_CullVisit)->ArgName("roadside")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}

BENCHMARK_MAIN();
