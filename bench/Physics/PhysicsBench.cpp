// One physics frame (two steps of 1/60 s, as a frame at 60 frames per second makes) of 40 loose
// boxes resting on a terrain of 10,000 triangles that reaches the simulator only through the
// terrain query, and the same with 6 car-like bodies besides (four wheel sensors, a spring
// controller). The baseline, run first in the same process, is the 40 boxes on a terrain of two
// large triangles: the others report their time as a ratio to it, which holds better than the
// absolute figures on a busy machine.
// Reports microseconds per frame and the allocations per frame, of the physics library and of
// everything else (operator new), counted once the scene has settled: 0 but for the rare growth
// of Bullet's containers when bodies meet in a new way (an island or pair count above any
// before), which stops once they have seen the scene's peak.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "AllocationCount.h"
#include "Platform/Physics/PControllerCallback.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/Physics/PhysSimulator.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;
constexpr float CELL = 6.0f;
constexpr int CANDIDATE_ROOM = 1000;

// A flat road of 100 x 200 units in quads of two triangles (50 x 100 quads of 2 units: 10,000
// triangles, or one quad for the baseline) over a grid of 6-unit cells like the game's; the
// query hands a body the triangles of the cells under its box.
class CTerrain {
public:
    explicit CTerrain(bool isDense) {
        const int columns = isDense ? 50 : 1, rows = isDense ? 100 : 1;
        for (int j = 0; j <= rows; ++j) {
            for (int i = 0; i <= columns; ++i)
                m_vertices.push_back({float(i) * 100.0f / float(columns), float(j) * 200.0f / float(rows), 0.0f});
        }
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < columns; ++i) {
                const int a = j * (columns + 1) + i, b = a + 1, c = a + columns + 1, d = c + 1;
                AddTriangle(a, b, d);
                AddTriangle(a, d, c);
            }
        }
        m_cellsX = int(std::ceil(100.0f / CELL)) + 1;
        m_cellsY = int(std::ceil(200.0f / CELL)) + 1;
        m_cells.resize(size_t(m_cellsX * m_cellsY));
        for (int t = 0; t < int(m_triangles.size()); ++t) {
            D3DXVECTOR3 min = m_vertices[size_t(m_triangles[size_t(t)].indices[0])], max = min;
            for (int corner = 1; corner < 3; ++corner) {
                const D3DXVECTOR3& v = m_vertices[size_t(m_triangles[size_t(t)].indices[corner])];
                min = {std::min(min.x, v.x), std::min(min.y, v.y), 0.0f};
                max = {std::max(max.x, v.x), std::max(max.y, v.y), 0.0f};
            }
            for (int cy = CellY(min.y); cy <= CellY(max.y); ++cy)
                for (int cx = CellX(min.x); cx <= CellX(max.x); ++cx)
                    m_cells[size_t(cy * m_cellsX + cx)].push_back(t);
        }
    }

    int TriangleCount() const { return int(m_triangles.size()); }

    void Query(const D3DXVECTOR3& min, const D3DXVECTOR3& max, CPhysBody* body, SPhysTerrainCandidates* out) {
        std::vector<int32_t>& buffer = *static_cast<std::vector<int32_t>*>(body->GetUserData());
        buffer.clear();
        for (int cy = CellY(min.y); cy <= CellY(max.y); ++cy) {
            for (int cx = CellX(min.x); cx <= CellX(max.x); ++cx) {
                const std::vector<int32_t>& cell = m_cells[size_t(cy * m_cellsX + cx)];
                if (buffer.size() + cell.size() >= size_t(CANDIDATE_ROOM))
                    goto done;
                buffer.insert(buffer.end(), cell.begin(), cell.end());
            }
        }
    done:
        out->candidates = buffer.data();
        out->candidateCount = int(buffer.size());
        out->triangles = m_triangles.data();
        out->triangleCount = int(m_triangles.size());
        out->vertices = m_vertices.data();
        out->vertexCount = int(m_vertices.size());
    }

private:
    void AddTriangle(int a, int b, int c) {
        SPhysTriangle triangle;
        triangle.indices[0] = a, triangle.indices[1] = b, triangle.indices[2] = c;
        m_triangles.push_back(triangle);
    }
    int CellX(float x) const { return std::clamp(int(x / CELL), 0, m_cellsX - 1); }
    int CellY(float y) const { return std::clamp(int(y / CELL), 0, m_cellsY - 1); }

    std::vector<D3DXVECTOR3> m_vertices;
    std::vector<SPhysTriangle> m_triangles;
    std::vector<std::vector<int32_t>> m_cells;
    int m_cellsX = 0, m_cellsY = 0;
};

// Four wheel sensors carrying the body on springs with dampers, as a car's controller does.
class CSpringCar : public CPControllerCallback {
public:
    void OnPhysicsStep(CPhysController* controller, float) override {
        CPhysBody* body = controller->GetRigidBody();
        const D3DXMATRIX m = body->GetTransform();
        D3DXVECTOR3 force, torque;
        for (int i = 0; i < body->GetSensorCount(); ++i) {
            const CPhysSensor* sensor = body->GetSensor(i);
            if (sensor->GetDetectDepth() <= 0.0f)
                continue;
            const D3DXVECTOR3 p = sensor->GetLinePos();
            const D3DXVECTOR3 arm = {p.x * m._11 + p.y * m._21 + p.z * m._31, p.x * m._12 + p.y * m._22 + p.z * m._32,
                                     p.x * m._13 + p.y * m._23 + p.z * m._33};
            const D3DXVECTOR3 n = sensor->GetDetectNormal();
            const float along = body->GetVelocityAtPoint(arm).z;
            const D3DXVECTOR3 f = n * (sensor->GetDetectDepth() * 150.0f) - D3DXVECTOR3(0.0f, 0.0f, along * 15.0f);
            force += f;
            torque += D3DXVECTOR3(arm.y * f.z - arm.z * f.y, arm.z * f.x - arm.x * f.z, arm.x * f.y - arm.y * f.x);
        }
        controller->SetControllerForce(force);
        controller->SetControllerTorque(torque);
    }
};

