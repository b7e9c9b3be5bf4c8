/*
 * Tests the renderer against a recording test adapter. Each renderer gets an adapter factory that
 * builds a fresh adapter from m_config and writes into m_log. That log holds the present
 * parameters, the creation flags and the recording device, whose states and calls the tests
 * inspect. Start reads globals such as g_fullScreen, g_screenBPP, g_aniso, g_static and
 * g_distance, so tests set them before Start. The file covers start failures, device loss and
 * reset as heard by device-object listeners, stopping, sky creation and frames, and the light
 * queue.
 */
#include "Render/PRender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PSettings.h"
#include "Render/PBaseCamera.h"
#include "Render/PDeviceObject.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PRenderBlock.h"
#include "Render/PSkyBase.h"
#include "RenderTestSupport.h"

namespace {

float FromBits(DWORD bits) {
    float value;
    // Float render states such as fog start hold the float's bit pattern in a DWORD; memcpy
    // recovers the float without breaking aliasing rules.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

class PRenderTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Drops the fixture's reference to the renderer before CollectGarbage runs.
        m_render = nullptr;
        CollectGarbage();
    }

    // A renderer over a test adapter; not started.
    CPRender* Make() {
        auto config = m_config;
        auto log = m_log;
        // The config and the log pointer are captured by value. Later edits to m_config don't
        // reach this renderer, and replacing m_log afterwards leaves this renderer writing to the
        // old log.
        m_render = new CPRender([config, log] { return std::unique_ptr<CPDisplayAdapter>(NewTestAdapter(config, log)); });
        return m_render.Get();
    }
    // The recording device is the one the adapter created for the current log.
    CGfxRecordingDevice* Device() const { return m_log->device; }
    DWORD State(D3DRENDERSTATETYPE state) const {
        DWORD value = 0;
        Device()->GetRenderState(state, &value);
        return value;
    }
    DWORD Sampler(DWORD sampler, D3DSAMPLERSTATETYPE type) const {
        DWORD value = 0;
        Device()->GetSamplerState(sampler, type, &value);
        return value;
    }
    // References to the device besides the test's own.
    UINT OtherDeviceRefs() const {
        // AddRef returns the count including the reference it just took. Subtracting that one and
        // the test's own leaves the others: while the renderer holds the device, AddRef returns 3
        // and the result is 1.
        UINT count = Device()->AddRef();
        Device()->Release();
        return count - 2;
    }

    SRenderSettingsGuard m_settings;
    STestAdapterConfig m_config;
    std::shared_ptr<STestAdapterLog> m_log = std::make_shared<STestAdapterLog>();
    CPRef<CPRender> m_render;
};

