/*
 * Exercises CGfxEffect objects made by D3DXCreateEffect in two fixtures. GfxEffectStates runs
 * effects on a CGfxRecordingDevice and reads back render, texture-stage, sampler, transform,
 * material and light state after BeginPass and after End, which shows what a pass sets and what
 * End restores without drawing anything. GfxEffectPixels opens one hidden window and device for
 * the whole suite, draws quads through effects and compares read-back pixels, and skips each test
 * when no device could be made. Effects are driven in the order Begin, BeginPass, draws with
 * optional CommitChanges, EndPass, End; CallsOutOfOrderAreRefused checks that other orders are
 * refused. The last test runs every corpus file through creation, validation and drawing and
 * reports a pass rate.
 */
#include "Platform/Gfx/GfxEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>

#include "Platform/Gfx/GfxDirect3D.h"
#include "Platform/Gfx/GfxEffectPool.h"
#include "Platform/Gfx/GfxRecordingDevice.h"
#include "Platform/Math/D3DXMath.h"
#include "GfxTestSupport.h"

namespace {

// Creates an effect from text; null with the messages in *errors on failure.
CGfxEffect* Create(CGfxDevice* device, const std::string& text, CGfxEffectPool* pool = nullptr,
                   std::string* errors = nullptr, HRESULT* result = nullptr) {
    // Starts null so that a failed creation leaves the caller a null pointer to test.
    CGfxEffect* effect = nullptr;
    std::string messages;
    const HRESULT hr =
        D3DXCreateEffect(device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, pool, &effect, &messages);
    // Messages are copied out on success too, since creation can succeed with warnings such as an
    // invalid technique.
    if (errors) *errors = messages;
    if (result) *result = hr;
    return effect;
}

// Fills a one-level A8R8G8B8 texture from texels laid out row by row, which needs width * height
// entries.
CGfxTexture* MakeTexture(CGfxDevice* device, UINT width, UINT height, const std::vector<D3DCOLOR>& texels) {
    CGfxTexture* texture = nullptr;
    if (FAILED(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))) {
        return nullptr;
    }
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    for (UINT y = 0; y < height; ++y) {
        // Rows are copied one at a time because the locked Pitch may be wider than width * 4
        // bytes, one row of 32-bit texels.
        std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, &texels[y * width], width * 4);
    }
    texture->UnlockRect(0);
    return texture;
}

class GfxEffectStates : public ::testing::Test {
protected:
    // Each test gets a fresh 64 by 64 recording device, so state set by one test never reaches
    // another.
    void SetUp() override { m_device = CGfxRecordingDevice::Create(64, 64); }
    void TearDown() override { m_device->Release(); }

    // Reads one render state back; the result stays 0 if the device writes nothing.
    DWORD Render(D3DRENDERSTATETYPE state) {
        DWORD value = 0;
        m_device->GetRenderState(state, &value);
        return value;
    }

    CGfxRecordingDevice* m_device = nullptr;
};

TEST_F(GfxEffectStates, FixedFunctionPassSetsItsStatesAndTexture) {
    std::string errors;
    CGfxEffect* effect = Create(m_device, ReadFxFixture("fixed_function.fx"), nullptr, &errors);
    ASSERT_NE(effect, nullptr) << errors;
    CGfxTexture* texture = MakeTexture(m_device, 1, 1, {0xffffffff});
    ASSERT_EQ(effect->SetTexture("tex0", texture), S_OK);

    UINT passes = 0;
    // D3DXFX_DONOTSAVESTATE keeps End from restoring anything, which keeps this test about what
    // the pass itself sets.
    ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), S_OK);
    EXPECT_EQ(passes, 1u);
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    float fogStart = 10.5f;
    DWORD fogStartBits = 0;
    // The device keeps float render states as their raw bits in a DWORD, so 10.5f is compared by
    // its bit pattern, not by a converted integer.
    std::memcpy(&fogStartBits, &fogStart, 4);
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } renderCases[] = {
        {D3DRS_ZENABLE, 0},
        {D3DRS_ZWRITEENABLE, 0},
        {D3DRS_CULLMODE, D3DCULL_NONE},
        {D3DRS_ALPHABLENDENABLE, 1},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_ALPHAREF, 0x80},
        {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
        {D3DRS_LIGHTING, 0},
        {D3DRS_FOGCOLOR, 0xff808080},
        {D3DRS_FOGSTART, fogStartBits},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    };
    for (const auto& c : renderCases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(Render(c.state), c.value);
    }
    DWORD value = 0;
    m_device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_MODULATE));
    m_device->GetTextureStageState(0, D3DTSS_COLORARG1, &value);
    EXPECT_EQ(value, D3DTA_TEXTURE);
    m_device->GetTextureStageState(1, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_DISABLE));
    m_device->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, DWORD(D3DTEXF_LINEAR));
    m_device->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, DWORD(D3DTADDRESS_CLAMP));
    CGfxBaseTexture* bound = nullptr;
    // GetTexture adds a reference to the texture it returns, so it is released after the check.
    m_device->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture);
    if (bound) bound->Release();
    // A pass without shaders leaves no program bound, so drawing would go through the
    // fixed-function path.
    EXPECT_EQ(m_device->GetShaderProgram(), nullptr);
    EXPECT_EQ(effect->EndPass(), S_OK);
    EXPECT_EQ(effect->End(), S_OK);

    texture->Release();
    effect->Release();
}

TEST_F(GfxEffectStates, EndRestoresWhatBeginSaved) {
    CGfxEffect* effect = Create(m_device, ReadFxFixture("fixed_function.fx"));
    ASSERT_NE(effect, nullptr);
    CGfxTexture* before = MakeTexture(m_device, 1, 1, {0xff0000ff});
    CGfxTexture* during = MakeTexture(m_device, 1, 1, {0xff00ff00});
    effect->SetTexture("tex0", during);
    // Values unlike those the pass sets, so a restored value and a value left by the pass can be
    // told apart.
    m_device->SetRenderState(D3DRS_ZENABLE, 1);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    m_device->SetRenderState(D3DRS_FOGCOLOR, 0x12345678);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    m_device->SetTexture(0, before);

    // The saving run goes first: its End puts the values set above back, so the no-save run starts
    // from the same device state.
    for (DWORD flags : {DWORD(0), D3DXFX_DONOTSAVESTATE}) {
        SCOPED_TRACE(flags);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, flags), S_OK);
        effect->BeginPass(0);
        EXPECT_EQ(Render(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
        effect->EndPass();
        effect->End();
        // With flags 0 End restores the values set before Begin; with D3DXFX_DONOTSAVESTATE the
        // pass's own values stay, the same ones the fixed-function test reads.
        const bool restored = flags == 0;
        EXPECT_EQ(Render(D3DRS_ZENABLE), restored ? 1u : 0u);
        EXPECT_EQ(Render(D3DRS_CULLMODE), restored ? DWORD(D3DCULL_CW) : DWORD(D3DCULL_NONE));
        EXPECT_EQ(Render(D3DRS_FOGCOLOR), restored ? 0x12345678u : 0xff808080u);
        DWORD value = 0;
        m_device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
        EXPECT_EQ(value, restored ? DWORD(D3DTOP_SELECTARG2) : DWORD(D3DTOP_MODULATE));
        m_device->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
        EXPECT_EQ(value, restored ? DWORD(D3DTADDRESS_MIRROR) : DWORD(D3DTADDRESS_CLAMP));
        CGfxBaseTexture* bound = nullptr;
        m_device->GetTexture(0, &bound);
        // The device held 'before' until Begin, and the pass bound 'during' through tex0.
        EXPECT_EQ(bound, restored ? static_cast<CGfxBaseTexture*>(before) : during);
        if (bound) bound->Release();
    }
    effect->Release();
    before->Release();
    during->Release();
}

