// Bloom plus motion blur at 1024x768 on the OpenGL device, each frame against others in the
// same run. Every frame ends by reading one pixel of the frame back, so the device has finished
// its work when the clock stops, and motion blur runs as behind a car at speed.
// - BM_BloomAndBlur1024x768: a small scene (a layer below 120, one at 120 and the screen layer
//   195) with the setting `bloom` off, then on. Reports the milliseconds of each frame, the
//   post effects' own share and the ratio of the two frames.
// - BM_Passes1024x768: each pass on its own over the small scene's frame (the setting `bloom`
//   off, the pass run four times from the scene's end), against the frame without it:
//   milliseconds of one motion-blur pass and of one bloom pass.
// - BM_InterfaceFrame1024x768: a frame of interface alone (layer 210), as the menus draw it:
//   `bloom` off, on, and on with the passes drawing even what cannot be seen on a frame that
//   is black below the interface.
// Runs headless: SDL_VIDEODRIVER=offscreen is set when nothing else is.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/Gfx/GfxDirect3D.h"
#include "Platform/System/PathResolver.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderObject.h"
#include "RenderBenchSupport.h"

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

// A renderer with one quad in each of the layers keyed by keys (key 20 on the left, the others
// on the right).
class CScene {
public:
    explicit CScene(const std::vector<int>& keys) {
        g_screenWidth = WIDTH;
        g_screenHeight = HEIGHT;
        g_fullScreen = 0;
        g_blur = 1;
        SetPathRoot(std::string(QUELLRUN_SOURCE_DIR) + "/data");
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        m_window = GfxCreateHiddenWindow(WIDTH, HEIGHT);
        if (!m_window)
            return;
        m_kernel.SetMainWindow(m_window);
        m_library = std::make_unique<CPMaterialLibrary>();
        m_render = new CPRender();
        if (!m_render->Start() || !m_render->GetBloom().GetBlurEffect() || !m_render->GetBloom().GetBloomEffect())
            return;
        for (int key : keys) {
            const float x = key == 20 ? -0.8f : 0.2f;
            const D3DXVECTOR3 corners[4] = {{x, -0.6f, 0.5f}, {x, 0.6f, 0.5f}, {x + 0.6f, -0.6f, 0.5f},
                                            {x + 0.6f, 0.6f, 0.5f}};
            m_objects.push_back(NewQuadObject(corners, 0xffe0e0ff, m_library->GetMaterial(key, "simple.fx", {})));
        }
        m_probe = std::make_unique<CPixelProbe>(m_render->GetDevice());
        m_render->SetSceneHook([this] {
            if (m_pass)
                m_pass();
            m_probe->Read();
        });
        m_isReady = m_probe->IsReady();
    }
    ~CScene() {
        m_objects.clear();
        m_probe.reset();
        StopRender(m_render, m_library);
        if (m_window)
            GfxDestroyWindow(m_window);
        SetPathRoot("");
    }

    bool IsReady() const { return m_isReady; }
    CPBloom& Bloom() { return m_render->GetBloom(); }
    // Run at the end of every frame's scene, before the pixel is read.
    void SetPass(std::function<void()> pass) { m_pass = std::move(pass); }
    void Frame(bool isPostOn) {
        g_bloom = isPostOn ? 1 : 0;
        m_render->GetBloom().SetSpeedRatio(1.0f);
        CPRef<CPRenderBlock> block = m_render->GetRenderBlock();
        for (const auto& object : m_objects)
            block->AddObject(object);
        m_render->Update();
        CollectGarbage();
    }

private:
    CPTaskKernel m_kernel;
    HWND m_window = nullptr;
    std::unique_ptr<CPMaterialLibrary> m_library;
    CPRef<CPRender> m_render;
    std::vector<CPRef<CPGameObject>> m_objects;
    std::unique_ptr<CPixelProbe> m_probe;
    std::function<void()> m_pass;
    bool m_isReady = false;
};

