// Bloom and motion blur: loading, the passes' draws and states on the recording device, the
// speed ratio, the frame's post-effect points, and bloom's pixels on the real device.
#include "Render/Bloom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "FrameTestSupport.h"
#include "Level/Race/PLevel.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PSkyBase.h"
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

// Every state the passes may leave behind: render, stage and sampler states, the bound
// textures, the targets and the vertex format.
std::vector<uintptr_t> DeviceState(IDirect3DDevice9* device) {
    std::vector<uintptr_t> state;
    DWORD value = 0;
    for (DWORD rs = 0; rs < GFX_RENDER_STATE_COUNT; ++rs)
        state.push_back(SUCCEEDED(device->GetRenderState(D3DRENDERSTATETYPE(rs), &value)) ? value : 0);
    for (DWORD stage = 0; stage < GFX_MAX_TEXTURE_STAGES; ++stage) {
        for (DWORD type = 0; type < GFX_STAGE_STATE_COUNT; ++type)
            state.push_back(SUCCEEDED(device->GetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(type), &value)) ? value : 0);
        for (DWORD type = 0; type < GFX_SAMPLER_STATE_COUNT; ++type)
            state.push_back(SUCCEEDED(device->GetSamplerState(stage, D3DSAMPLERSTATETYPE(type), &value)) ? value : 0);
        CGfxBaseTexture* texture = nullptr;
        device->GetTexture(stage, &texture);
        state.push_back(reinterpret_cast<uintptr_t>(texture));
        if (texture)
            texture->Release();
    }
    CGfxSurface* surface = nullptr;
    for (int which = 0; which < 2; ++which) {
        which == 0 ? device->GetRenderTarget(0, &surface) : device->GetDepthStencilSurface(&surface);
        state.push_back(reinterpret_cast<uintptr_t>(surface));
        if (surface)
            surface->Release();
        surface = nullptr;
    }
    device->GetFVF(&value);
    state.push_back(value);
    return state;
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
    m_bloom.SetSpeedRatio(1.0f);   // at speed: the blur is seen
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
        bloom.SetSpeedRatio(1.0f);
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