TEST_F(GfxEffectStates, TransformMaterialLightAndSamplerStatesSetAndRestore) {
    std::string errors;
    CGfxEffect* effect = Create(m_device, ReadFxFixture("pass_states.fx"), nullptr, &errors);
    ASSERT_NE(effect, nullptr) << errors;
    D3DXMATRIX world, view, projection, texMatrix, identity;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixTranslation(&world, 1, 2, 3);
    D3DXMatrixScaling(&view, 2, 2, 2);
    D3DXMatrixRotationZ(&projection, 0.5f);
    D3DXMatrixTranslation(&texMatrix, 0.5f, 0.25f, 0);
    effect->SetMatrix("g_world", &world);
    effect->SetMatrix("g_view", &view);
    effect->SetMatrix("g_proj", &projection);
    effect->SetMatrix("g_texMatrix", &texMatrix);
    CGfxTexture* texture = MakeTexture(m_device, 1, 1, {0xffffffff});
    effect->SetTexture("g_tex", texture);
    // Power 2 before the pass against 8 inside it shows whether End puts the material back.
    D3DMATERIAL9 before{};
    before.Power = 2;
    m_device->SetMaterial(&before);
    // A pre-transformed format before Begin; the pass replaces it and End must bring it back.
    m_device->SetFVF(D3DFVF_XYZRHW);

    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    const struct {
        D3DTRANSFORMSTATETYPE state;
        const D3DXMATRIX* want;
    } transforms[] = {{D3DTS_WORLD, &world}, {D3DTS_VIEW, &view}, {D3DTS_PROJECTION, &projection},
                      {D3DTS_TEXTURE1, &texMatrix}};
    // Each transform must match its parameter bit for bit, compared with memcmp over the whole
    // matrix.
    for (const auto& t : transforms) {
        D3DXMATRIX got;
        m_device->GetTransform(t.state, &got);
        EXPECT_EQ(std::memcmp(&got, t.want, sizeof got), 0) << t.state;
    }
    D3DMATERIAL9 material{};
    m_device->GetMaterial(&material);
    EXPECT_EQ(material.Diffuse.r, 1.0f);
    EXPECT_EQ(material.Ambient.g, 0.5f);
    EXPECT_EQ(material.Power, 8.0f);
    D3DLIGHT9 light{};
    BOOL enabled = FALSE;
    // The pass fills light 2 and enables it; End disables it again.
    ASSERT_EQ(m_device->GetLight(2, &light), S_OK);
    m_device->GetLightEnable(2, &enabled);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(light.Type, D3DLIGHT_POINT);
    EXPECT_EQ(light.Diffuse.b, 0.25f);
    EXPECT_EQ(light.Direction.y, -1.0f);
    EXPECT_EQ(light.Range, 50.0f);
    const struct {
        DWORD state;
        DWORD value;
    } renderCases[] = {{185, 1}, {189, D3DCMP_ALWAYS}, {188, 7}, {D3DRS_ALPHAREF, 128}, {130, 3}, {190, 9}};
    for (const auto& c : renderCases) EXPECT_EQ(Render(static_cast<D3DRENDERSTATETYPE>(c.state)), c.value) << c.state;
    DWORD value = 0;
    m_device->GetFVF(&value);
    EXPECT_EQ(value, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    m_device->GetSamplerState(3, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, DWORD(D3DTADDRESS_MIRROR));
    CGfxBaseTexture* bound = nullptr;
    m_device->GetTexture(3, &bound);
    EXPECT_EQ(bound, texture);
    if (bound) bound->Release();
    // A swizzled parameter in a state value follows the parameter at CommitChanges.
    const D3DXVECTOR4 ref(0, 64, 0, 0);
    // ALPHAREF was 128 before, from the parameter's initial value; after CommitChanges it is 64,
    // the second component of (0, 64, 0, 0).
    effect->SetVector("g_ref", &ref);
    effect->CommitChanges();
    EXPECT_EQ(Render(D3DRS_ALPHAREF), 64u);
    effect->EndPass();
    effect->End();

    // After End: world back to the identity the device held, material power 2, light 2 off, the
    // earlier vertex format, and stage 3 back to wrap with no texture.
    D3DXMATRIX got;
    m_device->GetTransform(D3DTS_WORLD, &got);
    EXPECT_EQ(std::memcmp(&got, &identity, sizeof got), 0);
    m_device->GetMaterial(&material);
    EXPECT_EQ(material.Power, 2.0f);
    m_device->GetLightEnable(2, &enabled);
    EXPECT_FALSE(enabled);
    m_device->GetFVF(&value);
    EXPECT_EQ(value, D3DFVF_XYZRHW);
    m_device->GetSamplerState(3, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, DWORD(D3DTADDRESS_WRAP));
    m_device->GetTexture(3, &bound);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(Render(static_cast<D3DRENDERSTATETYPE>(185)), 0u);
    texture->Release();
    effect->Release();
}

TEST_F(GfxEffectStates, TransformsFromConstantsParametersAndArrayElements) {
    std::string errors;
    CGfxEffect* effect = Create(m_device, ReadFxFixture("matrix_states.fx"), nullptr, &errors);
    ASSERT_NE(effect, nullptr) << errors;
    D3DXMATRIX identity, shift, detail, cameras[2];
    D3DXMatrixIdentity(&identity);
    D3DXMatrixTranslation(&shift, 0.5f, 0.25f, 0);
    D3DXMatrixScaling(&detail, 2, 2, 1);
    D3DXMatrixRotationZ(&cameras[0], 0.5f);
    D3DXMatrixTranslation(&cameras[1], 3, 4, 5);
    // Two 4x4 matrices, 32 floats, written into the array parameter with one call.
    effect->SetFloatArray("Cameras", &cameras[0].m[0][0], 32);
    CGfxTexture* texture = MakeTexture(m_device, 1, 1, {0xffffffff});
    effect->SetTexture("g_detail", texture);
    D3DXMATRIX before;
    // A 7x scale in all four transforms before Begin, so a restored value cannot be mistaken for
    // an identity.
    D3DXMatrixScaling(&before, 7, 7, 7);
    for (D3DTRANSFORMSTATETYPE state : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_TEXTURE0, D3DTS_PROJECTION}) {
        m_device->SetTransform(state, &before);
    }

    // Before any SetInt the projection is cameras[1], so the index's starting value picks element
    // 1.
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    const struct {
        D3DTRANSFORMSTATETYPE state;
        const D3DXMATRIX* want;
    } transforms[] = {{D3DTS_WORLD, &identity}, {D3DTS_VIEW, &shift}, {D3DTS_TEXTURE0, &detail},
                      {D3DTS_PROJECTION, &cameras[1]}};
    for (const auto& t : transforms) {
        D3DXMATRIX got;
        m_device->GetTransform(t.state, &got);
        EXPECT_EQ(std::memcmp(&got, t.want, sizeof got), 0) << t.state;
    }
    // Changing the index parameter and committing moves the projection to the element it now
    // names.
    effect->SetInt("Camera", 0);
    effect->CommitChanges();
    D3DXMATRIX got;
    m_device->GetTransform(D3DTS_PROJECTION, &got);
    EXPECT_EQ(std::memcmp(&got, &cameras[0], sizeof got), 0);
    CGfxBaseTexture* bound = nullptr;
    // Stage 15 gets g_detail with clamp addressing inside the pass; after End it is back to no
    // texture and wrap.
    m_device->GetTexture(15, &bound);
    EXPECT_EQ(bound, texture);
    if (bound) bound->Release();
    DWORD address = 0;
    m_device->GetSamplerState(15, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(address, DWORD(D3DTADDRESS_CLAMP));
    effect->EndPass();
    effect->End();

    m_device->GetTransform(D3DTS_PROJECTION, &got);
    EXPECT_EQ(std::memcmp(&got, &before, sizeof got), 0);
    m_device->GetTexture(15, &bound);
    EXPECT_EQ(bound, nullptr);
    m_device->GetSamplerState(15, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(address, DWORD(D3DTADDRESS_WRAP));
    texture->Release();
    effect->Release();
}

TEST_F(GfxEffectStates, MacrosAndIncludeFilesShapeTheEffect) {
    // Include files from the fixture folder, as a caller's handler would give them.
    class CFixtureInclude : public CGfxEffectInclude {
    public:
        // Each name is read from the fixture folder; an empty read is taken as a missing file, so
        // an existing but empty file would fail as well.
        HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, UINT* bytes) override {
            m_texts.push_back(ReadFxFixture(name));
            if (m_texts.back().empty()) return E_FAIL;
            *data = m_texts.back().data();
            *bytes = static_cast<UINT>(m_texts.back().size());
            return S_OK;
        }
        HRESULT Close(const void*) override { return S_OK; }

    private:
        // A list keeps each string in place when more are added, so pointers given out by Open
        // stay valid until the handler is destroyed.
        std::list<std::string> m_texts;
    } include;
    const std::string text = ReadFxFixture("include_main.fx");
    // QUALITY sets the size of g_lights: 2 elements for "1" and 4 for "2".
    for (const char* quality : {"1", "2"}) {
        SCOPED_TRACE(quality);
        const D3DXMACRO defines[] = {{"QUALITY", quality}, {nullptr, nullptr}};
        CGfxEffect* effect = nullptr;
        std::string errors;
        ASSERT_EQ(D3DXCreateEffect(m_device, text.data(), static_cast<UINT>(text.size()), defines, &include, 0, nullptr,
                                   &effect, &errors),
                  S_OK)
            << errors;
        D3DXPARAMETER_DESC desc{};
        ASSERT_EQ(effect->GetParameterDesc("g_lights", &desc), S_OK);
        EXPECT_EQ(desc.Elements, quality[0] == '1' ? 2u : 4u);
        EXPECT_EQ(effect->ValidateTechnique("T"), S_OK);
        effect->Release();
    }
    // Without the handler the include fails, on its line.
    std::string errors;
    EXPECT_EQ(Create(m_device, text, nullptr, &errors), nullptr);
    EXPECT_NE(errors.find("(3): error:"), std::string::npos) << errors;
}

TEST_F(GfxEffectStates, ShaderPassSetsAndRestoresTheProgram) {
    CGfxEffect* effect = Create(m_device, ReadFxFixture("textured_quad.fx"));
    ASSERT_NE(effect, nullptr);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    // The pass links a program; its description holds the generated GLSL source and the layout of
    // its uniform block and samplers.
    CGfxShaderProgram* program = m_device->GetShaderProgram();
    ASSERT_NE(program, nullptr);
    const GfxShaderProgramDesc& desc = program->GetDesc();
    EXPECT_NE(desc.vertexSource.find("gl_Position"), std::string::npos);
    EXPECT_EQ(desc.uniformBlockName, "_Global");
    EXPECT_EQ(desc.uniformBlockSize, 80u);
    ASSERT_EQ(desc.samplers.size(), 1u);
    EXPECT_EQ(desc.samplers[0].name, "sTex0");
    EXPECT_EQ(desc.samplers[0].stage, 0u);
    // The sampler_state block applies to the sampler's stage.
    DWORD value = 0;
    m_device->GetSamplerState(0, D3DSAMP_ADDRESSV, &value);
    EXPECT_EQ(value, DWORD(D3DTADDRESS_CLAMP));
    effect->EndPass();
    effect->End();
    EXPECT_EQ(m_device->GetShaderProgram(), nullptr);
    m_device->GetSamplerState(0, D3DSAMP_ADDRESSV, &value);
    // After End the program is unbound and address V is back to wrap.
    EXPECT_EQ(value, DWORD(D3DTADDRESS_WRAP));

    // A second effect from the same source shares the linked program.
    CGfxEffect* twin = Create(m_device, ReadFxFixture("textured_quad.fx"));
    ASSERT_NE(twin, nullptr);
    twin->Begin(&passes, 0);
    twin->BeginPass(0);
    // The second effect binds the very same program object, compared by pointer.
    EXPECT_EQ(m_device->GetShaderProgram(), program);
    twin->EndPass();
    twin->End();
    twin->Release();
    effect->Release();
}

TEST_F(GfxEffectStates, SamplerRegistersChooseTheirStage) {
    std::string errors;
    // sA has no register and takes stage 0; sB asks for s1 and takes stage 1, where the pass's
    // Texture[1] binds texB.
    CGfxEffect* effect = Create(m_device,
                                "texture texA; texture texB;\n"
                                "sampler sA = sampler_state { Texture = <texA>; AddressU = Mirror; };\n"
                                "sampler sB : register(s1);\n"
                                "float4 P(float2 t : TEXCOORD0) : COLOR { return tex2D(sB, t) + tex2D(sA, t); }\n"
                                "technique T { pass { Texture[1] = <texB>; PixelShader = compile ps_2_0 P(); } }\n",
                                nullptr, &errors);
    ASSERT_NE(effect, nullptr) << errors;
    CGfxTexture* a = MakeTexture(m_device, 1, 1, {0xffff0000});
    CGfxTexture* b = MakeTexture(m_device, 1, 1, {0xff00ff00});
    effect->SetTexture("texA", a);
    effect->SetTexture("texB", b);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    ASSERT_NE(m_device->GetShaderProgram(), nullptr);
    const auto& samplers = m_device->GetShaderProgram()->GetDesc().samplers;
    ASSERT_EQ(samplers.size(), 2u);
    for (const GfxShaderSampler& sampler : samplers) {
        EXPECT_EQ(sampler.stage, sampler.name == "sB" ? 1u : 0u) << sampler.name;
    }
    CGfxBaseTexture* bound[2] = {};
    m_device->GetTexture(0, &bound[0]);
    m_device->GetTexture(1, &bound[1]);
    EXPECT_EQ(bound[0], a);
    EXPECT_EQ(bound[1], b);
    DWORD address = 0;
    m_device->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    // sA's sampler_state block applies to stage 0, its stage.
    EXPECT_EQ(address, DWORD(D3DTADDRESS_MIRROR));
    for (CGfxBaseTexture* texture : bound) {
        if (texture) texture->Release();
    }
    effect->EndPass();
    effect->End();
    effect->Release();
    a->Release();
    b->Release();
}

TEST_F(GfxEffectStates, DescribesParametersAndTechniques) {
    CGfxEffect* effect = Create(m_device, ReadFxFixture("textured_quad.fx"));
    ASSERT_NE(effect, nullptr);
    D3DXEFFECT_DESC desc{};
    ASSERT_EQ(effect->GetDesc(&desc), S_OK);
    // Four parameters, one technique and two shader functions in textured_quad.fx.
    EXPECT_EQ(desc.Parameters, 4u);
    EXPECT_EQ(desc.Techniques, 1u);
    EXPECT_EQ(desc.Functions, 2u);

    const struct {
        const char* name;
        D3DXPARAMETER_TYPE type;
        D3DXPARAMETER_CLASS paramClass;
        DWORD flags;
    } cases[] = {
        {"g_mWorldViewProjection", D3DXPT_FLOAT, D3DXPC_MATRIX_COLUMNS, 0},
        {"g_vAmbient", D3DXPT_FLOAT, D3DXPC_VECTOR, D3DX_PARAMETER_SHARED},
        {"tex0", D3DXPT_TEXTURE, D3DXPC_OBJECT, 0},
        {"sTex0", D3DXPT_SAMPLER2D, D3DXPC_OBJECT, 0},
    };
    // Parameters are indexed in declaration order; each index gives a handle equal to the one
    // found by name.
    for (UINT i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].name);
        D3DXHANDLE handle = effect->GetParameter(nullptr, i);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(effect->GetParameterByName(nullptr, cases[i].name), handle);
        D3DXPARAMETER_DESC param{};
        ASSERT_EQ(effect->GetParameterDesc(handle, &param), S_OK);
        EXPECT_STREQ(param.Name, cases[i].name);
        EXPECT_EQ(param.Type, cases[i].type);
        EXPECT_EQ(param.Class, cases[i].paramClass);
        // Only g_vAmbient carries D3DX_PARAMETER_SHARED.
        EXPECT_EQ(param.Flags, cases[i].flags);
        // A name works wherever a handle does.
        ASSERT_EQ(effect->GetParameterDesc(cases[i].name, &param), S_OK);
        EXPECT_STREQ(param.Name, cases[i].name);
    }
    // Index 4 is one past the last parameter.
    EXPECT_EQ(effect->GetParameter(nullptr, 4), nullptr);
    EXPECT_EQ(effect->GetParameterByName(nullptr, "missing"), nullptr);
    // The semantic lookup returns the same handle as index 0.
    EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "worldviewprojection"), effect->GetParameter(nullptr, 0));
    D3DXPARAMETER_DESC param{};
    EXPECT_EQ(effect->GetParameterDesc("missing", &param), D3DERR_INVALIDCALL);

    D3DXHANDLE technique = effect->GetTechniqueByName("Textured");
    ASSERT_NE(technique, nullptr);
    D3DXTECHNIQUE_DESC techniqueDesc{};
    ASSERT_EQ(effect->GetTechniqueDesc(technique, &techniqueDesc), S_OK);
    EXPECT_STREQ(techniqueDesc.Name, "Textured");
    EXPECT_EQ(techniqueDesc.Passes, 1u);
    D3DXPASS_DESC passDesc{};
    EXPECT_EQ(effect->GetPassDesc(effect->GetPass(technique, 0), &passDesc), S_OK);
    EXPECT_STREQ(passDesc.Name, "P0");
    // Pass 1 does not exist in a one-pass technique.
    EXPECT_EQ(effect->GetPass(technique, 1), nullptr);
    effect->Release();
}

