/*
 * Builds an effect object from effect source text and runs it on a device in the Direct3D effect
 * style. Create preprocesses and parses the text and gives every parameter a value, taken from a
 * pool when the parameter is shared. It then resolves each pass's state assignments and compiles
 * one shader program for each pair of vertex and pixel shaders a pass can choose; techniques whose
 * passes fail to build are kept but marked invalid. Parameters, techniques, passes and annotations
 * are addressed by handles, which are addresses inside one byte block owned by SGfxEffectData, and
 * parameter and technique lookups also accept a name. Drawing runs Begin, then BeginPass, optional
 * CommitChanges and EndPass for each pass, then End: Begin saves the device states the technique
 * touches and End restores them.
 */
#include "Platform/Gfx/GfxEffect.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "Platform/Gfx/FxParser.h"
#include "Platform/Gfx/FxPreprocessor.h"
#include "Platform/Gfx/GfxDevice.h"
#include "Platform/Gfx/GfxEffectPool.h"
#include "Platform/Gfx/GfxEffectProgram.h"
#include "Platform/Gfx/GfxEffectSavedStates.h"
#include "Platform/Gfx/GfxEffectStates.h"
#include "Platform/Gfx/HlslCompiler.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/System/PlatformLog.h"

namespace {

// Relies on the D3DX type enum listing the texture types from D3DXPT_TEXTURE to D3DXPT_TEXTURECUBE
// consecutively.
bool IsTextureType(D3DXPARAMETER_TYPE type) { return type >= D3DXPT_TEXTURE && type <= D3DXPT_TEXTURECUBE; }
// The types stored as float components in SGfxEffectValue; only these get a component array in
// Create and are accepted by SetFloatArray and the other numeric setters.
bool IsNumericType(D3DXPARAMETER_TYPE type) {
    return type == D3DXPT_BOOL || type == D3DXPT_INT || type == D3DXPT_FLOAT;
}

}  // namespace

// ---- Effect data ----------------------------------------------------------------------------

struct SResolvedState {
    // The state table entry the assignment names, from CGfxEffectStates::Find; it is set whenever
    // ResolveAssignment succeeds.
    const SFxStateInfo* state = nullptr;
    const SFxAssignment* source = nullptr;
    // The bracketed index of the assignment (a stage, sampler or transform slot), or 0 when the
    // file gives none. ResolveAssignment rejects values at or above GFX_MAX_TEXTURE_STAGES or
    // GFX_MAX_SAMPLERS for the kinds indexed by them.
    DWORD index = 0;
    int param = -1;              // Texture: the texture bound, -1 for NULL; SamplerBinding: the sampler
    // True when the value can change after creation through parameters; CommitChanges reapplies
    // only these states.
    bool dependsOnParams = false;
};

// Ties one texture unit of a compiled program to the sampler parameter whose sampler_state block
// is applied on that unit.
struct SSamplerBinding {
    DWORD unit = 0;
    int param = -1;   // the sampler parameter; -1 for the stand-in's stage-0 sampler
};

// A shader program of a pass, with the inputs it reads from the effect's parameters.
struct SPassProgram {
    CGfxShaderProgram* program = nullptr;   // no reference: the program cache holds it; null: fixed-function
    std::shared_ptr<const SHlslShader> layout;   // the global block the program reads
    // Units of the program's samplers that match a sampler parameter by name; a sampler with no
    // parameter of that name gets no entry.
    std::vector<SSamplerBinding> samplers;
    // An index into layout->globals, paired with the parameter whose value fills that member in
    // ApplyProgramInputs; device globals are left out.
    std::vector<std::pair<size_t, int>> members;   // block member -> parameter
};

// What a pass's VertexShader or PixelShader state names: one shader, or the elements of a
// shader array with the index expression that picks one of them at BeginPass.
struct SPassShaders {
    std::vector<const SFxAssignment*> choices;   // Compile, Null or Asm; null for NULL written as 0
    const SFxExpr* selector = nullptr;           // null: the only choice
};

// A pass after resolution: its non-shader states in file order, the shader choices of its
// VertexShader and PixelShader states, and the programs built from them.
struct SPassData {
    // Applied in this order by BeginPass; shader states are kept out of this list and go to vertex
    // and pixel instead.
    std::vector<SResolvedState> states;
    SPassShaders vertex;
    SPassShaders pixel;
    // Set when either shader state appears; without it BeginPass leaves the device's current
    // program alone.
    bool setsShaders = false;
    // One per pair of choices, vertex choice after vertex choice (empty for a pass that sets
    // no shader).
    std::vector<SPassProgram> programs;
    // Cleared when building this pass's programs fails; the technique is then invalid too.
    bool isValid = true;
    bool hasAsm = false;   // an assembly shader: the pass cannot be built
};

struct STechniqueData {
    std::vector<SPassData> passes;
    size_t firstPass = 0;   // flat index of the first pass, for handles
    // False once any pass fails to build; Begin refuses such a technique with E_FAIL and
    // FindNextValidTechnique skips it.
    bool isValid = true;
};

struct SParamData {
    // A copy of the parsed declaration; names, shapes, annotations and sampler_state assignments
    // are read from here.
    SFxParameter decl;
    // The current value. For a shared parameter with a pool it is the object the pool returns;
    // otherwise it is owned by this effect alone.
    std::shared_ptr<SGfxEffectValue> value;
    std::vector<SResolvedState> samplerStates;   // a sampler's sampler_state block, resolved once
};

// All the state of one effect behind CGfxEffect. Resolved states and annotation pointers point
// into desc and into the declarations copied in params, so neither may be changed after Create.
struct SGfxEffectData {
    CGfxDevice* device = nullptr;     // reference held
    CGfxEffectPool* pool = nullptr;   // reference held
    SFxEffectDesc desc;
    std::vector<SParamData> params;
    std::vector<STechniqueData> techniques;
    std::vector<const SFxAnnotation*> annotations;
    std::vector<std::pair<int, int>> annotationOwners;   // (owner handle index, position)
    // The total number of passes across all techniques; it fixes where annotation handles start.
    size_t passCount = 0;
    std::unique_ptr<char[]> handles;   // one byte per handle: their addresses are the handles
    size_t handleCount = 0;

    // The index of the current technique, or -1 when there is none; Create picks the first valid
    // one.
    int technique = -1;
    // True between Begin and End; SetTechnique and a second Begin are refused meanwhile.
    bool isInBegin = false;
    // The pass between BeginPass and EndPass, or -1 outside one.
    int activePass = -1;
    // Device states saved by Begin and restored by End.
    CGfxEffectSavedStates saved;

    enum class EKind { None, Param, Technique, Pass, Annotation };

    // Turns a kind and an index within that kind into a handle, in the block order parameters,
    // techniques, passes, annotations. Example: with 3 parameters, 2 techniques and 4 passes,
    // technique 1 is handles+4, pass 0 is handles+5 and annotation 0 is handles+9. The index is
    // not range-checked here; every caller checks it first.
    D3DXHANDLE Handle(EKind kind, size_t index) const {
        size_t base = 0;
        switch (kind) {
            case EKind::Param: base = 0; break;
            case EKind::Technique: base = params.size(); break;
            case EKind::Pass: base = params.size() + techniques.size(); break;
            case EKind::Annotation: base = params.size() + techniques.size() + passCount; break;
            case EKind::None: return nullptr;
        }
        return handles.get() + base + index;
    }

    // The kind and index of one of our handles; EKind::None for anything else (a name).
    EKind Decode(D3DXHANDLE handle, size_t* index) const {
        // Addresses are compared as integers, so a name string passed as a handle can be tested
        // against the block.
        const auto at = reinterpret_cast<std::uintptr_t>(handle);
        const auto begin = reinterpret_cast<std::uintptr_t>(handles.get());
        // Anything outside the first handleCount bytes, null included, is not one of our handles.
        if (!handle || at < begin || at >= begin + handleCount) return EKind::None;
        // Peels off the kind ranges in handle order; with the example in Handle, offset 5 falls
        // past 3 parameters and 2 techniques and decodes as pass 0.
        size_t i = at - begin;
        if (i < params.size()) { *index = i; return EKind::Param; }
        i -= params.size();
        if (i < techniques.size()) { *index = i; return EKind::Technique; }
        i -= techniques.size();
        if (i < passCount) { *index = i; return EKind::Pass; }
        *index = i - passCount;
        return EKind::Annotation;
    }

