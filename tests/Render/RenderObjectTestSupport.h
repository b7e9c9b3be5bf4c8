#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "Render/PAnimationCache.h"
#include "Render/PEffect.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRender.h"
#include "Render/PRenderObjectLibrary.h"
#include "Render/PTextureBlock.h"
#include "RenderTestSupport.h"
#include "Support/MeshFixtures.h"

// A material library that records what it is asked for and answers each request with a new
// material of the asked layer key (no effect, no textures).
class CRecordingMaterialLibrary final : public CPMaterialLibrary {
public:
    struct SRequest {
        int layerKey;
        std::string effect;
        std::vector<std::string> textures;
    };

    CPRef<CPMaterial> GetMaterial(int layerKey, const std::string& effect,
                                  const std::vector<std::string>& textures) override {
        CPRef<CPMaterial> material = new CPMaterial(nullptr, nullptr, layerKey);
        m_requests.push_back({layerKey, effect, textures});
        m_made.push_back(material);
        return material;
    }
    // The request that made the material; null for one made elsewhere (or none).
    const SRequest* RequestOf(const CPMaterial* material) const {
        for (size_t i = 0; i < m_made.size(); ++i) {
            if (m_made[i].Get() == material)
                return &m_requests[i];
        }
        return nullptr;
    }
    const std::vector<SRequest>& Requests() const { return m_requests; }
    void Forget() {
        m_requests.clear();
        m_made.clear();
    }

private:
    std::vector<SRequest> m_requests;
    std::vector<CPRef<CPMaterial>> m_made;
};

// A temporary data folder, a started renderer over a recording device (its shadow material and
// static meshes), the recording material library, the animation cache and the render-object
// library, and the diagnostic lines written while it lives.
class CRenderObjectTestBed {
public:
    CRenderObjectTestBed() {
        g_screenBPP = 32;
        m_folder.Put("Data/Effects/shad2.fx", ReadEngineEffect("shad2.fx"));
        m_materials = std::make_unique<CRecordingMaterialLibrary>();
        STestAdapterConfig config;
        auto log = m_adapterLog;
        m_render = new CPRender([config, log] { return std::unique_ptr<CPDisplayAdapter>(NewTestAdapter(config, log)); });
        m_isStarted = m_render->Start();
        m_materials->Forget();
        m_previousSink = GetLog()->SetSink([this](int, const std::string& line) { m_lines.push_back(line); });
    }
    ~CRenderObjectTestBed() {
        GetLog()->SetSink(m_previousSink);
        CollectGarbage();
        m_render->Stop();
        m_render = nullptr;
        CollectGarbage();
        m_materials.reset();
        CollectGarbage();
    }
    CRenderObjectTestBed(const CRenderObjectTestBed&) = delete;
    CRenderObjectTestBed& operator=(const CRenderObjectTestBed&) = delete;

    bool IsStarted() const { return m_isStarted; }
    CPRenderObjectLibrary& Library() { return m_library; }
    CRecordingMaterialLibrary& Materials() { return *m_materials; }
    CPRender* Render() const { return m_render.Get(); }
    const CTempDataFolder& Folder() const { return m_folder; }

    // A file under the data folder, e.g. Put("Data/Meshes/a.rdf", "geometry=a.bin").
    void Put(const std::string& relative, const std::string& bytes) const { m_folder.Put(relative, bytes); }
    // A mesh-tool source built into Data/Meshes/<name>.
    void PutMesh(const std::string& name, const std::string& source) const {
        m_folder.Put("Data/Meshes/" + name, meshfixtures::Bytes(source));
    }
    CPRef<CPGameObject> Load(const std::string& name, int layerBase = 0, bool alternate = false) {
        return m_library.LoadRenderObject(name, layerBase, alternate);
    }
    std::vector<std::string>& Lines() { return m_lines; }

private:
    SRenderSettingsGuard m_settings;
    CTempDataFolder m_folder;
    std::shared_ptr<STestAdapterLog> m_adapterLog = std::make_shared<STestAdapterLog>();
    std::unique_ptr<CRecordingMaterialLibrary> m_materials;
    CPRef<CPRender> m_render;
    CPAnimationCache m_cache;
    CPRenderObjectLibrary m_library;
    bool m_isStarted = false;
    CPLog::Sink m_previousSink;
    std::vector<std::string> m_lines;
};