TEST_F(GfxEffectStates, ValuesConvertAndRefuseWrongTypes) {
    CGfxEffect* effect = Create(m_device,
                                "float4x4 m; float2 v; int i; bool b; float f; texture t; string s = \"text\" ;"
                                "texture u < string file = \"x.tga\"; >;\n");
    ASSERT_NE(effect, nullptr);
    D3DXMATRIX matrix;
    // Entries 0 to 15 in row order, so any transposed or lost element makes the memcmp fail.
    for (int k = 0; k < 16; ++k) matrix.m[k / 4][k % 4] = static_cast<float>(k);
    EXPECT_EQ(effect->SetMatrix("m", &matrix), S_OK);
    D3DXMATRIX back;
    EXPECT_EQ(effect->GetMatrix("m", &back), S_OK);
    EXPECT_EQ(std::memcmp(&back, &matrix, sizeof(matrix)), 0);

    D3DXVECTOR4 vector(1.5f, 2.5f, 3.5f, 4.5f);
    // v is a float2, so only x and y are kept; z reads back as 0.
    EXPECT_EQ(effect->SetVector("v", &vector), S_OK);
    D3DXVECTOR4 got;
    effect->GetVector("v", &got);
    EXPECT_EQ(got.x, 1.5f);
    EXPECT_EQ(got.y, 2.5f);
    EXPECT_EQ(got.z, 0.0f);

    INT integer = 0;
    // Setting across types converts: 7.9 stored in an int reads as 7, a nonzero int 5 reads as
    // TRUE, and TRUE stored in a float reads as 1.0.
    effect->SetFloat("i", 7.9f);
    effect->GetInt("i", &integer);
    EXPECT_EQ(integer, 7);
    BOOL boolean = FALSE;
    effect->SetInt("b", 5);
    effect->GetBool("b", &boolean);
    EXPECT_EQ(boolean, TRUE);
    float f = 0;
    effect->SetBool("f", TRUE);
    effect->GetFloat("f", &f);
    EXPECT_EQ(f, 1.0f);

    const char* text = nullptr;
    EXPECT_EQ(effect->GetString("s", &text), S_OK);
    EXPECT_STREQ(text, "text");
    // An annotation is found through its parameter's name and read like a string parameter.
    D3DXHANDLE annotation = effect->GetAnnotationByName("u", "file");
    ASSERT_NE(annotation, nullptr);
    EXPECT_EQ(effect->GetString(annotation, &text), S_OK);
    EXPECT_STREQ(text, "x.tga");

    // An empty initializer, a scalar given to a float4, and two values for a float3.
    CGfxEffect* initial = Create(m_device, "float4 empty = {}; float4 broadcast = 0.5; float3 shorter = {1, 2};");
    ASSERT_NE(initial, nullptr);
    initial->GetVector("broadcast", &got);
    // The scalar 0.5 fills every component, w included.
    EXPECT_EQ(got.w, 0.5f);
    initial->GetVector("shorter", &got);
    EXPECT_EQ(got.y, 2.0f);
    // Components past the initializer's values are 0.
    EXPECT_EQ(got.z, 0.0f);
    initial->Release();

    // A float set on a texture, a texture set on a float, an unknown name and a null handle are
    // each refused with D3DERR_INVALIDCALL.
    EXPECT_EQ(effect->SetFloat("t", 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetTexture("f", nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetMatrix("nothing", &matrix), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetVector(nullptr, &vector), D3DERR_INVALIDCALL);
    effect->Release();
}

TEST_F(GfxEffectStates, CallsOutOfOrderAreRefused) {
    CGfxEffect* effect = Create(m_device, ReadFxFixture("two_passes.fx"));
    ASSERT_NE(effect, nullptr);
    UINT passes = 0;
    // BeginPass and End both need an open Begin.
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->End(), D3DERR_INVALIDCALL);
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    // The technique of two_passes.fx has two passes.
    EXPECT_EQ(passes, 2u);
    // While Begin is open: a second Begin, CommitChanges outside a pass, a pass index past the
    // last, a second BeginPass and SetTechnique are each refused.
    EXPECT_EQ(effect->Begin(&passes, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->CommitChanges(), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->BeginPass(2), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->BeginPass(0), S_OK);
    EXPECT_EQ(effect->BeginPass(1), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetTechnique(effect->GetTechnique(0)), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->EndPass(), S_OK);
    EXPECT_EQ(effect->End(), S_OK);
    // A lost device ends an open Begin without restoring anything.
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    // OnLostDevice closes the open Begin, so after the reset a new Begin succeeds instead of being
    // refused.
    EXPECT_EQ(effect->OnLostDevice(), S_OK);
    EXPECT_EQ(effect->OnResetDevice(), S_OK);
    EXPECT_EQ(effect->Begin(&passes, 0), S_OK);
    EXPECT_EQ(effect->End(), S_OK);
    effect->Release();
}

TEST_F(GfxEffectStates, AssemblyShadersLeaveOnlyTheirTechniqueInvalid) {
    std::string errors;
    CGfxEffect* effect = Create(m_device,
                                "float4 PS() : COLOR { return 1; }\n"
                                "technique Asm { pass { PixelShader = asm { ps_1_1 mov r0, c0 }; } }\n"
                                "technique Hlsl { pass { PixelShader = compile ps_2_0 PS(); } }\n",
                                nullptr, &errors);
    ASSERT_NE(effect, nullptr) << errors;
    // Creation succeeds; the assembly pass only adds a message and makes Asm fail validation.
    EXPECT_NE(errors.find("assembly shaders are not supported"), std::string::npos) << errors;
    EXPECT_EQ(effect->ValidateTechnique("Asm"), E_FAIL);
    // The current technique is the first valid one, Hlsl, although Asm is declared first.
    EXPECT_EQ(effect->GetCurrentTechnique(), effect->GetTechniqueByName("Hlsl"));
    effect->Release();
}

TEST_F(GfxEffectStates, FirstTechniqueThatCompilesIsChosen) {
    std::string errors;
    CGfxEffect* effect = Create(m_device, ReadFxFixture("two_techniques.fx"), nullptr, &errors);
    ASSERT_NE(effect, nullptr) << errors;
    // The messages name the broken technique and the input that made it fail.
    EXPECT_NE(errors.find("'Broken' is not valid"), std::string::npos) << errors;
    EXPECT_NE(errors.find("BLENDINDICES7"), std::string::npos) << errors;
    D3DXHANDLE technique = nullptr;
    // A null start searches from the first technique; Plain is the first valid one.
    ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &technique), S_OK);
    EXPECT_EQ(technique, effect->GetTechniqueByName("Plain"));
    // Past the last valid technique the search gives S_FALSE and a null handle.
    EXPECT_EQ(effect->FindNextValidTechnique(technique, &technique), S_FALSE);
    EXPECT_EQ(technique, nullptr);
    EXPECT_EQ(effect->ValidateTechnique("Broken"), E_FAIL);
    EXPECT_EQ(effect->ValidateTechnique("Plain"), S_OK);
    UINT passes = 0;
    // An invalid technique can still be made current; Begin is where it fails, with E_FAIL.
    ASSERT_EQ(effect->SetTechnique("Broken"), S_OK);
    EXPECT_EQ(effect->Begin(&passes, 0), E_FAIL);
    ASSERT_EQ(effect->SetTechnique("Plain"), S_OK);
    EXPECT_EQ(effect->Begin(&passes, 0), S_OK);
    EXPECT_EQ(effect->End(), S_OK);
    effect->Release();
}

