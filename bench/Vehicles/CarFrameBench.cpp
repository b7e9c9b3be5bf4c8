// The cars' share of a race frame: six cars (the player's and five computer cars) each updated
// once with a bonus list of 50 entries that none of them touches, each drawn through a view that
// sees them all, with its shadow rebuilt on the terrain, and 100 contacts through the collision
// handler (grazes between the player's car and the computer cars, which spark and run the
// ramming tests, and contacts between computer cars). Particle requests go to a counter, the
// simulation is the recording one (no simulator time is measured), and no scripts run.
// The baseline, timed in the same process, is the least every game object costs a frame: the
// six cars' transform update. Allocations per frame are counted over 120 frames.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../Physics/AllocationCount.h"
#include "BenchBaseline.h"
#include "BenchRoad.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PSettings.h"
#include "Core/GameObject/PPhysicData.h"
#include "Level/Data/PGameData.h"
#include "Level/Data/PLevelFile.h"
#include "Level/Race/PLevel.h"
#include "mesh/MeshSourceReader.h"
#include "mesh/MeshWriter.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/Physics/PhysRecordingSimulator.h"
#include "Platform/Physics/PhysTypes.h"
#include "Platform/System/PathResolver.h"
#include "Render/PParticleEmission.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderObjectLibrary.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PCollisionCallback.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCar.h"

namespace {

// A queue that takes everything and keeps nothing: the frame's cost without the renderer's.
class CDiscardingQueue : public CPRenderBlock {
public:
    void AddObject(const CPRef<CPGameObject>&) override { ++queued; }
    void AddObjectTree(const CPRef<CPGameObject>&) override { ++queued; }
    int queued = 0;
};

const char* const SHADOW_MESH = R"(format plain
v -1 -2 0
v 1 -2 0
v 1 2 0
v -1 2 0
node shadow
  f 1 2 3 4
end
)";

// A data folder holding the shadow model, removed with the scene.
struct SDataFolder {
    SDataFolder() {
        char pattern[] = "/tmp/quellrun-carbench-XXXXXX";
        path = mkdtemp(pattern);
        std::filesystem::create_directories(path + "/Data/Meshes");
        std::ofstream(path + "/Data/Meshes/shadow.rdf") << "geometry=shadow.bin\n";
        SMeshFile file;
        CMeshSourceReader reader;
        std::vector<std::uint8_t> bytes;
        if (reader.Read(SHADOW_MESH, &file) && CMeshWriter().Write(file, &bytes))
            std::ofstream(path + "/Data/Meshes/shadow.bin", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        SetPathRoot(path);
    }
    ~SDataFolder() {
        SetPathRoot("");
        std::filesystem::remove_all(path);
    }
    std::string path;
};

CPRef<CPPlayerCar> MakeCar(CPPhysics& physics, const D3DXVECTOR3& position, bool isPlayer) {
    CPRef<CPPlayerCar> car = new CPPlayerCar();
    CPRef<CPPhysicData> data = new CPPhysicData(car.Get());
    data->SetBoxBody(1.8f, 1.0f, 4.0f, 50.0f);
    data->AddBoxGeometry(D3DXVECTOR3(), D3DXQUATERNION(0, 0, 0, 1), 1.8f, 1.0f, 4.0f, 50.0f);
    car->SetPhysicData(data);
    for (const char* name : {"w0", "w1", "w2", "w3", "glass", "lflarerear", "rflarerear"})
        car->AddChild(CPRef<CPGameObject>(new CPGameObject(name)));
    car->CopyBoundingBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0.9f, 2.0f, 0.5f)));
    car->AddCollisionBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0.9f, 2.0f, 0.5f)));
    car->SetPosition(position);
    car->UpdateTransforms();
    physics.ActivateObject(car);
    physics.AddObject(car, 1, isPlayer ? 1 : 6);
    physics.CreateVehicle(car, isPlayer);
    car->SetPlayerDriven(isPlayer);
    car->SetCarKind(isPlayer ? CPPlayerCar::KIND_PLAYER | CPPlayerCar::KIND_DAY : CPPlayerCar::KIND_NIGHT);
    return car;
}

struct SScene {
    SDataFolder folder;
    CPRenderObjectLibrary library;
    CPPhysics physics;
    CPGameData gameData;
    CPLevel level;
    std::vector<CPRef<CPPlayerCar>> cars;
    CPRef<CDiscardingQueue> queue = new CDiscardingQueue();
    CPRef<CPPerspectiveCamera> view = new CPPerspectiveCamera();
    std::vector<SPhysContact> contacts;
    int particles = 0;

