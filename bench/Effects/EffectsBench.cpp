// Times effect creation on a hidden OpenGL device (SDL_VIDEODRIVER=offscreen unless set): the
// device's creation and the process's first effect (together what a game's first effect costs:
// the shader compiler starts with the device), 50 distinct effects (every shader compiled and
// linked), 500 effects made from 10 sources (10 compiled, 490 from the cache), and the 50
// distinct sources again (all from the cache).
// Then the engine's own effects (data/Data/Effects) and the tests' effect corpus
// (tests/Platform/Gfx/fx/corpus), a level load's worth of effects: every file created with the
// shader and program caches emptied first (uncached), and again with them warm (cached), each
// the best of three rounds; the cached time is also given as a ratio to the uncached one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Platform/Gfx/GfxDirect3D.h"
#include "Platform/Gfx/GfxEffect.h"
#include "Platform/Gfx/GfxEffectPool.h"
#include "Platform/Gfx/GfxEffectProgram.h"
#include "Platform/Gfx/HlslCompiler.h"

namespace {

// A material-like effect; `variant` changes the pixel shader's code, so each variant is a
// distinct shader pair.
std::string Source(int variant) {
    return R"(
float4x4 g_mWorldViewProjection;
float4x4 g_mWorld;
shared float4 g_vLight;
shared float4 g_vLightColor;
shared float4 g_vAmbient;
texture tex0;
sampler2D s0 = sampler_state { Texture = <tex0>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; };

struct VS_OUTPUT { float4 Pos : POSITION; float4 Diffuse : COLOR0; float2 Tex : TEXCOORD0; };

VS_OUTPUT MaterialVS(float4 pos : POSITION, float3 normal : NORMAL, float2 tex : TEXCOORD0) {
    VS_OUTPUT o;
    o.Pos = mul(pos, g_mWorldViewProjection);
    float3 n = normalize(mul(normal, (float3x3)g_mWorld));
    o.Diffuse = saturate(dot(n, -g_vLight.xyz)) * g_vLightColor + g_vAmbient;
    o.Tex = tex;
    return o;
}

float4 MaterialPS(VS_OUTPUT i) : COLOR {
    return tex2D(s0, i.Tex) * i.Diffuse * )" +
           std::to_string(1.0 + variant * 0.01) + R"(;
}

technique Material {
    pass P0 {
        AlphaBlendEnable = false;
        CullMode = CCW;
        VertexShader = compile vs_2_0 MaterialVS();
        PixelShader = compile ps_2_0 MaterialPS();
    }
}
)";
}

// Creates one effect per source, releasing them at the end; the time in milliseconds.
double CreateAll(CGfxDevice* device, CGfxEffectPool* pool, const std::vector<std::string>& sources, int* failures) {
    std::vector<CGfxEffect*> effects;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& source : sources) {
        CGfxEffect* effect = nullptr;
        std::string errors;
        if (FAILED(D3DXCreateEffect(device, source.data(), static_cast<UINT>(source.size()), nullptr, nullptr, 0, pool,
                                    &effect, &errors))) {
            ++*failures;
            std::fprintf(stderr, "%s\n", errors.c_str());
        }
        effects.push_back(effect);
    }
    const double elapsed = TimeSince<std::milli>(start);
    for (CGfxEffect* effect : effects) {
        if (effect) effect->Release();
    }
    return elapsed;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Include files, from the folder of the effects.
class CFolderInclude : public CGfxEffectInclude {
public:
    explicit CFolderInclude(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, UINT* bytes) override {
        m_texts.push_back(ReadFile(m_folder / name));
        if (m_texts.back().empty()) return E_FAIL;
        *data = m_texts.back().data();
        *bytes = static_cast<UINT>(m_texts.back().size());
        return S_OK;
    }
    HRESULT Close(const void*) override { return S_OK; }

private:
    std::filesystem::path m_folder;
    std::list<std::string> m_texts;
};

