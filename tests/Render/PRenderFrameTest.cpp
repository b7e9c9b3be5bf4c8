#include "Render/PRenderFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "FrameTestSupport.h"
#include "Render/PEffectManager.h"
#include "Render/PIVBlock.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PLight.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRenderLayer.h"
#include "Render/PSkyBase.h"

namespace {

bool SameMatrix(const D3DMATRIX& a, const D3DXMATRIX& b) { return std::memcmp(&a, &b, sizeof(b)) == 0; }

D3DXMATRIX Translation(float x) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, 0, 0);
    return m;
}

class PRenderFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_bed.IsStarted());
        m_savedFrame = g_frameCount;
        g_frameCount = 100;
    }
    void TearDown() override {
        g_camera = nullptr;
        g_frameCount = m_savedFrame;
    }

    // One frame with the objects queued, after the record is cleared.
    void RunFrame(const std::vector<CPRef<CPGameObject>>& objects) {
        for (const auto& object : objects)
            m_bed.Block()->AddObject(object);
        m_bed.Device()->ClearRecord();
        m_bed.Render()->Update();
        ++g_frameCount;
    }

    CFrameTestBed m_bed;
    int m_savedFrame = 0;
};

}  // namespace

TEST_F(PRenderFrameTest, LayersDrawInKeyOrderThroughTheirCameras) {
    CPRef<CPBaseCamera> shadowCamera = new CPBaseCamera();
    shadowCamera->SetView(Translation(16));
    m_bed.Render()->SetLayerCamera(16, shadowCamera);
    CPRef<CPBaseCamera> screenCamera = new CPBaseCamera();
    screenCamera->SetView(Translation(195));
    m_bed.Render()->SetLayerCamera(195, screenCamera);

    // Queued out of key order; each layer's world matrix applies to its batches.
    m_bed.Render()->SetLayerWorld(Translation(7), 20);
    RunFrame({m_bed.Object(m_bed.Material(195), 3, 3, 195), m_bed.Object(m_bed.Material(20), 3, 3, 20),
              m_bed.Object(m_bed.Material(16), 3, 3, 16)});

    const auto draws = m_bed.IndexedDraws();
    ASSERT_EQ(draws.size(), 3u);
    // Layer 20 has no camera of its own: it keeps the transforms of layer 16.
    EXPECT_TRUE(SameMatrix(draws[0].view, Translation(16)));
    EXPECT_TRUE(SameMatrix(draws[1].view, Translation(16)));
    EXPECT_TRUE(SameMatrix(draws[1].world, Translation(7)));
    EXPECT_TRUE(SameMatrix(draws[2].view, Translation(195)));
    EXPECT_EQ(m_bed.Frame()->GetCameraLayerCount(), 2);
    EXPECT_EQ(m_bed.Device()->GetPresentCount(), 1u);
}