TEST_F(PRenderTest, PresentParametersFollowModeDepthContrastAndAdapter) {
    const std::vector<D3DFORMAT> all16 = {D3DFMT_A1R5G5B5, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5};
    // Windowed mode uses A8R8G8B8 even at 16 bpp and ignores contrast. In full screen at 32 bpp
    // with contrast on, non-maskable multisampling is used with quality levels minus one (3 gives
    // 2); contrast off or zero levels turn it off. At 16 bpp A1R5G5B5 is preferred, then R5G6B5,
    // and A8R8G8B8 is used when the adapter accepts neither.
    const struct {
        const char* name;
        int fullScreen, bpp, contrast;
        DWORD levels;
        std::vector<D3DFORMAT> accepted16;
        D3DFORMAT format;
        D3DMULTISAMPLE_TYPE multiSample;
        DWORD quality;
    } cases[] = {
        {"windowed ignores contrast", 0, 16, 1, 2, all16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0},
        {"full 32 multisampled", 1, 32, 1, 3, all16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, 2},
        {"full 32 contrast off", 1, 32, 0, 3, all16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0},
        {"full 32 no multisampling", 1, 32, 1, 0, all16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0},
        {"full 16", 1, 16, 0, 0, all16, D3DFMT_A1R5G5B5, D3DMULTISAMPLE_NONE, 0},
        {"full 16 without A1R5G5B5", 1, 16, 0, 0, {D3DFMT_R5G6B5}, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0},
        {"full 16 refused", 1, 16, 0, 0, {}, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_fullScreen = c.fullScreen;
        g_screenBPP = c.bpp;
        g_contrast = c.contrast;
        g_screenWidth = 800;
        g_screenHeight = 600;
        m_config.nonMaskableLevels = c.levels;
        m_config.accepted16 = c.accepted16;
        // A fresh log per case, so a case cannot read parameters left by the one before.
        m_log = std::make_shared<STestAdapterLog>();
        CPRender* render = Make();
        // Start creates the device, and the adapter records the parameters it received in
        // m_log->params.
        ASSERT_TRUE(render->Start());

        const D3DPRESENT_PARAMETERS& pp = m_log->params;
        EXPECT_EQ(pp.BackBufferFormat, c.format);
        EXPECT_EQ(pp.MultiSampleType, c.multiSample);
        EXPECT_EQ(pp.MultiSampleQuality, c.quality);
        EXPECT_EQ(render->IsMultisampled(), c.multiSample == D3DMULTISAMPLE_NONMASKABLE);
        EXPECT_EQ(pp.BackBufferWidth, 800u);
        EXPECT_EQ(pp.BackBufferHeight, 600u);
        EXPECT_EQ(pp.BackBufferCount, 1u);
        EXPECT_TRUE(pp.EnableAutoDepthStencil);
        EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D16);
        EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
        EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
        EXPECT_EQ(pp.Windowed, c.fullScreen ? FALSE : TRUE);
        EXPECT_EQ(pp.Flags, c.fullScreen ? D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL : 0u);
        if (c.fullScreen) {
            // The multisample antialias state stays off in full screen, including the multisampled
            // case.
            EXPECT_EQ(State(D3DRS_MULTISAMPLEANTIALIAS), static_cast<DWORD>(FALSE));
        }
        // Resets reuse the same parameters.
        EXPECT_EQ(std::memcmp(&render->GetPresentParameters(), &pp, sizeof(pp)), 0);
        // Stops the renderer before the next case builds a new one.
        render->Stop();
    }
}

TEST_F(PRenderTest, VertexProcessingFollowsTheCapabilities) {
    // The hardware transform-and-lighting capability selects hardware vertex processing; without
    // it, software is used.
    for (DWORD caps : {D3DDEVCAPS_HWTRANSFORMANDLIGHT, DWORD(0)}) {
        m_config.devCaps = caps;
        ASSERT_TRUE(Make()->Start());
        EXPECT_EQ(m_log->behaviourFlags,
                  caps ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING);
        m_render->Stop();
    }
}

TEST_F(PRenderTest, FullScreenListsEachUsableModeOncePerFormat) {
    g_fullScreen = 1;
    g_screenBPP = 32;
    m_config.accepted16 = {D3DFMT_R5G6B5};
    // The list mixes two refresh rates of one size and format, sizes that should be left out, and
    // both formats. The expected list holds one entry per size and format, with formats shown as
    // their D3DFORMAT numbers.
    m_config.modes = {
        {1024, 768, 60, D3DFMT_A8R8G8B8}, {1024, 768, 75, D3DFMT_A8R8G8B8}, {1280, 720, 60, D3DFMT_A8R8G8B8},
        {640, 480, 60, D3DFMT_R5G6B5},    {1280, 1024, 60, D3DFMT_A8R8G8B8}, {1024, 768, 60, D3DFMT_R5G6B5},
        {1600, 1200, 60, D3DFMT_A8R8G8B8},
    };
    ASSERT_TRUE(Make()->Start());
    std::vector<std::string> listed;
    for (const SPVideoMode& mode : m_render->GetVideoModes())
        listed.push_back(std::to_string(mode.width) + "x" + std::to_string(mode.height) + "/" +
                         std::to_string(mode.format));
    const std::vector<std::string> want = {"640x480/23", "1024x768/23", "1024x768/21", "1280x1024/21"};
    EXPECT_EQ(listed, want);
}

