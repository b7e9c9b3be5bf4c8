// Bloom and motion blur: loading, the passes' draws and states on the recording device, the
// speed ratio, the frame's post-effect points, and bloom's pixels on the real device.
#include "Render/Bloom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "Core/PGlobalTimer.h"
#include "Core/PSettings.h"
#include "Core/PTaskKernel.h"
#include "FrameTestSupport.h"
#include "Level/PLevel.h"
#include "RenderTestSupport.h"

namespace {

std::vector<BYTE> ReadRepoFile(const std::string& relative) {
    std::ifstream file(std::string(QUELLRUN_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(file), {});
}

// The shipped post-effect assets, copied into a test data folder; names in `leaveOut` are not.
void PutBloomAssets(const CTempDataFolder& folder, std::initializer_list<std::string> leaveOut = {}) {
    const char* const files[] = {"Data/Effects/bloom.fx", "Data/Effects/bloom2.fx", "Data/Effects/blur.fx",
                                 "Data/Textures/blurmask_2.tga", "Data/Textures/noise.png"};
    for (const char* file : files) {
        bool isLeftOut = false;
        for (const std::string& name : leaveOut)
            isLeftOut |= std::string(file).find(name) != std::string::npos;
        if (!isLeftOut)
            folder.Put(file, ReadRepoFile(file));
    }
}

// A level whose player car moves at a chosen speed.
class CMovingLevel : public CPLevel {
public:
    float GetPlayerCarSpeed() const override { return speed; }
    float speed = 0.0f;
};

// g_deltaTime put back after a test.
struct SDeltaTimeGuard {
    float saved = g_deltaTime;
    ~SDeltaTimeGuard() { g_deltaTime = saved; }
};

// The post-effect draws of a recording, sorted by target and texture.
struct SPassDraws {
    int intoSmall = 0;    // bloom.fx and bloom2.fx
    int intoA = 0;        // blur.fx
    int bloomAdded = 0;   // the blurred highlights onto the frame
    int blurBlended = 0;  // target A over the frame
    int grain = 0;        // the noise texture over the frame
};

SPassDraws Classify(CGfxRecordingDevice* device, const CPBloom& bloom) {
    CGfxSurface* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    SPassDraws seen;
    for (const auto& draw : device->GetDraws()) {
        if (draw.fvf != SPScreenVertex::FVF)
            continue;
        if (bloom.GetSmallSurface() && draw.renderTarget == bloom.GetSmallSurface())
            ++seen.intoSmall;
        else if (bloom.GetSurfaceA() && draw.renderTarget == bloom.GetSurfaceA())
            ++seen.intoA;
        else if (draw.renderTarget == back && draw.textures[0]) {
            seen.bloomAdded += draw.textures[0] == bloom.GetSmallTexture();
            seen.blurBlended += draw.textures[0] == bloom.GetTextureA();
            seen.grain += draw.textures[0] == bloom.GetNoiseTexture();
        }
    }
    back->Release();
    return seen;
}

// A recording device with the shipped assets in a data folder, and no renderer.
class BloomTest : public ::testing::Test {
protected:
    void SetUp() override { PutBloomAssets(m_data); }
    void TearDown() override {
        m_bloom.Release();
        m_device->Release();
    }

    SRenderSettingsGuard m_settings;
    CTempDataFolder m_data;
    CGfxRecordingDevice* m_device = CGfxRecordingDevice::Create(640, 480);
    CPBloom m_bloom;
};

TEST_F(BloomTest, InitLoadsTheAssetsAndMakesTheTargets) {
    EXPECT_EQ(m_bloom.Init(nullptr), E_FAIL);
    EXPECT_FALSE(m_bloom.HasSmallTarget());

    ASSERT_EQ(m_bloom.Init(m_device), S_OK);
    EXPECT_NE(m_bloom.GetBloomEffect(), nullptr);
    EXPECT_NE(m_bloom.GetBloom2Effect(), nullptr);
    EXPECT_NE(m_bloom.GetBlurEffect(), nullptr);
    EXPECT_NE(m_bloom.GetMaskTexture(), nullptr);
    EXPECT_NE(m_bloom.GetNoiseTexture(), nullptr);

    D3DSURFACE_DESC small{}, a{}, b{};
    m_bloom.GetSmallTexture()->GetLevelDesc(0, &small);
    m_bloom.GetTextureA()->GetLevelDesc(0, &a);
    m_bloom.GetTextureB()->GetLevelDesc(0, &b);
    EXPECT_EQ(small.Width, 256u);
    EXPECT_EQ(small.Height, 192u);
    EXPECT_EQ(a.Width, 640u);
    EXPECT_EQ(b.Height, 480u);
    EXPECT_EQ(a.Usage, DWORD(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(a.Format, D3DFMT_A8R8G8B8);

    // The full-screen quad covers the back buffer's pixels exactly.
    const SPScreenVertex* quad = m_bloom.GetFullScreenQuad();
    EXPECT_FLOAT_EQ(quad[0].x, 639.5f);
    EXPECT_FLOAT_EQ(quad[1].y, 479.5f);
    EXPECT_FLOAT_EQ(quad[2].x, -0.5f);
    EXPECT_FLOAT_EQ(quad[3].u, 0.0f);
    EXPECT_FLOAT_EQ(quad[3].v, 1.0f);
}

TEST_F(BloomTest, WithoutTheBlurSettingMotionBlurLoadsAndDrawsNothing) {
    g_blur = 0;
    ASSERT_EQ(m_bloom.Init(m_device), S_OK);
    EXPECT_EQ(m_bloom.GetMaskTexture(), nullptr);
    EXPECT_EQ(m_bloom.GetBlurEffect(), nullptr);
    EXPECT_NE(m_bloom.GetNoiseTexture(), nullptr);
    m_device->ClearRecord();
    m_bloom.RenderMotionBlur();
    EXPECT_TRUE(m_device->GetCalls().empty());
}

TEST_F(BloomTest, PassesDrawIntoTheirTargetsAndOntoTheFrame) {
    ASSERT_EQ(m_bloom.Init(m_device), S_OK);
    m_device->ClearRecord();
    m_bloom.RenderMotionBlur();
    SPassDraws seen = Classify(m_device, m_bloom);
    EXPECT_EQ(seen.intoA, 1);
    EXPECT_EQ(seen.blurBlended, 1);
    EXPECT_EQ(seen.intoSmall + seen.bloomAdded + seen.grain, 0);

    m_device->ClearRecord();
    m_bloom.RenderBloom();
    seen = Classify(m_device, m_bloom);
    EXPECT_EQ(seen.intoSmall, 2);   // bloom.fx, then bloom2.fx
    EXPECT_EQ(seen.bloomAdded, 1);
    EXPECT_EQ(seen.grain, 1);
    EXPECT_EQ(seen.intoA + seen.blurBlended, 0);
    // Every texture parameter of both bloom steps reads the small target.
    for (ID3DXEffect* effect : {m_bloom.GetBloomEffect(), m_bloom.GetBloom2Effect()}) {
        CGfxBaseTexture* bound = nullptr;
        ASSERT_EQ(effect->GetTexture("tex0", &bound), D3D_OK);
        EXPECT_EQ(bound, m_bloom.GetSmallTexture());
        if (bound)
            bound->Release();
    }
}

TEST_F(BloomTest, MissingAssetsLeaveOutWhatNeedsThem) {
    const struct {
        const char* missing;
        SPassDraws want;   // after both passes
    } cases[] = {
        // Target A is never drawn, so it is not blended over the frame either.
        {"blur.fx", {2, 0, 1, 0, 1}},
        {"bloom.fx", {1, 1, 1, 1, 1}},
        // No grain quad: without its texture it would be plain white.
        {"noise.png", {2, 1, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        CTempDataFolder folder;
        PutBloomAssets(folder, {c.missing});
        CPBloom bloom;
        ASSERT_EQ(bloom.Init(m_device), S_OK);
        m_device->ClearRecord();
        bloom.RenderMotionBlur();
        bloom.RenderBloom();
        const SPassDraws seen = Classify(m_device, bloom);
        EXPECT_EQ(seen.intoSmall, c.want.intoSmall);
        EXPECT_EQ(seen.intoA, c.want.intoA);
        EXPECT_EQ(seen.bloomAdded, c.want.bloomAdded);
        EXPECT_EQ(seen.blurBlended, c.want.blurBlended);
        EXPECT_EQ(seen.grain, c.want.grain);
        bloom.Release();
    }
}

TEST_F(BloomTest, PassesWhoseTargetCannotBeMadeAreSkipped) {
    // Wider than any texture the device makes: targets A and B fail, the small one does not.
    CGfxRecordingDevice* wide = CGfxRecordingDevice::Create(9000, 64);
    CPBloom bloom;
    ASSERT_EQ(bloom.Init(wide), S_OK);
    EXPECT_FALSE(bloom.HasTargetA());
    EXPECT_FALSE(bloom.HasTargetB());
    ASSERT_TRUE(bloom.HasSmallTarget());
    wide->ClearRecord();
    bloom.RenderMotionBlur();
    EXPECT_TRUE(wide->GetCalls().empty());
    bloom.RenderBloom();
    EXPECT_EQ(Classify(wide, bloom).bloomAdded, 1);
    bloom.Release();
    wide->Release();
}

TEST_F(BloomTest, PassesRestoreTheStatesTheyChangeAndLeaveFogOff) {
    ASSERT_EQ(m_bloom.Init(m_device), S_OK);
    m_device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "motion blur" : "bloom");
        pass == 0 ? m_bloom.RenderMotionBlur() : m_bloom.RenderBloom();
        const struct { D3DRENDERSTATETYPE state; DWORD want; } states[] = {
            {D3DRS_ZENABLE, TRUE},          {D3DRS_ZWRITEENABLE, TRUE}, {D3DRS_LIGHTING, TRUE},
            {D3DRS_FOGENABLE, FALSE},       {D3DRS_ALPHABLENDENABLE, FALSE},
        };
        for (const auto& s : states) {
            DWORD value = 0xdead;
            m_device->GetRenderState(s.state, &value);
            EXPECT_EQ(value, s.want) << "render state " << s.state;
        }
        DWORD fvf = 0, alphaOp = 0, addressU = 0;
        m_device->GetFVF(&fvf);
        m_device->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);
        m_device->GetSamplerState(0, D3DSAMP_ADDRESSU, &addressU);
        EXPECT_EQ(fvf, 0x2d2u);
        EXPECT_EQ(alphaOp, DWORD(D3DTOP_DISABLE));
        EXPECT_EQ(addressU, DWORD(D3DTADDRESS_WRAP));
        CGfxSurface* target = nullptr;
        CGfxSurface* back = nullptr;
        m_device->GetRenderTarget(0, &target);
        m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        EXPECT_EQ(target, back);
        target->Release();
        back->Release();
    }
}

TEST_F(BloomTest, AfterADeviceResetTheAssetsReloadAndTheQuadFollowsTheNewSize) {
    ASSERT_EQ(m_bloom.Init(m_device), S_OK);
    m_bloom.RenderMotionBlur();
    m_bloom.RenderBloom();
    // The device refuses a reset while any target is held, by the bloom or by a stage.
    m_bloom.OnLostDevice();
    EXPECT_EQ(m_bloom.GetBloomEffect(), nullptr);
    D3DPRESENT_PARAMETERS params = GfxWindowedPresentParameters(800, 600, nullptr);
    ASSERT_EQ(m_device->Reset(&params), D3D_OK);
    ASSERT_EQ(m_bloom.Init(m_device), S_OK);
    EXPECT_NE(m_bloom.GetBloomEffect(), nullptr);
    EXPECT_NE(m_bloom.GetNoiseTexture(), nullptr);
    EXPECT_FLOAT_EQ(m_bloom.GetFullScreenQuad()[1].x, 799.5f);
    EXPECT_FLOAT_EQ(m_bloom.GetFullScreenQuad()[1].y, 599.5f);
    D3DSURFACE_DESC a{};
    m_bloom.GetTextureA()->GetLevelDesc(0, &a);
    EXPECT_EQ(a.Width, 800u);
}

TEST(BloomSpeed, TargetSpeedIsTheCarSpeedScaledAndClamped) {
    const struct { float speed; float want; } cases[] = {
        {0.0f, 0.0f}, {-10.0f, 0.0f}, {12.5f, 0.5f}, {25.0f, 1.0f}, {80.0f, 1.0f}, {std::nanf(""), 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_FLOAT_EQ(CPBloom::TargetSpeed(c.speed), c.want);
    }
}

TEST(BloomSpeed, TheRatioApproachesOneAndAHalfTimesTheTargetAtTheFrameRate) {
    // At standstill it decays by the frame time's share.
    EXPECT_FLOAT_EQ(CPBloom::SmoothSpeedRatio(1.0f, 0.0f, 0.25f), 0.75f);
    EXPECT_FLOAT_EQ(CPBloom::SmoothSpeedRatio(0.0f, 1.0f, 0.5f), 0.75f);
    float ratio = 0.0f;
    for (int frame = 0; frame < 400; ++frame)
        ratio = CPBloom::SmoothSpeedRatio(ratio, CPBloom::TargetSpeed(30.0f), 0.02f);
    EXPECT_NEAR(ratio, 1.5f, 1e-3f);
}

TEST_F(BloomTest, MotionBlurTakesItsSpeedFromThePlayersCar) {
    SDeltaTimeGuard deltaGuard;
    ASSERT_EQ(m_bloom.Init(m_device), S_OK);
    g_deltaTime = 0.5f;
    const struct {
        const char* name;
        bool hasLevel;
        float carSpeed;
        float want;
    } steps[] = {
        {"no level: nothing to follow", false, 0.0f, 0.0f},
        {"a car at 30: target 1", true, 30.0f, 0.75f},
        {"the car stops: decays", true, 0.0f, 0.375f},
        {"half speed: target 0.5", true, 12.5f, 0.5625f},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        std::unique_ptr<CMovingLevel> level;
        if (step.hasLevel) {
            level = std::make_unique<CMovingLevel>();
            level->speed = step.carSpeed;
        }
        m_bloom.RenderMotionBlur();
        EXPECT_FLOAT_EQ(m_bloom.GetSpeedRatio(), step.want);
        float passed = -1.0f;
        m_bloom.GetBlurEffect()->GetFloat("SpeedRatio", &passed);
        EXPECT_FLOAT_EQ(passed, step.want);
    }
}

// The renderer's frame runs its bloom object at the post-effect points.
TEST(BloomInTheFrame, OneLayerTriggersAtMostOnePostEffect) {
    const struct {
        const char* name;
        std::vector<int> keys;   // 195 always exists (the screen camera's layer)
        int bloomSetting;
        int blurSetting;
        bool wantBlur;
        bool wantBloom;
    } cases[] = {
        {"16, 20, 195: the first key of 120 or more runs motion blur only", {16, 20}, 1, 1, true, false},
        {"16, 120, 195: motion blur at 120, bloom at 195", {16, 120}, 1, 1, true, true},
        {"setting blur 0: bloom alone", {16, 120}, 1, 0, false, true},
        {"setting bloom 0: neither", {16, 120}, 0, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFrameTestBed bed;
        ASSERT_TRUE(bed.IsStarted());
        PutBloomAssets(bed.Folder());
        g_bloom = c.bloomSetting;
        g_blur = c.blurSetting;
        CPBloom& bloom = bed.Render()->GetBloom();
        ASSERT_EQ(bloom.Init(bed.Render()->GetDevice()), S_OK);
        for (int key : c.keys)
            bed.Block()->AddObject(bed.Object(bed.Material(key), 3, 3));
        bed.Device()->ClearRecord();
        bed.Render()->Update();
        const SPassDraws seen = Classify(bed.Device(), bloom);
        EXPECT_EQ(seen.blurBlended == 1, c.wantBlur);
        EXPECT_EQ(seen.bloomAdded == 1, c.wantBloom);
    }
}

// Bloom on the OpenGL device: a bright square spreads into its surroundings and grows
// brighter, while the rest of the frame only takes the faint grain.
TEST(BloomOnTheDevice, ABrightSquareSpreadsAndBrightens) {
    constexpr int WIDTH = 512;
    constexpr int HEIGHT = 384;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SRenderSettingsGuard settings;
    CTempDataFolder data;
    PutBloomAssets(data);
    PutEngineEffects(data);
    g_screenWidth = WIDTH;
    g_screenHeight = HEIGHT;
    g_bloom = 0;   // the frame's own points stay out of the way: the pass runs from the hook
    HWND window = GfxCreateHiddenWindow(WIDTH, HEIGHT);
    ASSERT_NE(window, nullptr);
    CPTaskKernel kernel;
    kernel.SetMainWindow(window);
    {
        CPRef<CPRender> render = new CPRender();
        ASSERT_TRUE(render->Start());
        ASSERT_NE(render->GetBloom().GetBloomEffect(), nullptr);

        // A 16 x 16 square of grey 0xcc in the middle of a black frame.
        constexpr float LEFT = WIDTH / 2 - 8, TOP = HEIGHT / 2 - 8;
        const D3DCOLOR grey = 0xffcccccc;
        const SPScreenVertex square[4] = {
            {LEFT + 15.5f, TOP - 0.5f, 0.5f, 1.0f, grey, 0, 0},
            {LEFT + 15.5f, TOP + 15.5f, 0.5f, 1.0f, grey, 0, 0},
            {LEFT - 0.5f, TOP - 0.5f, 0.5f, 1.0f, grey, 0, 0},
            {LEFT - 0.5f, TOP + 15.5f, 0.5f, 1.0f, grey, 0, 0},
        };
        std::vector<DWORD> before, after;
        render->SetSceneHook([&] {
            IDirect3DDevice9* device = render->GetDevice();
            device->SetRenderState(D3DRS_ZENABLE, FALSE);
            device->SetRenderState(D3DRS_LIGHTING, FALSE);
            device->SetRenderState(D3DRS_FOGENABLE, FALSE);
            device->SetTexture(0, nullptr);
            device->SetFVF(SPScreenVertex::FVF);
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, square, sizeof(SPScreenVertex));
            before = ReadBackBuffer(device, WIDTH, HEIGHT);
            render->GetBloom().RenderBloom();
            after = ReadBackBuffer(device, WIDTH, HEIGHT);
        });
        render->Update();
        ASSERT_EQ(after.size(), size_t(WIDTH) * HEIGHT);
        auto green = [&](const std::vector<DWORD>& pixels, int x, int y) {
            return int((pixels[size_t(y) * WIDTH + x] >> 8) & 0xff);
        };
        const int cx = WIDTH / 2, cy = HEIGHT / 2;
        const int nearX = static_cast<int>(LEFT) + 16 + 2;   // two pixels right of the square
        EXPECT_EQ(green(before, cx, cy), 0xcc);
        EXPECT_EQ(green(before, nearX, cy), 0);
        EXPECT_GT(green(after, cx, cy), 0xcc + 0x20);
        const int far = green(after, 20, 20);
        EXPECT_LE(far, 12);   // the grain alone
        EXPECT_GT(green(after, nearX, cy), far + 24);
        render->Stop();
    }
    CollectGarbage();
    GfxDestroyWindow(window);
}

}  // namespace