TEST_F(PRenderFrameTest, BatchesGroupByMaterialWithTheirRanges) {
    const auto a = m_bed.Material(20);
    const auto b = m_bed.Material(20, "simple.fx,b");
    RunFrame({m_bed.Object(a, 4, 6, 1), m_bed.Object(b, 5, 9, 2), m_bed.Object(a, 3, 3, 3)});

    const auto draws = m_bed.IndexedDraws();
    ASSERT_EQ(draws.size(), 2u);   // one draw per material and pass
    CPIVertexBuffer* ring = m_bed.Block()->GetRing();
    const CGfxRecordingDevice::Draw* drawA = nullptr;
    const CGfxRecordingDevice::Draw* drawB = nullptr;
    for (const auto& d : draws)
        (d.numVertices == 7 ? drawA : drawB) = &d;
    ASSERT_TRUE(drawA && drawB);
    EXPECT_EQ(drawA->primitiveCount, 3u);   // 9 indices
    EXPECT_EQ(drawB->numVertices, 5u);
    EXPECT_EQ(drawB->primitiveCount, 3u);
    EXPECT_EQ(drawA->stream, drawB->stream);   // one lock of one pair

    // The ranges do not overlap, and each index points into its own block's vertices.
    const CGfxIndexBuffer* indices = drawA->indices;
    const auto* index = reinterpret_cast<const uint16_t*>(indices->GetData());
    const auto* vertex = reinterpret_cast<const CPVertex*>(drawA->stream->GetData());
    for (const auto* d : {drawA, drawB}) {
        for (UINT i = d->startIndex; i < d->startIndex + d->primitiveCount * 3; ++i) {
            EXPECT_GE(index[i], d->minIndex);
            EXPECT_LT(index[i], d->minIndex + d->numVertices);
        }
    }
    // Material a's two objects lie one after the other, in queueing order.
    EXPECT_EQ(vertex[drawA->minIndex].position.x, 1.0f);
    EXPECT_EQ(vertex[drawA->minIndex + 4].position.x, 3.0f);
    EXPECT_EQ(index[drawA->startIndex + 6], drawA->minIndex + 4);
    EXPECT_TRUE(drawA->stream == ring->GetVertexBuffer(0) || drawA->stream == ring->GetVertexBuffer(1) ||
                drawA->stream == ring->GetVertexBuffer(2) || drawA->stream == ring->GetVertexBuffer(3));
}

TEST_F(PRenderFrameTest, FramesGoRoundTheRingAndBlocksNeverStraddlePairs) {
    const auto a = m_bed.Material(20);
    const auto b = m_bed.Material(21);
    CPIVertexBuffer* ring = m_bed.Block()->GetRing();
    ASSERT_EQ(ring->GetPairCount(), 4);

    // Consecutive frames lock consecutive pairs.
    std::vector<CGfxVertexBuffer*> streams;
    for (int i = 0; i < 5; ++i) {
        RunFrame({m_bed.Object(a, 3, 3)});
        ASSERT_EQ(m_bed.IndexedDraws().size(), 1u);
        streams.push_back(m_bed.IndexedDraws()[0].stream);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(streams[i], streams[i + 1]);
    EXPECT_EQ(streams[0], streams[4]);

    // Material a needs 90000 vertices: the third object would overflow its pair mid-block, so
    // the block keeps the 60000 written into its pair, and b goes on in the next pair.
    RunFrame({m_bed.Object(a, 30000, 3), m_bed.Object(a, 30000, 3), m_bed.Object(a, 30000, 3),
              m_bed.Object(b, 10, 6)});
    const auto draws = m_bed.IndexedDraws();
    ASSERT_EQ(draws.size(), 2u);
    for (const auto& d : draws) {
        const UINT capacity = d.stream->GetSize() / 48;
        EXPECT_LE(d.minIndex + d.numVertices, capacity);
        const auto* index = reinterpret_cast<const uint16_t*>(d.indices->GetData());
        for (UINT i = d.startIndex; i < d.startIndex + d.primitiveCount * 3; ++i)
            EXPECT_LT(index[i], d.minIndex + d.numVertices);
        if (d.numVertices == 60000u) {
            EXPECT_EQ(d.primitiveCount, 2u);
        } else {
            EXPECT_EQ(d.numVertices, 10u);
        }
    }
}

TEST_F(PRenderFrameTest, StaticMeshesDrawFromTheirOwnBuffersWithTheirWorld) {
    const auto material = m_bed.Material(20);
    CPVertex vertices[3];
    const uint16_t indices[3] = {0, 1, 2};
    CPStaticMesh* mesh = m_bed.Render()->GetStaticMesh("Rock", vertices, indices, 3, 3);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(m_bed.Render()->GetStaticMesh("ROCK", nullptr, nullptr, 0, 0), mesh);

    auto moving = m_bed.Object(material, 4, 6, 1);
    auto rock = m_bed.Object(material, 3, 3, 2);
    auto* rockMesh = static_cast<CPRenderObject*>(rock->GetRepresentation());
    rockMesh->SetStaticMesh("rock", mesh);
    rockMesh->SetStatic(true);
    rockMesh->SetWorldMatrix(Translation(42));
    RunFrame({rock, moving});

    const auto draws = m_bed.IndexedDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].numVertices, 4u);   // the batched part first, without the static one
    EXPECT_EQ(draws[1].stream, mesh->vertexBuffer);
    EXPECT_EQ(draws[1].indices, mesh->indexBuffer);
    EXPECT_EQ(draws[1].primitiveCount, 1u);
    EXPECT_TRUE(SameMatrix(draws[1].world, Translation(42)));

    // Once the table is released the drawable has nothing to draw from and draws nothing.
    rockMesh->SetStaticMesh("rock", nullptr);
    m_bed.Render()->ReleaseStaticMeshes();
    RunFrame({rock});
    EXPECT_TRUE(m_bed.IndexedDraws().empty());
}

