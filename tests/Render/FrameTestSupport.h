#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderFrame.h"
#include "Render/PRenderObject.h"
#include "RenderTestSupport.h"

// A started renderer over a recording device (with the frame it owns), a material library and the
// engine's own effect files in a temporary data folder.
class CFrameTestBed {
public:
    // fullScreen: a full-screen device, multisampled (the adapter offers it, `contrast` is on).
    explicit CFrameTestBed(bool fullScreen = false) {
        g_fullScreen = fullScreen ? 1 : 0;
        g_screenBPP = 32;
        PutEngineEffects(m_folder);
        m_library = std::make_unique<CPMaterialLibrary>();
        auto log = m_log;
        STestAdapterConfig config;
        m_render = new CPRender([config, log] { return std::unique_ptr<CPDisplayAdapter>(NewTestAdapter(config, log)); });
        m_isStarted = m_render->Start();
    }
    ~CFrameTestBed() {
        m_objects.clear();
        if (m_render)
            m_render->Stop();
        m_render = nullptr;
        CollectGarbage();
        m_library.reset();
        CollectGarbage();
    }

    bool IsStarted() const { return m_isStarted; }
    const CTempDataFolder& Folder() const { return m_folder; }
    CPRender* Render() const { return m_render.Get(); }
    CPRenderFrame* Frame() const { return m_render->GetFrame(); }
    CPRef<CPRenderBlock> Block() const { return m_render->GetRenderBlock(); }
    CGfxRecordingDevice* Device() const { return m_log->device; }

    CPRef<CPMaterial> Material(int key, const std::string& effect = "simple.fx") {
        return m_library->GetMaterial(key, effect, {});
    }

    // A visible object whose mesh has vertexCount vertices at x = tag and indexCount indices
    // (0, 1, 2, 0, 1, 2, ... below vertexCount); the object is kept until the bed goes.
    CPRef<CPGameObject> Object(const CPRef<CPMaterial>& material, int vertexCount, int indexCount, float tag = 0.0f) {
        CPRef<CPGameObject> object = new CPGameObject("test");
        CPRef<CPRenderObject> mesh = new CPRenderObject(nullptr);
        for (int i = 0; i < vertexCount; ++i) {
            CPVertex v;
            v.position = D3DXVECTOR3(tag, static_cast<float>(i), 0.0f);
            v.diffuse = 0xffffffff;
            mesh->GetVertices().push_back(v);
        }
        mesh->GetWorldVertices() = mesh->GetVertices();
        for (int i = 0; i < indexCount; ++i)
            mesh->GetIndices().push_back(static_cast<uint16_t>(vertexCount > 0 ? (i % 3) % vertexCount : 0));
        mesh->SetMaterial(material);
        object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(mesh.Get()));
        m_objects.push_back(object);
        return object;
    }

    // Lets go of the objects Object made: they live on only while someone else holds them.
    void DropObjects() { m_objects.clear(); }

    // The indexed draws recorded since the last ClearRecord.
    std::vector<CGfxRecordingDevice::Draw> IndexedDraws() const {
        std::vector<CGfxRecordingDevice::Draw> draws;
        for (const auto& draw : Device()->GetDraws()) {
            if (draw.call == "DrawIndexedPrimitive")
                draws.push_back(draw);
        }
        return draws;
    }

private:
    SRenderSettingsGuard m_settings;
    CTempDataFolder m_folder;
    std::shared_ptr<STestAdapterLog> m_log = std::make_shared<STestAdapterLog>();
    std::unique_ptr<CPMaterialLibrary> m_library;
    CPRef<CPRender> m_render;
    std::vector<CPRef<CPGameObject>> m_objects;
    bool m_isStarted = false;
};