    // A parameter index from either one of our parameter handles or a parameter name. A handle of
    // another kind, such as a technique handle, gives -1 rather than being read as a name.
    int Param(D3DXHANDLE handle) const {
        size_t index = 0;
        const EKind kind = Decode(handle, &index);
        if (kind == EKind::Param) return static_cast<int>(index);
        if (kind != EKind::None || !handle) return -1;
        // The name lookup is exact and case-sensitive; with duplicate names the first parameter
        // wins.
        for (size_t i = 0; i < params.size(); ++i) {
            if (params[i].decl.name == handle) return static_cast<int>(i);
        }
        return -1;
    }

    // Follows the same rules as Param for techniques, matching names against the parsed technique
    // list.
    int Technique(D3DXHANDLE handle) const {
        size_t index = 0;
        const EKind kind = Decode(handle, &index);
        if (kind == EKind::Technique) return static_cast<int>(index);
        if (kind != EKind::None || !handle) return -1;
        for (size_t i = 0; i < desc.techniques.size(); ++i) {
            if (desc.techniques[i].name == handle) return static_cast<int>(i);
        }
        return -1;
    }

    int ParamByName(const std::string& name) const {
        for (size_t i = 0; i < params.size(); ++i) {
            if (params[i].decl.name == name) return static_cast<int>(i);
        }
        return -1;
    }

    // Names in state values: a numeric parameter's current value (or that of one of its
    // elements), a constant, else the state's value names.
    bool Resolve(const SFxStateInfo* state, const std::string& name, int element, std::vector<double>* values) const {
        // Parameters are looked up first, so a parameter named like a constant or a state value
        // hides it. An element below 0 asks for the whole value; element n asks for one array
        // element.
        const int param = ParamByName(name);
        if (param >= 0 && IsNumericType(params[param].decl.type)) {
            const auto& components = params[param].value->components;
            if (element < 0) {
                values->assign(components.begin(), components.end());
                return true;
            }
            const SFxParameter& decl = params[param].decl;
            // The component count of one element. Example: float4x4 world[2] has size 16, so
            // element 1 reads components 16 to 31. A parameter that is not an array has elements
            // 0, so any element index fails for it.
            const size_t size = size_t(decl.rows) * decl.columns;
            if (static_cast<UINT>(element) >= decl.elements || size * (element + 1) > components.size()) return false;
            values->assign(components.begin() + static_cast<std::ptrdiff_t>(size * element),
                           components.begin() + static_cast<std::ptrdiff_t>(size * (element + 1)));
            return true;
        }
        // Next come the file's constants, through FxResolveConstant.
        if (FxResolveConstant(desc.constants, name, element, values)) return true;
        DWORD value = 0;
        // Last comes a named value of the state itself. These named values have no elements, and
        // with no state (as for shader index expressions) this step is skipped.
        if (element < 0 && state && CGfxEffectStates::FindValue(*state, name, &value)) {
            values->assign(1, static_cast<double>(value));
            return true;
        }
        return false;
    }
    // Wraps Resolve for the expression evaluator; the lambda captures this, so it must not outlive
    // the effect data.
    FxNameResolver Resolver(const SFxStateInfo* state) const {
        return [this, state](const std::string& name, int element, std::vector<double>* out) {
            return Resolve(state, name, element, out);
        };
    }

    // The components of an assignment's value as they are now (NULL is 0).
    bool Evaluate(const SResolvedState& resolved, std::vector<double>* values) const {
        // A NULL assignment evaluates as the single value 0.
        if (resolved.source->kind == SFxAssignment::EKind::Null) {
            values->assign(1, 0.0);
            return true;
        }
        // The value is evaluated against the current parameter values on each call, which is what
        // lets CommitChanges pick up parameter changes.
        return FxEvaluate(resolved.source->value, Resolver(resolved.state), values);
    }

    // The program a pass draws with now: its shader arrays' choices follow their index
    // expressions (an index out of range reads the nearest element). Null for a pass that
    // sets no shader.
    const SPassProgram* Program(const SPassData& pass) const {
        // A pass that sets no shader built no programs.
        if (pass.programs.empty()) return nullptr;
        auto choose = [&](const SPassShaders& shaders) {
            int element = 0;
            // An index expression that fails to evaluate picks element 0.
            if (shaders.selector && !FxEvaluateIndex(*shaders.selector, Resolver(nullptr), &element)) element = 0;
            // Clamps into the choice list; an empty list counts as size 1, so the result is 0.
            // Example: index 5 with 3 choices picks element 2.
            return std::clamp<size_t>(static_cast<size_t>(element), 0, std::max<size_t>(1, shaders.choices.size()) - 1);
        };
        // Matches the order in which BuildPrograms fills programs, vertex outer and pixel inner.
        // Example: with 3 vertex and 2 pixel choices, vertex 2 and pixel 1 give 2*2+1 = 5, the
        // last of 6 programs.
        const size_t index = choose(pass.vertex) * std::max<size_t>(1, pass.pixel.choices.size()) + choose(pass.pixel);
        // The range check returns null rather than reading past a shorter list.
        return index < pass.programs.size() ? &pass.programs[index] : nullptr;
    }
};