// Creates one effect per file of the folder, releasing them at the end; the time in milliseconds.
// Files that fail count in *failures (the corpus test says which and why).
double CreateFolder(CGfxDevice* device, const std::filesystem::path& folder, const std::vector<std::string>& texts,
                    bool isCached, int* failures) {
    if (!isCached) {
        CGfxEffectProgram::ReleasePrograms(device);
        CHlslCompiler::ClearCache();
    }
    CFolderInclude include(folder);
    std::vector<CGfxEffect*> effects;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& text : texts) {
        CGfxEffect* effect = nullptr;
        if (FAILED(D3DXCreateEffect(device, text.data(), static_cast<UINT>(text.size()), nullptr, &include, 0, nullptr,
                                    &effect, nullptr))) {
            ++*failures;
        }
        effects.push_back(effect);
    }
    const double elapsed = TimeSince<std::milli>(start);
    for (CGfxEffect* effect : effects) {
        if (effect) effect->Release();
    }
    return elapsed;
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Mesa keeps compiled programs on disk between runs: uncached must mean uncached.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    HWND window = GfxCreateHiddenWindow(64, 64);
    CGfxDirect3D* d3d = window ? Direct3DCreate9(D3D_SDK_VERSION) : nullptr;
    CGfxDevice* device = nullptr;
    double deviceMs = 0.0;
    if (d3d) {
        D3DPRESENT_PARAMETERS params = GfxWindowedPresentParameters(64, 64, window);
        const auto start = std::chrono::steady_clock::now();
        d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, 0, &params, &device);
        deviceMs = TimeSince<std::milli>(start);
    }
    if (!device) {
        std::fprintf(stderr, "no OpenGL device\n");
        return 1;
    }
    CGfxEffectPool* pool = nullptr;
    D3DXCreateEffectPool(&pool);

    std::vector<std::string> distinct;
    for (int i = 0; i < 50; ++i) distinct.push_back(Source(i));
    std::vector<std::string> shared;
    for (int i = 0; i < 500; ++i) shared.push_back(Source(100 + i % 10));

    int failures = 0;
    // The process's first effect also starts the shader compiler (its built-in tables).
    const double first = CreateAll(device, pool, {Source(-1)}, &failures);
    uint64_t compiles = CHlslCompiler::GetCompileCount();
    const double cold = CreateAll(device, pool, distinct, &failures);
    const uint64_t coldCompiles = CHlslCompiler::GetCompileCount() - compiles;
    compiles = CHlslCompiler::GetCompileCount();
    const double sharing = CreateAll(device, pool, shared, &failures);
    const uint64_t sharingCompiles = CHlslCompiler::GetCompileCount() - compiles;
    compiles = CHlslCompiler::GetCompileCount();
    const double cached = CreateAll(device, pool, distinct, &failures);
    const uint64_t cachedCompiles = CHlslCompiler::GetCompileCount() - compiles;

    std::printf("device creation:                %8.1f ms\n", deviceMs);
    std::printf("first effect of the process:    %8.1f ms\n", first);
    std::printf("50 distinct effects:            %8.1f ms  (%6.2f ms each, %llu shader compiles)\n", cold, cold / 50,
                static_cast<unsigned long long>(coldCompiles));
    std::printf("500 effects from 10 sources:    %8.1f ms  (%6.3f ms each, %llu shader compiles)\n", sharing,
                sharing / 500, static_cast<unsigned long long>(sharingCompiles));
    std::printf("50 distinct effects, cached:    %8.1f ms  (%6.3f ms each, %llu shader compiles)\n", cached,
                cached / 50, static_cast<unsigned long long>(cachedCompiles));
    if (failures) std::printf("%d effects failed\n", failures);

    const std::filesystem::path source(QUELLRUN_SOURCE_DIR);
    const struct {
        const char* name;
        std::filesystem::path folder;
    } sets[] = {{"engine effects", source / "data/Data/Effects"}, {"corpus", source / "tests/Platform/Gfx/fx/corpus"}};
    for (const auto& set : sets) {
        std::vector<std::string> texts;
        for (const auto& entry : std::filesystem::directory_iterator(set.folder)) {
            if (entry.path().extension() == ".fx") texts.push_back(ReadFile(entry.path()));
        }
        if (texts.empty()) continue;
        int setFailures = 0;
        double uncached = 1e300;
        double cached = 1e300;
        for (int round = 0; round < 3; ++round) {
            uncached = std::min(uncached, CreateFolder(device, set.folder, texts, false, &setFailures));
            cached = std::min(cached, CreateFolder(device, set.folder, texts, true, &setFailures));
        }
        const double count = static_cast<double>(texts.size());
        const std::string files = std::string(set.name) + ", " + std::to_string(texts.size()) + " files";
        std::printf("%-22s uncached: %8.1f ms  (%6.2f ms each)\n", files.c_str(), uncached, uncached / count);
        std::printf("%-22s cached:   %8.1f ms  (%6.3f ms each, %.3f of uncached)\n", files.c_str(), cached,
                    cached / count, cached / uncached);
        if (setFailures) {
            std::printf("%s: %d of %zu files fail to create (the corpus test says why)\n", set.name, setFailures / 6,
                        texts.size());
        }
    }

    pool->Release();
    device->Release();
    d3d->Release();
    GfxDestroyWindow(window);
    return failures ? 1 : 0;
}