struct SScene {
    CTerrain terrain;
    std::unique_ptr<CPhysSimulator> simulator = CPhysSimulator::CreateBullet(SPhysSizes(), {0.0f, 0.0f, -8.0f});
    std::vector<std::unique_ptr<std::vector<int32_t>>> buffers;
    CSpringCar car;

    CPhysBody* Add(const D3DXVECTOR3& sizes, float mass, const D3DXVECTOR3& position, int material) {
        CPhysBody* body = simulator->CreateRigidBody();
        CPhysGeometry* geometry = body->AddGeometry();
        geometry->SetBoxSize(sizes);
        geometry->SetMaterialIndex(material);
        body->SetMass(mass);
        body->SetInertiaTensor(PhysBoxInertia(sizes, mass));
        body->SetPosition(position);
        buffers.push_back(std::make_unique<std::vector<int32_t>>());
        buffers.back()->reserve(CANDIDATE_ROOM);
        body->SetUserData(buffers.back().get());
        return body;
    }

    SScene(bool isDense, int cars) : terrain(isDense) {
        for (int m = 0; m <= 5; ++m)
            simulator->SetMaterial(m, 0.0f, 0.0f);
        simulator->SetCollisionResponse(0, PHYS_TERRAIN_COLLISION_ID, EPhysResponse::IMPULSE_AND_CALLBACK);
        simulator->SetCollisionResponse(0, 0, EPhysResponse::IMPULSE_AND_CALLBACK);
        simulator->SetTerrainQuery([this](const D3DXVECTOR3& min, const D3DXVECTOR3& max, CPhysBody* body,
                                          SPhysTerrainCandidates* out) { terrain.Query(min, max, body, out); });
        simulator->SetContactHandler([](const SPhysContact&) {});
        for (int i = 0; i < 40; ++i)
            Add({1.0f, 1.0f, 1.0f}, 1.0f, {10.0f + float(i % 8) * 4.0f, 20.0f + float(i / 8) * 6.0f, 1.5f}, 2);
        for (int i = 0; i < cars; ++i) {
            CPhysBody* body = Add({1.8f, 4.0f, 1.0f}, 10.0f, {30.0f + float(i) * 8.0f, 120.0f, 1.5f}, 1);
            for (int w = 0; w < 4; ++w) {
                const D3DXVECTOR3 start = {w % 2 ? 0.9f : -0.9f, w < 2 ? -1.5f : 1.5f, 0.0f};
                body->AddSensor()->SetLineSensor(start, {0.0f, 0.0f, -1.5f});
            }
            body->UpdateBoundingInfo();
            body->AddController(&car, 0);
        }
        // Let everything land and settle.
        for (int i = 0; i < 300; ++i)
            simulator->Advance(STEP);
    }
};

double g_baselineSeconds = 0.0;   // per frame, set by the baseline

void RunFrames(benchmark::State& state, bool isDense, int cars) {
    // Built once: the library runs a benchmark function several times while it sizes the run.
    static std::unique_ptr<SScene> scenes[2][7];
    std::unique_ptr<SScene>& slot = scenes[isDense][cars];
    if (!slot)
        slot = std::make_unique<SScene>(isDense, cars);
    SScene& scene = *slot;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scene.simulator->Advance(STEP);
        scene.simulator->Advance(STEP);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           double(state.iterations());
    if (!isDense)
        g_baselineSeconds = seconds;
    else if (g_baselineSeconds > 0.0)
        state.counters["ratioToBaseline"] = seconds / g_baselineSeconds;

    // Allocations over 120 more frames, counted outside the library's loop (which allocates).
    constexpr int FRAMES = 120;
    const uint64_t libraryBefore = CPhysSimulator::GetLibraryAllocationCount();
    const uint64_t newBefore = NewCount();
    for (int i = 0; i < 2 * FRAMES; ++i)
        scene.simulator->Advance(STEP);
    const uint64_t libraryAllocations = CPhysSimulator::GetLibraryAllocationCount() - libraryBefore;
    const uint64_t newAllocations = NewCount() - newBefore;
    state.counters["libraryAllocsPerFrame"] = double(libraryAllocations) / FRAMES;
    state.counters["newPerFrame"] = double(newAllocations) / FRAMES;
    state.counters["triangles"] = scene.terrain.TriangleCount();
}

void BM_BaselineFortyBoxesOnTwoTriangles(benchmark::State& state) {
    RunFrames(state, false, 0);
}

void BM_FortyBoxes(benchmark::State& state) {
    RunFrames(state, true, 0);
}

void BM_FortyBoxesAndSixCars(benchmark::State& state) {
    RunFrames(state, true, 6);
}

}

BENCHMARK(BM_BaselineFortyBoxesOnTwoTriangles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FortyBoxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FortyBoxesAndSixCars)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