namespace {

// Relies on D3DXPT_SAMPLER through D3DXPT_SAMPLERCUBE being consecutive in the D3DX type enum.
bool IsSamplerType(D3DXPARAMETER_TYPE type) { return type >= D3DXPT_SAMPLER && type <= D3DXPT_SAMPLERCUBE; }

// True when any name or indexed name in the expression tree is a parameter of any type; this marks
// a state for reapplication by CommitChanges.
bool ExprUsesParams(const SFxExpr& expr, const SGfxEffectData& data) {
    if ((expr.op == SFxExpr::EOp::Name || expr.op == SFxExpr::EOp::Index) && data.ParamByName(expr.name) >= 0) {
        return true;
    }
    for (const SFxExpr& operand : expr.operands) {
        if (ExprUsesParams(operand, data)) return true;
    }
    return false;
}

// Every name in the expression means something for that state.
bool CheckNames(const SFxExpr& expr, const SGfxEffectData& data, const SFxStateInfo* state, std::string* bad) {
    // A plain name must resolve for this state, or be true or false in any letter case.
    if (expr.op == SFxExpr::EOp::Name) {
        std::vector<double> ignored;
        if (data.Resolve(state, expr.name, -1, &ignored)) return true;
        if (strcasecmp(expr.name.c_str(), "true") == 0 || strcasecmp(expr.name.c_str(), "false") == 0) return true;
        *bad = expr.name;
        return false;
    }
    if (expr.op == SFxExpr::EOp::Index) {
        // An array: its first element exists.
        std::vector<double> ignored;
        // Checks element 0 only, so a name that is not an array fails here; the index expression
        // itself is checked below as an operand.
        if (!data.Resolve(state, expr.name, 0, &ignored)) {
            *bad = expr.name;
            return false;
        }
    }
    // Operands are checked recursively, and the first bad name found is reported.
    for (const SFxExpr& operand : expr.operands) {
        if (!CheckNames(operand, data, state, bad)) return false;
    }
    return true;
}

// A compile statement whose entry point the file does not define.
bool CompilesMissingFunction(const SFxAssignment& shader, const SFxEffectDesc& desc) {
    // Assembly and NULL assignments never count; a Compile names its entry point in function,
    // which must be one of desc.functions.
    return shader.kind == SFxAssignment::EKind::Compile &&
           std::find(desc.functions.begin(), desc.functions.end(), shader.function) == desc.functions.end();
}

// The shader variable a VertexShader or PixelShader state names ("(vs)", or an element of an
// array: "(vsArray[n])"), or -1.
int ShaderParam(const SFxExpr& value, const SGfxEffectData& data, EFxStateKind kind) {
    // Only a bare name or an indexed name, without a swizzle, can name a shader variable.
    if ((value.op != SFxExpr::EOp::Name && value.op != SFxExpr::EOp::Index) || !value.swizzle.empty()) return -1;
    const int param = data.ParamByName(value.name);
    const D3DXPARAMETER_TYPE type = kind == EFxStateKind::VertexShader ? D3DXPT_VERTEXSHADER : D3DXPT_PIXELSHADER;
    if (param < 0 || data.params[param].decl.type != type) return -1;
    // An array variable must be indexed and a single one must not be, so vs[0] on a non-array and
    // a plain vsArray both give -1.
    if ((value.op == SFxExpr::EOp::Index) != (data.params[param].decl.elements > 0)) return -1;
    return param;
}

// The shaders a (resolved) VertexShader or PixelShader assignment may set.
SPassShaders ShaderChoices(const SFxAssignment& assignment, const SGfxEffectData& data, EFxStateKind kind) {
    // Compile, Null and Asm assignments are each the only choice themselves.
    SPassShaders shaders;
    if (assignment.kind != SFxAssignment::EKind::Value) {
        shaders.choices.push_back(&assignment);
        return shaders;
    }
    const int param = ShaderParam(assignment.value, data, kind);
    if (param >= 0) {
        // All of the variable's shaders become choices; for an indexed variable, the index
        // expression picks among them at BeginPass.
        for (const SFxAssignment& shader : data.params[param].decl.shaders) shaders.choices.push_back(&shader);
        if (assignment.value.op == SFxExpr::EOp::Index) shaders.selector = &assignment.value.operands[0];
    }
    // 0, or a variable declared without a shader: none.
    if (shaders.choices.empty()) shaders.choices.push_back(nullptr);
    return shaders;
}

std::string At(int line, const std::string& message) {
    std::string text = "(";
    text += std::to_string(line);
    text += "): error: ";
    text += message;
    return text;
}

// Resolves one assignment of a pass or of a sampler_state block; false with a message when
// the state or a value name is unknown.
bool ResolveAssignment(const SFxAssignment& assignment, const SGfxEffectData& data, bool inSampler,
                       SResolvedState* out, std::string* error) {
    // Inside a sampler_state block only sampler and texture states are accepted.
    const SFxStateInfo* state = CGfxEffectStates::Find(assignment.state);
    if (!state || (inSampler && state->kind != EFxStateKind::Sampler && state->kind != EFxStateKind::Texture)) {
        *error = At(assignment.line, "unknown state '" + assignment.state + "'");
        return false;
    }
    out->state = state;
    out->source = &assignment;
    // A missing index, stored as negative, becomes 0.
    out->index = assignment.index < 0 ? 0 : static_cast<DWORD>(assignment.index);
    // Texture-stage states and the texture transform are indexed by stage; sampler, texture and
    // sampler-binding states are indexed by sampler.
    const bool isStageIndexed =
        state->kind == EFxStateKind::Stage || (state->kind == EFxStateKind::Transform && state->id == D3DTS_TEXTURE0);
    const bool isSamplerIndexed = state->kind == EFxStateKind::Sampler || state->kind == EFxStateKind::Texture ||
                                  state->kind == EFxStateKind::SamplerBinding;
    if ((isStageIndexed && out->index >= GFX_MAX_TEXTURE_STAGES) ||
        (isSamplerIndexed && out->index >= GFX_MAX_SAMPLERS)) {
        *error = At(assignment.line, "index of '" + assignment.state + "' out of range");
        return false;
    }
    // Assembly is accepted only on the two shader states; Compile on other states is rejected
    // further down.
    if (assignment.kind == SFxAssignment::EKind::Asm &&
        state->kind != EFxStateKind::VertexShader && state->kind != EFxStateKind::PixelShader) {
        *error = At(assignment.line, "'" + assignment.state + "' cannot take a shader");
        return false;
    }
    // For shader states, a value must be 0 or a shader variable of the matching kind, and the
    // names in its index expression must resolve without a state.
    if (state->kind == EFxStateKind::VertexShader || state->kind == EFxStateKind::PixelShader) {
        if (assignment.kind == SFxAssignment::EKind::Value) {
            // NULL written as 0, or a shader variable.
            const SFxExpr& value = assignment.value;
            const bool isZero = value.op == SFxExpr::EOp::Number && value.number == 0.0;
            std::string bad;
            if (!isZero && (ShaderParam(value, data, state->kind) < 0 ||
                            (value.op == SFxExpr::EOp::Index && !CheckNames(value.operands[0], data, nullptr, &bad)))) {
                *error = At(assignment.line,
                            assignment.state + " must be a compile statement, NULL or a shader variable of its kind");
                return false;
            }
            // Only an indexed shader variable can change its choice after creation.
            out->dependsOnParams = value.op == SFxExpr::EOp::Index;
            return true;
        }
        // A Compile must name a function of the file; Null and Asm assignments pass as they are.
        if (CompilesMissingFunction(assignment, data.desc)) {
            *error = At(assignment.line, "missing function '" + assignment.function + "'");
            return false;
        }
        return true;
    }
    // Any other state given a compile statement is an error.
    if (assignment.kind == SFxAssignment::EKind::Compile) {
        *error = At(assignment.line, "'" + assignment.state + "' cannot take a shader");
        return false;
    }
    if (state->kind == EFxStateKind::Texture || state->kind == EFxStateKind::SamplerBinding) {
        const bool isTexture = state->kind == EFxStateKind::Texture;
        // NULL is allowed for Texture and leaves param at -1, which unbinds the unit when applied;
        // a sampler binding must always name a parameter.
        if (assignment.kind == SFxAssignment::EKind::Null && isTexture) return true;
        const SFxExpr& value = assignment.value;
        // Only a bare parameter name counts; anything else leaves param at -1 and fails the type
        // check below.
        const int param = assignment.kind == SFxAssignment::EKind::Value && value.op == SFxExpr::EOp::Name &&
                                  value.swizzle.empty()
                              ? data.ParamByName(value.name)
                              : -1;
        const D3DXPARAMETER_TYPE type = param >= 0 ? data.params[param].decl.type : D3DXPT_VOID;
        if (isTexture ? !IsTextureType(type) : !IsSamplerType(type)) {
            *error = At(assignment.line, isTexture ? "Texture must name a texture parameter"
                                                   : "Sampler must name a sampler parameter");
            return false;
        }
        out->param = param;
        // The bound texture or sampler block is read from the parameter when the state is applied,
        // so it follows later SetTexture calls.
        out->dependsOnParams = true;
        return true;
    }
    // For ordinary states, every name must resolve, and the state is marked for CommitChanges when
    // its value reads any parameter. A Null assignment passes without checks.
    if (assignment.kind == SFxAssignment::EKind::Value) {
        std::string bad;
        if (!CheckNames(assignment.value, data, state, &bad)) {
            *error = At(assignment.line, "unknown value '" + bad + "' for '" + assignment.state + "'");
            return false;
        }
        out->dependsOnParams = ExprUsesParams(assignment.value, data);
    }
    return true;
}

// The upper bound on vertex choices times pixel choices for one pass.
constexpr size_t MAX_PASS_PROGRAMS = 256;

// Builds the shader programs of a pass that sets shaders (one for each pair of the shaders its
// states may choose) and binds their samplers and global block members to the effect's
// parameters; false with messages when one fails, as Direct3D compiles every shader of an
// array with the effect.
bool BuildPrograms(SGfxEffectData& data, SPassData& pass, std::string* messages) {
    // A pass without shader states keeps an empty program list.
    if (!pass.setsShaders) return true;
    // A pass that sets only one of the two shaders builds with a null partner for the other.
    const std::vector<const SFxAssignment*> unset{nullptr};
    const auto& vertexChoices = pass.vertex.choices.empty() ? unset : pass.vertex.choices;
    const auto& pixelChoices = pass.pixel.choices.empty() ? unset : pass.pixel.choices;
    // Two arrays multiply: a file must not make a pass build millions of programs.
    if (vertexChoices.size() * pixelChoices.size() > MAX_PASS_PROGRAMS) {
        *messages += "error: a pass chooses among more than " + std::to_string(MAX_PASS_PROGRAMS) + " shader pairs\n";
        // Example: 16 vertex by 17 pixel choices make 272 pairs and exceed the limit; 16 by 16
        // makes exactly 256 and is built.
        return false;
    }
    for (const SFxAssignment* vertex : vertexChoices) {
        for (const SFxAssignment* pixel : pixelChoices) {
            SGfxEffectProgram built;
            // The first pair that fails stops the pass; programs already added stay in the list.
            if (!CGfxEffectProgram::Build(data.device, data.desc, vertex, pixel, &built, messages)) return false;
            // An entry is added for every pair, fixed-function ones included, so that Program's
            // index arithmetic lines up.
            SPassProgram& program = pass.programs.emplace_back();
            if (!built.program) continue;   // the fixed-function pipeline
            program.program = built.program;
            // Samplers are matched to parameters by name; a sampler with no parameter gets no
            // binding.
            for (const auto& [name, unit] : built.samplerUnits) {
                const int param = data.ParamByName(name);
                if (param >= 0) program.samplers.push_back(SSamplerBinding{unit, param});
            }
            program.layout = built.layout;
            for (size_t m = 0; m < program.layout->globals.size(); ++m) {
                const std::string& name = program.layout->globals[m].name;
                const int param = data.ParamByName(name);
                // Globals the device fills itself are left out, so ApplyProgramInputs leaves their
                // bytes zero in the block it uploads.
                if (param >= 0 && !CGfxEffectProgram::IsDeviceGlobal(name)) program.members.emplace_back(m, param);
            }
        }
    }
    return true;
}

// Copies a parameter's float components into a uniform block member, using the member's offset and
// strides. Rows, columns and elements beyond the shape of either side are skipped.
void WriteComponents(std::vector<BYTE>* block, const SHlslBlockMember& member, const float* components, UINT rows,
                     UINT columns, UINT elements) {
    // The number of elements written is the smaller of the two counts, where a non-array counts as
    // 1. Example: a float4[8] parameter written into a float4[4] member writes 4 elements.
    const UINT count = std::max<UINT>(1, std::min<UINT>(elements ? elements : 1, member.elements ? member.elements : 1));
    for (UINT e = 0; e < count; ++e) {
        for (UINT r = 0; r < std::min(rows, member.rows); ++r) {
            for (UINT c = 0; c < std::min(columns, member.columns); ++c) {
                // The byte offset of one component within the block.
                const size_t offset = member.offset + e * member.arrayStride + r * member.rowStride + c * member.columnStride;
                // A component that would end past the block is not written.
                if (offset + 4 > block->size()) continue;
                // The source index uses the parameter's own rows and columns, so a float3 written
                // into a float4 member reads components 0 to 2 and leaves the fourth zero.
                const float value = components[(e * rows + r) * columns + c];
                // Integer members take the truncated value as a 32-bit integer, since components
                // are stored as floats.
                if (member.isInteger) {
                    const std::int32_t integer = static_cast<std::int32_t>(value);
                    std::memcpy(block->data() + offset, &integer, 4);
                } else {
                    std::memcpy(block->data() + offset, &value, 4);
                }
            }
        }
    }
}

}  // namespace