TEST_F(GfxEffectStates, BadFilesFailCleanlyWithAMessage) {
    // Shader arrays of 17 by 17 elements: more pairs than a pass may build programs for.
    std::string manyPairs =
        "float4 V(float4 p : POSITION) : POSITION { return p; }\nfloat4 P() : COLOR { return 1; }\n"
        "VertexShader vs[17] = {";
    // Both arrays hold 17 shaders and are indexed by the same int, so the pass could need 17 * 17
    // = 289 pairs, more than the 256 allowed.
    std::string pixelShaders = "PixelShader ps[17] = {";
    for (int i = 0; i < 17; ++i) {
        manyPairs += std::string(i ? ", " : "") + "compile vs_2_0 V()";
        pixelShaders += std::string(i ? ", " : "") + "compile ps_2_0 P()";
    }
    manyPairs += "};\n" + pixelShaders + "};\nint i;\n";
    manyPairs += "technique T { pass { VertexShader = (vs[i]); PixelShader = (ps[i]); } }";
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {ReadFxFixture("syntax_error.fx"), "(8): error: ';' expected"},
        {ReadFxFixture("unknown_state.fx"), "(6): error: unknown state 'WobbleFactor'"},
        {ReadFxFixture("missing_function.fx"), "missing function 'NowhereToBeFound'"},
        {"technique T { pass { ZFunc = Sideways; } }", "unknown value 'Sideways' for 'ZFunc'"},
        {"technique T { pass { Texture[0] = 3; } }", "Texture must name a texture parameter"},
        {"float4 P() : COLOR { return nope; }\ntechnique T { pass { PixelShader = compile ps_2_0 P(); } }",
         "'T' is not valid"},
        // The shader compiler crashes on this one: only the technique is lost.
        {"float4 P() : COLOR { return e++; }\ntechnique T { pass { PixelShader = compile ps_2_0 P(); } }",
         "'T' is not valid"},
        {"sampler s = sampler_state { Lighting = true; };", "unknown state 'Lighting'"},
        {"float4 c; technique T { pass { Sampler[0] = (c); } }", "Sampler must name a sampler parameter"},
        {"technique T { pass { LightType[0] = Sideways; } }", "unknown value 'Sideways' for 'LightType'"},
        {"technique T { pass { TextureTransform[8] = 0; } }", "index of 'TextureTransform' out of range"},
        {"technique T { pass { ZEnable = asm { ps_1_1 }; } }", "'ZEnable' cannot take a shader"},
        {"float4 c; technique T { pass { VertexShader = (c); } }", "VertexShader must be a compile statement"},
        {"PixelShader ps = compile ps_2_0 P(); technique T { pass { VertexShader = (ps); } }",
         "missing function 'P'"},
        {"float4 P() : COLOR { return 1; }\nPixelShader ps[2] = { compile ps_2_0 P(), NULL };\n"
         "technique T { pass { PixelShader = (ps[nowhere]); } }",
         "PixelShader must be a compile statement"},
        {manyPairs, "more than 256 shader pairs"},
        {"#define A(x) x\nfloat a = A(;\n", "error"},
        {std::string("\x01\xff\x7f\0binary", 10), "error"},
    };
    // Each bad text must give no effect, a failed HRESULT and messages containing the expected
    // part; the binary case is built with an explicit length of 10, so the string keeps the bytes
    // after its zero byte.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string errors;
        HRESULT hr = S_OK;
        CGfxEffect* effect = Create(m_device, c.text, nullptr, &errors, &hr);
        EXPECT_EQ(effect, nullptr);
        EXPECT_TRUE(FAILED(hr));
        EXPECT_NE(errors.find(c.expected), std::string::npos) << errors;
    }
    // A non-null value in the output shows that a refused call still writes null to it.
    CGfxEffect* effect = reinterpret_cast<CGfxEffect*>(1);
    EXPECT_EQ(D3DXCreateEffect(nullptr, "x", 1, nullptr, nullptr, 0, nullptr, &effect, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect, nullptr);
}