TEST_F(PRenderTest, StartFailsCleanlyAndHoldsNothing) {
    // No Direct3D object.
    m_render = new CPRender([] { return std::unique_ptr<CPDisplayAdapter>(); });
    EXPECT_FALSE(m_render->Start());
    EXPECT_EQ(m_render->GetDevice(), nullptr);
    EXPECT_FALSE(m_render->IsRunning());

    // The device cannot be made.
    m_config.createResult = D3DERR_NOTAVAILABLE;
    EXPECT_FALSE(Make()->Start());
    EXPECT_EQ(m_render->GetDevice(), nullptr);
    EXPECT_EQ(m_render->GetDirect3D(), nullptr);
}

// A renderer whose render block cannot make its buffers.
class CPRenderWithoutBuffers : public CPRender {
public:
    using CPRender::CPRender;

protected:
    // Returning no render block makes Start fail after the device already exists.
    CPRef<CPRenderBlock> CreateRenderBlock() override { return nullptr; }
};

TEST_F(PRenderTest, StartFailsWhenTheRenderBlockHasNoBuffers) {
    auto config = m_config;
    auto log = m_log;
    m_render = new CPRenderWithoutBuffers(
        [config, log] { return std::unique_ptr<CPDisplayAdapter>(NewTestAdapter(config, log)); });
    EXPECT_FALSE(m_render->Start());
    EXPECT_EQ(m_render->GetDevice(), nullptr);
    EXPECT_FALSE(m_render->GetRenderBlock());
    // The adapter did create a device, and the check below shows the renderer left no reference to
    // it.
    ASSERT_NE(Device(), nullptr);
    EXPECT_EQ(OtherDeviceRefs(), 0u);
}

TEST_F(PRenderTest, StartMakesTheRenderBlockRing) {
    for (int isStatic : {0, 1}) {
        // g_static selects how many pairs the ring has: 2 when set, 4 otherwise.
        g_static = isStatic;
        ASSERT_TRUE(Make()->Start());
        ASSERT_TRUE(m_render->GetRenderBlock());
        EXPECT_TRUE(m_render->GetRenderBlock()->HasRing());
        EXPECT_EQ(m_render->GetRenderBlock()->GetPairCount(), isStatic ? 2 : 4);
        // One black frame is shown at once.
        EXPECT_EQ(Device()->GetPresentCount(), 1u);
        m_render->Stop();
    }
}

