// The mesh geometry readers on any bytes: the first byte picks the layout (plain, physics, or
// animated, the same bytes read as both files of an animated description), the rest is the file.
// A tree that is built must hold only indices within its vertices, and its animated objects
// must write exactly what they count.
#include <cstdint>
#include <string>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "Render/PAnimatedObject.h"
#include "Render/PAnimationCache.h"
#include "Render/PRenderObject.h"
#include "Render/PRenderObjectLibrary.h"
#include "RenderFuzzSupport.h"

namespace {

void Check(const CPRef<CPGameObject>& root) {
    std::vector<CPRef<CPGameObject>> objects;
    root->CollectObjects(objects);
    root->UpdateTransforms();
    for (const CPRef<CPGameObject>& object : objects) {
        if (auto* mesh = dynamic_cast<CPRenderObject*>(object->GetRepresentation())) {
            if (mesh->GetVertices().size() != mesh->GetWorldVertices().size())
                __builtin_trap();
            for (uint16_t index : mesh->GetIndices()) {
                if (index >= mesh->GetVertices().size())
                    __builtin_trap();
            }
        }
        if (auto* animated = dynamic_cast<CPAnimatedObject*>(object->GetRepresentation())) {
            for (double time : {0.0, 0.3, 7.9, 1e7}) {
                g_totalTime = time;
                std::vector<CPVertex> vertices(static_cast<size_t>(animated->GetVertexCount()));
                std::vector<uint16_t> indices(static_cast<size_t>(animated->GetIndexCount()));
                animated->FillVertices(vertices.data(), indices.data(), 0, 0);
                for (uint16_t index : indices) {
                    if (index >= vertices.size())
                        __builtin_trap();
                }
            }
            g_totalTime = 0.0;
        }
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CPAnimationCache cache;
    static CPRenderObjectLibrary library;
    static const bool isReady = [] {
        renderfuzz::DataFolder();
        renderfuzz::Put("Data/Meshes/plain.rdf", std::string("geometry=m.bin\n[m]\nvertexeffect=fade 1"));
        renderfuzz::Put("Data/Meshes/physics.rdf", std::string("geometry=m.p3d"));
        renderfuzz::Put("Data/Meshes/animated.rdf", std::string("geometry=anim;a,m.anm;b,m.anm"));
        return true;
    }();
    (void)isReady;
    if (size == 0)
        return 0;
    static const char* const files[3] = {"Data/Meshes/m.bin", "Data/Meshes/m.p3d", "Data/Meshes/m.anm"};
    static const char* const descriptions[3] = {"plain.rdf", "physics.rdf", "animated.rdf"};
    const int layout = data[0] % 3;
    if (!renderfuzz::Put(files[layout], data + 1, size - 1))
        return 0;
    CPRef<CPGameObject> root = library.LoadRenderObject(descriptions[layout], 0, false);
    if (root)
        Check(root);
    root = nullptr;
    CollectGarbage();
    return 0;
}