TEST_F(GfxEffectStates, PoolSharesDeclaredSharedParameters) {
    CGfxEffectPool* pool = nullptr;
    ASSERT_EQ(D3DXCreateEffectPool(&pool), S_OK);
    CGfxEffect* a = Create(m_device, ReadFxFixture("shared_a.fx"), pool);
    CGfxEffect* b = Create(m_device, ReadFxFixture("shared_b.fx"), pool);
    // outside is created without the pool, so it has its own copy of every parameter.
    CGfxEffect* outside = Create(m_device, ReadFxFixture("shared_b.fx"));
    ASSERT_TRUE(a && b && outside);
    D3DXVECTOR4 value;
    // The first effect's initial value stands; the later declaration does not reset it.
    b->GetVector("g_vLightColor", &value);
    EXPECT_EQ(value.y, 0.5f);
    const D3DXVECTOR4 set(0.2f, 0.4f, 0.6f, 1.0f);
    a->SetVector("g_vLightColor", &set);
    b->GetVector("g_vLightColor", &value);
    // Set through a and read through b: members of one pool hold a single value for a shared
    // parameter.
    EXPECT_EQ(value.z, 0.6f);
    outside->GetVector("g_vLightColor", &value);
    // The effect outside the pool keeps its own value, whose z is 0.
    EXPECT_EQ(value.z, 0.0f);
    // Parameters not declared shared stay each effect's own.
    b->GetVector("g_local", &value);
    EXPECT_EQ(value.z, 1.0f);

    std::string errors;
    // Redeclaring g_vLightColor as a float conflicts with the pool's declaration and fails
    // creation.
    EXPECT_EQ(Create(m_device, "shared float g_vLightColor;", pool, &errors), nullptr);
    EXPECT_NE(errors.find("differs from the pool's"), std::string::npos) << errors;
    // The pool outlives neither its effects nor its creator's reference.
    pool->Release();
    a->Release();
    // With the pool's creator reference and a both released, b still reads the 0.2 set through a.
    b->GetVector("g_vLightColor", &value);
    EXPECT_EQ(value.x, 0.2f);
    b->Release();
    outside->Release();
}

// ---- Pixels on the OpenGL device ------------------------------------------------------------

struct SVertex {
    // Position, normal, diffuse and specular colours, then two texture coordinate pairs, in the
    // order the draw stride relies on.
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR diffuse;
    D3DCOLOR specular;
    float u0, v0;
    float u1, v1;
};
// Six floats, two colours and four floats make 48 bytes with no padding, the stride given to
// DrawPrimitiveUP.
static_assert(sizeof(SVertex) == 48);

// Pre-transformed vertex: screen position with reciprocal w, one colour and one texture coordinate
// pair.
struct SScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
// Seven four-byte members, 28 bytes, the stride DrawRect passes.
static_assert(sizeof(SScreenVertex) == 28);

// Width and height of the hidden window and back buffer; pixels are indexed as y * SIZE + x.
constexpr UINT SIZE = 64;

class GfxEffectPixels : public ::testing::Test {
protected:
    // Built once for the whole fixture; if any step fails s_device stays null and SetUp skips each
    // test.
    static void SetUpTestSuite() {
        // SDL's offscreen video driver lets the window exist without a display.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        s_window = GfxCreateHiddenWindow(SIZE, SIZE);
        if (!s_window) return;
        s_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (!s_d3d) return;
        D3DPRESENT_PARAMETERS params = GfxWindowedPresentParameters(SIZE, SIZE, s_window);
        s_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, s_window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                            &params, &s_device);
    }
    // Releases in reverse order of creation and clears the pointers, so nothing dangles after the
    // suite.
    static void TearDownTestSuite() {
        if (s_device) s_device->Release();
        if (s_d3d) s_d3d->Release();
        if (s_window) GfxDestroyWindow(s_window);
        s_device = nullptr;
        s_d3d = nullptr;
        s_window = nullptr;
    }
    void SetUp() override {
        if (!s_device) GTEST_SKIP() << "no OpenGL device";
        // Each test starts on a black target with depth 1 inside an open scene; ReadBack ends that
        // scene.
        s_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        s_device->BeginScene();
    }

    // Draws a pre-transformed rectangle covering pixels [x0, x1) x [y0, y1).
    static void DrawRect(float x0, float y0, float x1, float y1) {
        // Direct3D 9 puts pixel centres on integer coordinates, so moving each corner up and left
        // by half a pixel puts the edges between pixels: DrawRect(8, 8, 24, 40) covers columns 8
        // to 23 and rows 8 to 39.
        const SScreenVertex quad[4] = {
            {x1 - 0.5f, y0 - 0.5f, 0.5f, 1.0f, 0xffffffff, 1, 0},
            {x1 - 0.5f, y1 - 0.5f, 0.5f, 1.0f, 0xffffffff, 1, 1},
            {x0 - 0.5f, y0 - 0.5f, 0.5f, 1.0f, 0xffffffff, 0, 0},
            {x0 - 0.5f, y1 - 0.5f, 0.5f, 1.0f, 0xffffffff, 0, 1},
        };
        s_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SScreenVertex));
    }

    // Draws a 0x2d2 quad with corners (x0, y0) and (x1, y1), texture (0, 0) at the first, in
    // clip space when the device transforms are identities.
    static void DrawQuad(float x0, float y0, float x1, float y1, D3DCOLOR color = 0xffffffff) {
        // Normal (0, 0, -1), specular 0 and the second coordinate pair 0; only the position, the
        // diffuse colour and the first pair vary.
        const SVertex quad[4] = {
            {x0, y0, 0.5f, 0, 0, -1, color, 0, 0, 0, 0, 0},
            {x1, y0, 0.5f, 0, 0, -1, color, 0, 1, 0, 0, 0},
            {x0, y1, 0.5f, 0, 0, -1, color, 0, 0, 1, 0, 0},
            {x1, y1, 0.5f, 0, 0, -1, color, 0, 1, 1, 0, 0},
        };
        // The format is set on every call, replacing whatever format was set before.
        s_device->SetFVF(0x2d2);
        s_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex));
    }

    // The back buffer as 0xAARRGGBB, row 0 at the top.
    static std::vector<D3DCOLOR> ReadBack() {
        // Ends the scene begun by SetUp or DrawnWith, so a test that draws again afterwards must
        // call BeginScene first.
        s_device->EndScene();
        // Starts as zeros, which is what comes back if getting, copying or locking a surface
        // fails.
        std::vector<D3DCOLOR> pixels(SIZE * SIZE, 0);
        CGfxSurface* back = nullptr;
        CGfxSurface* copy = nullptr;
        s_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        // GetRenderTargetData copies the render target into this system-memory surface, which can
        // then be locked and read.
        s_device->CreateOffscreenPlainSurface(SIZE, SIZE, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        if (back && copy && SUCCEEDED(s_device->GetRenderTargetData(back, copy))) {
            D3DLOCKED_RECT locked{};
            if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
                for (UINT y = 0; y < SIZE; ++y) {
                    // Row by row, since Pitch can exceed SIZE * 4 bytes.
                    std::memcpy(&pixels[y * SIZE], static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, SIZE * 4);
                }
                copy->UnlockRect();
            }
        }
        if (copy) copy->Release();
        if (back) back->Release();
        return pixels;
    }

    // The effect's current technique, pass 0, drawn over the whole cleared target; the pixels.
    static std::vector<D3DCOLOR> DrawnWith(CGfxEffect* effect) {
        // Clears only the colour; the quad from -1 to 1 covers the whole target.
        s_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
        s_device->BeginScene();
        UINT passes = 0;
        EXPECT_EQ(effect->Begin(&passes, 0), S_OK);
        EXPECT_EQ(effect->BeginPass(0), S_OK);
        DrawQuad(-1, 1, 1, -1);
        effect->EndPass();
        effect->End();
        return ReadBack();
    }

    // Compares the blue, green and red bytes, each within 2 of the wanted value; alpha is never
    // checked, so 0x801a334c and 0xff1a334c pass alike.
    static void ExpectColor(const std::vector<D3DCOLOR>& pixels, UINT x, UINT y, D3DCOLOR want) {
        const D3DCOLOR got = pixels[y * SIZE + x];
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = static_cast<int>((got >> shift) & 0xff);
            const int b = static_cast<int>((want >> shift) & 0xff);
            EXPECT_NEAR(a, b, 2) << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", want " << want;
        }
    }

    static HWND s_window;
    static CGfxDirect3D* s_d3d;
    static CGfxDevice* s_device;
};

HWND GfxEffectPixels::s_window = nullptr;
CGfxDirect3D* GfxEffectPixels::s_d3d = nullptr;
CGfxDevice* GfxEffectPixels::s_device = nullptr;

TEST_F(GfxEffectPixels, ShaderPassDrawsATexturedQuadThroughTheMatrix) {
    std::string errors;
    CGfxEffect* effect = Create(s_device, ReadFxFixture("textured_quad.fx"), nullptr, &errors);
    ASSERT_NE(effect, nullptr) << errors;
    // 2x2 texels: red and green on the top row, blue and white below.
    CGfxTexture* texture = MakeTexture(s_device, 2, 2, {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff});
    ASSERT_NE(texture, nullptr);
    effect->SetTexture("tex0", texture);
    // Half size, moved right and up by a quarter of the screen: a transposed matrix would
    // put the translation into w and draw something else entirely.
    D3DXMATRIX scale, move, wvp;
    D3DXMatrixScaling(&scale, 0.5f, 0.5f, 1.0f);
    D3DXMatrixTranslation(&move, 0.25f, 0.25f, 0.0f);
    // Scale then move: corner (1, 1) goes to (0.75, 0.75) and (-1, -1) to (-0.25, -0.25); in
    // pixels x runs from (-0.25 + 1) / 2 * 64 = 24 to (0.75 + 1) / 2 * 64 = 56.
    D3DXMatrixMultiply(&wvp, &scale, &move);
    effect->SetMatrix("g_mWorldViewProjection", &wvp);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    for (UINT pass = 0; pass < passes; ++pass) {
        effect->BeginPass(pass);
        DrawQuad(-1, 1, 1, -1);
        effect->EndPass();
    }
    effect->End();
    const auto pixels = ReadBack();
    // The quad covers x 24..55 and y 8..39; each texel a 16 x 16 block.
    ExpectColor(pixels, 32, 16, 0xffff0000);
    ExpectColor(pixels, 48, 16, 0xff00ff00);
    ExpectColor(pixels, 32, 32, 0xff0000ff);
    ExpectColor(pixels, 48, 32, 0xffffffff);
    // Outside the quad: a point below and left of it, one pixel left of its left edge and one past
    // its right edge.
    ExpectColor(pixels, 10, 50, 0xff000000);
    ExpectColor(pixels, 23, 16, 0xff000000);
    ExpectColor(pixels, 56, 16, 0xff000000);
    texture->Release();
    effect->Release();
}