// A level's stop releases the static meshes' buffers while drawables that outlive the level (the
// models a pool or a script keeps) still point at their records: such a drawable draws again
// from buffers made anew, and a later load of the same name finds the same record.
TEST_F(PRenderFrameTest, ADrawableThatOutlivesALevelsStaticMeshesDrawsFromBuffersMadeAgain) {
    const auto material = m_bed.Material(20);
    CPVertex vertices[3];
    const uint16_t indices[3] = {0, 1, 2};
    CPStaticMesh* mesh = m_bed.Render()->GetStaticMesh("gib", vertices, indices, 3, 3);
    ASSERT_NE(mesh, nullptr);
    auto gib = m_bed.Object(material, 3, 3, 2);
    auto* gibMesh = static_cast<CPRenderObject*>(gib->GetRepresentation());
    gibMesh->SetStaticMesh("gib", mesh);
    gibMesh->SetStatic(true);

    m_bed.Render()->ReleaseStaticMeshes();
    EXPECT_EQ(mesh->vertexBuffer, nullptr);
    RunFrame({gib});
    ASSERT_NE(mesh->vertexBuffer, nullptr);
    const auto draws = m_bed.IndexedDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].stream, mesh->vertexBuffer);
    EXPECT_EQ(draws[0].primitiveCount, 1u);

    m_bed.Render()->ReleaseStaticMeshes();
    EXPECT_EQ(m_bed.Render()->GetStaticMesh("GIB", nullptr, nullptr, 0, 0), mesh);
    EXPECT_NE(mesh->vertexBuffer, nullptr);
    EXPECT_EQ(mesh->triangleCount, 1);
}

TEST_F(PRenderFrameTest, LightsAreCappedAtThirty) {
    std::vector<CPRef<CPGameObject>> lights;
    for (int i = 0; i < 31; ++i) {
        CPRef<CPGameObject> object = new CPGameObject("light");
        CPRef<CPLight> light = new CPLight();
        D3DLIGHT9 record{};
        record.Type = D3DLIGHT_POINT;
        record.Range = static_cast<float>(i);
        light->SetLight(record);
        object->SetRepresentation(CPGameObject::REPRESENTATION_LIGHT, CPRef<CPObject>(light.Get()));
        m_bed.Block()->AddObject(object);
        lights.push_back(object);
    }
    EXPECT_EQ(m_bed.Render()->GetQueuedLightCount(), 30);
    m_bed.Render()->Update();
    EXPECT_EQ(m_bed.Render()->GetQueuedLightCount(), 0);   // one frame's lights only
}

