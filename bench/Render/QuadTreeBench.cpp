// The scene quadtree of a level: 10,000 objects (a small mesh each, over 20 materials) spread
// over 2 x 2 km, `quadlevels` 4 (256 leaves), the camera near the ground in the middle looking
// along the level, `distance` 200. Each iteration runs QueueVisible once and empties the render
// queue. The baseline, in the same run: the same objects without a tree, each tested against
// the frustum and the distance itself and queued when it passes. Reports microseconds per call,
// the objects queued, and the ratio of the tree to the baseline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Core/Base/PObject.h"
#include "Core/Base/PSettings.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/Gfx/GfxRecordingDevice.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/System/PathResolver.h"
#include "Render/PDisplayAdapter.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PQuadTreeNode.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderObject.h"
#include "RenderBenchSupport.h"

namespace {

constexpr int OBJECT_COUNT = 10000;
constexpr int MATERIAL_COUNT = 20;
constexpr float HALF_SIDE = 1000.0f;

class CScene {
public:
    CScene() {
        g_screenWidth = 1024;
        g_screenHeight = 768;
        g_quadlevels = 4;
        g_distance = 200;
        SetPathRoot(std::string(QUELLRUN_SOURCE_DIR) + "/data");
        m_library = std::make_unique<CPMaterialLibrary>();
        m_render = NewRecordingRender();
        if (!m_render->Start())
            return;
        m_block = m_render->GetRenderBlock();
        std::vector<CPRef<CPMaterial>> materials;
        for (int m = 0; m < MATERIAL_COUNT; ++m)
            materials.push_back(m_library->GetMaterial(20 + m, "simple.fx", {}));
        // A fixed scatter (a simple LCG), so every run sees the same level.
        unsigned state = 12345u;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
        };
        std::vector<CPGameObject*> objects;
        for (int i = 0; i < OBJECT_COUNT; ++i) {
            CPRef<CPGameObject> object = new CPGameObject("prop");
            CPRef<CPRenderObject> mesh = new CPRenderObject(object.Get());
            mesh->GetVertices().resize(4);
            mesh->GetWorldVertices().resize(4);
            mesh->GetIndices() = {0, 1, 2, 2, 1, 3};
            mesh->SetMaterial(materials[static_cast<size_t>(i % MATERIAL_COUNT)]);
            object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(mesh.Get()));
            object->SetShadowCaster(false);
            object->CopyBoundingBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(2, 2, 3)));
            object->SetPosition(D3DXVECTOR3((next() * 2.0f - 1.0f) * HALF_SIDE * 0.999f,
                                             (next() * 2.0f - 1.0f) * HALF_SIDE * 0.999f, 3.0f));
            object->UpdateTransforms();
            objects.push_back(object.Get());
            m_objects.push_back(object);
        }
        m_root = std::make_unique<CPQuadTreeNode>();
        m_root->SetBounds(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(HALF_SIDE, HALF_SIDE, 100));
        m_root->Build(objects, 0);

        m_camera = NewGroundCamera(D3DXVECTOR3(10, 20, 4), D3DXVECTOR3(110, 40, 2));
        m_isReady = true;
    }
    ~CScene() {
        m_root.reset();
        m_objects.clear();
        m_block = nullptr;
        StopRender(m_render, m_library);
        g_quadlevels = 0;
        SetPathRoot("");
    }

    bool IsReady() const { return m_isReady; }
    // The objects queued by the last call.
    int Queued() const { return m_render->GetQueuedObjectCount(); }
    void Tree() {
        m_render->SetQueuedObjectCount(0);
        m_root->QueueVisible(*m_camera);
        m_block->Clear();
    }
    void BruteForce() {
        const float limit = static_cast<float>(g_distance) * static_cast<float>(g_distance);
        for (const CPRef<CPGameObject>& object : m_objects) {
            const CPAxisBox& box = object->GetVisibilityBox();
            const D3DXVECTOR3 d = m_camera->GetEye() - box.centre;
            if (D3DXVec3LengthSq(&d) < limit && m_camera->IsBoxInFrustum(box.min, box.max))
                m_block->AddObjectTree(object);
        }
        m_block->Clear();
    }

private:
    std::unique_ptr<CPMaterialLibrary> m_library;
    CPRef<CPRender> m_render;
    CPRef<CPRenderBlock> m_block;
    CPRef<CPPerspectiveCamera> m_camera;
    std::vector<CPRef<CPGameObject>> m_objects;
    std::unique_ptr<CPQuadTreeNode> m_root;
    bool m_isReady = false;
};

void BM_QueueVisible10000(benchmark::State& state) {
    CScene scene;
    if (!scene.IsReady()) {
        state.SkipWithError("the renderer did not start");
        return;
    }
    scene.Tree();
    scene.BruteForce();
    double treeUs = 0.0, bruteUs = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        scene.Tree();
        treeUs += TimeSince<std::micro>(start);
        start = std::chrono::steady_clock::now();
        scene.BruteForce();
        bruteUs += TimeSince<std::micro>(start);
    }
    scene.Tree();
    const double calls = static_cast<double>(state.iterations());
    state.counters["queued"] = scene.Queued();
    state.counters["tree_us"] = treeUs / calls;
    state.counters["per_object_us"] = bruteUs / calls;
    state.counters["tree_vs_per_object"] = treeUs / bruteUs;
}

}  // namespace

BENCHMARK(BM_QueueVisible10000)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_MAIN();