// ---- Creation -------------------------------------------------------------------------------

HRESULT D3DXCreateEffect(CGfxDevice* device, const void* bytes, UINT size, const D3DXMACRO* defines,
                         CGfxEffectInclude* include, DWORD flags, CGfxEffectPool* pool, CGfxEffect** effect,
                         std::string* errors) {
    // Nothing the effect framework or the libraries behind it throw may leave this layer.
    try {
        // Any exception, whatever its type, becomes E_OUTOFMEMORY, with its message put in errors.
        return CGfxEffect::Create(device, bytes, size, defines, include, flags, pool, effect, errors);
    } catch (const std::exception& e) {
        if (errors) *errors = std::string("error: effect creation failed: ") + e.what();
    } catch (...) {
        if (errors) *errors = "error: effect creation failed";
    }
    if (effect) *effect = nullptr;
    return E_OUTOFMEMORY;
}

HRESULT CGfxEffect::Create(CGfxDevice* device, const void* bytes, UINT size, const D3DXMACRO* defines,
                           CGfxEffectInclude* include, DWORD flags, CGfxEffectPool* pool, CGfxEffect** effect,
                           std::string* errors) {
    // Outputs are cleared first, so every early return leaves them empty.
    if (effect) *effect = nullptr;
    if (errors) errors->clear();
    // Only flags 0 is accepted.
    if (!device || !bytes || !effect || flags != 0) return D3DERR_INVALIDCALL;
    // Parse and declaration errors return D3DXERR_INVALIDDATA with the message.
    auto fail = [&](const std::string& message) {
        if (errors) *errors = message;
        return D3DXERR_INVALIDDATA;
    };
    auto data = std::make_unique<SGfxEffectData>();
    std::string error;
    std::string_view text(static_cast<const char*>(bytes), size);
    std::string preprocessed;
    // The preprocessor runs only when the text or the defines need it; otherwise the parser reads
    // the caller's bytes directly.
    if (CFxPreprocessor::IsNeeded(text, defines)) {
        if (!CFxPreprocessor::Run(text, defines, include, &preprocessed, &error)) return fail(error);
        text = preprocessed;
    }
    if (!CFxParser::Parse(text, &data->desc, &error)) return fail(error);

    // Parameters and their values, shared ones from the pool.
    for (const SFxParameter& decl : data->desc.parameters) {
        SParamData param;
        param.decl = decl;
        // The shape the value must have; for a shared parameter, Share returns null when the
        // pool's value does not fit this shape, and that is reported as a mismatch.
        SGfxEffectValue shape;
        shape.type = decl.type;
        shape.paramClass = decl.paramClass;
        shape.rows = decl.rows;
        shape.columns = decl.columns;
        shape.elements = decl.elements;
        // Only numeric types get components: rows*columns for each element, with one element for a
        // non-array. Example: float3 v[4] gets 12 components.
        const size_t count = IsNumericType(decl.type) ? size_t(decl.rows) * decl.columns * std::max(1u, decl.elements) : 0;
        shape.components.assign(count, 0.0f);
        // Share reports through isNew whether the pool created the value; a value that already
        // existed keeps its current contents and is not initialised again.
        bool isNew = true;
        if (decl.isShared && pool) {
            param.value = pool->Share(decl.name, shape, &isNew);
            if (!param.value) return fail(At(decl.line, "shared parameter '" + decl.name + "' differs from the pool's"));
        } else {
            param.value = std::make_shared<SGfxEffectValue>();
            param.value->type = shape.type;
            param.value->paramClass = shape.paramClass;
            param.value->rows = shape.rows;
            param.value->columns = shape.columns;
            param.value->elements = shape.elements;
            param.value->components = shape.components;
        }
        // Initial values are written only into a value this effect created.
        if (isNew && decl.hasInitial && (!decl.initial.empty() || !decl.initialText.empty())) {
            auto& components = param.value->components;
            // A single value fills every component, as HLSL initialises a vector from a scalar;
            // a shorter list leaves the rest zero.
            for (size_t i = 0; i < components.size() && !decl.initial.empty(); ++i) {
                // Example: float4 v = 2 gives 2,2,2,2, and float4 v = {1, 2} gives 1,2,0,0.
                const bool isBroadcast = decl.initial.size() == 1;
                const double initial = isBroadcast ? decl.initial[0] : i < decl.initial.size() ? decl.initial[i] : 0.0;
                components[i] = static_cast<float>(initial);
            }
            // The initial text is stored whether or not there are numeric initial values.
            param.value->text = decl.initialText;
        }
        data->params.push_back(std::move(param));
    }
    // Sampler states must name known states and texture parameters, and shader variables
    // functions of the file.
    for (SParamData& param : data->params) {
        // Sampler states are resolved once every parameter exists, so sampler_state values may
        // name any parameter, including one declared later.
        for (const SFxAssignment& assignment : param.decl.samplerStates) {
            SResolvedState resolved;
            // Failures here return before the device and pool references are taken, so destroying
            // the data is enough.
            if (!ResolveAssignment(assignment, *data, true, &resolved, &error)) return fail(error);
            param.samplerStates.push_back(resolved);
        }
        for (const SFxAssignment& shader : param.decl.shaders) {
            if (CompilesMissingFunction(shader, data->desc)) {
                return fail(At(shader.line, "missing function '" + shader.function + "'"));
            }
        }
    }
    // References are taken only after all parameter checks; from here on, a failure must release
    // them through an effect object.
    data->device = device;
    device->AddRef();
    data->pool = pool;
    if (pool) pool->AddRef();

    // Techniques: every state must be known; shaders are compiled and linked here, once.
    std::string warnings;
    bool anyValid = false;
    // First pass over techniques: every assignment is resolved, and shader states are sorted from
    // the rest. Any unresolvable state fails the whole creation, not only its technique.
    for (size_t t = 0; t < data->desc.techniques.size(); ++t) {
        const SFxTechnique& technique = data->desc.techniques[t];
        STechniqueData techniqueData;
        techniqueData.firstPass = data->passCount;
        for (const SFxPass& pass : technique.passes) {
            SPassData passData;
            for (const SFxAssignment& assignment : pass.assignments) {
                SResolvedState resolved;
                if (!ResolveAssignment(assignment, *data, false, &resolved, &error)) {
                    // Handing the data to an effect and releasing it lets the destructor release
                    // the device and pool references.
                    CGfxEffect* doomed = new CGfxEffect();
                    doomed->m_data = std::move(data);
                    doomed->Release();
                    return fail(error);
                }
                const EFxStateKind kind = resolved.state->kind;
                if (kind == EFxStateKind::VertexShader || kind == EFxStateKind::PixelShader) {
                    SPassShaders& shaders = kind == EFxStateKind::VertexShader ? passData.vertex : passData.pixel;
                    // A later VertexShader or PixelShader state in the same pass replaces the
                    // earlier choices.
                    shaders = ShaderChoices(assignment, *data, kind);
                    for (const SFxAssignment* shader : shaders.choices) {
                        // An assembly shader anywhere among the choices makes the pass
                        // unbuildable.
                        if (shader && shader->kind == SFxAssignment::EKind::Asm) passData.hasAsm = true;
                    }
                    passData.setsShaders = true;
                } else {
                    passData.states.push_back(resolved);
                }
            }
            techniqueData.passes.push_back(std::move(passData));
            // passCount grows in the same order that Handle and firstPass expect.
            ++data->passCount;
        }
        data->techniques.push_back(std::move(techniqueData));
    }
    // Second pass: programs are compiled. A technique stops at its first failing pass, whose
    // messages go into the warnings, and later passes of that technique are not built.
    for (size_t t = 0; t < data->techniques.size(); ++t) {
        STechniqueData& technique = data->techniques[t];
        std::string messages;
        for (SPassData& pass : technique.passes) {
            if (pass.hasAsm) messages += "error: assembly shaders are not supported\n";
            if (pass.hasAsm || !BuildPrograms(*data, pass, &messages)) {
                pass.isValid = false;
                technique.isValid = false;
                break;
            }
        }
        if (!technique.isValid) {
            const std::string& name = data->desc.techniques[t].name;
            // An unnamed technique is named by its index in the warning.
            warnings += "technique '" + (name.empty() ? std::to_string(t) : name) + "' is not valid:\n" + messages;
        }
        anyValid = anyValid || technique.isValid;
    }
    // If every technique is invalid, creation fails with E_FAIL and the warnings as errors; an
    // effect with no techniques at all still succeeds.
    if (!anyValid && !data->techniques.empty()) {
        CGfxEffect* doomed = new CGfxEffect();
        doomed->m_data = std::move(data);
        doomed->Release();
        if (errors) *errors = warnings;
        return E_FAIL;
    }

    // Annotations and the handle block.
    auto addAnnotations = [&](const std::vector<SFxAnnotation>& list, int owner) {
        // Owners use handle numbering: parameter i, then technique base plus t, then pass base
        // plus the flat pass index. Each pair records the owner and the annotation's position
        // within it.
        for (size_t i = 0; i < list.size(); ++i) {
            data->annotations.push_back(&list[i]);
            data->annotationOwners.emplace_back(owner, static_cast<int>(i));
        }
    };
    // These bases equal the offsets Handle uses, so GetAnnotation can compute owners from decoded
    // handles.
    const int techniqueBase = static_cast<int>(data->params.size());
    const int passBase = techniqueBase + static_cast<int>(data->techniques.size());
    for (size_t i = 0; i < data->params.size(); ++i) addAnnotations(data->params[i].decl.annotations, static_cast<int>(i));
    int flatPass = 0;
    for (size_t t = 0; t < data->desc.techniques.size(); ++t) {
        addAnnotations(data->desc.techniques[t].annotations, techniqueBase + static_cast<int>(t));
        // Passes are numbered flat across techniques, in the same order as firstPass.
        for (const SFxPass& pass : data->desc.techniques[t].passes) addAnnotations(pass.annotations, passBase + flatPass++);
    }
    data->handleCount = data->params.size() + data->techniques.size() + data->passCount + data->annotations.size();
    // One byte more than the handle count is allocated; Decode only accepts the first handleCount.
    data->handles = std::make_unique<char[]>(data->handleCount + 1);
    // Warnings about invalid techniques are returned and logged even on success.
    if (errors) *errors = warnings;
    if (!warnings.empty()) PlatformLogWarning("Effect", "%s", warnings.c_str());

    CGfxEffect* created = new CGfxEffect();
    created->m_data = std::move(data);
    // The current technique starts as the first valid one.
    for (size_t t = 0; t < created->m_data->techniques.size(); ++t) {
        if (created->m_data->techniques[t].isValid) {
            created->m_data->technique = static_cast<int>(t);
            break;
        }
    }
    *effect = created;
    return S_OK;
}