TEST_F(PRenderFrameTest, SharedParametersComeFromTheCurrentCamera) {
    CPRef<CPPerspectiveCamera> camera = new CPPerspectiveCamera();
    camera->SetEye({1, 2, 3});
    camera->SetLookAt({10, 2, 3});
    camera->SetUp({0, 0, 1});
    camera->SetFieldOfView(1.0f);
    camera->SetNear(1.0f);
    camera->SetFar(500.0f);
    camera->SetViewDirty();
    camera->SetProjectionDirty();
    camera->Update();
    g_camera = camera.Get();

    const auto shared = m_bed.Material(20, "simple.fx,shared");
    RunFrame({m_bed.Object(shared, 3, 3)});

    ID3DXEffect* effect = CPEffectManager::GetInstance()->GetSharedEffect();
    ASSERT_NE(effect, nullptr);
    D3DXVECTOR4 eye;
    effect->GetVector("g_vCameraPos", &eye);
    EXPECT_EQ(eye, D3DXVECTOR4(1, 2, 3, 1));
    D3DXMATRIX viewInverse;
    effect->GetMatrix("g_mViewInv", &viewInverse);
    EXPECT_EQ(viewInverse, camera->GetViewInverse());
    D3DXVECTOR4 colour;
    effect->GetVector("g_vLightColor", &colour);
    EXPECT_FLOAT_EQ(colour.w, m_bed.Render()->GetLightCoeff());
    // The per-draw matrices follow g_camera; the device's view follows it where no layer
    // camera overrides it.
    D3DXMATRIX viewProjection;
    effect->GetMatrix("g_mViewProjection", &viewProjection);
    EXPECT_EQ(viewProjection, camera->GetViewProjection());
    ASSERT_EQ(m_bed.IndexedDraws().size(), 1u);
    EXPECT_TRUE(SameMatrix(m_bed.IndexedDraws()[0].view, camera->GetView()));

    // A sky point straight ahead of the camera lands at the screen centre.
    const D3DXVECTOR3 centre = m_bed.Render()->ProjectSkyPoint({100, 0, 0});
    EXPECT_NEAR(centre.x, g_screenWidth * 0.5f, 1e-3f);
    EXPECT_NEAR(centre.y, g_screenHeight * 0.5f, 1e-3f);
}

namespace {

// A sky that, like the dynamic sky, turns the directional light while it draws.
class CTurningSky : public CPSkyBase {
public:
    void Render(float) override {
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Direction = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
        CPRender::GetInstance()->QueueLight(light);
        CPRender::GetInstance()->ApplyLights();
    }
    bool Load(const std::string&) override { return true; }
    void SetStartFlags(int, int) override {}
};

}  // namespace

TEST_F(PRenderFrameTest, SharedParametersAreSetBeforeTheSkyDraws) {
    CPRef<CPPerspectiveCamera> camera = new CPPerspectiveCamera();
    camera->Update();
    g_camera = camera.Get();
    const auto shared = m_bed.Material(20, "simple.fx,shared");
    m_bed.Render()->SetSky(new CTurningSky());
    m_bed.Render()->SetLevelCamera(camera);

    // The first frame passes on the light kept before its sky turned it, the next frame the
    // turned one.
    const D3DXVECTOR4 expected[] = {{0, 0, -1, 1}, {1, 0, 0, 1}};
    for (const D3DXVECTOR4& light : expected) {
        RunFrame({m_bed.Object(shared, 3, 3)});
        ID3DXEffect* effect = CPEffectManager::GetInstance()->GetSharedEffect();
        ASSERT_NE(effect, nullptr);
        D3DXVECTOR4 seen;
        effect->GetVector("g_vLight", &seen);
        EXPECT_EQ(seen, light);
    }
    m_bed.Render()->SetSky(nullptr);
    m_bed.Render()->SetLevelCamera(nullptr);
}