TEST_F(PRenderTest, DefaultStates) {
    // These values fix the fog range and the screen-space camera checked below.
    g_distance = 300;
    g_screenWidth = 800;
    g_screenHeight = 600;
    ASSERT_TRUE(Make()->Start());

    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } states[] = {
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_ZENABLE, TRUE},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_DITHERENABLE, TRUE},
        {D3DRS_CLIPPING, TRUE},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_AMBIENT, m_render->GetAmbient()},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_FOGENABLE, TRUE},
        {D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR},
        {D3DRS_FOGCOLOR, 0},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.state);
        EXPECT_EQ(State(s.state), s.value);
    }
    EXPECT_FLOAT_EQ(FromBits(State(D3DRS_FOGSTART)), 50.0f);
    EXPECT_FLOAT_EQ(FromBits(State(D3DRS_FOGEND)), 270.0f);
    EXPECT_FLOAT_EQ(FromBits(State(D3DRS_FOGDENSITY)), 0.0f);

    const struct {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    } stages[] = {
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE},   {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},   {0, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
        {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},   {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
        {1, D3DTSS_COLOROP, D3DTOP_DISABLE},    {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
        {1, D3DTSS_COLORARG1, D3DTA_TEXTURE},   {1, D3DTSS_COLORARG2, D3DTA_CURRENT},
        {1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},   {1, D3DTSS_ALPHAARG2, D3DTA_CURRENT},
        {2, D3DTSS_COLOROP, D3DTOP_DISABLE},    {2, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    };
    for (const auto& s : stages) {
        SCOPED_TRACE(std::to_string(s.stage) + "/" + std::to_string(s.type));
        DWORD value = 0;
        Device()->GetTextureStageState(s.stage, s.type, &value);
        EXPECT_EQ(value, s.value);
    }
    EXPECT_EQ(Sampler(0, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(Sampler(0, D3DSAMP_ADDRESSV), static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(Sampler(1, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP));
    EXPECT_EQ(Sampler(1, D3DSAMP_ADDRESSV), static_cast<DWORD>(D3DTADDRESS_CLAMP));

    DWORD fvf = 0;
    Device()->GetFVF(&fvf);
    // The vertex format Start selects.
    EXPECT_EQ(fvf, 0x2d2u);

    D3DMATERIAL9 material{};
    Device()->GetMaterial(&material);
    EXPECT_FLOAT_EQ(material.Specular.r, 0.3f);
    EXPECT_FLOAT_EQ(material.Diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(material.Power, 10.0f);

    D3DXMATRIX view, want;
    Device()->GetTransform(D3DTS_VIEW, &view);
    // The expected default view looks from (0,0,14.5) at the origin with z as up.
    const D3DXVECTOR3 eye(0, 0, 14.5f), at(0, 0, 0), up(0, 0, 1);
    D3DXMatrixLookAtLH(&want, &eye, &at, &up);
    EXPECT_EQ(std::memcmp(&view, &want, sizeof(view)), 0);

    // The screen-space camera of layer 195 maps pixels to clip space.
    const CPRenderLayer* layer = m_render->FindLayer(195);
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->camera);
    // Top 0 and bottom 600 make y grow downward, so pixel (0,0) maps to the top-left corner (-1,1)
    // of clip space.
    D3DXMatrixOrthoOffCenterLH(&want, 0, 800, 600, 0, 0, 1);
    EXPECT_EQ(std::memcmp(&layer->camera->GetView(), &want, sizeof(want)), 0);
    // The layer is in use once, by the renderer itself.
    EXPECT_EQ(layer->useCount, 1);
}

TEST_F(PRenderTest, AnisotropyFollowsTheSettingAndTheDevice) {
    // The cases fit max anisotropy = setting times device maximum, rounded and capped at that
    // maximum: 0.3 * 16 = 4.8 gives 5, 2.0 * 16 = 32 is capped to 16, and 1.0 * 4 = 4. A setting
    // of 0 uses linear filtering with max anisotropy 1.
    const struct {
        float aniso;
        DWORD deviceMax;
        DWORD filter;
        DWORD anisotropy;
    } cases[] = {
        {0.3f, 16, D3DTEXF_ANISOTROPIC, 5},
        {2.0f, 16, D3DTEXF_ANISOTROPIC, 16},
        {1.0f, 4, D3DTEXF_ANISOTROPIC, 4},
        {0.0f, 16, D3DTEXF_LINEAR, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aniso);
        g_aniso = c.aniso;
        m_config.maxAnisotropy = c.deviceMax;
        m_log = std::make_shared<STestAdapterLog>();
        ASSERT_TRUE(Make()->Start());
        EXPECT_EQ(Sampler(0, D3DSAMP_MAGFILTER), c.filter);
        EXPECT_EQ(Sampler(0, D3DSAMP_MINFILTER), c.filter);
        EXPECT_EQ(Sampler(0, D3DSAMP_MIPFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
        EXPECT_EQ(Sampler(0, D3DSAMP_MAXANISOTROPY), c.anisotropy);
        // Sampler 1 always filters linearly, whatever the anisotropy setting.
        for (D3DSAMPLERSTATETYPE type : {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER})
            EXPECT_EQ(Sampler(1, type), static_cast<DWORD>(D3DTEXF_LINEAR));
        if (c.aniso == 0.0f) {
            // With anisotropy off, the recorded argument text of every sampler call is searched to
            // check which state types were set.
            for (const auto& call : Device()->FindCalls("SetSamplerState"))
                EXPECT_EQ(call.args.find(", 10,"), std::string::npos) << call.args;
        }
        m_render->Stop();
    }
}

// Records the order in which listeners hear of the loss and the reset, with the number of
// device resets done at that moment.
struct SListenerLog {
    std::vector<std::string> events;
    // When set, each event also records how many Reset calls the device has seen.
    CGfxRecordingDevice* device = nullptr;
};

class CTestListener : public CPDeviceObject {
public:
    // Constructing a listener is all the tests do to have it hear device loss and reset.
    CTestListener(std::string name, SListenerLog* log) : m_name(std::move(name)), m_log(log) {}
    void OnLostDevice() override { Note("lost"); }
    void OnResetDevice() override { Note("reset"); }

private:
    void Note(const char* what) {
        // Counting recorded Reset calls shows whether a notification came before or after the
        // device was reset.
        const size_t resets = m_log->device ? m_log->device->FindCalls("Reset").size() : 0;
        m_log->events.push_back(m_name + " " + what + " " + std::to_string(resets));
    }
    std::string m_name;
    SListenerLog* m_log;
};

TEST_F(PRenderTest, ResetCycleLosesThenResetsEveryDeviceObjectInOrder) {
    ASSERT_TRUE(Make()->Start());
    SListenerLog log;
    log.device = Device();
    CTestListener first("first", &log);
    CTestListener second("second", &log);
    // Clears the recorded calls, so Reset calls made during Start don't count.
    Device()->ClearRecord();

    m_render->ResetDevice();
    // All lost notifications come before the single Reset, in construction order, and all reset
    // notifications come after it in the same order.
    const std::vector<std::string> want = {"first lost 0", "second lost 0", "first reset 1", "second reset 1"};
    EXPECT_EQ(log.events, want);
    // The reset put every state back at its default; the renderer's defaults are set again.
    EXPECT_EQ(State(D3DRS_FOGENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(State(D3DRS_DITHERENABLE), static_cast<DWORD>(TRUE));
    // The ring's default-pool buffers were made again.
    EXPECT_NE(m_render->GetRenderBlock()->GetRing()->GetVertexBuffer(0), nullptr);
}

TEST_F(PRenderTest, FailedResetEmptiesTheQueuesAndTheNextResetRecovers) {
    ASSERT_TRUE(Make()->Start());
    SListenerLog log;
    log.device = Device();
    CTestListener listener("l", &log);
    Device()->ClearRecord();
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    ASSERT_TRUE(m_render->QueueLight(light));

    // The next Reset fails. Listeners hear only the loss, queued lights are dropped and the render
    // block is marked for refilling.
    Device()->FailNextResets(1);
    m_render->ResetDevice();
    EXPECT_EQ(log.events, (std::vector<std::string>{"l lost 0"}));
    EXPECT_EQ(m_render->GetQueuedLightCount(), 0);
    EXPECT_TRUE(m_render->GetRenderBlock()->NeedsRefill());

    // While lost the frame draws nothing and presents nothing.
    const UINT presents = Device()->GetPresentCount();
    // A frame while lost draws and presents nothing.
    m_render->Update();
    EXPECT_EQ(Device()->GetPresentCount(), presents);
    EXPECT_TRUE(Device()->FindCalls("BeginScene").empty());

    m_render->ResetDevice();
    // The retry notifies the loss again with one Reset counted, the failed one. After the second
    // Reset succeeds, the listener is reset with a count of 2.
    EXPECT_EQ(log.events, (std::vector<std::string>{"l lost 0", "l lost 1", "l reset 2"}));
    m_render->Update();
    EXPECT_EQ(Device()->GetPresentCount(), presents + 1);
}

TEST_F(PRenderTest, StopReleasesEverythingOnceAndMayBeCalledTwice) {
    ASSERT_TRUE(Make()->Start());
    // While running, the renderer holds exactly one reference to the device.
    EXPECT_EQ(OtherDeviceRefs(), 1u);
    m_render->Stop();
    EXPECT_EQ(m_render->GetDevice(), nullptr);
    EXPECT_EQ(m_render->GetDirect3D(), nullptr);
    EXPECT_EQ(OtherDeviceRefs(), 0u);
    // A second Stop releases nothing more.
    m_render->Stop();
    EXPECT_EQ(OtherDeviceRefs(), 0u);
    // Without a device a reset and a frame do nothing.
    m_render->ResetDevice();
    m_render->Update();
}

class CTestSky : public CPSkyBase {
public:
    explicit CTestSky(std::vector<float>* steps) : m_steps(steps) {}
    void Render(float timeStep) override {
        m_steps->push_back(timeStep);
        if (m_onRender)
            m_onRender();
    }
    bool Load(const std::string& fileName) override {
        // Records the file name so the test can see which sky was loaded, and reports success.
        m_loaded = fileName;
        return true;
    }
    void SetStartFlags(int first, int second) override {
        m_firstFlag = first;
        m_secondFlag = second;
    }

    std::string m_loaded;
    std::function<void()> m_onRender;
    int m_firstFlag = -1;
    int m_secondFlag = -1;

private:
    std::vector<float>* m_steps;
};

TEST_F(PRenderTest, CreateSkyLoadsTheNumberedSkyAndPrewarmRunsItTenSteps) {
    ASSERT_TRUE(Make()->Start());
    std::vector<float> steps;
    m_render->PrewarmSky();   // no sky yet: nothing happens
    m_render->CreateSky(2);   // no factory: no sky
    EXPECT_EQ(m_render->GetSky(), nullptr);

    // The factory is static, so it is cleared at the end, and the sky that points at the local
    // steps vector is dropped before the vector goes out of scope.
    CPSkyBase::s_factory = [&steps] { return new CTestSky(&steps); };
    m_render->CreateSky(3);
    auto* sky = dynamic_cast<CTestSky*>(m_render->GetSky());
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->m_loaded, "skyscape3.txt");
    m_render->PrewarmSky();
    // Prewarming renders the sky ten times with a step of 0.01 each and sets its start flags to 1
    // and 0.
    EXPECT_EQ(steps, std::vector<float>(10, 0.01f));
    EXPECT_EQ(sky->m_firstFlag, 1);
    EXPECT_EQ(sky->m_secondFlag, 0);

    m_render->CreateSky(4);   // replaces (and deletes) the old sky
    sky = dynamic_cast<CTestSky*>(m_render->GetSky());
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->m_loaded, "skyscape4.txt");
    CPSkyBase::s_factory = nullptr;
    m_render->SetSky(nullptr);
}

// A level camera with chosen sky matrices.
class CSkyCamera : public CPBaseCamera {
public:
    // Fills the base camera's rotation-only view and sky projection, which the sky pass uses.
    CSkyCamera(const D3DXMATRIX& rotationView, const D3DXMATRIX& skyProjection) {
        m_rotationView = rotationView;
        m_skyProjection = skyProjection;
    }
};

TEST_F(PRenderTest, FrameClearsDrawsTheSkyAndHooksAndPresents) {
    ASSERT_TRUE(Make()->Start());
    // Start hands the device to the sky class; Stop clears it again.
    EXPECT_EQ(CPSkyBase::s_device, Device());
    std::vector<float> steps;
    m_render->SetSky(new CTestSky(&steps));
    // The sky is the level's: no level camera, no sky pass.
    m_render->Update();
    EXPECT_TRUE(steps.empty());

    D3DXMATRIX rotationView, skyProjection;
    D3DXMatrixRotationZ(&rotationView, 0.5f);
    D3DXMatrixPerspectiveFovLH(&skyProjection, 1.0f, 1.5f, 1.0f, 1000.0f);
    m_render->SetLevelCamera(new CSkyCamera(rotationView, skyProjection));
    D3DXMATRIX viewSeen, projectionSeen;
    auto* sky = static_cast<CTestSky*>(m_render->GetSky());
    // Captures the view and projection the device holds while the sky draws, which must be the
    // camera's sky matrices.
    sky->m_onRender = [&] {
        Device()->GetTransform(D3DTS_VIEW, &viewSeen);
        Device()->GetTransform(D3DTS_PROJECTION, &projectionSeen);
    };
    int hookCalls = 0;
    m_render->SetSceneHook([&] { ++hookCalls; });
    Device()->ClearRecord();
    const UINT presents = Device()->GetPresentCount();
    // The frame's delta time becomes the sky's time step; it is set back to 0 afterwards.
    g_deltaTime = 0.25f;

    m_render->Update();
    EXPECT_EQ(steps, std::vector<float>{0.25f});
    EXPECT_EQ(std::memcmp(&viewSeen, &rotationView, sizeof(D3DXMATRIX)), 0);
    EXPECT_EQ(std::memcmp(&projectionSeen, &skyProjection, sizeof(D3DXMATRIX)), 0);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(Device()->GetPresentCount(), presents + 1);
    // A frame clears once, runs one scene, calls the hook once and presents once.
    const auto clears = Device()->FindCalls("Clear");
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(Device()->FindCalls("BeginScene").size(), 1u);
    EXPECT_EQ(Device()->FindCalls("EndScene").size(), 1u);
    g_deltaTime = 0.0f;
    m_render->Stop();
    EXPECT_EQ(CPSkyBase::s_device, nullptr);
}

TEST_F(PRenderTest, LightsReachTheDeviceAndTheLastDirectionalOneIsKept) {
    ASSERT_TRUE(Make()->Start());
    D3DLIGHT9 point{};
    point.Type = D3DLIGHT_POINT;
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Direction = D3DXVECTOR3(1, 0, 0);
    // The queue takes 30 lights, the sun followed by 29 point lights; the 31st is refused.
    ASSERT_TRUE(m_render->QueueLight(sun));
    ASSERT_TRUE(m_render->QueueLight(point));
    for (int i = 2; i < 30; ++i)
        ASSERT_TRUE(m_render->QueueLight(point));
    EXPECT_FALSE(m_render->QueueLight(point));
    // Applying empties the queue, keeps the directional light and enables lights 0 through 29 on
    // the device.
    m_render->ApplyLights();
    EXPECT_EQ(m_render->GetQueuedLightCount(), 0);
    EXPECT_FLOAT_EQ(m_render->GetDirectionalLight().Direction.x, 1.0f);
    BOOL enabled = FALSE;
    Device()->GetLightEnable(29, &enabled);
    EXPECT_TRUE(enabled);

    m_render->QueueLight(point);
    m_render->ApplyLights();
    // After a frame with one light, index 0 is enabled and index 1 is turned off. The directional
    // light stays as kept, though none was queued this time.
    Device()->GetLightEnable(0, &enabled);
    EXPECT_TRUE(enabled);
    Device()->GetLightEnable(1, &enabled);
    EXPECT_FALSE(enabled);
    EXPECT_FLOAT_EQ(m_render->GetDirectionalLight().Direction.x, 1.0f);

    // The packed colour goes to the ambient render state, and the float colour is kept with alpha
    // 1.
    m_render->SetAmbient(0xff102030, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(State(D3DRS_AMBIENT), 0xff102030u);
    EXPECT_FLOAT_EQ(m_render->GetAmbientColour().a, 1.0f);
}

}  // namespace