TEST_F(BloomTest, DrawsThatCannotBeSeenAreLeftOutWithTheSameStatesLeft) {
    SDeltaTimeGuard deltaGuard;
    g_deltaTime = 0.0f;   // the ratio stays as set
    ASSERT_EQ(m_bloom.Init(m_device), S_OK);
    const float threshold = 0.5f / 255.0f;
    const struct {
        const char* name;
        bool isFrameBlank;
        float speedRatio;
        SPassDraws want;   // after both passes, while unseen draws are skipped
    } cases[] = {
        {"a drawn frame at speed: everything", false, 1.0f, {2, 1, 1, 1, 1}},
        {"a blank frame: only the grain", true, 1.0f, {0, 0, 0, 0, 1}},
        {"coverage below half a step: no blur", false, threshold * 0.99f, {2, 0, 1, 0, 1}},
        {"coverage at half a step: blurred", false, threshold, {2, 1, 1, 1, 1}},
        {"no speed: no blur", false, 0.0f, {2, 0, 1, 0, 1}},
        {"not a number: no blur", false, std::nanf(""), {2, 0, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uintptr_t> statesLeft[2][2];   // [skipping][after motion blur, after bloom]
        for (bool isSkipping : {false, true}) {
            m_bloom.SetSkipsUnseenDraws(isSkipping);
            m_bloom.SetSpeedRatio(c.speedRatio);
            m_device->ClearRecord();
            m_bloom.RenderMotionBlur(c.isFrameBlank);
            statesLeft[isSkipping][0] = DeviceState(m_device);
            m_bloom.RenderBloom(c.isFrameBlank);
            statesLeft[isSkipping][1] = DeviceState(m_device);
            const SPassDraws seen = Classify(m_device, m_bloom);
            const SPassDraws want = isSkipping ? c.want : SPassDraws{2, 1, 1, 1, 1};
            EXPECT_EQ(seen.intoSmall, want.intoSmall);
            EXPECT_EQ(seen.intoA, want.intoA);
            EXPECT_EQ(seen.bloomAdded, want.bloomAdded);
            EXPECT_EQ(seen.blurBlended, want.blurBlended);
            EXPECT_EQ(seen.grain, want.grain);
        }
        EXPECT_EQ(statesLeft[0][0], statesLeft[1][0]);
        EXPECT_EQ(statesLeft[0][1], statesLeft[1][1]);
    }
}

TEST_F(BloomTest, MotionBlurLeavesOutTheMiddleTheMaskKeepsClear) {
    constexpr int WIDTH = 640, HEIGHT = 480, MASK = 128;
    ASSERT_EQ(m_bloom.Init(m_device), S_OK);
    const RECT hole = m_bloom.GetMaskHole();
    const LONG holeArea = (hole.right - hole.left) * (hole.bottom - hole.top);
    // The shipped mask is clear out to a quarter of the way to the edges.
    EXPECT_GT(holeArea, WIDTH * HEIGHT / 10);

    // Every texel that a pixel of the hole samples (bilinear, clamped) has alpha 0.
    const std::vector<BYTE> mask = ReadRepoFile("Data/Textures/blurmask_2.tga");
    ASSERT_EQ(mask.size(), 18u + MASK * MASK * 4);
    auto alpha = [&](int x, int y) {
        x = std::clamp(x, 0, MASK - 1);
        y = std::clamp(y, 0, MASK - 1);
        return mask[18 + (size_t(y) * MASK + x) * 4 + 3];
    };
    for (LONG y = hole.top; y < hole.bottom; ++y) {
        for (LONG x = hole.left; x < hole.right; ++x) {
            const int tx = static_cast<int>(std::floor((x + 0.5f) / WIDTH * MASK - 0.5f));
            const int ty = static_cast<int>(std::floor((y + 0.5f) / HEIGHT * MASK - 0.5f));
            ASSERT_EQ(alpha(tx, ty) | alpha(tx + 1, ty) | alpha(tx, ty + 1) | alpha(tx + 1, ty + 1), 0)
                << x << ", " << y;
        }
    }

    // The blur and its blend cover the frame but the hole, with the full-screen quad's texture
    // coordinates; drawing everything, the whole frame.
    m_bloom.SetSpeedRatio(1.0f);
    for (bool isSkipping : {true, false}) {
        SCOPED_TRACE(isSkipping ? "skipping" : "drawing everything");
        m_bloom.SetSkipsUnseenDraws(isSkipping);
        m_device->ClearRecord();
        m_bloom.RenderMotionBlur();
        int blurDraws = 0;
        for (const auto& draw : m_device->GetDraws()) {
            if (draw.fvf != SPScreenVertex::FVF)
                continue;
            ++blurDraws;
            const auto* v = reinterpret_cast<const SPScreenVertex*>(draw.vertices.data());
            const size_t count = draw.vertices.size() / sizeof(SPScreenVertex);
            double area = 0.0;
            for (size_t t = 0; t < draw.primitiveCount; ++t) {
                const size_t a = draw.type == D3DPT_TRIANGLESTRIP ? t : 3 * t;
                ASSERT_LT(a + 2, count);
                area += std::fabs((v[a + 1].x - v[a].x) * (v[a + 2].y - v[a].y) -
                                  (v[a + 2].x - v[a].x) * (v[a + 1].y - v[a].y)) / 2.0;
            }
            EXPECT_DOUBLE_EQ(area, isSkipping ? WIDTH * HEIGHT - holeArea : WIDTH * HEIGHT);
            for (size_t i = 0; i < count; ++i) {
                EXPECT_FLOAT_EQ(v[i].u, (v[i].x + 0.5f) / WIDTH);
                EXPECT_FLOAT_EQ(v[i].v, (v[i].y + 0.5f) / HEIGHT);
            }
        }
        EXPECT_EQ(blurDraws, 2);
    }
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
        bloom.SetSpeedRatio(1.0f);
        for (int key : c.keys)
            bed.Block()->AddObject(bed.Object(bed.Material(key), 3, 3));
        bed.Device()->ClearRecord();
        bed.Render()->Update();
        const SPassDraws seen = Classify(bed.Device(), bloom);
        EXPECT_EQ(seen.blurBlended == 1, c.wantBlur);
        EXPECT_EQ(seen.bloomAdded == 1, c.wantBloom);
    }
}

// A sky that draws nothing the recording device would show; the frame must count it as drawn.
class CQuietSky : public CPSkyBase {
public:
    void Render(float) override {}
    bool Load(const std::string&) override { return true; }
    void SetStartFlags(int, int) override {}
};

// A frame that has drawn nothing below the post-effect points is black: its passes leave out
// the motion blur and the highlights, and lay the grain alone.
TEST(BloomInTheFrame, AFrameOfInterfaceAloneIsBlankToThePostEffects) {
    const struct {
        const char* name;
        int sceneKey;   // 0: none
        bool hasLineStrip;
        bool hasSky;
        bool wantBlank;
    } cases[] = {
        {"interface alone", 0, false, false, true},
        {"a scene object below the blur", 20, false, false, false},
        {"an object between blur and bloom", 150, false, false, false},
        {"a line strip", 0, true, false, false},
        {"the sky", 0, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFrameTestBed bed;
        ASSERT_TRUE(bed.IsStarted());
        PutBloomAssets(bed.Folder());
        CPBloom& bloom = bed.Render()->GetBloom();
        ASSERT_EQ(bloom.Init(bed.Render()->GetDevice()), S_OK);
        bloom.SetSpeedRatio(1.0f);
        bed.Block()->AddObject(bed.Object(bed.Material(210), 3, 3));
        if (c.sceneKey)
            bed.Block()->AddObject(bed.Object(bed.Material(c.sceneKey), 3, 3));
        if (c.hasLineStrip)
            bed.Render()->AddLineStrip(std::vector<CPVertex>(2));
        CPRef<CPPerspectiveCamera> camera = new CPPerspectiveCamera();
        if (c.hasSky) {
            bed.Render()->SetSky(new CQuietSky());
            bed.Render()->SetLevelCamera(camera);
        }
        bed.Device()->ClearRecord();
        bed.Render()->Update();
        const SPassDraws seen = Classify(bed.Device(), bloom);
        // Motion blur runs before 195, bloom before 210; an object at 150 leaves motion blur
        // a blank frame but not bloom.
        const bool isBlurBlank = c.wantBlank || c.sceneKey == 150;
        EXPECT_EQ(seen.blurBlended, isBlurBlank ? 0 : 1);
        EXPECT_EQ(seen.bloomAdded, c.wantBlank ? 0 : 1);
        EXPECT_EQ(seen.grain, 1);
        bed.Render()->SetSky(nullptr);
        bed.Render()->SetLevelCamera(nullptr);
    }
}

// A renderer on the OpenGL device at 512 x 384 with the shipped post-effect assets. The
// frame's own post-effect points stay out of the way (setting `bloom` 0): the tests run the
// passes from the scene hook.
class CBloomDeviceBed {
public:
    static constexpr int WIDTH = 512;
    static constexpr int HEIGHT = 384;

    CBloomDeviceBed() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        PutBloomAssets(m_data);
        PutEngineEffects(m_data);
        g_screenWidth = WIDTH;
        g_screenHeight = HEIGHT;
        g_bloom = 0;
        m_window = GfxCreateHiddenWindow(WIDTH, HEIGHT);
        if (!m_window)
            return;
        m_kernel.SetMainWindow(m_window);
        m_render = new CPRender();
        m_isStarted = m_render->Start() && m_render->GetBloom().GetBloomEffect() &&
                      m_render->GetBloom().GetBlurEffect();
    }
    ~CBloomDeviceBed() {
        if (m_render)
            m_render->Stop();
        m_render = nullptr;
        CollectGarbage();
        if (m_window)
            GfxDestroyWindow(m_window);
    }

    bool IsStarted() const { return m_isStarted; }
    CPRender* Render() const { return m_render.Get(); }
    CPBloom& Bloom() const { return m_render->GetBloom(); }

    // One frame whose scene is what draw puts on the cleared frame; pass then runs on it.
    // Returns the frame before and after the pass.
    std::pair<std::vector<DWORD>, std::vector<DWORD>> Frame(const std::function<void(IDirect3DDevice9*)>& draw,
                                                            const std::function<void()>& pass) {
        std::pair<std::vector<DWORD>, std::vector<DWORD>> pictures;
        m_render->SetSceneHook([&] {
            IDirect3DDevice9* device = m_render->GetDevice();
            draw(device);
            pictures.first = ReadBackBuffer(device, WIDTH, HEIGHT);
            pass();
            pictures.second = ReadBackBuffer(device, WIDTH, HEIGHT);
        });
        m_render->Update();
        m_render->SetSceneHook(nullptr);
        return pictures;
    }

private:
    SRenderSettingsGuard m_settings;
    CTempDataFolder m_data;
    HWND m_window = nullptr;
    CPTaskKernel m_kernel;
    CPRef<CPRender> m_render;
    bool m_isStarted = false;
};

// A square of one colour with its top left pixel at (left, top), drawn untextured.
void DrawSquare(IDirect3DDevice9* device, float left, float top, float size, D3DCOLOR colour) {
    const SPScreenVertex square[4] = {
        {left + size - 0.5f, top - 0.5f, 0.5f, 1.0f, colour, 0, 0},
        {left + size - 0.5f, top + size - 0.5f, 0.5f, 1.0f, colour, 0, 0},
        {left - 0.5f, top - 0.5f, 0.5f, 1.0f, colour, 0, 0},
        {left - 0.5f, top + size - 0.5f, 0.5f, 1.0f, colour, 0, 0},
    };
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetTexture(0, nullptr);
    device->SetFVF(SPScreenVertex::FVF);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, square, sizeof(SPScreenVertex));
}

