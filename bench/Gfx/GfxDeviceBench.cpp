// One frame of 2,000 batches of 100 lit, textured triangles, with texture, material, world
// and blend changes between batches (and a few states set again to the value they have,
// which must not reach OpenGL). Reports milliseconds and OpenGL calls per frame.
// Runs headless: SDL_VIDEODRIVER=offscreen is set when nothing else is.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Gfx/GfxDirect3D.h"
#include "Platform/Math/D3DXMath.h"

namespace {

constexpr int BATCHES = 2000;
constexpr int TRIANGLES = 100;

struct Vertex {
    float x, y, z, nx, ny, nz;
    DWORD diffuse, specular;
    float u0, v0, u1, v1;
};

void BM_LitTexturedBatches(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    HWND window = GfxCreateHiddenWindow(640, 480);
    CGfxDirect3D* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!window || !d3d) {
        state.SkipWithError("no window");
        return;
    }
    D3DPRESENT_PARAMETERS p = GfxWindowedPresentParameters(640, 480, window);
    CGfxDevice* device = nullptr;
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device) != D3D_OK) {
        state.SkipWithError("no device");
        return;
    }

    // 100 small triangles scattered over a unit square, shared by every batch; the batches lie
    // 40 units away, so each covers a few pixels and the figure measures the per-batch cost
    // of the device rather than the software rasteriser's fill rate.
    std::vector<Vertex> vertices;
    std::vector<WORD> indices;
    for (int i = 0; i < TRIANGLES; ++i) {
        const float x = float(i % 10) * 0.1f - 0.5f, y = float(i / 10) * 0.1f - 0.5f;
        const Vertex a = {x, y, 0, 0, 0, -1, 0xffffffff, 0, 0, 0, 0, 0};
        Vertex b = a, c = a;
        b.x += 0.08f, b.u0 = 1;
        c.y -= 0.08f, c.v0 = 1;
        for (const Vertex& v : {a, b, c}) {
            indices.push_back(WORD(vertices.size()));
            vertices.push_back(v);
        }
    }
    CGfxVertexBuffer* vb = nullptr;
    CGfxIndexBuffer* ib = nullptr;
    device->CreateVertexBuffer(UINT(vertices.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, 0x2d2, D3DPOOL_MANAGED, &vb,
                               nullptr);
    device->CreateIndexBuffer(UINT(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib,
                              nullptr);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
    vb->Unlock();
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices.data(), indices.size() * 2);
    ib->Unlock();

    CGfxTexture* textures[4] = {};
    for (int t = 0; t < 4; ++t) {
        device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t], nullptr);
        for (DWORD level = 0; level < textures[t]->GetLevelCount(); ++level) {
            D3DLOCKED_RECT locked;
            textures[t]->LockRect(level, &locked, nullptr, 0);
            std::memset(locked.pBits, 0x40 * (t + 1) - 1, textures[t]->GetLevelByteSize(level));
            textures[t]->UnlockRect(level);
        }
    }
    D3DMATERIAL9 materials[3] = {};
    for (int m = 0; m < 3; ++m) {
        materials[m].Diffuse = D3DXCOLOR(1.0f, 0.5f * float(m), 1.0f, 1.0f);
        materials[m].Ambient = D3DXCOLOR(0.2f, 0.2f, 0.2f, 1.0f);
        materials[m].Specular = D3DXCOLOR(0.3f, 0.3f, 0.3f, 1.0f);
        materials[m].Power = 10.0f;
    }
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = D3DXCOLOR(1.0f, 1.0f, 0.9f, 1.0f);
    sun.Direction = D3DXVECTOR3(0.3f, -0.5f, 0.8f);
    device->SetLight(0, &sun);
    device->LightEnable(0, TRUE);
    D3DLIGHT9 lamp{};
    lamp.Type = D3DLIGHT_POINT;
    lamp.Diffuse = D3DXCOLOR(1.0f, 0.2f, 0.2f, 1.0f);
    lamp.Position = D3DXVECTOR3(0.0f, 0.0f, -2.0f);
    lamp.Range = 50.0f;
    lamp.Attenuation0 = 1.0f;
    device->SetLight(1, &lamp);
    device->LightEnable(1, TRUE);

    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0, 0, -3), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 4.0f / 3.0f, 0.1f, 100.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetFVF(0x2d2);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device->SetIndices(ib);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);

    std::vector<D3DXMATRIX> worlds(BATCHES);
    for (int b = 0; b < BATCHES; ++b)
        D3DXMatrixTranslation(&worlds[b], float(b % 40) * 0.05f - 1.0f, float(b / 40) * 0.04f - 1.0f, float(b % 7) + 40.0f);

    uint64_t calls = 0, draws = 0;
    int frames = 0;
    double totalMs = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const CGfxDevice::Stats before = device->GetStats();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        device->BeginScene();
        for (int b = 0; b < BATCHES; ++b) {
            device->SetTexture(0, textures[(b / 3) % 4]);
            device->SetMaterial(&materials[(b / 5) % 3]);
            device->SetTransform(D3DTS_WORLD, &worlds[b]);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, (b / 50) % 2);
            device->SetRenderState(D3DRS_ZENABLE, TRUE);       // unchanged: must stay in the device
            device->SetRenderState(D3DRS_LIGHTING, TRUE);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(vertices.size()), 0, TRIANGLES);
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        calls += device->GetStats().backendCalls - before.backendCalls;
        draws += device->GetStats().drawCalls - before.drawCalls;
        ++frames;
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_frame"] = frames ? totalMs / frames : 0.0;
    state.counters["gl_calls_per_frame"] = frames ? double(calls) / frames : 0.0;
    state.counters["draws_per_frame"] = frames ? double(draws) / frames : 0.0;

    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    device->SetTexture(0, nullptr);
    for (CGfxTexture* t : textures)
        t->Release();
    vb->Release();
    ib->Release();
    device->Release();
    d3d->Release();
    GfxDestroyWindow(window);
}

}

BENCHMARK(BM_LitTexturedBatches)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
