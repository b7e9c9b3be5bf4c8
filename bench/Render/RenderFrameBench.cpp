// One frame of 5,000 small meshes (a quad each) over 20 materials, and one more quad in layer
// 120 as a race has there: queueing, filling the shared buffers and drawing, first on the
// recording device (the renderer's CPU cost alone), then on the OpenGL device at 1024x768.
// On the OpenGL device each iteration times, in the same run, an empty frame (nothing queued),
// the frame with the settings `bloom` and `blur` off, and with both on (motion blur as behind
// a car at speed); each frame ends by reading one pixel back, so the device has finished its
// work when the clock stops. Reports milliseconds per frame.
// Runs headless: SDL_VIDEODRIVER=offscreen is set when nothing else is.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/Gfx/GfxDirect3D.h"
#include "Platform/Gfx/GfxRecordingDevice.h"
#include "Platform/System/PathResolver.h"
#include "Render/PDisplayAdapter.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderObject.h"
#include "RenderBenchSupport.h"

namespace {

constexpr int OBJECTS = 5000;
constexpr int MATERIALS = 20;

// The renderer, its frame, the materials and the scene; torn down in shut-down order.
class CScene {
public:
    explicit CScene(bool isRecording) {
        g_screenWidth = 1024;
        g_screenHeight = 768;
        g_fullScreen = 0;
        SetPathRoot(std::string(QUELLRUN_SOURCE_DIR) + "/data");
        if (!isRecording) {
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
            m_window = GfxCreateHiddenWindow(1024, 768);
            m_kernel.SetMainWindow(m_window);
        }
        m_library = std::make_unique<CPMaterialLibrary>();
        m_render = isRecording ? NewRecordingRender()
                               : new CPRender();
        m_isReady = (isRecording || m_window) && m_render->Start();
        if (!m_isReady)
            return;
        std::vector<CPRef<CPMaterial>> materials;
        for (int m = 0; m < MATERIALS; ++m)
            materials.push_back(m_library->GetMaterial(20 + m, "simple.fx", {}));
        for (int i = 0; i < OBJECTS; ++i) {
            const float x = -1.0f + 2.0f * static_cast<float>(i % 100) / 100.0f;
            const float y = -1.0f + 2.0f * static_cast<float>(i / 100) / 50.0f;
            const float s = 0.015f;
            const D3DXVECTOR3 corners[4] = {{x, y, 0.5f}, {x, y + s, 0.5f}, {x + s, y, 0.5f}, {x + s, y + s, 0.5f}};
            m_objects.push_back(NewQuadObject(corners, 0xff8080ff, materials[i % MATERIALS]));
        }
        const D3DXVECTOR3 shadow[4] = {{-0.2f, -0.9f, 0.4f}, {-0.2f, -0.6f, 0.4f}, {0.2f, -0.9f, 0.4f}, {0.2f, -0.6f, 0.4f}};
        m_objects.push_back(NewQuadObject(shadow, 0x80000000, m_library->GetMaterial(120, "simple.fx", {})));
        if (!isRecording) {
            m_probe = std::make_unique<CPixelProbe>(m_render->GetDevice());
            m_render->SetSceneHook([this] { m_probe->Read(); });
            m_isReady = m_probe->IsReady();
        }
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
    int DrawCalls() const { return m_render->GetDrawCallCount(); }
    // One frame, with the scene queued or not, and with the post effects on (motion blur at
    // speed) or off.
    void Frame(bool isSceneQueued = true, bool isPostOn = true) {
        g_bloom = isPostOn ? 1 : 0;
        g_blur = isPostOn ? 1 : 0;
        m_render->GetBloom().SetSpeedRatio(1.0f);
        CPRef<CPRenderBlock> block = m_render->GetRenderBlock();
        if (isSceneQueued) {
            for (const auto& object : m_objects)
                block->AddObject(object);
        }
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
    bool m_isReady = false;
};

void BM_FrameRecordingDevice(benchmark::State& state) {
    CScene scene(true);
    if (!scene.IsReady()) {
        state.SkipWithError("the renderer did not start");
        return;
    }
    scene.Frame();   // effects compiled and blocks made before timing
    for (auto _ : state)
        scene.Frame();
    state.counters["draws"] = scene.DrawCalls();
}

void BM_FrameOpenGLDevice1024x768(benchmark::State& state) {
    CScene scene(false);
    if (!scene.IsReady()) {
        state.SkipWithError("the renderer did not start");
        return;
    }
    g_deltaTime = 1.0f / 60.0f;
    // Effects compiled, blocks made and targets touched before timing.
    scene.Frame(true, false);
    scene.Frame(true, true);
    SFrameTimes empty, off, on;
    for (auto _ : state) {
        empty.Add([&] { scene.Frame(false, false); });
        off.Add([&] { scene.Frame(true, false); });
        on.Add([&] { scene.Frame(true, true); });
    }
    const double frames = static_cast<double>(state.iterations());
    empty.Report(state, "empty", frames);
    off.Report(state, "post_off", frames);
    on.Report(state, "post_on", frames);
    state.counters["off_vs_empty"] = off.wallMs / empty.wallMs;
    state.counters["on_vs_off"] = on.wallMs / off.wallMs;
    state.counters["on_vs_off_cpu"] = on.cpuMs / off.cpuMs;
    state.counters["draws"] = scene.DrawCalls();
}

}  // namespace

BENCHMARK(BM_FrameRecordingDevice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOpenGLDevice1024x768)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_MAIN();