void BM_BloomAndBlur1024x768(benchmark::State& state) {
    CScene scene({20, 120});
    if (!scene.IsReady()) {
        state.SkipWithError("the renderer or its post effects did not start");
        return;
    }
    g_deltaTime = 1.0f / 60.0f;
    // Shaders compiled and targets touched before timing.
    scene.Frame(false);
    scene.Frame(true);
    SFrameTimes base, post;
    for (auto _ : state) {
        base.Add([&] { scene.Frame(false); });
        post.Add([&] { scene.Frame(true); });
    }
    const double frames = static_cast<double>(state.iterations());
    base.Report(state, "frame", frames);
    post.Report(state, "with_post", frames);
    state.counters["post_ms"] = (post.wallMs - base.wallMs) / frames;
    state.counters["with_post_vs_frame"] = post.wallMs / base.wallMs;
    state.counters["with_post_vs_frame_cpu"] = post.cpuMs / base.cpuMs;
}

void BM_Passes1024x768(benchmark::State& state) {
    constexpr int RUNS = 4;
    CScene scene({20, 120});
    if (!scene.IsReady()) {
        state.SkipWithError("the renderer or its post effects did not start");
        return;
    }
    g_deltaTime = 1.0f / 60.0f;
    auto motionBlur = [&] {
        for (int i = 0; i < RUNS; ++i) {
            scene.Bloom().SetSpeedRatio(1.0f);
            scene.Bloom().RenderMotionBlur();
        }
    };
    auto bloom = [&] {
        for (int i = 0; i < RUNS; ++i)
            scene.Bloom().RenderBloom();
    };
    scene.SetPass([&] {
        motionBlur();
        bloom();
    });
    scene.Frame(false);   // targets touched before timing
    SFrameTimes plain, blurred, bloomed;
    for (auto _ : state) {
        scene.SetPass(nullptr);
        plain.Add([&] { scene.Frame(false); });
        scene.SetPass(motionBlur);
        blurred.Add([&] { scene.Frame(false); });
        scene.SetPass(bloom);
        bloomed.Add([&] { scene.Frame(false); });
    }
    const double runs = static_cast<double>(state.iterations()) * RUNS;
    state.counters["motion_blur_ms"] = (blurred.wallMs - plain.wallMs) / runs;
    state.counters["motion_blur_cpu_ms"] = (blurred.cpuMs - plain.cpuMs) / runs;
    state.counters["bloom_ms"] = (bloomed.wallMs - plain.wallMs) / runs;
    state.counters["bloom_cpu_ms"] = (bloomed.cpuMs - plain.cpuMs) / runs;
}

void BM_InterfaceFrame1024x768(benchmark::State& state) {
    CScene scene({210});
    if (!scene.IsReady()) {
        state.SkipWithError("the renderer or its post effects did not start");
        return;
    }
    g_deltaTime = 1.0f / 60.0f;
    scene.Frame(false);
    scene.Frame(true);
    SFrameTimes base, post, drawingAll;
    for (auto _ : state) {
        base.Add([&] { scene.Frame(false); });
        post.Add([&] { scene.Frame(true); });
        scene.Bloom().SetSkipsUnseenDraws(false);
        drawingAll.Add([&] { scene.Frame(true); });
        scene.Bloom().SetSkipsUnseenDraws(true);
    }
    const double frames = static_cast<double>(state.iterations());
    base.Report(state, "frame", frames);
    post.Report(state, "with_post", frames);
    drawingAll.Report(state, "drawing_all", frames);
    state.counters["with_post_vs_frame"] = post.wallMs / base.wallMs;
    state.counters["drawing_all_vs_frame"] = drawingAll.wallMs / base.wallMs;
}

}  // namespace

BENCHMARK(BM_BloomAndBlur1024x768)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Passes1024x768)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_InterfaceFrame1024x768)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_MAIN();
