// Bloom plus motion blur at 1024x768 on the OpenGL device. Each iteration renders two frames of
// the same small scene (a layer below 120, one at 120 and the screen layer 195): the baseline
// with the setting `bloom` off, then with bloom and motion blur on. Both frames end by reading
// one pixel of the frame back, so the device has finished its work when the clock stops.
// Reports the milliseconds of each frame, the post effects' own share and the ratio of the two
// frames, measured in the same run.
// Runs headless: SDL_VIDEODRIVER=offscreen is set when nothing else is.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Core/PGameObject.h"
#include "Core/PGlobalTimer.h"
#include "Core/PObject.h"
#include "Core/PSettings.h"
#include "Core/PTaskKernel.h"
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

class CScene {
public:
    CScene() {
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
        for (int key : {20, 120}) {
            const float x = key == 20 ? -0.8f : 0.2f;
            const D3DXVECTOR3 corners[4] = {{x, -0.6f, 0.5f}, {x, 0.6f, 0.5f}, {x + 0.6f, -0.6f, 0.5f},
                                            {x + 0.6f, 0.6f, 0.5f}};
            m_objects.push_back(NewQuadObject(corners, 0xffe0e0ff, m_library->GetMaterial(key, "simple.fx", {})));
        }
        IDirect3DDevice9* device = m_render->GetDevice();
        device->CreateRenderTarget(1, 1, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &m_probe, nullptr);
        device->CreateOffscreenPlainSurface(1, 1, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &m_probeCopy, nullptr);
        // The last thing in the scene: one pixel of the frame back to memory.
        m_render->SetSceneHook([this] {
            IDirect3DDevice9* d = m_render->GetDevice();
            CGfxSurface* back = nullptr;
            if (FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)))
                return;
            d->StretchRect(back, nullptr, m_probe, nullptr, D3DTEXF_POINT);
            d->GetRenderTargetData(m_probe, m_probeCopy);
            back->Release();
        });
        m_isReady = m_probe && m_probeCopy;
    }
    ~CScene() {
        m_objects.clear();
        if (m_probe)
            m_probe->Release();
        if (m_probeCopy)
            m_probeCopy->Release();
        StopRender(m_render, m_library);
        if (m_window)
            GfxDestroyWindow(m_window);
        SetPathRoot("");
    }

    bool IsReady() const { return m_isReady; }
    void Frame(bool isPostOn) {
        g_bloom = isPostOn ? 1 : 0;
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
    CGfxSurface* m_probe = nullptr;
    CGfxSurface* m_probeCopy = nullptr;
    bool m_isReady = false;
};

void BM_BloomAndBlur1024x768(benchmark::State& state) {
    CScene scene;
    if (!scene.IsReady()) {
        state.SkipWithError("the renderer or its post effects did not start");
        return;
    }
    g_deltaTime = 1.0f / 60.0f;
    // Shaders compiled and targets touched before timing.
    scene.Frame(false);
    scene.Frame(true);
    double baseMs = 0.0, postMs = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        scene.Frame(false);
        baseMs += TimeSince<std::milli>(start);
        start = std::chrono::steady_clock::now();
        scene.Frame(true);
        postMs += TimeSince<std::milli>(start);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = baseMs / frames;
    state.counters["with_post_ms"] = postMs / frames;
    state.counters["post_ms"] = (postMs - baseMs) / frames;
    state.counters["with_post_vs_frame"] = postMs / baseMs;
}

}  // namespace

BENCHMARK(BM_BloomAndBlur1024x768)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_MAIN();
