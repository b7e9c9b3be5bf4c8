// One frame of particles: 200 particle systems, each emitting one particle every 0.05 s into one
// of ten types (plain fading, colour keys, a 4x4 atlas, turning debris), each particle living
// 5 s, so that about 20,000 particles are live; frames of 0.05 s. A frame is the systems'
// updates, the particles manager's update (every particle advanced, the ten types queued) and
// the renderer's frame on the recording device, which writes every quad into the shared buffers.
// The baseline, in the same run: the same frame of ten plain meshes holding the same number of
// vertices, queued and written by the same renderer. Reports milliseconds per frame, the live
// particle count and the ratio of the two frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PSettings.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/Gfx/GfxRecordingDevice.h"
#include "Platform/System/PathResolver.h"
#include "Platform/System/Rand.h"
#include "Render/PDisplayAdapter.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PParticleRenderObject.h"
#include "Render/PParticlesManager.h"
#include "Render/PParticleSystem.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderObject.h"
#include "RenderBenchSupport.h"

namespace {

constexpr int TYPE_COUNT = 10;
constexpr int SYSTEM_COUNT = 200;
constexpr float FRAME_SECONDS = 0.05f;

class CScene {
public:
    CScene() {
        g_screenWidth = 1024;
        g_screenHeight = 768;
        SetPathRoot(std::string(QUELLRUN_SOURCE_DIR) + "/data");
        m_library = std::make_unique<CPMaterialLibrary>();
        m_render = NewRecordingRender();
        if (!m_render->Start())
            return;
        m_camera = NewGroundCamera(D3DXVECTOR3(-60, 0, 20), D3DXVECTOR3(0, 0, 0));
        g_camera = m_camera.Get();

        m_particles = new CPParticlesManager();
        std::string stages;
        for (int t = 0; t < TYPE_COUNT; ++t) {
            SPParticleTypeDesc desc;
            desc.name = t == TYPE_COUNT - 1 ? "derbis" : "type" + std::to_string(t);
            desc.layerKey = 22 + t;
            if (t >= 4 && t < 6)
                desc.colourKeys = {{0, 1, 1, 0.5f, 0.5f}, {1, 1, 0.5f, 0, 1}, {0, 0.2f, 0.2f, 0.2f, 3}};
            if (t >= 6 && t < 8)
                desc.columns = desc.rows = 4;
            CPRef<CPParticleRenderObject> type = new CPParticleRenderObject();
            type->SetType(desc);
            type->SetMaterial(m_library->GetMaterial(desc.layerKey, "simple.fx", {}));
            m_particles->AddType(desc.name, type);
            // Lifetime 5, size 0.5 growing 0.3, fading, speed 4 in a 40-degree cone up, falling.
            stages += "stage" + std::to_string(t) + " " + desc.name + " 5 0.5 0.3 1 4 40 0 0 1 0 0 -2 0.5 0.5 0\n";
        }
        m_particles->GetTables().ReadSystems(stages.data(), stages.size());
        for (int s = 0; s < SYSTEM_COUNT; ++s) {
            CPRef<CPGameObject> owner = new CPGameObject("fire");
            owner->SetPosition(D3DXVECTOR3(static_cast<float>(s % 20) * 4.0f - 40.0f,
                                           static_cast<float>(s / 20) * 4.0f - 20.0f, 0.0f));
            owner->UpdateTransforms();
            CPRef<CPParticleSystem> system = new CPParticleSystem(owner.Get(), {"stage" + std::to_string(s % TYPE_COUNT)});
            system->SetEmitInterval(FRAME_SECONDS);
            owner->SetRepresentation(CPGameObject::REPRESENTATION_PARTICLE_SYSTEM, CPRef<CPObject>(system.Get()));
            system->Start();
            m_owners.push_back(owner);
            m_systems.push_back(system);
        }

        // The baseline: ten meshes of 8,000 vertices and 12,000 indices each.
        for (int t = 0; t < TYPE_COUNT; ++t) {
            CPRef<CPRenderObject> mesh = new CPRenderObject(nullptr);
            mesh->GetVertices().resize(8000);
            mesh->GetWorldVertices().resize(8000);
            for (int q = 0; q < 2000; ++q)
                for (uint16_t i : {0, 2, 1, 0, 3, 2})
                    mesh->GetIndices().push_back(static_cast<uint16_t>(4 * q + i));
            mesh->SetMaterial(m_library->GetMaterial(22 + t, "simple.fx", {}));
            m_meshes.push_back(mesh);
        }
        m_isReady = true;
    }
    ~CScene() {
        g_camera = nullptr;
        m_systems.clear();
        m_owners.clear();
        m_meshes.clear();
        m_particles = nullptr;
        StopRender(m_render, m_library);
        SetPathRoot("");
    }

    bool IsReady() const { return m_isReady; }
    int LiveParticles() const {
        int count = 0;
        for (const auto& type : m_particles->GetLiveTypes())
            count += static_cast<int>(type->GetParticles().size());
        return count;
    }
    void ParticleFrame() {
        for (const auto& system : m_systems)
            system->Update();
        m_particles->Update();
        m_render->Update();
    }
    void BaselineFrame() {
        CPRef<CPRenderBlock> block = m_render->GetRenderBlock();
        for (const auto& mesh : m_meshes)
            block->AddParticleObject(mesh);
        m_render->Update();
    }

private:
    std::unique_ptr<CPMaterialLibrary> m_library;
    CPRef<CPRender> m_render;
    CPRef<CPPerspectiveCamera> m_camera;
    CPRef<CPParticlesManager> m_particles;
    std::vector<CPRef<CPGameObject>> m_owners;
    std::vector<CPRef<CPParticleSystem>> m_systems;
    std::vector<CPRef<CPRenderObject>> m_meshes;
    bool m_isReady = false;
};

void BM_Particles20000(benchmark::State& state) {
    QrSrand(1);
    g_deltaTime = FRAME_SECONDS;
    CScene scene;
    if (!scene.IsReady()) {
        state.SkipWithError("the renderer did not start");
        return;
    }
    // Until the oldest particles die as fast as new ones come: a steady 20,000.
    for (int frame = 0; frame < 110; ++frame)
        scene.ParticleFrame();
    double particleMs = 0.0, baseMs = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        scene.ParticleFrame();
        particleMs += TimeSince<std::milli>(start);
        start = std::chrono::steady_clock::now();
        scene.BaselineFrame();
        baseMs += TimeSince<std::milli>(start);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["particles"] = scene.LiveParticles();
    state.counters["frame_ms"] = particleMs / frames;
    state.counters["plain_meshes_ms"] = baseMs / frames;
    state.counters["frame_vs_plain"] = particleMs / baseMs;
}

}  // namespace

BENCHMARK(BM_Particles20000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_MAIN();