CGfxEffect::CGfxEffect() = default;

// Releases the references Create took on the device and the pool; an effect dropped between Begin
// and End discards its saved states without restoring them.
CGfxEffect::~CGfxEffect() {
    if (!m_data) return;
    if (m_data->isInBegin) OnLostDevice();
    if (m_data->device) m_data->device->Release();
    if (m_data->pool) m_data->pool->Release();
}

UINT CGfxEffect::AddRef() { return ++m_refs; }

// Deletes the effect when the count reaches zero, so the object must not be used after the release
// that returns 0.
UINT CGfxEffect::Release() {
    const UINT refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
}

// The caller gets its own device reference and must release it.
HRESULT CGfxEffect::GetDevice(CGfxDevice** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = m_data->device;
    (*device)->AddRef();
    return S_OK;
}

// A null pool is reported as success with a null output.
HRESULT CGfxEffect::GetPool(CGfxEffectPool** pool) {
    if (!pool) return D3DERR_INVALIDCALL;
    *pool = m_data->pool;
    if (*pool) (*pool)->AddRef();
    return S_OK;
}

// ---- Descriptions and handles ---------------------------------------------------------------

HRESULT CGfxEffect::GetDesc(D3DXEFFECT_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Creator = "Quellrun effect compiler";
    desc->Parameters = static_cast<UINT>(m_data->params.size());
    desc->Techniques = static_cast<UINT>(m_data->techniques.size());
    desc->Functions = static_cast<UINT>(m_data->desc.functions.size());
    return S_OK;
}

// Parameters have no members here, so any non-null parent gives null.
D3DXHANDLE CGfxEffect::GetParameter(D3DXHANDLE parent, UINT index) {
    if (parent || index >= m_data->params.size()) return nullptr;
    return m_data->Handle(SGfxEffectData::EKind::Param, index);
}

D3DXHANDLE CGfxEffect::GetParameterByName(D3DXHANDLE parent, const char* name) {
    if (parent || !name) return nullptr;
    const int param = m_data->ParamByName(name);
    return param < 0 ? nullptr : m_data->Handle(SGfxEffectData::EKind::Param, static_cast<size_t>(param));
}

// The semantic match ignores letter case, and the first matching parameter wins.
D3DXHANDLE CGfxEffect::GetParameterBySemantic(D3DXHANDLE parent, const char* semantic) {
    if (parent || !semantic) return nullptr;
    for (size_t i = 0; i < m_data->params.size(); ++i) {
        if (strcasecmp(m_data->params[i].decl.semantic.c_str(), semantic) == 0) {
            return m_data->Handle(SGfxEffectData::EKind::Param, i);
        }
    }
    return nullptr;
}

