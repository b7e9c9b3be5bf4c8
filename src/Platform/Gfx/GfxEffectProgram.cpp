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
// The stand-in vertex shader is written for the pixel shader it feeds (see StandInVertex):
// GLSL links only varyings of the very same type.
const char* const STAND_IN_VERTEX_GLOBALS = R"(
float4 qrfx_Viewport;
float4x4 qrfx_WorldViewProj;
float4 qrfx_Mode;
)";

// A vertex stage for `pixel`: each varying the pixel shader reads, from the vertex's colours
// and texture coordinates (padded as Direct3D pads them, 0 for y and z, 1 for w), cut to the
// components the pixel shader declares; 0 for a semantic no vertex data carries.
std::string StandInVertex(const SHlslShader& pixel) {
    static const char* const swizzles[] = {".x", ".xy", ".xyz", ""};
    std::string outputs;
    std::string copies;
    for (size_t i = 0; i < pixel.inputs.size(); ++i) {
        const SHlslVarying& input = pixel.inputs[i];
        std::string source = "float4(0.0, 0.0, 0.0, 0.0)";
        if (input.semantic == "COLOR" || input.semantic == "COLOR0") source = "diffuse";
        if (input.semantic == "COLOR1") source = "specular";
        for (int t = 0; t < 8; ++t) {
            const std::string set = std::to_string(t);
            if (input.semantic == "TEXCOORD" + set || (t == 0 && input.semantic == "TEXCOORD")) source = "tex" + set;
        }
        const std::string size = input.components > 1 ? std::to_string(input.components) : "";
        const std::string type = (input.isInteger ? "int" : "float") + size;
        const std::string name = "v" + std::to_string(i);
        outputs += "    " + type + " " + name + " : " + input.semantic + ";\n";
        copies += "    o." + name + " = (" + type + ")(" + source + swizzles[input.components - 1] + ");\n";
    }
    return "struct qrfx_Vertex {\n    float4 position : POSITION;\n" + outputs +
           "};\n"
           "qrfx_Vertex qrfx_StandInVS(float4 position : POSITION, float4 diffuse : COLOR0, float4 specular : COLOR1,\n"
           "    float4 tex0 : TEXCOORD0, float4 tex1 : TEXCOORD1, float4 tex2 : TEXCOORD2, float4 tex3 : TEXCOORD3,\n"
           "    float4 tex4 : TEXCOORD4, float4 tex5 : TEXCOORD5, float4 tex6 : TEXCOORD6, float4 tex7 : TEXCOORD7) {\n"
           "    qrfx_Vertex o;\n"
           "    if (qrfx_Mode.x > 0.5) {\n"
           "        float w = position.w != 0.0 ? 1.0 / position.w : 1.0;\n"
           "        o.position = float4((position.x - qrfx_Viewport.x) * qrfx_Viewport.z - 1.0,\n"
           "                            1.0 - (position.y - qrfx_Viewport.y) * qrfx_Viewport.w, position.z, 1.0) * w;\n"
           "    } else {\n"
           "        o.position = mul(float4(position.xyz, 1.0), qrfx_WorldViewProj);\n"
           "    }\n" +
           copies + "    return o;\n}\n";
}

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
    desc.fragmentSource = CHlslCompiler::ReadWhatVertexWrites(*vertex, *pixel);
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
    // The pixel shader first: a stand-in vertex shader is written for it. Both stages are
    // compiled from the same declarations, in the same order, so their blocks agree.
    std::string source = desc.hlsl;
    if (!hasVertex) source += STAND_IN_VERTEX_GLOBALS;
    if (!hasPixel) source += STAND_IN_PIXEL_HLSL;
    SHlslRequest pixelRequest{source, "qrfx_StandInPS", "ps_3_0", {}};
    if (hasPixel) {
        pixelRequest.entry = pixelShader->function;
        pixelRequest.profile = pixelShader->profile;
        pixelRequest.args = pixelShader->args;
    }
    std::string log;
    auto pixel = CHlslCompiler::Compile(pixelRequest, &log);
    if (!pixel || pixel->stage != EHlslStage::Pixel) {
        *messages += pixel ? "error: " + pixelRequest.profile + " is not a pixel shader profile\n"
                           : pixelRequest.entry + ": " + log + "\n";
        return false;
    }
    SHlslRequest vertexRequest{source, "qrfx_StandInVS", "vs_3_0", {}};
    if (hasVertex) {
        vertexRequest.entry = vertexShader->function;
        vertexRequest.profile = vertexShader->profile;
        vertexRequest.args = vertexShader->args;
    } else {
        vertexRequest.source += StandInVertex(*pixel);
    }
    auto vertex = CHlslCompiler::Compile(vertexRequest, &log);
    if (!vertex || vertex->stage != EHlslStage::Vertex) {
        *messages += vertex ? "error: " + vertexRequest.profile + " is not a vertex shader profile\n"
                            : vertexRequest.entry + ": " + log + "\n";
        return false;
    }
    // Texture units: a sampler declared with register(sN) reads stage N, as the pass's
    // Texture[N] expects; the others take the lowest free stages, the pixel shader's first.
    std::vector<std::string> order = pixel->samplers;
    for (const std::string& name : vertex->samplers) {
        if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
    }
    std::vector<std::pair<std::string, DWORD>> units;
    std::vector<bool> isTaken(GFX_MAX_SAMPLERS, false);
    for (const std::string& name : order) {
        const SFxParameter* param = FindParameter(desc, name);
        const int reg = param ? param->samplerRegister : (name == "qrfx_Stage0" ? 0 : -1);
        if (reg >= 0 && reg < static_cast<int>(GFX_MAX_SAMPLERS) && !isTaken[reg]) {
            isTaken[reg] = true;
            units.emplace_back(name, static_cast<DWORD>(reg));
        }
    }
    for (const std::string& name : order) {
        if (std::any_of(units.begin(), units.end(), [&](const auto& unit) { return unit.first == name; })) continue;
        const auto free = std::find(isTaken.begin(), isTaken.end(), false);
        if (free == isTaken.end()) {
            *messages += "error: a pass uses more than " + std::to_string(GFX_MAX_SAMPLERS) + " samplers\n";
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

void CGfxEffectProgram::ReleasePrograms(CGfxDevice* device) {
    std::lock_guard<std::mutex> lock(ProgramMutex());
    auto& programs = Programs();
    for (auto it = programs.begin(); it != programs.end();) {
        if (it->first.device != device) {
            ++it;
            continue;
        }
        if (it->second.program) it->second.program->Release();
        it = programs.erase(it);
    }
}