TEST_F(GfxEffectPixels, PixelShaderAloneCoversExactlyThePreTransformedPixels) {
    std::string errors;
    CGfxEffect* effect = Create(s_device, ReadFxFixture("two_techniques.fx"), nullptr, &errors);
    ASSERT_NE(effect, nullptr) << errors;
    D3DXHANDLE technique = nullptr;
    // The first valid technique, Plain in two_techniques.fx.
    effect->FindNextValidTechnique(nullptr, &technique);
    effect->SetTechnique(technique);
    s_device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    effect->BeginPass(0);
    DrawRect(8, 8, 24, 40);
    effect->EndPass();
    effect->End();
    const auto pixels = ReadBack();
    // The first and last covered pixels, then one step outside on each side.
    ExpectColor(pixels, 8, 8, 0xff00ff00);
    ExpectColor(pixels, 23, 39, 0xff00ff00);
    ExpectColor(pixels, 7, 8, 0xff000000);
    ExpectColor(pixels, 24, 8, 0xff000000);
    ExpectColor(pixels, 8, 7, 0xff000000);
    ExpectColor(pixels, 8, 40, 0xff000000);
    effect->Release();
}

TEST_F(GfxEffectPixels, SharedParameterSetOnceReachesEveryEffectOfThePool) {
    CGfxEffectPool* pool = nullptr;
    D3DXCreateEffectPool(&pool);
    CGfxEffect* a = Create(s_device, ReadFxFixture("shared_a.fx"), pool);
    CGfxEffect* b = Create(s_device, ReadFxFixture("shared_b.fx"), pool);
    ASSERT_TRUE(a && b);
    const D3DXVECTOR4 color(0.2f, 0.4f, 0.6f, 1.0f);
    a->SetVector("g_vLightColor", &color);
    s_device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    UINT passes = 0;
    a->Begin(&passes, 0);
    a->BeginPass(0);
    // a draws the left half, b the right half, each with its own pass.
    DrawRect(0, 0, 32, 64);
    a->EndPass();
    a->End();
    b->Begin(&passes, 0);
    b->BeginPass(0);
    DrawRect(32, 0, 64, 64);
    b->EndPass();
    b->End();
    const auto pixels = ReadBack();
    ExpectColor(pixels, 16, 32, 0xff336699);   // (0.2, 0.4, 0.6)
    // Half of (0.2, 0.4, 0.6) is (0.1, 0.2, 0.3), in bytes 0x1a, 0x33 and 0x4c.
    ExpectColor(pixels, 48, 32, 0x801a334c);   // half of it, from the other effect
    a->Release();
    b->Release();
    pool->Release();
}

TEST_F(GfxEffectPixels, ParameterChangesReachTheDrawAfterCommitChanges) {
    CGfxEffect* effect = Create(s_device, ReadFxFixture("two_passes.fx"));
    ASSERT_NE(effect, nullptr);
    s_device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    const D3DXVECTOR4 green(0, 1, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    effect->BeginPass(0);
    // Inside a pass, a parameter change reaches the draw only through CommitChanges; between
    // passes, the next BeginPass applies it.
    DrawRect(0, 0, 16, 64);   // the initial red
    effect->SetVector("g_color", &green);
    effect->CommitChanges();
    DrawRect(16, 0, 32, 64);
    effect->EndPass();
    // Set between passes without CommitChanges; BeginPass(1) applies it.
    effect->SetVector("g_color", &blue);
    effect->BeginPass(1);
    DrawRect(32, 0, 48, 64);
    effect->SetVector("g_color", &white);   // never committed
    DrawRect(48, 0, 64, 64);
    effect->EndPass();
    effect->End();
    const auto pixels = ReadBack();
    ExpectColor(pixels, 8, 32, 0xffff0000);
    ExpectColor(pixels, 24, 32, 0xff00ff00);
    ExpectColor(pixels, 40, 32, 0xff0000ff);
    // White was never committed, so the last strip still shows blue.
    ExpectColor(pixels, 56, 32, 0xff0000ff);
    effect->Release();
}

TEST_F(GfxEffectPixels, StandInVertexStageReadsTheDeviceAtEachDraw) {
    // A pixel shader alone; the transforms and the vertex format change between draws of one
    // pass without CommitChanges, as fixed-function code does between objects.
    CGfxEffect* effect = Create(s_device, ReadFxFixture("two_passes.fx"));
    ASSERT_NE(effect, nullptr);
    D3DXMATRIX identity, move;
    D3DXMatrixIdentity(&identity);
    // A world translation of 1 in clip space is half the 64-pixel width, 32 pixels.
    D3DXMatrixTranslation(&move, 1.0f, 0.0f, 0.0f);
    s_device->SetTransform(D3DTS_WORLD, &identity);
    s_device->SetTransform(D3DTS_VIEW, &identity);
    s_device->SetTransform(D3DTS_PROJECTION, &identity);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    effect->BeginPass(0);
    DrawQuad(-1, 1, -0.5f, -1);                   // the left quarter: pixels 0..15
    s_device->SetTransform(D3DTS_WORLD, &move);   // half the screen right: pixels 32..47
    DrawQuad(-1, 1, -0.5f, -1);
    // After the format switches to XYZRHW, the rectangle lands on screen pixels 56 to 63 without
    // going through the transforms.
    s_device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    DrawRect(56, 0, 64, 64);
    effect->EndPass();
    effect->End();
    // World is put back to identity so later tests start with identity transforms.
    s_device->SetTransform(D3DTS_WORLD, &identity);
    const auto pixels = ReadBack();
    ExpectColor(pixels, 8, 32, 0xffff0000);
    ExpectColor(pixels, 24, 32, 0xff000000);
    ExpectColor(pixels, 40, 32, 0xffff0000);
    // Columns 52 and 55 lie between the moved quad (32 to 47) and the rectangle (56 to 63).
    ExpectColor(pixels, 52, 32, 0xff000000);
    ExpectColor(pixels, 55, 32, 0xff000000);
    ExpectColor(pixels, 56, 32, 0xffff0000);
    ExpectColor(pixels, 63, 63, 0xffff0000);
    effect->Release();
}

TEST_F(GfxEffectPixels, MissingStagesFollowTheDeviceTransformsAndStageZero) {
    // Only a pixel shader: the vertices go through the device's world, view and projection.
    CGfxEffect* pixelOnly = Create(s_device, ReadFxFixture("two_passes.fx"));
    // Only a vertex shader: the pixels are the vertex colour times the texture of stage 0.
    std::string errors;
    CGfxEffect* vertexOnly = Create(s_device,
                                    "texture tex0;\n"
                                    "struct V { float4 p : POSITION; float4 c : COLOR0; float2 t : TEXCOORD0; };\n"
                                    "V PassVS(float4 p : POSITION, float4 c : COLOR0, float2 t : TEXCOORD0) {\n"
                                    "    V o; o.p = p; o.c = c; o.t = t; return o; }\n"
                                    "technique T { pass { CullMode = None; ZEnable = false; Texture[0] = <tex0>;\n"
                                    "    VertexShader = compile vs_2_0 PassVS(); } }\n",
                                    nullptr, &errors);
    ASSERT_TRUE(pixelOnly && vertexOnly) << errors;
    CGfxTexture* texture = MakeTexture(s_device, 1, 1, {0xff8080ff});
    vertexOnly->SetTexture("tex0", texture);

    D3DXMATRIX identity, move;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixTranslation(&move, 0.5f, 0.0f, 0.0f);
    s_device->SetTransform(D3DTS_WORLD, &move);
    s_device->SetTransform(D3DTS_VIEW, &identity);
    s_device->SetTransform(D3DTS_PROJECTION, &identity);
    UINT passes = 0;
    pixelOnly->Begin(&passes, 0);
    pixelOnly->BeginPass(0);
    // World moves x from -1..0 to -0.5..0.5, which is pixels 16 to 47.
    DrawQuad(-1, 1, 0, -1);   // the left half, moved right by a quarter screen by the world
    pixelOnly->EndPass();
    pixelOnly->End();
    s_device->SetTransform(D3DTS_WORLD, &identity);

    ASSERT_EQ(vertexOnly->Begin(&passes, 0), S_OK);
    vertexOnly->BeginPass(0);
    // Vertex 0xff808080 times texel 0xff8080ff gives about half of 0x80, 0x40, for red and green
    // and half of 0xff, 0x80, for blue; the quad covers pixels 48 to 63 in both directions.
    DrawQuad(0.5f, -0.5f, 1, -1, 0xff808080);   // the bottom-right quarter, half grey
    vertexOnly->EndPass();
    vertexOnly->End();

    const auto pixels = ReadBack();
    // Column 8 lies left of 16, columns 24 and 40 inside the moved quad, 52 past 47.
    ExpectColor(pixels, 8, 8, 0xff000000);
    ExpectColor(pixels, 24, 8, 0xffff0000);
    ExpectColor(pixels, 40, 8, 0xffff0000);
    ExpectColor(pixels, 52, 8, 0xff000000);
    ExpectColor(pixels, 56, 56, 0xff404080);
    texture->Release();
    pixelOnly->Release();
    vertexOnly->Release();
}

TEST_F(GfxEffectPixels, ShaderCodeOfTheTimeMeansWhatItMeantThere) {
    const struct {
        const char* fixture;
        UINT x, y;
        D3DCOLOR want;
    } cases[] = {
        {"hlsl_truncation.fx", 32, 32, 0xff804020},
        {"hlsl_truncation_main.fx", 32, 32, 0xff40af70},
        {"hlsl_array_cast.fx", 32, 32, 0xff506080},
        {"hlsl_sv_position.fx", 10, 20, 0xff000000},
        {"hlsl_sv_position.fx", 11, 20, 0xffff0000},
        {"hlsl_sv_position.fx", 10, 21, 0xff00ff00},
        {"hlsl_vpos.fx", 10, 20, 0xff000000},
        {"hlsl_vpos.fx", 11, 20, 0xffff0000},
        {"hlsl_vpos.fx", 10, 21, 0xff00ff00},
        {"hlsl_vpos_beside_position.fx", 10, 20, 0xff000000},
        {"hlsl_vpos_beside_position.fx", 11, 20, 0xffff0000},
        {"hlsl_vpos_beside_position.fx", 10, 21, 0xff00ff00},
        {"hlsl_modf_int.fx", 32, 32, 0xffbf8000},
        {"hlsl_matrix_swizzle.fx", 32, 32, 0xff20609f},
        {"hlsl_int_varyings.fx", 32, 32, 0xffbf4000},
        {"hlsl_centroid.fx", 32, 32, 0xff804000},
        {"hlsl_tex1d_sampler.fx", 32, 32, 0xff00ff00},
        {"hlsl_wider_varyings.fx", 32, 32, 0xff408080},
        {"hlsl_vface.fx", 32, 32, 0xff00ff00},
        {"hlsl_position_input.fx", 32, 32, 0xff4080bf},
        {"hlsl_uniform_defaults.fx", 32, 32, 0xff4080bf},
    };
    // A 4x1 texture of four colours for fixtures that sample g_ramp.
    CGfxTexture* ramp = MakeTexture(s_device, 4, 1, {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff});
    D3DXMATRIX counting;
    // Entries k / 16 in row order: 0, 1/16 and so on up to 15/16.
    for (int k = 0; k < 16; ++k) counting.m[k / 4][k % 4] = static_cast<float>(k) / 16.0f;
    // Every fixture gets the same matrix and texture; a name a fixture does not declare is refused
    // with D3DERR_INVALIDCALL, which is not checked here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string errors;
        CGfxEffect* effect = Create(s_device, ReadFxFixture(c.fixture), nullptr, &errors);
        ASSERT_NE(effect, nullptr) << errors;
        effect->SetMatrix("g_m", &counting);
        effect->SetTexture("g_ramp", ramp);
        ExpectColor(DrawnWith(effect), c.x, c.y, c.want);
        effect->Release();
    }
    ramp->Release();
}