HRESULT CGfxEffect::GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) {
    const int index = m_data->Param(parameter);
    if (index < 0 || !desc) return D3DERR_INVALIDCALL;
    const SFxParameter& decl = m_data->params[index].decl;
    desc->Name = decl.name.c_str();
    desc->Semantic = decl.semantic.empty() ? nullptr : decl.semantic.c_str();
    desc->Class = decl.paramClass;
    desc->Type = decl.type;
    // Object-class parameters report no rows or columns.
    desc->Rows = decl.paramClass == D3DXPC_OBJECT ? 0 : decl.rows;
    desc->Columns = decl.paramClass == D3DXPC_OBJECT ? 0 : decl.columns;
    desc->Elements = decl.elements;
    desc->Annotations = static_cast<UINT>(decl.annotations.size());
    desc->StructMembers = 0;
    desc->Flags = decl.isShared ? D3DX_PARAMETER_SHARED : 0;
    // Numeric values take 4 bytes per component, so float4x4 m[2] is 4*4*4*2 = 128 bytes; other
    // types report the size of a pointer.
    desc->Bytes = IsNumericType(decl.type) ? 4 * decl.rows * decl.columns * std::max(1u, decl.elements)
                                           : static_cast<UINT>(sizeof(void*));
    return S_OK;
}

D3DXHANDLE CGfxEffect::GetAnnotation(D3DXHANDLE object, UINT index) {
    size_t objectIndex = 0;
    // Annotations belong to parameters, techniques or passes. Passes are found only by handle,
    // while parameters and techniques are also found by name.
    const auto kind = m_data->Decode(object, &objectIndex);
    int owner = -1;
    if (kind == SGfxEffectData::EKind::Param) owner = static_cast<int>(objectIndex);
    else if (kind == SGfxEffectData::EKind::Technique) owner = static_cast<int>(m_data->params.size() + objectIndex);
    else if (kind == SGfxEffectData::EKind::Pass)
        owner = static_cast<int>(m_data->params.size() + m_data->techniques.size() + objectIndex);
    else if (kind == SGfxEffectData::EKind::None && object) {
        const int param = m_data->Param(object);
        const int technique = param < 0 ? m_data->Technique(object) : -1;
        owner = param >= 0 ? param : technique >= 0 ? static_cast<int>(m_data->params.size()) + technique : -1;
    }
    if (owner < 0) return nullptr;
    for (size_t i = 0; i < m_data->annotationOwners.size(); ++i) {
        // A linear search for the annotation at this position of this owner.
        if (m_data->annotationOwners[i] == std::make_pair(owner, static_cast<int>(index))) {
            return m_data->Handle(SGfxEffectData::EKind::Annotation, i);
        }
    }
    return nullptr;
}

D3DXHANDLE CGfxEffect::GetAnnotationByName(D3DXHANDLE object, const char* name) {
    if (!name) return nullptr;
    // Walks the positions until GetAnnotation runs out; the first annotation with exactly that
    // name wins.
    for (UINT i = 0;; ++i) {
        D3DXHANDLE annotation = GetAnnotation(object, i);
        if (!annotation) return nullptr;
        size_t index = 0;
        m_data->Decode(annotation, &index);
        if (m_data->annotations[index]->name == name) return annotation;
    }
}

D3DXHANDLE CGfxEffect::GetTechnique(UINT index) {
    if (index >= m_data->techniques.size()) return nullptr;
    return m_data->Handle(SGfxEffectData::EKind::Technique, index);
}

D3DXHANDLE CGfxEffect::GetTechniqueByName(const char* name) {
    if (!name) return nullptr;
    // An exact name search, where the first technique with the name wins.
    for (size_t i = 0; i < m_data->desc.techniques.size(); ++i) {
        if (m_data->desc.techniques[i].name == name) return m_data->Handle(SGfxEffectData::EKind::Technique, i);
    }
    return nullptr;
}

HRESULT CGfxEffect::GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) {
    const int index = m_data->Technique(technique);
    if (index < 0 || !desc) return D3DERR_INVALIDCALL;
    const SFxTechnique& decl = m_data->desc.techniques[index];
    desc->Name = decl.name.empty() ? nullptr : decl.name.c_str();
    desc->Passes = static_cast<UINT>(decl.passes.size());
    desc->Annotations = static_cast<UINT>(decl.annotations.size());
    return S_OK;
}

D3DXHANDLE CGfxEffect::GetPass(D3DXHANDLE technique, UINT index) {
    const int t = m_data->Technique(technique);
    if (t < 0 || index >= m_data->techniques[t].passes.size()) return nullptr;
    // Pass handles are numbered across all techniques, starting from this technique's first pass.
    return m_data->Handle(SGfxEffectData::EKind::Pass, m_data->techniques[t].firstPass + index);
}

