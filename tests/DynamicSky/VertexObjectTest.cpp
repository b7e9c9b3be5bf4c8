// The sky's drawable on the recording device: buffers, textures, effects, the draw, and the
// functions that hand the sky's results to the renderer and the level.
#include "DynamicSky/VertexObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/Math/D3DXMath.h"
#include "Render/PDeviceObject.h"
#include "SkyTestSupport.h"

namespace {

using skytest::SkyTest;

// Builds count vertices whose fields follow their index, so a written vertex can be told apart:
// vertex i sits at x0 + i, has diffuse 0xff000000 + i and u = i, so Vertices(4, 10.0f) ends with x
// 13 and diffuse 0xff000003.
std::vector<CPVertex> Vertices(int count, float x0) {
    std::vector<CPVertex> vertices(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        vertices[i].position = D3DXVECTOR3(x0 + static_cast<float>(i), 1.0f, 2.0f);
        vertices[i].diffuse = 0xff000000u + static_cast<D3DCOLOR>(i);
        vertices[i].u = static_cast<float>(i);
    }
    return vertices;
}

// The first count vertices of the vertex buffer as the device holds them.
std::vector<CPVertex> BufferVertices(IDirect3DVertexBuffer9* buffer, std::size_t count) {
    std::vector<CPVertex> vertices(count);
    // Copies raw bytes from the buffer's data pointer, so count must not exceed the vertices the
    // buffer holds; the 960000-byte buffers here hold far more than the few vertices read.
    std::memcpy(vertices.data(), buffer->GetData(), count * sizeof(CPVertex));
    return vertices;
}

using VertexObjectTest = SkyTest;

// The sizes are the limits SetGeometry accepts times the element size: 20000 vertices of 48 bytes
// give 960000, and 60000 16-bit indices give 120000. That is why a second SetGeometry can refill
// the same two buffers instead of creating new ones.
TEST_F(VertexObjectTest, BuffersAreMadeOnceAtTheirFullSizeAndRewrittenFromTheirStart) {
    VertexObject object;
    EXPECT_EQ(object.GetVertexBuffer(), nullptr);
    ASSERT_EQ(object.SetGeometry(Vertices(3, 0.0f), {0, 1, 2}, false), 0);
    IDirect3DVertexBuffer9* vertexBuffer = object.GetVertexBuffer();
    IDirect3DIndexBuffer9* indexBuffer = object.GetIndexBuffer();
    ASSERT_NE(vertexBuffer, nullptr);
    ASSERT_NE(indexBuffer, nullptr);
    D3DVERTEXBUFFER_DESC vertexDesc{};
    vertexBuffer->GetDesc(&vertexDesc);
    EXPECT_EQ(vertexDesc.Size, 960000u);
    EXPECT_EQ(vertexDesc.FVF, 0x2d2u);
    EXPECT_EQ(vertexDesc.Usage, DWORD(D3DUSAGE_WRITEONLY));
    EXPECT_EQ(vertexDesc.Pool, D3DPOOL_MANAGED);
    D3DINDEXBUFFER_DESC indexDesc{};
    indexBuffer->GetDesc(&indexDesc);
    EXPECT_EQ(indexDesc.Size, 120000u);
    EXPECT_EQ(indexDesc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(indexDesc.Usage, DWORD(D3DUSAGE_WRITEONLY));
    EXPECT_EQ(indexDesc.Pool, D3DPOOL_MANAGED);

    // Clearing the record leaves only the rewrite's calls, so the two unlocks found below belong
    // to this SetGeometry.
    Device()->ClearRecord();
    ASSERT_EQ(object.SetGeometry(Vertices(4, 10.0f), {0, 1, 2, 0, 2, 3}, false), 0);
    EXPECT_EQ(object.GetVertexBuffer(), vertexBuffer);
    EXPECT_EQ(object.GetIndexBuffer(), indexBuffer);
    // Index buffer first, then the vertex buffer, each from offset 0 over the new data only.
    const auto unlocks = Device()->FindCalls("UnlockBuffer");
    ASSERT_EQ(unlocks.size(), 2u);
    // Worked sizes: six 16-bit indices make 12 bytes and four 48-byte vertices make 192.
    EXPECT_EQ(unlocks[0].args, "0, 12, 0x0");
    EXPECT_EQ(unlocks[1].args, "0, 192, 0x0");
    const std::vector<CPVertex> written = BufferVertices(vertexBuffer, 4);
    EXPECT_FLOAT_EQ(written[3].position.x, 13.0f);
    EXPECT_EQ(written[3].diffuse, 0xff000003u);
    const auto* indices = reinterpret_cast<const std::uint16_t*>(indexBuffer->GetData());
    EXPECT_EQ(std::vector<std::uint16_t>(indices, indices + 6), (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
}

// TransformVertices changes only the upload array's positions. SetGeometry with its last argument
// true replaces the base vertices yet fills the vertex buffer from the upload array as it stands,
// so the shifted x values 100 to 102 survive the new geometry at x 50.
TEST_F(VertexObjectTest, KeepUploadWritesTheMovedUploadArrayOverTheNewBaseLength) {
    VertexObject object;
    object.SetGeometry(Vertices(4, 0.0f), {0, 1, 2}, false);
    D3DXMATRIX shift;
    D3DXMatrixTranslation(&shift, 100.0f, 0.0f, 0.0f);
    object.TransformVertices(shift);
    // Only positions move, and only in the upload array.
    EXPECT_FLOAT_EQ(object.GetUploadVertices()[2].position.x, 102.0f);
    EXPECT_EQ(object.GetUploadVertices()[2].diffuse, 0xff000002u);
    EXPECT_FLOAT_EQ(object.GetUploadVertices()[2].u, 2.0f);
    EXPECT_FLOAT_EQ(object.GetBaseVertices()[2].position.x, 2.0f);

    object.SetGeometry(Vertices(3, 50.0f), {0, 1, 2}, true);
    EXPECT_FLOAT_EQ(object.GetBaseVertices()[0].position.x, 50.0f);
    const std::vector<CPVertex> written = BufferVertices(object.GetVertexBuffer(), 3);
    EXPECT_FLOAT_EQ(written[0].position.x, 100.0f);
    EXPECT_FLOAT_EQ(written[2].position.x, 102.0f);
    // The draw still counts the whole upload array.
    ASSERT_EQ(object.Draw(), D3D_OK);
    EXPECT_EQ(Device()->GetDraws().back().numVertices, 4u);
}

// SetGeometry returns -1 when vertices exceed 20000 or indices exceed 60000, the counts the
// buffers were sized for, and keeps the previous 2 vertices and 3 indices; the limits themselves
// are accepted with 0.
TEST_F(VertexObjectTest, GeometryBeyondTheBuffersIsRefusedAndTheOldKept) {
    const struct {
        int vertices;
        std::size_t indices;
        int want;
    } cases[] = {{20000, 60000, 0}, {20001, 3, -1}, {3, 60001, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertices << " vertices, " << c.indices << " indices");
        VertexObject object;
        object.SetGeometry(Vertices(2, 0.0f), {0, 1, 1}, false);
        EXPECT_EQ(object.SetGeometry(Vertices(c.vertices, 0.0f), std::vector<std::uint16_t>(c.indices, 0), false), c.want);
        EXPECT_EQ(object.GetBaseVertices().size(), c.want == 0 ? std::size_t(c.vertices) : 2u);
        EXPECT_EQ(object.GetIndices().size(), c.want == 0 ? c.indices : 3u);
    }
}

// The second path, with forward slashes and other letter case, still loads. A missing file, a path
// climbing out with "..", an absolute path or an empty path returns E_FAIL and keeps the current
// texture, while a file that exists but does not decode fails and leaves no texture.
TEST_F(VertexObjectTest, LoadTextureHoldsOneReferenceAndKeepsItWhenAFileCannotBeRead) {
    VertexObject object;
    ASSERT_EQ(object.LoadTexture("Data\\Textures\\sun0.tga"), D3D_OK);
    IDirect3DTexture9* first = object.GetTexture();
    ASSERT_NE(first, nullptr);
    // The extra reference lets Release's returned count show whether the object gave up its own
    // reference when the second texture replaced the first.
    first->AddRef();
    ASSERT_EQ(object.LoadTexture("data/textures/SUN1.TGA"), D3D_OK);
    IDirect3DTexture9* second = object.GetTexture();
    EXPECT_NE(second, first);
    EXPECT_EQ(first->Release(), 0u) << "the first texture was released by the second load";
    EXPECT_EQ(second->AddRef(), 2u) << "the object holds one reference";
    second->Release();
    D3DSURFACE_DESC desc{};
    second->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);

    for (const char* path : {"Data\\Textures\\missing.tga", "..\\outside.tga", "/etc/hostname", ""}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(object.LoadTexture(path), E_FAIL);
        EXPECT_EQ(object.GetTexture(), second);
    }
    // Bytes that do not decode leave no texture.
    Put("Data/Textures/broken.tga", "not an image");
    EXPECT_TRUE(FAILED(object.LoadTexture("Data\\Textures\\broken.tga")));
    EXPECT_EQ(object.GetTexture(), nullptr);
}

// Draw uses the second effect after SetUseSecondEffect(true) and the first otherwise. With no
// effect loaded and the first chosen, it issues one plain indexed triangle-list draw with no
// shader program. A chosen second effect that is not loaded makes it fail before drawing.
TEST_F(VertexObjectTest, DrawChoosesItsEffectAndFailsWithoutOne) {
    PutSkyEffects();
    VertexObject object;
    object.SetGeometry(Vertices(4, 0.0f), {0, 1, 2, 0, 2, 3}, false);
    object.LoadTexture("Data\\Textures\\sun0.tga");

    // No effect at all: one plain draw of the upload vertices.
    Device()->ClearRecord();
    EXPECT_EQ(object.Draw(), D3D_OK);
    ASSERT_EQ(Device()->GetDraws().size(), 1u);
    const CGfxRecordingDevice::Draw& plain = Device()->GetDraws()[0];
    EXPECT_EQ(plain.call, "DrawIndexedPrimitive");
    EXPECT_EQ(plain.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(plain.numVertices, 4u);
    // Six indices make two triangles: the primitive count is the index count divided by three,
    // which is also why the empty index array below gives 0.
    EXPECT_EQ(plain.primitiveCount, 2u);
    EXPECT_EQ(plain.fvf, 0x2d2u);
    EXPECT_EQ(plain.stride, 48u);
    EXPECT_EQ(plain.stream, object.GetVertexBuffer());
    EXPECT_EQ(plain.indices, object.GetIndexBuffer());
    EXPECT_EQ(plain.program, nullptr);

    // The second effect is asked for but missing: nothing is drawn.
    object.SetUseSecondEffect(true);
    Device()->ClearRecord();
    EXPECT_EQ(object.Draw(), E_FAIL);
    EXPECT_TRUE(Device()->GetDraws().empty());

    // Each effect draws through its pass with "tex0" bound to the object's texture.
    ASSERT_EQ(object.LoadEffect("Data\\Effects\\skydome.fx"), D3D_OK);
    ASSERT_EQ(object.LoadSecondEffect("Data\\Effects\\skybody.fx"), D3D_OK);
    for (bool isSecond : {false, true}) {
        SCOPED_TRACE(isSecond ? "second effect" : "first effect");
        object.SetUseSecondEffect(isSecond);
        Device()->ClearRecord();
        EXPECT_EQ(object.Draw(), D3D_OK);
        ASSERT_EQ(Device()->GetDraws().size(), 1u);
        EXPECT_NE(Device()->GetDraws()[0].program, nullptr);
        EXPECT_EQ(Device()->GetDraws()[0].textures[0], object.GetTexture());
    }
    // The loop ended on the second effect, so this is the second effect's program, and switching
    // back must draw with a different one.
    CGfxShaderProgram* secondProgram = Device()->GetDraws()[0].program;
    object.SetUseSecondEffect(false);
    object.Draw();
    EXPECT_NE(Device()->GetDraws().back().program, secondProgram);

    // An empty index array draws no triangle; without a device nothing is drawn.
    object.SetGeometry(Vertices(4, 0.0f), {}, false);
    Device()->ClearRecord();
    object.Draw();
    ASSERT_EQ(Device()->GetDraws().size(), 1u);
    EXPECT_EQ(Device()->GetDraws()[0].primitiveCount, 0u);
    // Draw takes its device from the shared CPSkyBase::s_device, so clearing it reaches the
    // no-device failure; restoring it keeps the rest of the test and teardown on the recording
    // device.
    IDirect3DDevice9* device = CPSkyBase::s_device;
    CPSkyBase::s_device = nullptr;
    EXPECT_EQ(object.Draw(), E_FAIL);
    CPSkyBase::s_device = device;

    // A missing or unreadable effect file empties the slot.
    EXPECT_EQ(object.LoadEffect("Data\\Effects\\missing.fx"), E_FAIL);
    EXPECT_EQ(object.GetFirstEffect(), nullptr);
}

// Both effects are left inside a Begin before the reset, so the refused BeginPass afterwards
// proves the reset reached each of them. The managed buffers and texture keep their pointers and
// contents, and drawing still works.
TEST_F(VertexObjectTest, DeviceResetReachesBothEffectsAndKeepsTexturesAndBuffers) {
    PutSkyEffects();
    VertexObject object;
    object.SetGeometry(Vertices(3, 0.0f), {0, 1, 2}, false);
    object.LoadTexture("Data\\Textures\\sun0.tga");
    ASSERT_EQ(object.LoadEffect("Data\\Effects\\skydome.fx"), D3D_OK);
    ASSERT_EQ(object.LoadSecondEffect("Data\\Effects\\skybody.fx"), D3D_OK);
    IDirect3DVertexBuffer9* vertexBuffer = object.GetVertexBuffer();
    IDirect3DTexture9* texture = object.GetTexture();
    // An effect told of the loss ends the Begin it was in: its next BeginPass is refused.
    UINT passes = 0;
    object.GetFirstEffect()->Begin(&passes, 0);
    object.GetSecondEffect()->Begin(&passes, 0);

    Render()->ResetDevice();
    // Nothing of the object's blocks the reset: the buffers and the texture are managed.
    EXPECT_EQ(Device()->TestCooperativeLevel(), D3D_OK);
    ASSERT_FALSE(Device()->FindCalls("Reset").empty());
    EXPECT_EQ(object.GetFirstEffect()->BeginPass(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(object.GetSecondEffect()->BeginPass(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(object.GetVertexBuffer(), vertexBuffer);
    EXPECT_EQ(object.GetTexture(), texture);
    EXPECT_FLOAT_EQ(BufferVertices(vertexBuffer, 3)[2].position.x, 2.0f);
    EXPECT_EQ(object.Draw(), D3D_OK);
}

// Each colour component becomes a byte clamped to 0..255 and is then divided by 256, so 1.0 and
// 2.0 give 255/256, 0.5 gives 128/256 and -1 gives 0. Diffuse and specular alpha are set to 0, and
// the direction is normalised, (0, 3, -4) becoming (0, 0.6, -0.8).
TEST_F(VertexObjectTest, SunLightComponentsAreBytesOver256) {
    const struct {
        float in;
        float want;
    } cases[] = {{1.0f, 255.0f / 256.0f}, {2.0f, 255.0f / 256.0f}, {0.5f, 128.0f / 256.0f}, {0.0f, 0.0f},
                 {-1.0f, 0.0f}, {0.2f, 51.0f / 256.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // The light is reset for each case, so no value left by an earlier case can pass for this
        // one's result.
        Level().GetLight() = D3DLIGHT9{};
        Level().GetLight().Type = D3DLIGHT_DIRECTIONAL;
        Level().GetLight().Ambient = {0.25f, 0.25f, 0.25f, 0.25f};
        SetSkySunLight(D3DXVECTOR3(0.0f, 3.0f, -4.0f), D3DXCOLOR(c.in, c.in, c.in, 1.0f));
        const D3DLIGHT9& light = Level().GetLight();
        EXPECT_FLOAT_EQ(light.Diffuse.r, c.want);
        EXPECT_FLOAT_EQ(light.Diffuse.b, c.want);
        EXPECT_FLOAT_EQ(light.Specular.g, c.want);
        EXPECT_EQ(light.Diffuse.a, 0.0f);
        EXPECT_EQ(light.Specular.a, 0.0f);
        EXPECT_FLOAT_EQ(light.Ambient.r, 0.25f) << "the ambient colour is left alone";
        EXPECT_FLOAT_EQ(light.Direction.y, 0.6f);
        EXPECT_FLOAT_EQ(light.Direction.z, -0.8f);
        // Queued by the level and applied at once.
        EXPECT_EQ(Render()->GetQueuedLightCount(), 0);
        EXPECT_FLOAT_EQ(Render()->GetDirectionalLight().Diffuse.r, c.want);
        BOOL isEnabled = FALSE;
        Device()->GetLightEnable(0, &isEnabled);
        EXPECT_TRUE(isEnabled);
    }
}

// The ambient DWORD truncates each component to a byte with zero alpha, so (255, 128.9, 0.5) packs
// as 0x00ff8000, while the float colour keeps 128.9 scaled by about 1/255. The fog colour
// truncates the same way with alpha 0xff, so (10, 20, 30.9) gives 0xff0a141e.
TEST_F(VertexObjectTest, AmbientFogAndDepthClearReachTheRendererAndTheDevice) {
    SetSkyAmbient(255.0f, 128.9f, 0.5f);
    EXPECT_EQ(Render()->GetAmbient(), 0x00ff8000u);
    EXPECT_FLOAT_EQ(Render()->GetAmbientColour().g, 128.9f * 0.003921569f);
    DWORD state = 0;
    Device()->GetRenderState(D3DRS_AMBIENT, &state);
    EXPECT_EQ(state, 0x00ff8000u);

    SetSkyFog(10.0f, 20.0f, 30.9f, 5.0f, 600.0f);
    EXPECT_EQ(Render()->GetFogColour(), 0xff0a141eu);
    Device()->GetRenderState(D3DRS_FOGCOLOR, &state);
    EXPECT_EQ(state, 0xff0a141eu);
    float value = 0.0f;
    // Direct3D keeps fog start and end as float bits inside the DWORD render state, so the bits
    // are copied into a float rather than converted.
    Device()->GetRenderState(D3DRS_FOGSTART, &state);
    std::memcpy(&value, &state, sizeof(value));
    EXPECT_EQ(value, 5.0f);
    Device()->GetRenderState(D3DRS_FOGEND, &state);
    std::memcpy(&value, &state, sizeof(value));
    EXPECT_EQ(value, 600.0f);

    Device()->ClearRecord();
    ClearSkyDepth();
    const auto clears = Device()->FindCalls("Clear");
    ASSERT_EQ(clears.size(), 1u);
    // One depth-only clear: no rectangles, flags 0x2, an opaque black colour, depth 1 and stencil
    // 0.
    EXPECT_EQ(clears[0].args, "0, 0x2, 0xff000000, 1, 0");
}

}  // namespace
