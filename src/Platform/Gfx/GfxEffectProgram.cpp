#include "Platform/Gfx/GfxEffectProgram.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "Platform/Gfx/FxParser.h"
#include "Platform/Gfx/GfxDevice.h"
#include "Platform/Gfx/HlslCompiler.h"

namespace {

// Stand-ins for the stage a pass leaves to the fixed-function pipeline, compiled together
// with the effect's own HLSL so that both stages see the same global block: vertices
// pre-transformed (qrfx_Mode.x set) or through world x view x projection, without lighting;
// pixels the diffuse colour, times the texture of stage 0 when one is bound (qrfx_Mode.y).
const char* const STAND_IN_VERTEX_HLSL = R"(
float4 qrfx_Viewport;
float4x4 qrfx_WorldViewProj;
float4 qrfx_Mode;
struct qrfx_Vertex {
    float4 position : POSITION;
    float4 diffuse : COLOR0;
    float4 specular : COLOR1;
    float2 tex0 : TEXCOORD0;
    float2 tex1 : TEXCOORD1;
};
qrfx_Vertex qrfx_StandInVS(float4 position : POSITION, float4 diffuse : COLOR0, float4 specular : COLOR1,
                           float2 tex0 : TEXCOORD0, float2 tex1 : TEXCOORD1) {
    qrfx_Vertex o;
    if (qrfx_Mode.x > 0.5) {
        float w = position.w != 0.0 ? 1.0 / position.w : 1.0;
        o.position = float4((position.x - qrfx_Viewport.x) * qrfx_Viewport.z - 1.0,
                            1.0 - (position.y - qrfx_Viewport.y) * qrfx_Viewport.w, position.z, 1.0) * w;
    } else {
        o.position = mul(float4(position.xyz, 1.0), qrfx_WorldViewProj);
    }
    o.diffuse = diffuse;
    o.specular = specular;
    o.tex0 = tex0;
    o.tex1 = tex1;
    return o;
}
)";

const char* const STAND_IN_PIXEL_HLSL = R"(
float4 qrfx_Mode;
sampler2D qrfx_Stage0;
float4 qrfx_StandInPS(float4 diffuse : COLOR0, float2 tex0 : TEXCOORD0) : COLOR0 {
    return qrfx_Mode.y > 0.5 ? diffuse * tex2D(qrfx_Stage0, tex0) : diffuse;
}
)";

// The stand-ins' globals that the device fills at each draw, as Direct3D's fixed-function
// stages read its states per draw rather than when the pass began.
struct SDeviceGlobal {
    const char* name;
    EGfxDeviceValue value;
};
constexpr SDeviceGlobal DEVICE_GLOBALS[] = {
    {"qrfx_Viewport", EGfxDeviceValue::Viewport},
    {"qrfx_WorldViewProj", EGfxDeviceValue::WorldViewProjection},
    {"qrfx_Mode", EGfxDeviceValue::FixedMode},
};

const SDeviceGlobal* FindDeviceGlobal(const std::string& name) {
    for (const SDeviceGlobal& global : DEVICE_GLOBALS) {
        if (name == global.name) return &global;
    }
    return nullptr;
}

// The program's global block: the larger of the two stages' (each holds what it uses).
const std::shared_ptr<const SHlslShader>& BlockLayout(const std::shared_ptr<const SHlslShader>& vertex,
                                                      const std::shared_ptr<const SHlslShader>& pixel) {
    return vertex->globalsSize >= pixel->globalsSize ? vertex : pixel;
}


// Linked programs by device and shader pair: effects that share sources share programs.
struct SProgramKey {
    CGfxDevice* device;
    const SHlslShader* vertex;
    const SHlslShader* pixel;
    bool operator<(const SProgramKey& o) const {
        return std::tie(device, vertex, pixel) < std::tie(o.device, o.vertex, o.pixel);
    }
};
struct SProgramEntry {
    CGfxShaderProgram* program = nullptr;   // one reference held
    std::shared_ptr<const SHlslShader> vertex;   // keep the key's shaders alive
    std::shared_ptr<const SHlslShader> pixel;
    std::string errors;
};

std::mutex& ProgramMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<SProgramKey, SProgramEntry>& Programs() {
    static auto* programs = new std::map<SProgramKey, SProgramEntry>();   // lives to process exit
    return *programs;
}

