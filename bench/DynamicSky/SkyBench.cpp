// The sample game's sky (a 64-segment dome of 3 gradient stops, the sun, two cloud types), loaded
// from the sample's assembled data folder through the renderer's sky factory.
// - BM_StaticFrame: one frame of the sky after the prewarm and the first full frame, on the
//   recording device: fog, the dome's draw, the sun's placement, upload and draw, the depth clear,
//   the keyframe and cloud-type logic. Baseline: the dome's draw alone.
// - BM_Prewarm: the renderer's prewarm, ten full updates (the dome recoloured and uploaded each
//   time), on the recording device. Baseline: building and uploading the dome once.
// - BM_RealFrame1024x768: the renderer's whole frame at 1024x768 on the OpenGL device with the sky,
//   against the same frame without it (no level camera: no sky pass). Both frames end by reading
//   one pixel back, so the device has finished when the clock stops. Runs headless
//   (SDL_VIDEODRIVER=offscreen unless set).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchBaseline.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "DynamicSky/PSkyQuad.h"
#include "DynamicSky/PSkyscape.h"
#include "Level/Race/PLevel.h"
#include "Platform/Gfx/GfxDirect3D.h"
#include "Platform/Gfx/GfxRecordingDevice.h"
#include "Platform/System/PathResolver.h"
#include "Render/RenderBenchSupport.h"

namespace {

// The sample's data folder and a level for the sun light; the sky comes from the renderer.
class CSkyWorld {
public:
    explicit CSkyWorld(CPRef<CPRender> render) : m_render(std::move(render)) {
        SetPathRoot(QUELLRUN_SAMPLE_DIR);
        m_library = std::make_unique<CPMaterialLibrary>();
        if (!m_render->Start())
            return;
        CPSkyscape::InstallFactory();
        m_render->CreateSky(1);
        m_render->PrewarmSky();
        m_sky = dynamic_cast<CPSkyscape*>(m_render->GetSky());
    }
    ~CSkyWorld() {
        if (m_render)
            m_render->SetSky(nullptr);
        CPSkyBase::s_factory = nullptr;
        StopRender(m_render, m_library);
        SetPathRoot("");
    }
    bool IsReady() const { return m_sky && m_sky->IsUsable(); }
    CPSkyscape& Sky() const { return *m_sky; }
    CPRender& Render() const { return *m_render; }

private:
    CPLevel m_level;
    CPRef<CPRender> m_render;
    std::unique_ptr<CPMaterialLibrary> m_library;
    CPSkyscape* m_sky = nullptr;
};

void BM_StaticFrame(benchmark::State& state) {
    CSkyWorld world(NewRecordingRender());
    if (!world.IsReady()) {
        state.SkipWithError("the sample's sky did not load");
        return;
    }
    auto* device = static_cast<CGfxRecordingDevice*>(world.Render().GetDevice());
    world.Sky().Render(1.0f / 60.0f);   // the full frame after the prewarm
    auto frame = [&] {
        world.Sky().Render(1.0f / 60.0f);
        device->ClearRecord();
    };
    auto baseline = [&] {
        world.Sky().Draw();
        device->ClearRecord();
    };
    for (auto _ : state)
        frame();
    ReportAgainstBaseline(state, "static_frame_us", frame, baseline);
}

void BM_Prewarm(benchmark::State& state) {
    CSkyWorld world(NewRecordingRender());
    if (!world.IsReady()) {
        state.SkipWithError("the sample's sky did not load");
        return;
    }
    CPSkyscape& sky = world.Sky();
    auto* device = static_cast<CGfxRecordingDevice*>(world.Render().GetDevice());
    auto prewarm = [&] {
        sky.SetStartFlags(0, 0);
        for (int i = 0; i < 10; ++i)
            sky.Render(0.01f);
        sky.SetStartFlags(1, 0);
        device->ClearRecord();
    };
    auto baseline = [&] {
        sky.BuildDome(sky.GetDomeRadius(), sky.GetDomeSegments(), sky.GetDomeCentre().x, sky.GetDomeCentre().y,
                      sky.GetDomeCentre().z, sky.GetDomeVerticalScale());
        device->ClearRecord();
    };
    for (auto _ : state)
        prewarm();
    ReportAgainstBaseline(state, "prewarm_us", prewarm, baseline);
}

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

void BM_RealFrame1024x768(benchmark::State& state) {
    g_screenWidth = WIDTH;
    g_screenHeight = HEIGHT;
    g_fullScreen = 0;
    g_bloom = 0;
    g_blur = 0;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    CPTaskKernel kernel;
    HWND window = GfxCreateHiddenWindow(WIDTH, HEIGHT);
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    kernel.SetMainWindow(window);
    {
        CSkyWorld world(new CPRender());
        if (!world.IsReady()) {
            state.SkipWithError("the renderer or the sample's sky did not start");
        } else {
            CPRender& render = world.Render();
            IDirect3DDevice9* device = render.GetDevice();
            CGfxSurface* probe = nullptr;
            CGfxSurface* probeCopy = nullptr;
            device->CreateRenderTarget(1, 1, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &probe, nullptr);
            device->CreateOffscreenPlainSurface(1, 1, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &probeCopy, nullptr);
            render.SetSceneHook([&] {
                CGfxSurface* back = nullptr;
                if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)))
                    return;
                device->StretchRect(back, nullptr, probe, nullptr, D3DTEXF_POINT);
                device->GetRenderTargetData(probe, probeCopy);
                back->Release();
            });
            // Looking along the horizon towards the sun.
            const D3DXVECTOR3 sun = world.Sky().GetSkyQuads()[0]->GetPosition();
            CPRef<CPPerspectiveCamera> camera = NewGroundCamera(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(sun.x, sun.y, 0.3f * sun.z));
            auto frame = [&](bool withSky) {
                render.SetLevelCamera(withSky ? CPRef<CPBaseCamera>(camera) : CPRef<CPBaseCamera>());
                render.Update();
                CollectGarbage();
            };
            frame(true);
            frame(false);
            double baseMs = 0.0;
            double skyMs = 0.0;
            for (auto _ : state) {
                auto start = std::chrono::steady_clock::now();
                frame(false);
                baseMs += TimeSince<std::milli>(start);
                start = std::chrono::steady_clock::now();
                frame(true);
                skyMs += TimeSince<std::milli>(start);
            }
            const double frames = static_cast<double>(state.iterations());
            state.counters["frame_ms"] = baseMs / frames;
            state.counters["with_sky_ms"] = skyMs / frames;
            state.counters["sky_ms"] = (skyMs - baseMs) / frames;
            state.counters["with_sky_vs_frame"] = skyMs / baseMs;
            render.SetSceneHook(nullptr);
            render.SetLevelCamera(nullptr);
            probe->Release();
            probeCopy->Release();
        }
    }
    GfxDestroyWindow(window);
}

}  // namespace

BENCHMARK(BM_StaticFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Prewarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RealFrame1024x768)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_MAIN();