TEST_F(PRenderFrameTest, PostEffectsRunBeforeTheirLayerKeys) {
    const struct {
        const char* name;
        std::vector<int> keys;   // layers with a draw each; 195 always exists
        int bloomSetting;
        int wantBlurBefore;      // index of the draw the hook precedes; -1 not run
        int wantBloomBefore;
    } cases[] = {
        {"16, 20, 195: blur before 195, no bloom", {16, 20}, 1, 2, -1},
        {"120 and 195: blur before 120, bloom before 195", {16, 120}, 1, 1, 2},
        {"bloom setting off: neither", {16, 120}, 0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_bloom = c.bloomSetting;
        int blurAt = -1, bloomAt = -1;
        m_bed.Frame()->SetMotionBlurHook([&] { blurAt = static_cast<int>(m_bed.IndexedDraws().size()); });
        m_bed.Frame()->SetBloomHook([&] { bloomAt = static_cast<int>(m_bed.IndexedDraws().size()); });
        std::vector<CPRef<CPGameObject>> objects;
        for (int key : c.keys)
            objects.push_back(m_bed.Object(m_bed.Material(key), 3, 3));
        objects.push_back(m_bed.Object(m_bed.Material(195), 3, 3));
        RunFrame(objects);
        EXPECT_EQ(m_bed.IndexedDraws().size(), c.keys.size() + 1);
        EXPECT_EQ(blurAt, c.wantBlurBefore);
        EXPECT_EQ(bloomAt, c.wantBloomBefore);
    }
    g_bloom = 1;
}

TEST_F(PRenderFrameTest, FadeQuadAlpha) {
    const struct { float value; bool wantQuad; DWORD wantAlpha; } cases[] = {
        {1.0f, false, 0}, {2.0f, false, 0}, {0.5f, true, 127}, {0.0f, true, 255},
        {-1.0f, true, 255}, {255.5f / 256.0f, true, 0}, {std::nanf(""), true, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        m_bed.Render()->SetFade(c.value);
        RunFrame({});
        const CGfxRecordingDevice::Draw* quad = nullptr;
        for (const auto& d : m_bed.Device()->GetDraws()) {
            if (d.type == D3DPT_TRIANGLESTRIP && d.fvf == 0x144)
                quad = &d;
        }
        ASSERT_EQ(quad != nullptr, c.wantQuad);
        if (!quad)
            continue;
        EXPECT_EQ(quad->primitiveCount, 2u);
        DWORD colour;
        std::memcpy(&colour, quad->vertices.data() + 16, sizeof(colour));
        EXPECT_EQ(colour >> 24, c.wantAlpha);
        EXPECT_EQ(colour & 0xffffff, 0u);
        float x;
        std::memcpy(&x, quad->vertices.data(), sizeof(x));
        EXPECT_FLOAT_EQ(x, static_cast<float>(g_screenWidth) - 0.5f);
    }
}

TEST_F(PRenderFrameTest, LostDeviceDrawsNothingAndEmptiesTheQueue) {
    const auto material = m_bed.Material(20);
    m_bed.Device()->SimulateDeviceLoss(5);
    RunFrame({m_bed.Object(material, 3, 3)});
    EXPECT_TRUE(m_bed.Device()->GetDraws().empty());
    EXPECT_EQ(m_bed.Device()->GetPresentCount(), 0u);
    EXPECT_EQ(m_bed.Block()->GetQueuedCount(), 0u);

    // A failed reset leaves the ring without buffers: the next frames must neither fill nor
    // draw, and the first frame after a good reset draws again.
    m_bed.Device()->FailNextResets(1);
    m_bed.Render()->ResetDevice();
    for (int i = 0; i < 3; ++i) {
        m_bed.Render()->DrawLine(0xffffffff, {0, 0, 0}, {1, 1, 1});
        RunFrame({m_bed.Object(material, 3, 3)});
        EXPECT_TRUE(m_bed.IndexedDraws().empty());
        EXPECT_TRUE(m_bed.Frame()->GetLines().empty());   // skipped frames keep no debug lines
    }
    m_bed.Render()->ResetDevice();
    RunFrame({m_bed.Object(material, 3, 3)});
    ASSERT_EQ(m_bed.IndexedDraws().size(), 1u);
    EXPECT_EQ(m_bed.IndexedDraws()[0].stream, m_bed.Block()->GetRing()->GetVertexBuffer(0));
}

TEST_F(PRenderFrameTest, UndrawnQueuesStayWithinOneFrame) {
    // A material of a negative key is registered but never drawn: it must not keep blocks.
    const auto hidden = m_bed.Material(-5);
    for (int i = 0; i < 3; ++i) {
        RunFrame({m_bed.Object(hidden, 3, 3)});
        EXPECT_TRUE(hidden->GetRenderables().empty());
        m_bed.Render()->DrawLine(0xffffffff, {0, 0, 0}, {1, 1, 1});
    }
    EXPECT_NE(m_bed.Render()->FindLayer(-5), nullptr);
    EXPECT_TRUE(m_bed.IndexedDraws().empty());
    // No layer 20 with one camera layer before it was drawn, yet the lines went with the frame.
    RunFrame({});
    EXPECT_TRUE(m_bed.Frame()->GetLines().empty());
}

TEST_F(PRenderFrameTest, UnusedBatchGoesAfterTenFramesAndRegistersAgain) {
    const auto material = m_bed.Material(20);
    RunFrame({m_bed.Object(material, 3, 3)});
    EXPECT_TRUE(material->IsRegistered());
    const int drawnFrame = g_frameCount - 1;
    while (g_frameCount <= drawnFrame + 10)
        RunFrame({});
    EXPECT_TRUE(material->IsRegistered());   // frame F + 10: still kept
    RunFrame({});                            // frame F + 11: dropped
    EXPECT_FALSE(material->IsRegistered());
    RunFrame({m_bed.Object(material, 3, 3)});
    EXPECT_TRUE(material->IsRegistered());
    EXPECT_EQ(m_bed.IndexedDraws().size(), 1u);
}

// The frame on the real OpenGL device, headless: a mesh drawn through a material shows where
// its triangle lies.
namespace {

constexpr int DEVICE_WIDTH = 96;
constexpr int DEVICE_HEIGHT = 64;

class PRenderFrameDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        PutEngineEffects(m_data);
        m_data.Put("Data/Textures/white.tga", MakeTga(4, 4, 255, 255, 255));
        m_window = OpenTestWindow(m_kernel, DEVICE_WIDTH, DEVICE_HEIGHT);
        ASSERT_NE(m_window, nullptr);
        m_library = std::make_unique<CPMaterialLibrary>();
        m_render = new CPRender();
        ASSERT_TRUE(m_render->Start());
    }
    void TearDown() override {
        m_object = nullptr;
        if (m_render)
            m_render->Stop();
        m_render = nullptr;
        CollectGarbage();
        m_library.reset();
        CollectGarbage();
        if (m_window)
            GfxDestroyWindow(m_window);
    }

    SRenderSettingsGuard m_settings;
    CTempDataFolder m_data;
    CPTaskKernel m_kernel;
    HWND m_window = nullptr;
    std::unique_ptr<CPMaterialLibrary> m_library;
    CPRef<CPRender> m_render;
    CPRef<CPGameObject> m_object;
};

}  // namespace