CGfxShaderProgram* LinkProgram(CGfxDevice* device, const std::shared_ptr<const SHlslShader>& vertex,
                               const std::shared_ptr<const SHlslShader>& pixel,
                               const std::vector<std::pair<std::string, DWORD>>& samplerUnits, std::string* errors) {
    std::lock_guard<std::mutex> lock(ProgramMutex());
    SProgramEntry& entry = Programs()[SProgramKey{device, vertex.get(), pixel.get()}];
    if (entry.program && entry.program->GetOwner() == device) return entry.program;
    if (entry.program) {
        // A program of an earlier device that lived at the same address.
        entry.program->Release();
        entry.program = nullptr;
    } else if (!entry.errors.empty()) {
        *errors = entry.errors;
        return nullptr;
    }
    entry.vertex = vertex;
    entry.pixel = pixel;
    GfxShaderProgramDesc desc;
    desc.vertexSource = vertex->glsl;
    desc.fragmentSource = pixel->glsl;
    desc.uniformBlockSize = std::max(vertex->globalsSize, pixel->globalsSize);
    for (const SHlslBlockMember& member : BlockLayout(vertex, pixel)->globals) {
        if (const SDeviceGlobal* global = FindDeviceGlobal(member.name)) {
            desc.deviceValues.push_back(
                GfxShaderDeviceValue{global->value, member.offset, member.rowStride, member.columnStride});
        }
    }
    for (const auto& [name, unit] : samplerUnits) desc.samplers.push_back(GfxShaderSampler{name, unit});
    CGfxShaderProgram* program = nullptr;
    std::string log;
    const HRESULT hr = device->CreateShaderProgram(desc, &program, &log);
    if (FAILED(hr) || !program) {
        entry.errors = "error: shader program link failed: " + log;
        *errors = entry.errors;
        return nullptr;
    }
    entry.program = program;
    return program;
}

// The first parameter of that name, as the effect's own lookups find it.
const SFxParameter* FindParameter(const SFxEffectDesc& desc, const std::string& name) {
    for (const SFxParameter& param : desc.parameters) {
        if (param.name == name) return &param;
    }
    return nullptr;
}

}  // namespace

bool CGfxEffectProgram::Build(CGfxDevice* device, const SFxEffectDesc& desc, const SFxAssignment* vertexShader,
                              const SFxAssignment* pixelShader, SGfxEffectProgram* out, std::string* messages) {
    const bool hasVertex = vertexShader && vertexShader->kind == SFxAssignment::EKind::Compile;
    const bool hasPixel = pixelShader && pixelShader->kind == SFxAssignment::EKind::Compile;
    if (!hasVertex && !hasPixel) return true;   // both NULL (or unset): the fixed-function pipeline
    std::string source = desc.hlsl;
    if (!hasVertex) source += STAND_IN_VERTEX_HLSL;
    if (!hasPixel) source += STAND_IN_PIXEL_HLSL;
    SHlslRequest vertexRequest{source, "qrfx_StandInVS", "vs_3_0", {}};
    if (hasVertex) {
        vertexRequest.entry = vertexShader->function;
        vertexRequest.profile = vertexShader->profile;
        vertexRequest.args = vertexShader->args;
    }
    SHlslRequest pixelRequest{source, "qrfx_StandInPS", "ps_3_0", {}};
    if (hasPixel) {
        pixelRequest.entry = pixelShader->function;
        pixelRequest.profile = pixelShader->profile;
        pixelRequest.args = pixelShader->args;
    }
    std::string log;
    auto vertex = CHlslCompiler::Compile(vertexRequest, &log);
    if (!vertex || vertex->stage != EHlslStage::Vertex) {
        *messages += vertex ? "error: " + vertexRequest.profile + " is not a vertex shader profile\n"
                            : vertexRequest.entry + ": " + log + "\n";
        return false;
    }
    auto pixel = CHlslCompiler::Compile(pixelRequest, &log);
    if (!pixel || pixel->stage != EHlslStage::Pixel) {
        *messages += pixel ? "error: " + pixelRequest.profile + " is not a pixel shader profile\n"
                           : pixelRequest.entry + ": " + log + "\n";
        return false;
    }
    // Texture units: a sampler declared with register(sN) reads stage N, as the pass's
    // Texture[N] expects; the others take the lowest free stages, the pixel shader's first.
    std::vector<std::string> order = pixel->samplers;
    for (const std::string& name : vertex->samplers) {
        if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
    }
    std::vector<std::pair<std::string, DWORD>> units;
    std::vector<bool> isTaken(GFX_MAX_TEXTURE_STAGES, false);
    for (const std::string& name : order) {
        const SFxParameter* param = FindParameter(desc, name);
        const int reg = param ? param->samplerRegister : (name == "qrfx_Stage0" ? 0 : -1);
        if (reg >= 0 && reg < static_cast<int>(GFX_MAX_TEXTURE_STAGES) && !isTaken[reg]) {
            isTaken[reg] = true;
            units.emplace_back(name, static_cast<DWORD>(reg));
        }
    }
    for (const std::string& name : order) {
        if (std::any_of(units.begin(), units.end(), [&](const auto& unit) { return unit.first == name; })) continue;
        const auto free = std::find(isTaken.begin(), isTaken.end(), false);
        if (free == isTaken.end()) {
            *messages += "error: a pass uses more than " + std::to_string(GFX_MAX_TEXTURE_STAGES) + " samplers\n";
            return false;
        }
        *free = true;
        units.emplace_back(name, static_cast<DWORD>(free - isTaken.begin()));
    }
    std::string linkErrors;
    CGfxShaderProgram* program = LinkProgram(device, vertex, pixel, units, &linkErrors);
    if (!program) {
        *messages += linkErrors + "\n";
        return false;
    }
    out->program = program;
    out->layout = BlockLayout(vertex, pixel);
    out->samplerUnits = std::move(units);
    return true;
}

bool CGfxEffectProgram::IsDeviceGlobal(const std::string& name) { return FindDeviceGlobal(name) != nullptr; }
