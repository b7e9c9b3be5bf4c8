// The recording device: the state store every device shares, the lost-device protocol and
// the record of calls and draws that renderer tests read.
#include "Platform/Gfx/GfxRecordingDevice.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Platform/Gfx/GfxErrors.h"
#include "Platform/Math/D3DXMath.h"

namespace {

// Fixture: each test gets a fresh 320x240 recording device from SetUp, and TearDown releases
// whatever `device` points at then, so a test that replaces the device must leave the new one
// there.
class GfxRecordingDevice : public ::testing::Test {
protected:
    void SetUp() override { device = CGfxRecordingDevice::Create(320, 240); }
    void TearDown() override { device->Release(); }

    // Starts from the device's current present parameters and changes only the back buffer size,
    // so a Reset with the result keeps every other setting as it was.
    D3DPRESENT_PARAMETERS Params(UINT w, UINT h) const {
        D3DPRESENT_PARAMETERS p{};
        device->GetPresentParameters(&p);
        p.BackBufferWidth = w;
        p.BackBufferHeight = h;
        return p;
    }

    CGfxRecordingDevice* device = nullptr;
};

// A new device must report the usual Direct3D 9 defaults before anything is set, and its viewport
// must match the 320x240 size it was created with.
TEST_F(GfxRecordingDevice, StartsWithDirect3DDefaults) {
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD want;
    } renderCases[] = {{D3DRS_ZENABLE, D3DZB_TRUE},           {D3DRS_ZWRITEENABLE, TRUE},
                       {D3DRS_CULLMODE, D3DCULL_CCW},         {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                       {D3DRS_SRCBLEND, D3DBLEND_ONE},        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
                       {D3DRS_LIGHTING, TRUE},                {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
                       {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1}, {D3DRS_FOGEND, 0x3f800000}};
    for (const auto& c : renderCases) {
        DWORD value = 0;
        ASSERT_EQ(device->GetRenderState(c.state, &value), D3D_OK);
        EXPECT_EQ(value, c.want) << "state " << c.state;
    }
    DWORD value = 0;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_MODULATE));
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_DISABLE));
    // Each stage's default texture coordinate index equals the stage number, so stage 1 reads back
    // 1.
    device->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &value);
    EXPECT_EQ(value, 1u);
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, DWORD(D3DTEXF_POINT));
    D3DVIEWPORT9 viewport;
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 320u);
    EXPECT_EQ(viewport.Height, 240u);
}

// Checks that each setter stores exactly what the matching getter later returns, and that
// out-of-range arguments are refused.
TEST_F(GfxRecordingDevice, GetsReturnWhatSetsStoredAndBadArgumentsFail) {
    device->SetRenderState(D3DRS_FOGSTART, 0x42480000);
    device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    D3DXMATRIX view;
    D3DXMatrixTranslation(&view, 1.0f, 2.0f, 3.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Range = 12.0f;
    device->SetLight(29, &light);
    // Light 29 is set and enabled here, while light 5 is never set, so GetLight(5) further down
    // has to fail.
    device->LightEnable(29, TRUE);

    DWORD value = 0;
    device->GetRenderState(D3DRS_FOGSTART, &value);
    EXPECT_EQ(value, 0x42480000u);
    device->GetSamplerState(1, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, DWORD(D3DTADDRESS_CLAMP));
    device->GetTextureStageState(2, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_SELECTARG1));
    D3DXMATRIX got;
    device->GetTransform(D3DTS_VIEW, &got);
    // D3DXMatrixTranslation puts the offset in the fourth row, so the Y offset of 2 appears at
    // _42.
    EXPECT_EQ(got._42, 2.0f);
    D3DLIGHT9 gotLight{};
    ASSERT_EQ(device->GetLight(29, &gotLight), D3D_OK);
    EXPECT_EQ(gotLight.Range, 12.0f);
    BOOL enabled = FALSE;
    device->GetLightEnable(29, &enabled);
    EXPECT_TRUE(enabled);

    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATETYPE(9999), 1), D3DERR_INVALIDCALL);
    // GFX_MAX_TEXTURE_STAGES is the first stage number the device refuses.
    EXPECT_EQ(device->SetTextureStageState(GFX_MAX_TEXTURE_STAGES, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTransform(D3DTRANSFORMSTATETYPE(77), &view), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetLight(5, &gotLight), D3DERR_INVALIDCALL);
    // Type 0 is not a valid light type, so SetLight must reject the light even though every other
    // field is unchanged.
    light.Type = D3DLIGHTTYPE(0);
    EXPECT_EQ(device->SetLight(0, &light), D3DERR_INVALIDCALL);
}