TEST_F(PRenderFrameDeviceTest, MeshThroughMaterialShowsAtItsPixels) {
    // Without a current camera the view-projection is the identity: positions are clip space.
    ASSERT_EQ(g_camera, nullptr);
    m_object = new CPGameObject("triangle");
    CPRef<CPRenderObject> mesh = new CPRenderObject(nullptr);
    const D3DXVECTOR3 corners[3] = {{-0.5f, -0.5f, 0.5f}, {0.0f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}};
    for (const D3DXVECTOR3& corner : corners) {
        CPVertex v;
        v.position = corner;
        v.diffuse = 0xffff0000;
        mesh->GetVertices().push_back(v);
    }
    mesh->GetWorldVertices() = mesh->GetVertices();
    mesh->GetIndices() = {0, 1, 2};
    mesh->SetMaterial(m_library->GetMaterial(20, "simple.fx", {"white.tga"}));
    m_object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(mesh.Get()));

    std::vector<DWORD> pixels;
    m_render->SetSceneHook([&] {
        pixels = ReadBackBuffer(m_render->GetDevice(), DEVICE_WIDTH, DEVICE_HEIGHT);
    });
    m_render->GetRenderBlock()->AddObject(m_object);
    m_render->Update();
    ASSERT_EQ(pixels.size(), size_t(DEVICE_WIDTH) * DEVICE_HEIGHT);
    auto at = [&](int x, int y) { return pixels[size_t(y) * DEVICE_WIDTH + x] & 0xffffff; };
    EXPECT_EQ(at(DEVICE_WIDTH / 2, DEVICE_HEIGHT / 2), 0xff0000u);        // inside
    EXPECT_EQ(at(DEVICE_WIDTH / 2, DEVICE_HEIGHT / 4 + 4), 0xff0000u);    // near the apex
    EXPECT_EQ(at(4, 4), 0u);                                              // outside
    EXPECT_EQ(at(DEVICE_WIDTH / 5, DEVICE_HEIGHT / 2), 0u);               // left of the slope
    EXPECT_EQ(m_render->GetDrawCallCount(), 1);
}