TEST_F(GfxEffectPixels, UniformParametersOfHelpersTakeTheLeadingComponents) {
    // A float4 given to a helper's `uniform float3` or `uniform float2` parameter keeps its
    // first components, whatever form the helper's return type takes; an entry point's uniform
    // parameter still takes the compile statement's argument.
    const struct {
        const char* technique;
        D3DCOLOR want;
    } cases[] = {
        {"VertexGlobal3", 0xff4080bf},     {"VertexGlobal2", 0xff408000},
        {"VertexLocal3", 0xffbf4080},      {"VertexLocal2", 0xffbf4000},
        {"VertexExpression3", 0xff806040}, {"VertexExpression2", 0xff806000},
        {"PixelGlobal3", 0xff4080bf},      {"PixelGlobal2", 0xff408000},
        {"PixelLocal3", 0xffbf4080},       {"PixelLocal2", 0xffbf4000},
        {"PixelExpression3", 0xff806040},  {"PixelExpression2", 0xff806000},
        {"EntryArgument", 0xff40bfff},
        {"TemplateVector3", 0xff4080bf},   {"TemplateVector2", 0xff806000},
        {"TemplateMatrix", 0xffbf4080},    {"StaticTemplate", 0xff806040},
        {"StaticPlain", 0xff4080bf},       {"ModifiedTemplate", 0xff4080bf},
        {"SplitTemplate", 0xff806040},     {"DeclaredTemplate", 0xffbf8040},
    };
    std::string errors;
    CGfxEffect* effect = Create(s_device, ReadFxFixture("hlsl_uniform_parameters.fx"), nullptr, &errors);
    ASSERT_NE(effect, nullptr) << errors;
    // All cases share one effect; each technique is validated, made current and drawn over the
    // whole target.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.technique);
        D3DXHANDLE technique = effect->GetTechniqueByName(c.technique);
        ASSERT_NE(technique, nullptr);
        EXPECT_EQ(effect->ValidateTechnique(technique), S_OK);
        ASSERT_EQ(effect->SetTechnique(technique), S_OK);
        ExpectColor(DrawnWith(effect), 32, 32, c.want);
    }
    effect->Release();
}

TEST_F(GfxEffectPixels, TemplateReturnTypesCountAsTypeNames) {
    // An entry point, a helper the technique does not reach (one glslang refuses) and a helper
    // whose scalar parameter is given a vector: each written with a template return type draws
    // what its twin with the plain type name draws.
    const struct {
        const char* technique;
        D3DCOLOR want;
    } cases[] = {
        {"TemplateEntry", 0xff4080bf},
        {"TemplateVertexEntry", 0xffbf8040},
        {"UnreachedHelper", 0xffbf8040},
        {"ScalarArgument", 0xff404040},
    };
    const std::string text = ReadFxFixture("hlsl_template_returns.fx");
    const D3DXMACRO plain[] = {{"PLAIN", "1"}, {nullptr, nullptr}};
    // The fixture is created twice, first with template return types and then with PLAIN defined,
    // and each technique must give the same colour both times.
    for (const D3DXMACRO* macros : {static_cast<const D3DXMACRO*>(nullptr), plain}) {
        SCOPED_TRACE(macros ? "plain type names" : "template types");
        CGfxEffect* effect = nullptr;
        std::string errors;
        ASSERT_EQ(D3DXCreateEffect(s_device, text.data(), static_cast<UINT>(text.size()), macros, nullptr, 0, nullptr,
                                   &effect, &errors),
                  S_OK)
            << errors;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.technique);
            D3DXHANDLE technique = effect->GetTechniqueByName(c.technique);
            ASSERT_NE(technique, nullptr);
            // An invalid technique is recorded as a failure without stopping the other techniques.
            if (effect->ValidateTechnique(technique) != S_OK) {
                ADD_FAILURE() << "technique not valid";
                continue;
            }
            ASSERT_EQ(effect->SetTechnique(technique), S_OK);
            ExpectColor(DrawnWith(effect), 32, 32, c.want);
        }
        effect->Release();
    }
}

TEST_F(GfxEffectPixels, SixteenSamplersInOnePass) {
    std::string errors;
    CGfxEffect* effect = Create(s_device, ReadFxFixture("sixteen_samplers.fx"), nullptr, &errors);
    ASSERT_NE(effect, nullptr) << errors;
    std::vector<CGfxTexture*> textures;
    for (DWORD k = 0; k < 16; ++k) {
        // Texture k is opaque with red 16 * k, from 0 for t0 up to 240 for t15.
        textures.push_back(MakeTexture(s_device, 1, 1, {0xff000000 | (16 * k) << 16}));
        char name[8];
        // Names t0 to t15; eight bytes hold the longest, "t15", with its terminator.
        std::snprintf(name, sizeof(name), "t%u", static_cast<unsigned>(k));
        effect->SetTexture(name, textures.back());
    }
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    effect->BeginPass(0);
    DrawQuad(-1, 1, 1, -1);
    CGfxBaseTexture* last = nullptr;
    // Stage 15, the last of the sixteen, holds t15 inside the pass.
    s_device->GetTexture(15, &last);
    EXPECT_EQ(last, textures[15]);
    if (last) last->Release();
    effect->EndPass();
    effect->End();
    ExpectColor(ReadBack(), 32, 32, 0xff00ff00);
    for (CGfxTexture* texture : textures) texture->Release();
    effect->Release();
}

