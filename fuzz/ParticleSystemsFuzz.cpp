// Particles driven by outside data: the bytes are read as particle and spot types and as
// particle-system stages, and every line is also taken as the "psystem" entry of a description
// (under a root "root" with a child "body") and as a parameter line. The systems made run a few
// frames through the particles manager, and every live type writes its quads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PTextReader.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/System/Rand.h"
#include "Render/PBillboardList.h"
#include "Render/PParticleRenderObject.h"
#include "Render/PParticlesManager.h"
#include "Render/PParticleSystem.h"
#include "Render/PParticleSystemObject.h"

namespace {

// Larger inputs only repeat what smaller ones reach, more slowly.
constexpr size_t MAX_INPUT_BYTES = 4096;
constexpr int FRAME_COUNT = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MAX_INPUT_BYTES)
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    QrSrand(1);
    {
        CPRef<CPParticlesManager> manager = new CPParticlesManager();
        CPParticleTables& tables = manager->GetTables();
        tables.ReadTypes(text, size, false);
        tables.ReadSystems(text, size);
        for (const auto& [name, desc] : tables.GetTypes()) {
            CPRef<CPParticleRenderObject> type = new CPParticleRenderObject();
            type->SetType(desc);
            manager->AddType(name, type);
            SPParticleTypeDesc spot = desc;
            spot.isSpot = true;
            CPRef<CPParticleRenderObject> spots = new CPBillboardList();
            spots->SetType(spot);
            manager->AddType(name + "_spot", spots);
        }

        CPRef<CPGameObject> root = new CPGameObject("root");
        root->AddChild(new CPGameObject("body"));
        std::vector<CPRef<CPGameObject>> made;
        CPTextReader reader(text, size);
        std::string line;
        while (reader.ReadLine(line)) {
            AddParticleSystemEntry(root, line);
            made.push_back(MakeParticleSystemFromParams(line));
        }
        for (const CPRef<CPGameObject>& child : root->GetChildren())
            made.push_back(child);
        root->UpdateTransforms();

        g_deltaTime = 0.05f;
        std::vector<CPVertex> vertices;
        std::vector<uint16_t> indices;
        for (int frame = 0; frame < FRAME_COUNT; ++frame) {
            for (const CPRef<CPGameObject>& object : made) {
                if (auto* system = dynamic_cast<CPParticleSystem*>(object->GetRepresentation())) {
                    system->Start();
                    system->Update();
                }
            }
            manager->Update();
            for (const auto& type : manager->GetLiveTypes()) {
                vertices.resize(static_cast<size_t>(type->GetVertexCount()));
                indices.resize(static_cast<size_t>(type->GetIndexCount()));
                type->FillVertices(vertices.data(), indices.data(), 0, 0);
            }
        }
        manager->Reset();
    }
    CollectGarbage();
    return 0;
}