    SScene() {
        g_weightDiv = 1;
        physics.SetSimulatorFactory([] { return std::unique_ptr<CPhysSimulator>(new CPhysRecordingSimulator()); });
        physics.BuildTerrainGrid(FlatRoadMesh(50, 100, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 100.0f, 200.0f));
        physics.CreateSimulator();
        CPCar::SetParticleEmitter([this](const CPParticleEmission&) { ++particles; });

        // A path along the road.
        CPLevelSplineRecord path;
        path.name = "path";
        const D3DXVECTOR3 a(50, 0, 0), b(50, 200, 0);
        path.segments.push_back({a, a + (b - a) / 3.0f, b - (b - a) / 3.0f, b});
        CPLevelFileData file;
        file.splines.push_back(path);
        level.BuildSplines(file);
        level.SetRaceRunning(true);

        for (int i = 0; i < 6; ++i) {
            cars.push_back(MakeCar(physics, D3DXVECTOR3(30.0f + float(i) * 8.0f, 100.0f, 1.0f), i == 0));
            cars.back()->CreateShadow();
            int32_t* candidates = cars.back()->GetPhysicData()->GetCandidateBuffer();
            const CPAxisBox& box = cars.back()->GetVisibilityBox();
            const int count = physics.GetTerrain().Query(box.min, box.max, candidates, CPPhysicData::CANDIDATE_ROOM);
            cars.back()->GetPhysicData()->SetCandidateCount(count);
        }
        level.SetPlayerCar(cars[0].Get());

        // Pick-ups and faction objects all along the road, away from the cars.
        const char* parts[] = {"glow3", "glow2", "glow6", "glow4", "sphera", "portal_a", "v_bii", "", "", ""};
        const char* names[] = {"b", "b", "b", "b", "b", "b", "b", "bonus_remont", "light", "halo"};
        for (int i = 0; i < 50; ++i) {
            CPRef<CPGameObject> bonus = new CPGameObject(names[i % 10]);
            if (*parts[i % 10])
                bonus->AddChild(CPRef<CPGameObject>(new CPGameObject(parts[i % 10])));
            bonus->CopyBoundingBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1)));
            bonus->SetPosition(D3DXVECTOR3(10.0f + float(i % 10) * 8.0f, 20.0f + float(i / 10) * 12.0f, 1.0f));
            bonus->UpdateTransforms();
            gameData.AddBonus(bonus, 0);
        }

        view->SetEye(D3DXVECTOR3(50, 60, 20));
        view->SetLookAt(D3DXVECTOR3(50, 100, 0));
        view->SetUp(D3DXVECTOR3(0, 0, 1));
        view->SetFieldOfView(1.4f);
        view->SetNear(0.5f);
        view->SetFar(500.0f);
        view->SetViewDirty();
        view->SetProjectionDirty();
        view->Update();

        for (int i = 0; i < 100; ++i) {
            SPhysContact contact;
            const bool isPlayers = i % 2 == 0;
            CPPlayerCar* a = isPlayers ? cars[0].Get() : cars[1 + i % 5].Get();
            CPPlayerCar* b = cars[1 + (i + 1) % 5].Get();
            contact.bodyA = a->GetPhysicData()->GetRigidBody();
            contact.bodyB = b->GetPhysicData()->GetRigidBody();
            contact.materialA = isPlayers ? 1 : 6;
            contact.materialB = 6;
            contact.worldContactPointA = a->GetPosition();
            contact.worldContactPointB = b->GetPosition();
            contact.relativeVelocity = D3DXVECTOR3(8.0f, 1.0f, 0.0f);
            contacts.push_back(contact);
        }
        g_deltaTime = CPPhysics::STEP;
        // The first frames grow what keeps its room afterwards.
        for (int i = 0; i < 10; ++i)
            Frame();
    }
    ~SScene() { CPCar::SetParticleEmitter(nullptr); }

    void Frame() {
        g_frameEffectCount = 0;
        ++g_frameCount;
        g_totalTime += CPPhysics::STEP;
        for (const SPhysContact& contact : contacts)
            CollisionCallback(contact);
        for (const CPRef<CPPlayerCar>& car : cars)
            car->Update(CPPhysics::STEP);
        for (const CPRef<CPPlayerCar>& car : cars)
            car->Draw(queue.Get(), view.Get());
    }

    void Baseline() {
        for (const CPRef<CPPlayerCar>& car : cars) {
            car->SetPosition(car->GetPosition());
            car->UpdateTransforms();
        }
    }
};

void BM_CarFrame(benchmark::State& state) {
    static std::unique_ptr<SScene> scene;
    if (!scene)
        scene = std::make_unique<SScene>();
    for (auto _ : state)
        scene->Frame();
    ReportAgainstBaseline(state, "frame_us", [] { scene->Frame(); }, [] { scene->Baseline(); });

    constexpr int FRAMES = 120;
    const int queuedBefore = scene->queue->queued;
    const int particlesBefore = scene->particles;
    const std::uint64_t before = NewCount();
    for (int i = 0; i < FRAMES; ++i)
        scene->Frame();
    const std::uint64_t allocations = NewCount() - before;
    state.counters["newPerFrame"] = double(allocations) / FRAMES;
    state.counters["queuedPerFrame"] = double(scene->queue->queued - queuedBefore) / FRAMES;
    state.counters["particlesPerFrame"] = double(scene->particles - particlesBefore) / FRAMES;
}

}  // namespace

BENCHMARK(BM_CarFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
