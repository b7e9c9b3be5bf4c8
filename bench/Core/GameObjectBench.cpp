// Game-object costs: the transform update of a 10,000-node tree with one box per node, one ray
// against 1,000 boxed roots, and copying a 50-node template with mesh representations.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PRayQuery.h"
#include "Render/PRenderObject.h"

namespace {

using ObjectRef = CPRef<CPGameObject>;

ObjectRef Boxed(const std::string& name, const D3DXVECTOR3& position) {
    ObjectRef object = new CPGameObject(name);
    object->AddCollisionBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0.5f, 0.5f, 0.5f)));
    object->GetOwnBox().SetHalfSize(D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    object->SetPosition(position);
    return object;
}

// A root, 99 groups and 100 leaves under each: 10,000 nodes.
void BM_UpdateTransforms10000(benchmark::State& state) {
    ObjectRef root = Boxed("root", D3DXVECTOR3(0, 0, 0));
    for (int g = 0; g < 99; ++g) {
        ObjectRef group = Boxed("group" + std::to_string(g), D3DXVECTOR3(static_cast<float>(g), 0, 0));
        for (int l = 0; l < 100; ++l)
            group->AddChild(Boxed("leaf" + std::to_string(l), D3DXVECTOR3(0, static_cast<float>(l), 1)));
        root->AddChild(group);
    }
    float x = 0.0f;
    for (auto _ : state) {
        root->SetPosition(D3DXVECTOR3(x, 0, 0));
        root->UpdateTransforms();
        x += 0.01f;
        benchmark::DoNotOptimize(root->GetCollisionBox());
    }
}
BENCHMARK(BM_UpdateTransforms10000)->Unit(benchmark::kMillisecond);

// 1,000 roots on a 40 x 25 grid; the ray runs diagonally above them and comes down through
// the last ones.
void BM_RayAgainst1000Roots(benchmark::State& state) {
    std::vector<ObjectRef> roots;
    for (int i = 0; i < 1000; ++i) {
        ObjectRef root = Boxed("root", D3DXVECTOR3(static_cast<float>(i % 40) * 2.0f, static_cast<float>(i / 40) * 2.0f, 0));
        root->UpdateTransforms();
        roots.push_back(root);
    }
    D3DXVECTOR3 direction(78.0f, 48.0f, -10.0f);
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    direction = direction * (1.0f / length);
    int hits = 0;
    for (auto _ : state) {
        CPRayQuery query;
        query.origin = D3DXVECTOR3(0, 0, 10);
        query.direction = direction;
        query.distance = length + 1.0f;
        for (const ObjectRef& root : roots)
            root->IntersectRay(query);
        hits += query.hitObject ? 1 : 0;
    }
    state.counters["hit"] = hits > 0 ? 1 : 0;
}
BENCHMARK(BM_RayAgainst1000Roots)->Unit(benchmark::kMicrosecond);

// A template of 50 nodes (a root, 7 parts, 6 pieces under each), each with a 24-vertex mesh and
// a collision box.
void BM_CopyFrom50(benchmark::State& state) {
    auto node = [](const std::string& name, float x) {
        ObjectRef object = Boxed(name, D3DXVECTOR3(x, 0, 0));
        CPRef<CPRenderObject> mesh = new CPRenderObject(object.Get());
        mesh->GetVertices().resize(24);
        mesh->GetWorldVertices().resize(24);
        mesh->GetIndices().resize(36);
        object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, mesh);
        return object;
    };
    ObjectRef source = node("template", 0);
    for (int p = 0; p < 7; ++p) {
        ObjectRef part = node("part" + std::to_string(p), static_cast<float>(p));
        for (int q = 0; q < 6; ++q)
            part->AddChild(node("piece" + std::to_string(q), static_cast<float>(q)));
        source->AddChild(part);
    }
    source->UpdateTransforms();
    for (auto _ : state) {
        ObjectRef copy = new CPGameObject("template");
        copy->CopyFrom(source);
        benchmark::DoNotOptimize(copy.Get());
        state.PauseTiming();
        copy = nullptr;
        CollectGarbage();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyFrom50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