TEST_F(PRenderFrameDeviceTest, EngineEffectsDrawThroughTheWorldTheFrameSets) {
    // A square in the middle of the screen (clip space: no current camera), drawn moved a
    // quarter of the screen to the right by its world: the shadow layer's world (batched
    // geometry), or a static mesh's own world through simple.fx, which also stands in for a
    // missing effect, or error.fx, which stands in for a broken one. Layer 15
    // first fills the screen white, so that the half-dark shadow shows.
    const struct {
        const char* name;
        const char* effect;   // "" for the renderer's own shadow material (layer 16, shad2.fx)
        bool isStatic;
        DWORD want;
    } cases[] = {
        {"planar shadow", "", false, 0x7f7f7f},
        {"static mesh, simple.fx", "simple.fx", true, 0xff0000},
        {"static mesh, missing effect", "missing.fx", true, 0xff0000},
        {"static mesh, broken effect", "broken.fx", true, 0xff00ff},
    };
    m_data.Put("Data/Effects/broken.fx", "technique {");
    D3DXMATRIX right;
    D3DXMatrixTranslation(&right, 0.5f, 0.0f, 0.0f);
    std::vector<CPRef<CPGameObject>> objects;
    auto square = [&](const CPRef<CPMaterial>& material, float half, float z, D3DCOLOR colour) {
        CPRef<CPGameObject> object = new CPGameObject("square");
        CPRef<CPRenderObject> mesh = new CPRenderObject(nullptr);
        // Clockwise on screen: the frame culls counter-clockwise faces.
        const float corners[4][2] = {{-half, -half}, {-half, half}, {half, half}, {half, -half}};
        for (const auto& corner : corners) {
            CPVertex v;
            v.position = D3DXVECTOR3(corner[0], corner[1], z);
            v.diffuse = colour;
            mesh->GetVertices().push_back(v);
        }
        mesh->GetWorldVertices() = mesh->GetVertices();
        mesh->GetIndices() = {0, 1, 2, 0, 2, 3};
        mesh->SetMaterial(material);
        object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(mesh.Get()));
        objects.push_back(object);
        return mesh;
    };
    square(m_library->GetMaterial(15, "simple.fx", {"white.tga"}), 1.0f, 0.9f, 0xffffffff);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPRef<CPMaterial> material =
            *c.effect ? m_library->GetMaterial(20, c.effect, {"white.tga"}) : CPRef<CPMaterial>(m_render->GetShadowMaterial());
        CPRef<CPRenderObject> mesh = square(material, 0.25f, 0.5f, 0xffff0000);
        if (c.isStatic) {
            CPStaticMesh* shared = m_render->GetStaticMesh(c.name, mesh->GetVertices().data(), mesh->GetIndices().data(),
                                                           4, 6);
            ASSERT_NE(shared, nullptr);
            mesh->SetStaticMesh(c.name, shared);
            mesh->SetStatic(true);
            mesh->SetWorldMatrix(right);
        } else {
            m_render->SetLayerWorld(right, 16);
        }

        std::vector<DWORD> pixels;
        m_render->SetSceneHook([&] { pixels = ReadBackBuffer(m_render->GetDevice(), DEVICE_WIDTH, DEVICE_HEIGHT); });
        m_render->GetRenderBlock()->AddObject(objects.front());
        m_render->GetRenderBlock()->AddObject(objects.back());
        m_render->Update();
        ASSERT_EQ(pixels.size(), size_t(DEVICE_WIDTH) * DEVICE_HEIGHT);
        auto at = [&](int x, int y) { return pixels[size_t(y) * DEVICE_WIDTH + x] & 0xffffff; };
        auto near = [](DWORD a, DWORD b) {
            for (int shift = 0; shift < 24; shift += 8) {
                if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 2)
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(near(at(3 * DEVICE_WIDTH / 4, DEVICE_HEIGHT / 2), c.want))
            << std::hex << at(3 * DEVICE_WIDTH / 4, DEVICE_HEIGHT / 2);   // where the world put it
        EXPECT_EQ(at(DEVICE_WIDTH / 2 - 4, DEVICE_HEIGHT / 2), 0xffffffu);   // where it was made
        objects.pop_back();
        m_render->ReleaseLayer(16);
    }
}

