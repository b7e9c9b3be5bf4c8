#pragma once
#include "Platform/Gfx/GfxEffectTypes.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A constant expression of a state assignment, an initial value or an annotation. Names are
// resolved when evaluated: a parameter's current value, a constant, or a state's value name
// ("SrcAlpha"). Trees are at most a couple of hundred levels deep (the parser refuses deeper
// ones), so evaluating and destroying them recurses safely.
struct SFxExpr {
    // Index: an element of the array `name`, operands[0] giving its number.
    enum class EOp { Number, Name, Index, Negate, Not, Add, Subtract, Multiply, Divide, BitOr, List };
    EOp op = EOp::Number;
    double number = 0.0;
    std::string name;              // EOp::Name and EOp::Index
    std::string swizzle;           // Name and Index: components picked after them ("x", "rgb"), or empty
    std::vector<SFxExpr> operands; // unary and binary operands; List: the components in order
};

// Resolves a name to its components, or to those of its element `element` (-1: the whole
// value); false when the name, or that element of it, means nothing here.
using FxNameResolver = std::function<bool(const std::string& name, int element, std::vector<double>* values)>;

// Evaluates to a flat list of components (lists and constructors flatten, scalars broadcast
// in arithmetic, a swizzle picks components of a name's value). False when a name does not
// resolve, a swizzle asks for a component the value lacks, or shapes do not match.
bool FxEvaluate(const SFxExpr& expr, const FxNameResolver& resolve, std::vector<double>* values);

// A constant of the effect file.
struct SFxConstant {
    std::string name;
    std::vector<double> values;   // every component, element after element
    UINT elements = 0;            // array size, 0 for a single value
};

// The value of `name` among constants, or of its element `element` (-1: the whole value).
bool FxResolveConstant(const std::vector<SFxConstant>& constants, const std::string& name, int element,
                       std::vector<double>* values);
// An array index written as an expression: a whole number from 0, as a state value's
// [index] picks an element.
bool FxEvaluateIndex(const SFxExpr& index, const FxNameResolver& resolve, int* element);

struct SFxAnnotation {
    D3DXPARAMETER_TYPE type = D3DXPT_VOID;
    std::string name;
    std::string text;              // a string annotation's value
    std::vector<double> values;    // a numeric annotation's value
};

// One "Name[index] = value;" of a pass or of a sampler_state block, or one shader of a shader
// variable ("VertexShader vs[2] = { compile vs_2_0 VS(1), compile vs_2_0 VS(2) };").
struct SFxAssignment {
    // Asm: an assembly shader ("asm { ... }"), kept only so that its technique can be refused
    // while the file's other techniques still load.
    enum class EKind { Value, Compile, Null, Asm };
    std::string state;             // as written
    int index = -1;                // -1 when no [index] was written
    EKind kind = EKind::Value;
    SFxExpr value;                 // EKind::Value
    std::string profile;           // EKind::Compile: "vs_2_0", "ps_3_0", ...
    std::string function;          // EKind::Compile: the entry point
    std::vector<std::string> args; // EKind::Compile: uniform arguments as source text
    int line = 0;
};

struct SFxParameter {
    std::string name;
    std::string semantic;          // empty when none
    std::string typeName;          // the HLSL type as written ("float4x4", "matrix")
    D3DXPARAMETER_TYPE type = D3DXPT_VOID;
    D3DXPARAMETER_CLASS paramClass = D3DXPC_SCALAR;
    UINT rows = 1;
    UINT columns = 1;
    UINT elements = 0;             // array size, 0 for a single value
    bool isShared = false;
    std::vector<SFxAnnotation> annotations;
    bool hasInitial = false;
    std::vector<double> initial;   // numeric parameters
    std::string initialText;       // string parameters
    std::vector<SFxAssignment> samplerStates;   // samplers
    int samplerRegister = -1;      // a sampler's ": register(sN)", else -1
    // Shader variables (VertexShader, PixelShader): the shader of each element (Compile, Null
    // or Asm), one for a variable that is not an array.
    std::vector<SFxAssignment> shaders;
    int line = 0;
};

struct SFxPass {
    std::string name;
    std::vector<SFxAnnotation> annotations;
    std::vector<SFxAssignment> assignments;
};

struct SFxTechnique {
    std::string name;
    std::vector<SFxAnnotation> annotations;
    std::vector<SFxPass> passes;
};

// The effect file, split into what the effect runtime keeps and what the shader compiler sees.
struct SFxEffectDesc {
    std::vector<SFxParameter> parameters;   // in declaration order
    std::vector<SFxTechnique> techniques;
    std::vector<std::string> functions;     // names of the functions defined, in order
    // Numeric constants ("static const int N = 26;", "const float k = 0.5;", "static const
    // float4x4 Ident = {...};"), as array sizes, initial values and state values may use them.
    std::vector<SFxConstant> constants;
    // The HLSL for the shader compiler: functions, structures, static variables and
    // preprocessor lines as written; parameters re-declared plainly (sampler_state blocks,
    // annotations, semantics, initial values and `shared` removed; textures and strings
    // dropped); techniques and Direct3D 10 state objects blanked. Line numbers match the
    // effect file's.
    std::string hlsl;
};

class CFxParser {
public:
    // Parses effect text after preprocessing (see CFxPreprocessor; "#line" lines are honoured,
    // other directives skipped). False with the message ("(line): error: ...", or
    // "file(line): error: ..." inside included text) on a syntax error; the meaning of state
    // names and values is checked later, by the effect that uses them.
    //
    // Direct3D 10 parts are passed over as Direct3D 9's effect compiler does: technique10 and
    // technique11 blocks, BlendState, DepthStencilState, RasterizerState and SamplerState
    // objects, and shader variables made by CompileShader. A file whose only techniques are
    // such blocks is refused.
    static bool Parse(std::string_view text, SFxEffectDesc* desc, std::string* error);
};
