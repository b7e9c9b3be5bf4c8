// Effects and their textures through the material library, as the game's models and screens
// reach them: a material asked for by layer key, effect specifier and texture specifiers, its
// effect loaded from Data\Effects (with the "shared" pool when asked), its textures from
// Data\Textures (plain, "nomip", "cube"), then drawn by the renderer on a recording device: a
// batched mesh and a static mesh of that material under a camera and lights, over two frames,
// with the device lost and reset between them when asked.
//
// Input: a first line "layer|flags|effect specifier|texture specifier|..." (at most 4
// textures; flags: bit 0 loses and resets the device between the frames, bit 1 draws the static
// mesh, bit 2 queues lights), then the text of Data\Effects\fuzz.fx up to a zero byte, then the
// files Data\Textures\t0.tga, t1.tga, ..., each after its length in 2 bytes (little-endian).
// Files an input does not give do not exist for it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PTokenizer.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/Gfx/GfxEffectProgram.h"
#include "Platform/Gfx/HlslCompiler.h"
#include "Platform/System/PathResolver.h"
#include "Render/PBaseCamera.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderObject.h"
#include "Render/RenderTestSupport.h"
#include "Support/TempDir.h"

namespace {

constexpr int MAX_TEXTURES = 4;
constexpr int TEXTURE_FILES = 3;
// The shader caches keep every distinct shader and program for the life of a device: over
// endless distinct effects that would only measure memory, so the renderer is made anew now
// and then.
constexpr int INPUTS_PER_RENDERER = 256;

// A renderer on a recording device with its material library, over a copy of the sample's data.
class CMaterialWorld {
public:
    CMaterialWorld() {
        if (!std::getenv("QUELLRUN_LOG"))
            GetLog()->SetSink([](int, const std::string&) {});
        SetPathRoot(m_data.Path());
        std::error_code error;
        m_data.MakeFolder("Data");
        std::filesystem::copy(QUELLRUN_SAMPLE_DIR "/Data/Effects", m_data.Host("Data/Effects"),
                              std::filesystem::copy_options::recursive, error);
        std::filesystem::copy(QUELLRUN_SAMPLE_DIR "/Data/Textures", m_data.Host("Data/Textures"),
                              std::filesystem::copy_options::recursive, error);
        SRenderSettingsGuard::Defaults();
        Start();
    }
    ~CMaterialWorld() {
        Finish();
        SetPathRoot("");
    }

    const CTempDir& Data() const { return m_data; }
    CPRender* Render() const { return m_render.Get(); }
    CPMaterialLibrary* Materials() const { return m_materials.get(); }

    // Counts an input; every so often the renderer, the library and the caches start afresh.
    void Next() {
        if (++m_inputs % INPUTS_PER_RENDERER != 0)
            return;
        Finish();
        CHlslCompiler::ClearCache();
        Start();
    }

private:
    void Start() {
        m_materials = std::make_unique<CPMaterialLibrary>();
        STestAdapterConfig config;
        auto log = m_log;
        m_render = new CPRender([config, log] { return std::unique_ptr<CPDisplayAdapter>(NewTestAdapter(config, log)); });
        if (!m_render->Start()) {
            std::fprintf(stderr, "material fuzz: the renderer does not start\n");
            std::abort();
        }
    }
    void Finish() {
        m_render->Stop();
        m_render = nullptr;
        CollectGarbage();
        m_materials.reset();
        CollectGarbage();
        // Every effect made on the device is gone with the library.
        CGfxEffectProgram::ReleasePrograms(m_log->device);
    }