// Each draw keeps a snapshot of the bindings and states in force at the time of the call, so later
// changes do not alter entries already recorded.
TEST_F(GfxRecordingDevice, RecordsDrawsWithTheirStates) {
    CGfxVertexBuffer* vb = nullptr;
    CGfxIndexBuffer* ib = nullptr;
    CGfxTexture* texture = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(48 * 3, D3DUSAGE_WRITEONLY, 0x2d2, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    // Passing 0 levels requests a full mip chain: 8, 4, 2 and 1 texels wide, which makes 4 levels.
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    // Clears the record so that the creation calls above are not counted by the GetDraws and
    // FindCalls checks below.
    device->ClearRecord();

    device->SetFVF(0x2d2);
    device->SetStreamSource(0, vb, 0, 48);
    device->SetIndices(ib);
    device->SetTexture(1, texture);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
    const float quad[4 * 7] = {};
    device->SetFVF(0x144);
    // A two-primitive triangle strip uses 4 vertices, so the draw copies 4 vertices at a stride of
    // 28 bytes, which is 112 bytes.
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 28), D3D_OK);

    ASSERT_EQ(device->GetDraws().size(), 2u);
    const CGfxRecordingDevice::Draw& indexed = device->GetDraws()[0];
    EXPECT_EQ(indexed.call, "DrawIndexedPrimitive");
    EXPECT_EQ(indexed.stream, vb);
    EXPECT_EQ(indexed.indices, ib);
    EXPECT_EQ(indexed.textures[1], texture);
    EXPECT_EQ(indexed.fvf, 0x2d2u);
    EXPECT_EQ(indexed.renderStates[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));
    const CGfxRecordingDevice::Draw& up = device->GetDraws()[1];
    EXPECT_EQ(up.vertices.size(), 4u * 28u);
    EXPECT_EQ(up.stream, nullptr);
    // DrawPrimitiveUP leaves no stream bound, as Direct3D does.
    CGfxVertexBuffer* bound = vb;
    UINT offset = 0, stride = 0;
    device->GetStreamSource(0, &bound, &offset, &stride);
    EXPECT_EQ(bound, nullptr);
    // Only the one SetRenderState call made after ClearRecord is found; its arguments are logged
    // as the decimal state number followed by the value.
    EXPECT_EQ(device->FindCalls("SetRenderState").size(), 1u);
    EXPECT_EQ(device->FindCalls("SetRenderState")[0].args, "27, 1");

    // Removes the device's texture and index bindings before the test drops its own references;
    // stream 0 was already cleared by DrawPrimitiveUP, so vb needs no unbinding.
    device->SetTexture(1, nullptr);
    device->SetIndices(nullptr);
    texture->Release();
    vb->Release();
    ib->Release();
}