HRESULT CGfxEffect::GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc) {
    size_t flat = 0;
    if (!desc || m_data->Decode(pass, &flat) != SGfxEffectData::EKind::Pass) return D3DERR_INVALIDCALL;
    // Finds the technique whose flat range holds the pass.
    for (size_t t = 0; t < m_data->techniques.size(); ++t) {
        const size_t first = m_data->techniques[t].firstPass;
        if (flat >= first && flat < first + m_data->techniques[t].passes.size()) {
            const SFxPass& decl = m_data->desc.techniques[t].passes[flat - first];
            desc->Name = decl.name.empty() ? nullptr : decl.name.c_str();
            desc->Annotations = static_cast<UINT>(decl.annotations.size());
            // No shader function bytecode is provided; both pointers are always null.
            desc->pVertexShaderFunction = nullptr;
            desc->pPixelShaderFunction = nullptr;
            return S_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

// ---- Techniques -----------------------------------------------------------------------------

HRESULT CGfxEffect::FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) {
    if (!next) return D3DERR_INVALIDCALL;
    *next = nullptr;
    // A null technique starts the search at the first technique; otherwise the search starts after
    // the given one.
    size_t start = 0;
    if (technique) {
        const int index = m_data->Technique(technique);
        if (index < 0) return D3DERR_INVALIDCALL;
        start = static_cast<size_t>(index) + 1;
    }
    for (size_t t = start; t < m_data->techniques.size(); ++t) {
        if (m_data->techniques[t].isValid) {
            *next = m_data->Handle(SGfxEffectData::EKind::Technique, t);
            return S_OK;
        }
    }
    // S_FALSE, with next null, when no valid technique follows.
    return S_FALSE;
}

HRESULT CGfxEffect::ValidateTechnique(D3DXHANDLE technique) {
    const int index = m_data->Technique(technique);
    if (index < 0) return D3DERR_INVALIDCALL;
    // Validity was decided at creation; nothing is checked against the device now.
    return m_data->techniques[index].isValid ? S_OK : E_FAIL;
}

HRESULT CGfxEffect::SetTechnique(D3DXHANDLE technique) {
    const int index = m_data->Technique(technique);
    // The technique cannot change between Begin and End. An invalid technique can still be
    // selected; Begin then fails with E_FAIL.
    if (index < 0 || m_data->isInBegin) return D3DERR_INVALIDCALL;
    m_data->technique = index;
    return S_OK;
}

D3DXHANDLE CGfxEffect::GetCurrentTechnique() {
    if (m_data->technique < 0) return nullptr;
    return m_data->Handle(SGfxEffectData::EKind::Technique, static_cast<size_t>(m_data->technique));
}

// ---- Values ---------------------------------------------------------------------------------

namespace {

// The value of a numeric parameter, or null for a bad handle or a parameter of another type.
SGfxEffectValue* NumericValue(SGfxEffectData& data, D3DXHANDLE handle) {
    const int index = data.Param(handle);
    if (index < 0 || !IsNumericType(data.params[index].decl.type)) return nullptr;
    return data.params[index].value.get();
}

// Brings a float into the form the type stores. Example: BOOL 0.5 becomes 1, INT 2.7 becomes 2 and
// INT -2.7 becomes -2.
float ToStored(const SGfxEffectValue& value, float f) {
    if (value.type == D3DXPT_BOOL) return f != 0.0f ? 1.0f : 0.0f;
    if (value.type == D3DXPT_INT) return static_cast<float>(static_cast<std::int32_t>(f));
    return f;
}

}  // namespace

HRESULT CGfxEffect::SetFloatArray(D3DXHANDLE parameter, const float* values, UINT count) {
    SGfxEffectValue* value = NumericValue(*m_data, parameter);
    if (!value || (!values && count)) return D3DERR_INVALIDCALL;
    // Extra input is ignored, and missing input leaves the remaining components unchanged.
    // Example: 4 values written into a float2 write 2.
    const size_t n = std::min<size_t>(count, value->components.size());
    for (size_t i = 0; i < n; ++i) value->components[i] = ToStored(*value, values[i]);
    return S_OK;
}

HRESULT CGfxEffect::GetFloatArray(D3DXHANDLE parameter, float* values, UINT count) {
    SGfxEffectValue* value = NumericValue(*m_data, parameter);
    if (!value || (!values && count)) return D3DERR_INVALIDCALL;
    const size_t n = std::min<size_t>(count, value->components.size());
    // Reads at most count components and leaves the rest of values untouched.
    std::copy_n(value->components.begin(), n, values);
    return S_OK;
}

HRESULT CGfxEffect::SetValue(D3DXHANDLE parameter, const void* data, UINT bytes) {
    const int index = m_data->Param(parameter);
    if (index < 0 || !data) return D3DERR_INVALIDCALL;
    SGfxEffectValue& value = *m_data->params[index].value;
    // A texture value is passed as the pointer itself, in the first bytes of data.
    if (IsTextureType(value.type)) {
        if (bytes < sizeof(CGfxBaseTexture*)) return D3DERR_INVALIDCALL;
        CGfxBaseTexture* texture = nullptr;
        std::memcpy(&texture, data, sizeof(texture));
        value.SetTexture(texture);
        return S_OK;
    }
    if (!IsNumericType(value.type)) return D3DERR_INVALIDCALL;
    // Only whole 4-byte components are read; bytes beyond the parameter's size and a trailing
    // partial component are ignored.
    const size_t n = std::min<size_t>(bytes / 4, value.components.size());
    for (size_t i = 0; i < n; ++i) {
        // FLOAT copies the bits as they are; INT and BOOL read each 4 bytes as a 32-bit integer
        // and convert it through ToStored.
        if (value.type == D3DXPT_FLOAT) {
            std::memcpy(&value.components[i], static_cast<const BYTE*>(data) + 4 * i, 4);
        } else {
            std::int32_t integer = 0;
            std::memcpy(&integer, static_cast<const BYTE*>(data) + 4 * i, 4);
            value.components[i] = ToStored(value, static_cast<float>(integer));
        }
    }
    return S_OK;
}

HRESULT CGfxEffect::GetValue(D3DXHANDLE parameter, void* data, UINT bytes) {
    const int index = m_data->Param(parameter);
    if (index < 0 || !data) return D3DERR_INVALIDCALL;
    const SGfxEffectValue& value = *m_data->params[index].value;
    if (IsTextureType(value.type)) {
        if (bytes < sizeof(CGfxBaseTexture*)) return D3DERR_INVALIDCALL;
        // The caller receives its own texture reference, as with GetTexture.
        if (value.texture) value.texture->AddRef();
        std::memcpy(data, &value.texture, sizeof(value.texture));
        return S_OK;
    }
    if (!IsNumericType(value.type)) return D3DERR_INVALIDCALL;
    const size_t n = std::min<size_t>(bytes / 4, value.components.size());
    for (size_t i = 0; i < n; ++i) {
        if (value.type == D3DXPT_FLOAT) {
            std::memcpy(static_cast<BYTE*>(data) + 4 * i, &value.components[i], 4);
        } else {
            // INT and BOOL values are returned as 32-bit integers, so BOOL gives 0 or 1.
            const std::int32_t integer = static_cast<std::int32_t>(value.components[i]);
            std::memcpy(static_cast<BYTE*>(data) + 4 * i, &integer, 4);
        }
    }
    return S_OK;
}

HRESULT CGfxEffect::SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) {
    SGfxEffectValue* value = NumericValue(*m_data, parameter);
    if (!value || !matrix) return D3DERR_INVALIDCALL;
    // Components are stored row by row. Only the parameter's rows and columns up to 4 are written,
    // and only the first element of an array; example: a float4x3 takes m[r][0..2] from each of
    // its 4 rows.
    for (UINT r = 0; r < std::min(value->rows, 4u); ++r) {
        for (UINT c = 0; c < std::min(value->columns, 4u); ++c) {
            value->components[r * value->columns + c] = ToStored(*value, matrix->m[r][c]);
        }
    }
    return S_OK;
}

HRESULT CGfxEffect::GetMatrix(D3DXHANDLE parameter, D3DXMATRIX* matrix) {
    SGfxEffectValue* value = NumericValue(*m_data, parameter);
    if (!value || !matrix) return D3DERR_INVALIDCALL;
    // Starts from identity, so a smaller parameter returns its components with identity elsewhere.
    // Example: a float3x3 returns its 9 values with m[3][3] set to 1.
    D3DXMatrixIdentity(matrix);
    for (UINT r = 0; r < std::min(value->rows, 4u); ++r) {
        for (UINT c = 0; c < std::min(value->columns, 4u); ++c) {
            matrix->m[r][c] = value->components[r * value->columns + c];
        }
    }
    return S_OK;
}

HRESULT CGfxEffect::SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) {
    if (!vector) return D3DERR_INVALIDCALL;
    const float values[4] = {vector->x, vector->y, vector->z, vector->w};
    // Goes through SetFloatArray, so a float2 keeps only x and y.
    return SetFloatArray(parameter, values, 4);
}

HRESULT CGfxEffect::GetVector(D3DXHANDLE parameter, D3DXVECTOR4* vector) {
    if (!vector) return D3DERR_INVALIDCALL;
    float values[4] = {0, 0, 0, 0};
    // Missing components read as 0, and the vector is written even when the handle is bad.
    const HRESULT hr = GetFloatArray(parameter, values, 4);
    *vector = D3DXVECTOR4(values[0], values[1], values[2], values[3]);
    return hr;
}

HRESULT CGfxEffect::SetFloat(D3DXHANDLE parameter, float value) { return SetFloatArray(parameter, &value, 1); }

HRESULT CGfxEffect::GetFloat(D3DXHANDLE parameter, float* value) {
    if (!value) return D3DERR_INVALIDCALL;
    return GetFloatArray(parameter, value, 1);
}

HRESULT CGfxEffect::SetInt(D3DXHANDLE parameter, INT value) {
    // Stored through the float path; ToStored truncates again for INT parameters.
    const float f = static_cast<float>(value);
    return SetFloatArray(parameter, &f, 1);
}

HRESULT CGfxEffect::GetInt(D3DXHANDLE parameter, INT* value) {
    float f = 0.0f;
    if (!value) return D3DERR_INVALIDCALL;
    const HRESULT hr = GetFloatArray(parameter, &f, 1);
    *value = static_cast<INT>(f);
    return hr;
}

HRESULT CGfxEffect::SetBool(D3DXHANDLE parameter, BOOL value) {
    const float f = value ? 1.0f : 0.0f;
    return SetFloatArray(parameter, &f, 1);
}

HRESULT CGfxEffect::GetBool(D3DXHANDLE parameter, BOOL* value) {
    float f = 0.0f;
    if (!value) return D3DERR_INVALIDCALL;
    const HRESULT hr = GetFloatArray(parameter, &f, 1);
    *value = f != 0.0f ? TRUE : FALSE;
    return hr;
}

HRESULT CGfxEffect::SetTexture(D3DXHANDLE parameter, CGfxBaseTexture* texture) {
    const int index = m_data->Param(parameter);
    if (index < 0 || !IsTextureType(m_data->params[index].decl.type)) return D3DERR_INVALIDCALL;
    // Stored on the value; Texture states and sampler blocks read it when they are applied.
    m_data->params[index].value->SetTexture(texture);
    return S_OK;
}

HRESULT CGfxEffect::GetTexture(D3DXHANDLE parameter, CGfxBaseTexture** texture) {
    const int index = m_data->Param(parameter);
    if (index < 0 || !texture || !IsTextureType(m_data->params[index].decl.type)) return D3DERR_INVALIDCALL;
    *texture = m_data->params[index].value->texture;
    // The caller receives its own reference.
    if (*texture) (*texture)->AddRef();
    return S_OK;
}