// The picture without the frame's alpha, which nothing shows or reads.
std::vector<DWORD> Colours(std::vector<DWORD> pixels) {
    for (DWORD& pixel : pixels)
        pixel &= 0x00ffffff;
    return pixels;
}

// Bloom on the OpenGL device: a bright square spreads into its surroundings and grows
// brighter, while the rest of the frame only takes the faint grain.
TEST(BloomOnTheDevice, ABrightSquareSpreadsAndBrightens) {
    CBloomDeviceBed bed;
    ASSERT_TRUE(bed.IsStarted());
    constexpr int WIDTH = CBloomDeviceBed::WIDTH;
    constexpr int HEIGHT = CBloomDeviceBed::HEIGHT;
    // A 16 x 16 square of grey 0xcc in the middle of a black frame.
    constexpr float LEFT = WIDTH / 2 - 8, TOP = HEIGHT / 2 - 8;
    const auto [before, after] = bed.Frame([&](IDirect3DDevice9* device) { DrawSquare(device, LEFT, TOP, 16, 0xffcccccc); },
                                           [&] { bed.Bloom().RenderBloom(); });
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
}

// What the passes leave out when it cannot be seen, drawn anyway on the OpenGL device: the
// picture is the same either way, and a pass left out wholly leaves the frame as it was.
TEST(BloomOnTheDevice, DrawsLeftOutWouldNotHaveChangedThePicture) {
    CBloomDeviceBed bed;
    ASSERT_TRUE(bed.IsStarted());
    SDeltaTimeGuard deltaGuard;
    g_deltaTime = 0.0f;   // the ratio stays as set
    // Squares in the corners, where the mask lets the blur show, and one in the middle.
    auto scene = [](IDirect3DDevice9* device) {
        DrawSquare(device, 8, 8, 40, 0xffffffff);
        DrawSquare(device, CBloomDeviceBed::WIDTH - 60, CBloomDeviceBed::HEIGHT - 50, 30, 0xffff8020);
        DrawSquare(device, CBloomDeviceBed::WIDTH / 2 - 10, CBloomDeviceBed::HEIGHT / 2 - 10, 20, 0xff20ff80);
    };
    auto blank = [](IDirect3DDevice9*) {};
    const struct {
        const char* name;
        bool isSceneDrawn;
        bool isMotionBlur;   // else bloom
        float speedRatio;
        bool isChanged;
    } cases[] = {
        {"motion blur over a blank frame", false, true, 1.0f, false},
        {"motion blur whose coverage rounds to nothing", true, true, 0.4f / 255.0f, false},
        {"motion blur at speed", true, true, 1.0f, true},
        {"bloom over a blank frame: the grain alone", false, false, 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DWORD> before[2], after[2];
        for (bool isSkipping : {false, true}) {
            bed.Bloom().SetSkipsUnseenDraws(isSkipping);
            bed.Bloom().SetSpeedRatio(c.speedRatio);
            const bool isFrameBlank = !c.isSceneDrawn;
            std::tie(before[isSkipping], after[isSkipping]) =
                bed.Frame(c.isSceneDrawn ? std::function<void(IDirect3DDevice9*)>(scene) : blank, [&] {
                    c.isMotionBlur ? bed.Bloom().RenderMotionBlur(isFrameBlank) : bed.Bloom().RenderBloom(isFrameBlank);
                });
            ASSERT_EQ(after[isSkipping].size(), size_t(CBloomDeviceBed::WIDTH) * CBloomDeviceBed::HEIGHT);
        }
        EXPECT_EQ(before[0], before[1]);
        EXPECT_TRUE(Colours(after[0]) == Colours(after[1]));
        EXPECT_EQ(Colours(after[1]) != Colours(before[1]), c.isChanged);
    }
}

}  // namespace