// The device writes its own values into the program's uniform block at every draw, on top of the
// constants last uploaded, so a change in state is visible without another upload.
TEST_F(GfxRecordingDevice, DeviceValuesReachTheProgramBlockAtEachDraw) {
    // Viewport at 0, the matrix by columns from 16 (rows 4 bytes apart), the mode at 80, and
    // one value placed past the end of the block, which the device must leave alone.
    GfxShaderProgramDesc desc;
    desc.vertexSource = desc.fragmentSource = "void main() {}";
    desc.uniformBlockSize = 96;
    desc.deviceValues = {{EGfxDeviceValue::Viewport, 0, 0, 4},
                         {EGfxDeviceValue::WorldViewProjection, 16, 4, 16},
                         {EGfxDeviceValue::FixedMode, 80, 0, 4},
                         {EGfxDeviceValue::Viewport, 88, 0, 4}};
    CGfxShaderProgram* program = nullptr;
    ASSERT_EQ(device->CreateShaderProgram(desc, &program, nullptr), D3D_OK);
    device->SetShaderProgram(program);
    const BYTE zeros[96] = {};
    // The whole 96-byte block is uploaded once as zeros, so any nonzero value read back below must
    // have been written by the device.
    device->SetShaderConstants(zeros, sizeof zeros);
    D3DXMATRIX scale, move;
    D3DXMatrixScaling(&scale, 2.0f, 3.0f, 4.0f);
    D3DXMatrixTranslation(&move, 5.0f, 6.0f, 7.0f);
    device->SetTransform(D3DTS_VIEW, &scale);
    const D3DVIEWPORT9 viewport = {1, 2, 100, 50, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    device->SetFVF(0x2d2);
    const float vertices[3 * 12] = {};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 48), D3D_OK);
    // Only the world matrix changes between the two draws; the second draw's matrix therefore
    // differs only by the translation, which the view scale multiplies.
    device->SetTransform(D3DTS_WORLD, &move);   // no new constants: the next draw still follows
    device->SetFVF(0x144);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 28), D3D_OK);

    // memcpy copies the float out of the byte buffer instead of casting, so an unaligned offset is
    // not a problem.
    auto floatAt = [](const CGfxRecordingDevice::Draw& draw, size_t offset) {
        float value = 0.0f;
        std::memcpy(&value, draw.constants.data() + offset, 4);
        return value;
    };
    ASSERT_EQ(device->GetDraws().size(), 2u);
    const auto& first = device->GetDraws()[0];
    const auto& second = device->GetDraws()[1];
    ASSERT_EQ(first.constants.size(), 96u);
    // Bytes 8 and 12 hold 2 divided by the viewport width and by its height: 2/100 and 2/50.
    EXPECT_FLOAT_EQ(floatAt(first, 8), 2.0f / 100.0f);
    EXPECT_FLOAT_EQ(floatAt(first, 12), 2.0f / 50.0f);
    // Element [r][c] is at 16 + r*4 + c*16. The view scale is (2,3,4) and no projection is set, so
    // [1][1] is 3.
    EXPECT_FLOAT_EQ(floatAt(first, 16 + 1 * 4 + 1 * 16), 3.0f);   // [1][1] of world x view x projection
    EXPECT_FLOAT_EQ(floatAt(first, 16 + 3 * 4 + 0 * 16), 0.0f);   // [3][0]: no translation yet
    EXPECT_FLOAT_EQ(floatAt(first, 80), 0.0f);                    // transformed vertices
    EXPECT_FLOAT_EQ(floatAt(second, 16 + 3 * 4 + 0 * 16), 10.0f); // 5 scaled by 2
    EXPECT_FLOAT_EQ(floatAt(second, 16 + 3 * 4 + 2 * 16), 28.0f); // 7 scaled by 4
    EXPECT_FLOAT_EQ(floatAt(second, 80), 1.0f);                   // pre-transformed
    // The second viewport entry starts at 88 in a 96-byte block, so X and Y fit in bytes 88 to 95
    // and the scale that follows is dropped.
    EXPECT_FLOAT_EQ(floatAt(second, 88), 1.0f);                   // the viewport's X and Y fit,
    EXPECT_FLOAT_EQ(floatAt(second, 92), 2.0f);                   // its scale does not
    EXPECT_EQ(second.constants.size(), 96u);
    device->SetShaderProgram(nullptr);
    program->Release();
}