TEST_F(GfxEffectPixels, ShaderArraysFollowTheirIndexParameter) {
    std::string errors;
    CGfxEffect* effect = Create(s_device, ReadFxFixture("shader_choice.fx"), nullptr, &errors);
    ASSERT_NE(effect, nullptr) << errors;
    // Each index picks its own shader; one beyond the array reads the last.
    const struct {
        INT bones;
        D3DCOLOR want;
    } cases[] = {{0, 0xff400080}, {1, 0xff800080}, {3, 0xffff0080}, {9, 0xffff0080}};
    UINT passes = 0;
    // Begin once; each case sets the index before BeginPass, which picks the shader from it.
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bones);
        effect->SetInt("CurNumBones", c.bones);
        effect->BeginPass(0);
        DrawQuad(-1, 1, 1, -1);
        effect->EndPass();
        ExpectColor(ReadBack(), 32, 32, c.want);
        // ReadBack ended the scene, so a new one is begun for the next case.
        s_device->BeginScene();
    }
    // Within a pass, CommitChanges switches to the shader of the new index.
    effect->SetInt("CurNumBones", 0);
    effect->BeginPass(0);
    DrawQuad(-1, 1, 0, -1);
    effect->SetInt("CurNumBones", 2);
    effect->CommitChanges();
    DrawQuad(0, 1, 1, -1);
    effect->EndPass();
    effect->End();
    auto pixels = ReadBack();
    ExpectColor(pixels, 16, 32, 0xff400080);
    // Left half from index 0, right half from index 2 after the commit.
    ExpectColor(pixels, 48, 32, 0xffbf0080);

    // 0 sets no shader: the fixed-function pipeline draws the vertex colour.
    s_device->BeginScene();
    ASSERT_EQ(effect->SetTechnique("NoShaders"), S_OK);
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    effect->BeginPass(0);
    EXPECT_EQ(s_device->GetShaderProgram(), nullptr);
    DrawQuad(-1, 1, 1, -1, 0xff00ff00);
    effect->EndPass();
    effect->End();
    ExpectColor(ReadBack(), 32, 32, 0xff00ff00);
    effect->Release();
}

// Include files of the corpus, read from its folder.
class CCorpusInclude : public CGfxEffectInclude {
public:
    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, UINT* bytes) override {
        // Names resolve under corpus/ in the fixture folder; an empty read counts as missing, and
        // the list keeps handed-out text in place.
        m_texts.push_back(ReadFxFixture((std::string("corpus/") + name).c_str()));
        if (m_texts.back().empty()) return E_FAIL;
        *data = m_texts.back().data();
        *bytes = static_cast<UINT>(m_texts.back().size());
        return S_OK;
    }
    HRESULT Close(const void*) override { return S_OK; }

private:
    std::list<std::string> m_texts;
};

// Gives every parameter something to work with: identity matrices (so that the quad lands on
// the screen), and a texture of the right kind for every texture parameter.
void FeedParameters(CGfxEffect* effect, CGfxTexture* flat, CGfxCubeTexture* cube) {
    D3DXEFFECT_DESC desc{};
    effect->GetDesc(&desc);
    for (UINT i = 0; i < desc.Parameters; ++i) {
        D3DXHANDLE handle = effect->GetParameter(nullptr, i);
        D3DXPARAMETER_DESC param{};
        effect->GetParameterDesc(handle, &param);
        if (param.Class == D3DXPC_MATRIX_ROWS || param.Class == D3DXPC_MATRIX_COLUMNS) {
            std::vector<float> identities;
            // A non-array parameter reports 0 elements, so max counts it as one; a float4x3[2]
            // gets 2 * 4 * 3 = 24 floats, identities in row order.
            for (UINT e = 0; e < std::max(1u, param.Elements); ++e) {
                for (UINT r = 0; r < param.Rows; ++r) {
                    for (UINT c = 0; c < param.Columns; ++c) identities.push_back(r == c ? 1.0f : 0.0f);
                }
            }
            effect->SetFloatArray(handle, identities.data(), static_cast<UINT>(identities.size()));
        } else if (param.Type == D3DXPT_TEXTURECUBE) {
            effect->SetTexture(handle, cube);
        } else if (param.Type == D3DXPT_TEXTURE || param.Type == D3DXPT_TEXTURE1D || param.Type == D3DXPT_TEXTURE2D) {
            effect->SetTexture(handle, flat);
        }
    }
}

// The team's own corpus of Direct3D 9 effect files, written in the styles found in the wild
// (fixed-function passes, shader models 1.1 to 3.0, lighting, skinning, post-processing,
// shadows, macros and include files, fallback techniques, Direct3D 10 techniques beside
// Direct3D 9 ones). Each file must create, have a valid technique, and every valid technique
// must draw: all calls succeed and the quad changes pixels.
TEST_F(GfxEffectPixels, CorpusCreatesValidatesAndDraws) {
    std::vector<std::string> names;
    // QUELLRUN_SOURCE_DIR comes from the build as the source root.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUELLRUN_SOURCE_DIR) +
                                                                 "/tests/Platform/Gfx/fx/corpus")) {
        if (entry.path().extension() == ".fx") names.push_back(entry.path().filename().string());
    }
    // Sorted so files run and report in a fixed order whatever the directory listing gives.
    std::sort(names.begin(), names.end());
    // At least 40 files, so an empty or moved folder fails instead of passing on nothing.
    ASSERT_GE(names.size(), 40u);

    std::vector<D3DCOLOR> texels(64);
    // Texel i adds i * 0x030507 to opaque black, so samples from different texels give different
    // colours.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xff000000 | static_cast<D3DCOLOR>(i * 0x030507);
    CGfxTexture* flat = MakeTexture(s_device, 8, 8, texels);
    CGfxCubeTexture* cube = nullptr;
    // A 4-pixel cube map with one level, its contents left as created.
    ASSERT_EQ(s_device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), S_OK);
    // A technique counts as drawing nothing when every pixel still equals this clear colour
    // afterwards.
    constexpr D3DCOLOR CLEAR = 0xff123456;
    // Both windings, so that any cull mode leaves a quad.
    const SVertex corners[4] = {
        {-0.75f, 0.75f, 0.5f, 0, 0, -1, 0xffc08040, 0xff202020, 0, 0, 0, 0},
        {0.75f, 0.75f, 0.5f, 0, 0, -1, 0xffc08040, 0xff202020, 1, 0, 1, 0},
        {-0.75f, -0.75f, 0.5f, 0, 0, -1, 0xffc08040, 0xff202020, 0, 1, 0, 1},
        {0.75f, -0.75f, 0.5f, 0, 0, -1, 0xffc08040, 0xff202020, 1, 1, 1, 1},
    };
    // Four triangles: the quad's two in one winding, then the same two in the other.
    const SVertex quad[12] = {corners[0], corners[1], corners[2], corners[2], corners[1], corners[3],
                              corners[0], corners[2], corners[1], corners[1], corners[2], corners[3]};

    std::vector<std::string> failures;
    std::vector<std::string> invalidTechniques;
    for (const std::string& name : names) {
        const std::string text = ReadFxFixture(("corpus/" + name).c_str());
        // A fresh handler per file, so the texts it read are freed with it.
        CCorpusInclude include;
        CGfxEffect* effect = nullptr;
        std::string errors;
        if (FAILED(D3DXCreateEffect(s_device, text.data(), static_cast<UINT>(text.size()), nullptr, &include, 0, nullptr,
                                    &effect, &errors))) {
            failures.push_back(name + ": not created: " + errors);
            continue;
        }
        FeedParameters(effect, flat, cube);
        D3DXEFFECT_DESC desc{};
        effect->GetDesc(&desc);
        std::string problem;
        UINT valid = 0;
        // Stops at the first problem in a file, so one file adds at most one failure.
        for (UINT t = 0; t < desc.Techniques && problem.empty(); ++t) {
            D3DXHANDLE technique = effect->GetTechnique(t);
            D3DXTECHNIQUE_DESC techniqueDesc{};
            effect->GetTechniqueDesc(technique, &techniqueDesc);
            const std::string techniqueName = techniqueDesc.Name ? techniqueDesc.Name : "";
            // Invalid techniques are listed, but they count against a file only when none of its
            // techniques is valid.
            if (effect->ValidateTechnique(technique) != S_OK) {
                invalidTechniques.push_back(name + ": " + techniqueName);
                continue;
            }
            ++valid;
            effect->SetTechnique(technique);
            s_device->SetFVF(0x2d2);
            // Colour, depth and stencil are cleared so each technique starts from the same target.
            s_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, CLEAR, 1.0f, 0);
            s_device->BeginScene();
            UINT passes = 0;
            bool ok = effect->Begin(&passes, 0) == S_OK;
            // The first failed call stops the remaining passes.
            for (UINT p = 0; ok && p < passes; ++p) {
                ok = effect->BeginPass(p) == S_OK &&
                     s_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 4, quad, sizeof(SVertex)) == S_OK &&
                     effect->EndPass() == S_OK;
            }
            // End runs even after a failed pass, and its result is folded into ok.
            ok = effect->End() == S_OK && ok;
            const auto pixels = ReadBack();
            if (!ok) {
                problem = "technique " + techniqueName + " failed to draw";
            } else if (std::all_of(pixels.begin(), pixels.end(), [](D3DCOLOR c) { return c == CLEAR; })) {
                problem = "technique " + techniqueName + " drew nothing";
            }
        }
        // A file whose techniques are all invalid fails with its creation messages.
        if (problem.empty() && valid == 0) problem = "no valid technique: " + errors;
        if (!problem.empty()) failures.push_back(name + ": " + problem);
        effect->Release();
    }
    cube->Release();
    flat->Release();

    // Percentage of files without a problem: 38 of 40 gives 95.0, just enough for the check below.
    const double share = 100.0 * static_cast<double>(names.size() - failures.size()) / static_cast<double>(names.size());
    std::printf("corpus: %zu of %zu effect files create, validate and draw (%.1f %%)\n", names.size() - failures.size(),
                names.size(), share);
    for (const std::string& failure : failures) std::printf("  failed: %s\n", failure.c_str());
    for (const std::string& technique : invalidTechniques) std::printf("  technique not valid: %s\n", technique.c_str());
    EXPECT_GE(share, 95.0);
}

}  // namespace