HRESULT CGfxEffect::GetString(D3DXHANDLE parameter, const char** text) {
    if (!text) return D3DERR_INVALIDCALL;
    size_t index = 0;
    // Annotation handles are checked first, since Param does not accept them.
    if (m_data->Decode(parameter, &index) == SGfxEffectData::EKind::Annotation) {
        const SFxAnnotation& annotation = *m_data->annotations[index];
        if (annotation.type != D3DXPT_STRING) return D3DERR_INVALIDCALL;
        *text = annotation.text.c_str();
        return S_OK;
    }
    const int param = m_data->Param(parameter);
    if (param < 0 || m_data->params[param].decl.type != D3DXPT_STRING) return D3DERR_INVALIDCALL;
    *text = m_data->params[param].value->text.c_str();
    return S_OK;
}

// ---- Drawing --------------------------------------------------------------------------------

namespace {

// Notes what the technique's passes set, samplers of the shader programs included, and
// saves it.
void SaveStates(SGfxEffectData& data, const STechniqueData& technique, DWORD flags) {
    CGfxEffectSavedStates& saved = data.saved;
    // Saved states from an earlier Begin are discarded first.
    saved.Drop();
    auto noteSamplerBlock = [&](DWORD unit, int param) {
        // A sampler block's states are noted on the unit the block is applied to, not on the index
        // written in the block.
        for (const SResolvedState& state : data.params[param].samplerStates) saved.Note(*state.state, unit);
    };
    for (const SPassData& pass : technique.passes) {
        for (const SResolvedState& state : pass.states) {
            if (state.state->kind == EFxStateKind::SamplerBinding) {
                // A sampler binding notes the bound parameter's whole sampler_state block on its
                // unit.
                noteSamplerBlock(state.index, state.param);
            } else {
                saved.Note(*state.state, state.index);
            }
        }
        // The shader program state is noted once for any pass that sets shaders.
        if (pass.setsShaders) saved.NoteProgram();
        // Every program a pass may choose is covered, since the choice is made only at BeginPass.
        for (const SPassProgram& program : pass.programs) {
            for (const SSamplerBinding& binding : program.samplers) {
                if (binding.param >= 0) noteSamplerBlock(binding.unit, binding.param);
            }
        }
    }
    saved.Save(data.device, flags);
}

// Sets a sampler parameter's sampler_state block (its texture included) on one stage.
void ApplySamplerStates(SGfxEffectData& data, int param, DWORD unit);

// Applies one resolved state to the device, using current parameter values.
void ApplyState(SGfxEffectData& data, const SResolvedState& state) {
    CGfxDevice* device = data.device;
    switch (state.state->kind) {
        case EFxStateKind::Texture:
            // A Texture state reads the parameter's texture at this moment; param -1 (NULL)
            // unbinds the unit.
            device->SetTexture(state.index, state.param >= 0 ? data.params[state.param].value->texture : nullptr);
            return;
        case EFxStateKind::SamplerBinding: ApplySamplerStates(data, state.param, state.index); return;
        case EFxStateKind::Ignored:
        case EFxStateKind::VertexShader:
        // Ignored states do nothing, and shader states are applied through the pass program rather
        // than here.
        case EFxStateKind::PixelShader: return;
        default: break;
    }
    std::vector<double> values;
    // A parameter of the wrong shape leaves the state as it was.
    if (data.Evaluate(state, &values)) CGfxEffectStates::Apply(device, *state.state, state.index, values);
}

void ApplySamplerStates(SGfxEffectData& data, int param, DWORD unit) {
    // Each state is copied so that its index can be set to the unit without changing the stored
    // block, which other units may also use.
    for (SResolvedState resolved : data.params[param].samplerStates) {
        resolved.index = unit;
        ApplyState(data, resolved);
    }
}

// The pass program's samplers and global block, from the current parameter values.
void ApplyProgramInputs(SGfxEffectData& data, const SPassProgram& program) {
    CGfxDevice* device = data.device;
    // Sampler blocks are applied before the uniform block.
    for (const SSamplerBinding& binding : program.samplers) {
        if (binding.param >= 0) ApplySamplerStates(data, binding.param, binding.unit);
    }
    // A program with no globals uploads nothing.
    if (!program.layout || program.layout->globalsSize == 0) return;
    // The block is rebuilt from zeros on each call, so members not bound to a parameter upload as
    // zero.
    std::vector<BYTE> block(program.layout->globalsSize, 0);
    for (const auto& [memberIndex, source] : program.members) {
        const SHlslBlockMember& member = program.layout->globals[memberIndex];
        const SGfxEffectValue& value = *data.params[source].value;
        // Parameters with no components are skipped.
        if (!value.components.empty()) {
            WriteComponents(&block, member, value.components.data(), value.rows, value.columns, value.elements);
        }
    }
    // The whole block is sent in one call.
    device->SetShaderConstants(block.data(), static_cast<UINT>(block.size()));
}

}  // namespace

HRESULT CGfxEffect::Begin(UINT* passes, DWORD flags) {
    SGfxEffectData& data = *m_data;
    // Begin cannot nest, and a technique must be set.
    if (data.isInBegin || data.technique < 0) return D3DERR_INVALIDCALL;
    const STechniqueData& technique = data.techniques[data.technique];
    if (!technique.isValid) return E_FAIL;
    // States are saved before any pass changes them, and flags are passed on to the save.
    SaveStates(data, technique, flags);
    data.isInBegin = true;
    data.activePass = -1;
    if (passes) *passes = static_cast<UINT>(technique.passes.size());
    return S_OK;
}

HRESULT CGfxEffect::BeginPass(UINT pass) {
    SGfxEffectData& data = *m_data;
    // Only one pass can be active, so EndPass must come before the next BeginPass.
    if (!data.isInBegin || data.activePass >= 0) return D3DERR_INVALIDCALL;
    const STechniqueData& technique = data.techniques[data.technique];
    if (pass >= technique.passes.size()) return D3DERR_INVALIDCALL;
    const SPassData& passData = technique.passes[pass];
    // States are applied in file order and then the program, so the program's sampler blocks are
    // applied after the pass's own states on the same units.
    for (const SResolvedState& state : passData.states) ApplyState(data, state);
    if (const SPassProgram* program = data.Program(passData)) {
        // The program is set even when it is null, which BuildPrograms uses for the fixed-function
        // pipeline.
        data.device->SetShaderProgram(program->program);
        if (program->program) ApplyProgramInputs(data, *program);
    }
    data.activePass = static_cast<int>(pass);
    return S_OK;
}

HRESULT CGfxEffect::CommitChanges() {
    SGfxEffectData& data = *m_data;
    // Valid only inside a pass.
    if (!data.isInBegin || data.activePass < 0) return D3DERR_INVALIDCALL;
    const SPassData& pass = data.techniques[data.technique].passes[data.activePass];
    // Only what follows parameters: states the caller set since BeginPass stay as they are.
    for (const SResolvedState& state : pass.states) {
        if (state.dependsOnParams) ApplyState(data, state);
    }
    // A shader array's choice follows its index parameter too.
    const SPassProgram* program = data.Program(pass);
    // The program is reapplied when it has inputs that may have changed, or when an index
    // expression can switch between a program and fixed function.
    if (program && (program->program || pass.vertex.selector || pass.pixel.selector)) {
        // The program is set only when it differs from the device's current one, so the same
        // program is not set again.
        if (data.device->GetShaderProgram() != program->program) data.device->SetShaderProgram(program->program);
        if (program->program) ApplyProgramInputs(data, *program);
    }
    return S_OK;
}

HRESULT CGfxEffect::EndPass() {
    // Nothing is restored at EndPass; the pass's states stay until End.
    if (!m_data->isInBegin || m_data->activePass < 0) return D3DERR_INVALIDCALL;
    m_data->activePass = -1;
    return S_OK;
}

HRESULT CGfxEffect::End() {
    SGfxEffectData& data = *m_data;
    if (!data.isInBegin) return D3DERR_INVALIDCALL;
    // Restores what Begin saved.
    data.saved.Restore(data.device);
    data.isInBegin = false;
    data.activePass = -1;
    return S_OK;
}

HRESULT CGfxEffect::OnLostDevice() {
    // Drops the saved states without touching the device and leaves Begin, so a later Begin can
    // start over.
    m_data->saved.Drop();
    m_data->isInBegin = false;
    m_data->activePass = -1;
    return S_OK;
}

// Nothing is rebuilt after a reset.
HRESULT CGfxEffect::OnResetDevice() { return S_OK; }
