// Whole effect creation on any text: preprocessor (with an include handler that answers every
// name), parser, states, shader compilation and program building, on the recording device
// (no graphics context needed). What is created is then run through every technique and pass.
// glslang runs in its helper program: a crash there is a failed shader, while every fault of our
// own text handling around it stays in this process for the sanitizers to find.
#include <cstdint>
#include <string>

#include "Platform/Gfx/GfxEffect.h"
#include "Platform/Gfx/GfxEffectProgram.h"
#include "Platform/Gfx/GfxRecordingDevice.h"
#include "Platform/Gfx/HlslCompiler.h"

namespace {

// Every #include finds the same small file, which declares a parameter and a macro.
class CAnyInclude : public CGfxEffectInclude {
public:
    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, UINT* bytes) override {
        static const char text[] = "float4 g_included;\n#define INCLUDED 1\n";
        if (!name || name[0] == 'x') return E_FAIL;   // some names are missing
        *data = text;
        *bytes = sizeof(text) - 1;
        return S_OK;
    }
    HRESULT Close(const void*) override { return S_OK; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CGfxRecordingDevice* device = CGfxRecordingDevice::Create(64, 64);
    static const D3DXMACRO defines[] = {{"QUALITY", "2"}, {nullptr, nullptr}};
    CAnyInclude include;
    CGfxEffect* effect = nullptr;
    std::string errors;
    const HRESULT hr = D3DXCreateEffect(device, size ? data : reinterpret_cast<const uint8_t*>(""),
                                        static_cast<UINT>(size), defines, &include, 0, nullptr, &effect, &errors);
    if (FAILED(hr) != (effect == nullptr)) __builtin_trap();
    if (effect) {
        D3DXEFFECT_DESC desc{};
        effect->GetDesc(&desc);
        for (UINT t = 0; t < desc.Techniques; ++t) {
            if (effect->SetTechnique(effect->GetTechnique(t)) != S_OK) continue;
            UINT passes = 0;
            if (effect->Begin(&passes, 0) != S_OK) continue;
            for (UINT p = 0; p < passes; ++p) {
                effect->BeginPass(p);
                effect->CommitChanges();
                effect->EndPass();
            }
            effect->End();
        }
        effect->Release();
    }
    // Caches keep every distinct shader for the life of the process: over endless distinct
    // inputs that would only measure memory.
    CGfxEffectProgram::ReleasePrograms(device);
    CHlslCompiler::ClearCache();
    return 0;
}
