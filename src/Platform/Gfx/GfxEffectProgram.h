#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/System/WinTypes.h"

class CGfxDevice;
class CGfxShaderProgram;
struct SFxAssignment;
struct SFxEffectDesc;
struct SHlslShader;

// What a pass's shader program is built into: the linked program and the inputs it reads.
struct SGfxEffectProgram {
    CGfxShaderProgram* program = nullptr;         // no reference: the program cache holds it
    std::shared_ptr<const SHlslShader> layout;   // the global block the program reads
    // Every sampler the program reads, with the texture unit it reads it from.
    std::vector<std::pair<std::string, DWORD>> samplerUnits;
};

// Builds the shader program of an effect pass. A pass that sets only one stage gets a plain
// stand-in for the other (vertices pre-transformed or through world x view x projection,
// without lighting; or diffuse colour times the texture of stage 0), compiled with the
// effect's own HLSL so that both stages share one global block. The stand-ins' globals, whose
// names begin with qrfx_, are filled by the device at each draw. Linked programs are cached
// per device and shader pair for the life of the process, so effects that share sources
// share programs.
class CGfxEffectProgram {
public:
    // Compiles the pass's stages from desc's HLSL and links them on device. vertexShader and
    // pixelShader are the pass's assignments (null when the pass leaves one unset). True with
    // nothing in *out when neither stage is compiled (the fixed-function pipeline); false with
    // messages, one per line, appended to *messages when compiling or linking fails.
    static bool Build(CGfxDevice* device, const SFxEffectDesc& desc, const SFxAssignment* vertexShader,
                      const SFxAssignment* pixelShader, SGfxEffectProgram* out, std::string* messages);

    // True for a global the device fills at each draw rather than the effect's parameters.
    static bool IsDeviceGlobal(const std::string& name);

    // Releases the cached programs of device. Every effect made on that device must be gone
    // (their passes point at the programs without a reference). For benchmarks that time
    // linking, and for long runs over endless distinct effects (fuzzing).
    static void ReleasePrograms(CGfxDevice* device);
};