TEST_F(PRenderFrameTest, DebugBoxesAfterTheFirstCameraLayerAndLineStrips) {
    CPRef<CPBaseCamera> camera = new CPBaseCamera();
    m_bed.Render()->SetLayerCamera(16, camera);
    CPBoundingBox box(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 2, 3));
    box.Update();
    m_bed.Render()->AddBoundingBox(box);
    CPVertex a, b, c;
    b.position = D3DXVECTOR3(1, 0, 0);
    c.position = D3DXVECTOR3(1, 1, 0);
    m_bed.Render()->AddLineStrip({a, b, c});
    m_bed.Render()->AddLineStrip({a});   // too short to draw
    m_bed.Render()->AddLineStrip({});
    RunFrame({m_bed.Object(m_bed.Material(20), 3, 3)});

    std::vector<CGfxRecordingDevice::Draw> lists, strips;
    for (const auto& d : m_bed.Device()->GetDraws()) {
        if (d.type == D3DPT_LINELIST)
            lists.push_back(d);
        if (d.type == D3DPT_LINESTRIP)
            strips.push_back(d);
    }
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0].primitiveCount, 2u);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].primitiveCount, 12u);
    ASSERT_EQ(lists[0].vertices.size(), 24u * sizeof(CPVertex));
    CPVertex first;
    std::memcpy(&first, lists[0].vertices.data(), sizeof(first));
    EXPECT_EQ(first.position, box.GetCorner(0));
    EXPECT_EQ(first.diffuse, 0xff00ff00u);
    EXPECT_EQ(m_bed.Frame()->GetBoundingBoxCount(), 0u);

    RunFrame({});
    size_t boxDraws = 0;
    for (const auto& d : m_bed.Device()->GetDraws())
        boxDraws += d.type == D3DPT_LINELIST;
    EXPECT_EQ(boxDraws, 0u);   // drawn once, then forgotten
}

TEST(PRenderFrameMultisample, PostEffectPointsSwitchMultisamplingOffAndOnEvenWithoutBloom) {
    CFrameTestBed bed(true);
    ASSERT_TRUE(bed.IsStarted());
    ASSERT_TRUE(bed.Render()->IsMultisampled());
    g_bloom = 0;
    bool isHookRun = false;
    bed.Frame()->SetMotionBlurHook([&] { isHookRun = true; });
    bed.Frame()->SetBloomHook([&] { isHookRun = true; });
    bed.Block()->AddObject(bed.Object(bed.Material(16), 3, 3));
    bed.Block()->AddObject(bed.Object(bed.Material(120), 3, 3));
    bed.Device()->ClearRecord();
    bed.Render()->Update();
    int offs = 0, ons = 0;
    for (const auto& call : bed.Device()->FindCalls("SetRenderState")) {
        offs += call.args == "161, 0";
        ons += call.args == "161, 1";
    }
    EXPECT_FALSE(isHookRun);
    EXPECT_EQ(offs, 2);       // before 120 and before 195
    EXPECT_EQ(ons, 1 + 2);    // the frame's start, then after each point
    g_bloom = 1;
}
