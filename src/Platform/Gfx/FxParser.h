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
    enum class EOp { Number, Name, Negate, Not, Add, Subtract, Multiply, Divide, BitOr, List };
    EOp op = EOp::Number;
    double number = 0.0;
    std::string name;              // EOp::Name
    std::string swizzle;           // EOp::Name: components picked after the name ("x", "rgb"), or empty
    std::vector<SFxExpr> operands; // unary and binary operands; List: the components in order
};

// Resolves a name to its components; false when the name means nothing here.
using FxNameResolver = std::function<bool(const std::string& name, std::vector<double>* values)>;

// Evaluates to a flat list of components (lists and constructors flatten, scalars broadcast
// in arithmetic, a swizzle picks components of a name's value). False when a name does not
// resolve, a swizzle asks for a component the value lacks, or shapes do not match.
bool FxEvaluate(const SFxExpr& expr, const FxNameResolver& resolve, std::vector<double>* values);

struct SFxAnnotation {
    D3DXPARAMETER_TYPE type = D3DXPT_VOID;
    std::string name;
    std::string text;              // a string annotation's value
    std::vector<double> values;    // a numeric annotation's value
};

// One "Name[index] = value;" of a pass or of a sampler_state block.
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
    // Scalar constants ("static const int N = 26;", "const float k = 0.5;") by name, as array
    // sizes, initial values and state values may use them.
    std::vector<std::pair<std::string, double>> constants;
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
    // technique11 blocks, and BlendState, DepthStencilState, RasterizerState and SamplerState
    // objects. A file whose only techniques are such blocks is refused.
    static bool Parse(std::string_view text, SFxEffectDesc* desc, std::string* error);
};