// A 96-byte buffer rejects ranges that run past its end, allows only one lock at a time, and
// treats a size of 0 as the rest of the buffer.
TEST_F(GfxRecordingDevice, BuffersLockOnceWithinTheirSize) {
    CGfxVertexBuffer* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0x2d2, D3DPOOL_DEFAULT, &vb,
                                         nullptr),
              D3D_OK);
    device->ClearRecord();
    void* data = nullptr;
    EXPECT_EQ(vb->Lock(0, 97, &data, 0), D3DERR_INVALIDCALL);
    // Offset 90 plus 8 bytes ends at 98, which is past the 96-byte buffer.
    EXPECT_EQ(vb->Lock(90, 8, &data, 0), D3DERR_INVALIDCALL);
    // A size of 0 locks from offset 48 to the end, which is 48 bytes.
    ASSERT_EQ(vb->Lock(48, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
    std::memset(data, 7, 48);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    // Byte 50 lies inside the locked range, which starts at 48, so the memset reached it.
    EXPECT_EQ(vb->GetData()[50], 7);
    ASSERT_EQ(device->FindCalls("UnlockBuffer").size(), 1u);
    // The unlock is logged with the offset, the size and the lock flags in hex; here the flags are
    // the D3DLOCK_DISCARD passed to Lock.
    EXPECT_EQ(device->FindCalls("UnlockBuffer")[0].args, "48, 48, 0x2000");
    vb->Release();
}

TEST_F(GfxRecordingDevice, LostDeviceProtocol) {
    CGfxVertexBuffer* dynamic = nullptr;
    CGfxTexture* managed = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(48, D3DUSAGE_DYNAMIC, 0x2d2, D3DPOOL_DEFAULT, &dynamic, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    CGfxSurface* backBuffer = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);

    // After this, two TestCooperativeLevel calls report DEVICELOST; from the third on the device
    // waits for a Reset. Present fails while the device is not reset.
    device->SimulateDeviceLoss(2);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);

    // Every default-pool reference blocks the reset, the back buffer's included.
    D3DPRESENT_PARAMETERS p = Params(800, 600);
    // The dynamic buffer lives in the default pool, so Reset fails while it is referenced. After
    // it is released, the back buffer reference taken above still blocks the second attempt.
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    dynamic->Release();
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    backBuffer->Release();

    // The next Reset fails with DEVICELOST and leaves the device waiting for a reset, so the
    // attempt after it succeeds.
    device->FailNextResets(1);
    EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // After the reset, the back buffer has the new 800-pixel width from Params.
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    D3DSURFACE_DESC desc;
    backBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 800u);
    backBuffer->Release();
    D3DLOCKED_RECT locked;
    EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);   // managed resources live on
    managed->UnlockRect(0);
    managed->Release();
}

// A texture that is still bound when its device is released stays lockable and reports no owner.
// The fixture gets a new device so that TearDown has one to release.
TEST_F(GfxRecordingDevice, ResourcesOutliveTheirDevice) {
    CGfxTexture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    device->SetTexture(0, texture);
    device->Release();
    device = CGfxRecordingDevice::Create(8, 8);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->GetOwner(), nullptr);
    texture->Release();
}

// Every code, including one the table does not list, must have a name and a non-empty description.
// D3D_OK has the same value as S_OK, so its name is "S_OK".
TEST(GfxErrors, EveryCodeHasANameAndADescription) {
    const struct {
        HRESULT code;
        const char* name;
    } cases[] = {{D3D_OK, "S_OK"},
                 {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
                 {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
                 {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
                 {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
                 {E_FAIL, "E_FAIL"},
                 {HRESULT(0x81234567u), "Unknown"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(DXGetErrorString9A(c.code), c.name);
        ASSERT_NE(DXGetErrorDescription9A(c.code), nullptr);
        EXPECT_GT(std::strlen(DXGetErrorDescription9A(c.code)), 0u);
    }
}

}