    CTempDir m_data{"quellrun-materialfuzz"};
    std::shared_ptr<STestAdapterLog> m_log = std::make_shared<STestAdapterLog>();
    std::unique_ptr<CPMaterialLibrary> m_materials;
    CPRef<CPRender> m_render;
    int m_inputs = 0;
};

// A square of the material, facing the camera, two triangles with both texture sets.
CPRef<CPGameObject> Square(const CPRef<CPMaterial>& material, float z) {
    CPRef<CPGameObject> object = new CPGameObject("square");
    CPRef<CPRenderObject> mesh = new CPRenderObject(nullptr);
    const float corners[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
    for (const auto& corner : corners) {
        CPVertex v;
        v.position = D3DXVECTOR3(corner[0], corner[1], z);
        v.normal = D3DXVECTOR3(0.0f, 0.0f, -1.0f);
        v.diffuse = 0xffffffff;
        v.u = v.u2 = corner[0] * 0.5f + 0.5f;
        v.v = v.v2 = corner[1] * 0.5f + 0.5f;
        mesh->GetVertices().push_back(v);
    }
    mesh->GetWorldVertices() = mesh->GetVertices();
    mesh->GetIndices() = {0, 1, 2, 0, 2, 3};
    mesh->SetMaterial(material);
    object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(mesh.Get()));
    return object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CMaterialWorld world;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    if (lineEnd == std::string::npos)
        return 0;
    const std::vector<std::string> fields = CPTokenizer::Split(input.substr(0, lineEnd), "|", false);
    if (fields.size() < 3)
        return 0;
    const int layer = std::atoi(fields[0].c_str());
    const int flags = std::atoi(fields[1].c_str());
    std::vector<std::string> textures;
    for (std::size_t i = 3; i < fields.size() && textures.size() < MAX_TEXTURES; ++i)
        textures.push_back(fields[i]);

    const std::size_t effectEnd = input.find('\0', lineEnd + 1);
    world.Data().Write("Data/Effects/fuzz.fx", input.substr(lineEnd + 1, effectEnd == std::string::npos
                                                                               ? std::string::npos
                                                                               : effectEnd - lineEnd - 1));
    std::size_t at = effectEnd == std::string::npos ? input.size() : effectEnd + 1;
    for (int i = 0; i < TEXTURE_FILES; ++i) {
        const std::string name = "Data/Textures/t" + std::to_string(i) + ".tga";
        if (at + 2 > input.size()) {
            std::error_code ignored;
            std::filesystem::remove(world.Data().Host(name), ignored);
            continue;
        }
        const std::size_t length = static_cast<unsigned char>(input[at]) | static_cast<unsigned char>(input[at + 1]) << 8;
        world.Data().Write(name, input.substr(at + 2, length));
        at = std::min(input.size(), at + 2 + length);
    }

    CPRender* render = world.Render();
    {
        CPRef<CPMaterial> material = world.Materials()->GetMaterial(layer, fields[2], textures);
        CPRef<CPBaseCamera> camera = new CPBaseCamera();
        D3DXMATRIX view;
        D3DXMATRIX projection;
        const D3DXVECTOR3 eye(0.0f, 0.0f, -5.0f), target(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&view, &eye, &target, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 4.0f / 3.0f, 1.0f, 100.0f);
        camera->SetView(view);
        camera->SetProjection(projection);
        render->SetLayerCamera(layer, camera);
        CPRef<CPGameObject> batched = Square(material, 0.0f);
        CPRef<CPGameObject> fixed = Square(material, 1.0f);
        if (flags & 2) {
            auto* mesh = static_cast<CPRenderObject*>(fixed->GetRepresentation());
            if (CPStaticMesh* shared = render->GetStaticMesh("fuzz", mesh->GetVertices().data(),
                                                             mesh->GetIndices().data(), 4, 6)) {
                mesh->SetStaticMesh("fuzz", shared);
                mesh->SetStatic(true);
            }
        }
        for (int frame = 0; frame < 2; ++frame) {
            if (flags & 4) {
                D3DLIGHT9 light{};
                light.Type = D3DLIGHT_POINT;
                light.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
                light.Position = {0.0f, 0.0f, -2.0f};
                light.Range = 10.0f;
                render->QueueLight(light);
            }
            render->GetRenderBlock()->AddObject(batched);
            render->GetRenderBlock()->AddObject(fixed);
            render->Update();
            if (CGfxRecordingDevice* device = static_cast<CGfxRecordingDevice*>(render->GetDevice()))
                device->ClearRecord();
            if ((flags & 1) && frame == 0 && render->GetDevice()) {
                render->GetDevice()->SimulateDeviceLoss();
                render->ResetDevice();
            }
        }
        render->ReleaseLayer(layer);
        render->ReleaseStaticMeshes();
    }
    CollectGarbage();
    world.Next();
    return 0;
}
