/*
 * Tests CFxParser::Parse, which turns effect text into an SFxEffectDesc of parameters, techniques,
 * passes and assignments, plus an hlsl string for the shader compiler. It also tests FxEvaluate,
 * which computes an assignment's constant expression and asks a resolver callback for named
 * values. ParseOk fails the current case with the parser's error text, and LineOf gives a
 * substring's 1-based line. Cases cover declarations, annotations, pass states, compile arguments,
 * line-preserving HLSL, error messages with lines, constant evaluation, truncated and deeply
 * nested input, and the Direct3D 10 parts that the parser passes over.
 */
#include "Platform/Gfx/FxParser.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "GfxTestSupport.h"

namespace {

// Returns the desc even when parsing failed, so callers still check sizes before indexing.
SFxEffectDesc ParseOk(const std::string& text) {
    SFxEffectDesc desc;
    std::string error;
    EXPECT_TRUE(CFxParser::Parse(text, &desc, &error)) << error;
    return desc;
}

// Counts the newlines before the first match and adds one, so a match on the first line gives 1; a
// missing needle gives -1.
int LineOf(const std::string& text, const std::string& needle) {
    const size_t at = text.find(needle);
    if (at == std::string::npos) return -1;
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// Each text declares g_m last, so the checks read parameters.back() even when a constant such as N
// comes first. row_major keeps 4 rows by 3 columns and changes only the class. elements is 0 for a
// non-array. An unsized array takes its count from the initialiser: six floats over float2 give 3,
// and N * 2 gives 26. Initial values are flattened to doubles, so 0x10 is 16 and true is 1.
TEST(FxParser, ParameterDeclarations) {
    const struct {
        const char* text;
        D3DXPARAMETER_TYPE type;
        D3DXPARAMETER_CLASS paramClass;
        UINT rows, columns, elements;
        bool isShared;
        const char* semantic;
        std::vector<double> initial;
    } cases[] = {
        {"shared float4x4 g_m : VIEWINVERSE;", D3DXPT_FLOAT, D3DXPC_MATRIX_COLUMNS, 4, 4, 0, true, "VIEWINVERSE", {}},
        {"row_major float4x3 g_m;", D3DXPT_FLOAT, D3DXPC_MATRIX_ROWS, 4, 3, 0, false, "", {}},
        {"matrix g_m;", D3DXPT_FLOAT, D3DXPC_MATRIX_COLUMNS, 4, 4, 0, false, "", {}},
        {"float4 g_m = {0.5, 1, 0, 1};", D3DXPT_FLOAT, D3DXPC_VECTOR, 1, 4, 0, false, "", {0.5, 1, 0, 1}},
        {"uniform float3 g_m = float3(1, 2, 3);", D3DXPT_FLOAT, D3DXPC_VECTOR, 1, 3, 0, false, "", {1, 2, 3}},
        {"float g_m = -2.5f;", D3DXPT_FLOAT, D3DXPC_SCALAR, 1, 1, 0, false, "", {-2.5}},
        {"int g_m : register(c4) = 0x10;", D3DXPT_INT, D3DXPC_SCALAR, 1, 1, 0, false, "", {16}},
        {"bool g_m = true;", D3DXPT_BOOL, D3DXPC_SCALAR, 1, 1, 0, false, "", {1}},
        {"half2 g_m[3];", D3DXPT_FLOAT, D3DXPC_VECTOR, 1, 2, 3, false, "", {}},
        {"texture g_m < string file = \"a.tga\"; >;", D3DXPT_TEXTURE, D3DXPC_OBJECT, 1, 1, 0, false, "", {}},
        {"samplerCUBE g_m = sampler_state { MinFilter = Linear; };", D3DXPT_SAMPLERCUBE, D3DXPC_OBJECT, 1, 1, 0, false,
         "", {}},
        {"matrix<float, 2, 3> g_m;", D3DXPT_FLOAT, D3DXPC_MATRIX_COLUMNS, 2, 3, 0, false, "", {}},
        {"vector<int, 3> g_m;", D3DXPT_INT, D3DXPC_VECTOR, 1, 3, 0, false, "", {}},
        {"static const int N = 13; float4x3 g_m[N * 2];", D3DXPT_FLOAT, D3DXPC_MATRIX_COLUMNS, 4, 3, 26, false, "", {}},
        {"const float K = 2; float g_m[K] = {K, -K};", D3DXPT_FLOAT, D3DXPC_SCALAR, 1, 1, 2, false, "", {2, -2}},
        {"float2 g_m[] = {1, 2, 3, 4, 5, 6};", D3DXPT_FLOAT, D3DXPC_VECTOR, 1, 2, 3, false, "", {1, 2, 3, 4, 5, 6}},
        {"float g_m[4096];", D3DXPT_FLOAT, D3DXPC_SCALAR, 1, 1, 4096, false, "", {}},
        // Direct3D 9's predefined typedefs, and shader variables.
        {"DWORD g_m = 15;", D3DXPT_INT, D3DXPC_SCALAR, 1, 1, 0, false, "", {15}},
        {"VECTOR g_m;", D3DXPT_FLOAT, D3DXPC_VECTOR, 1, 4, 0, false, "", {}},
        {"MATRIX g_m;", D3DXPT_FLOAT, D3DXPC_MATRIX_COLUMNS, 4, 4, 0, false, "", {}},
        {"PixelShader g_m = compile ps_2_0 PS();", D3DXPT_PIXELSHADER, D3DXPC_OBJECT, 1, 1, 0, false, "", {}},
        {"vertexshader g_m[] = { compile vs_2_0 VS(1), NULL, asm { vs_1_1 } };", D3DXPT_VERTEXSHADER, D3DXPC_OBJECT, 1,
         1, 3, false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SFxEffectDesc desc = ParseOk(c.text);
        // back() needs at least one parameter, so this case stops here if there is none.
        ASSERT_FALSE(desc.parameters.empty());
        const SFxParameter& p = desc.parameters.back();
        EXPECT_EQ(p.name, "g_m");
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.paramClass, c.paramClass);
        EXPECT_EQ(p.rows, c.rows);
        EXPECT_EQ(p.columns, c.columns);
        EXPECT_EQ(p.elements, c.elements);
        EXPECT_EQ(p.isShared, c.isShared);
        EXPECT_EQ(p.semantic, c.semantic);
        EXPECT_EQ(p.initial, c.initial);
    }
}

TEST(FxParser, KeepsAnnotationsAndSeveralDeclarators) {
    // Line one declares three names of one type, and the annotation in angle brackets belongs to
    // b, ahead of its initialiser. Adjacent string literals are joined, even across a line break,
    // so "one" "two" becomes onetwo.
    SFxEffectDesc desc = ParseOk(
        "float a = 1, b < int n = 3; string s = \"x\"; > = 2;\n"
        "string c < string Script = \"Clear=Color;\"\n    \"Pass=p0;\"; > = \"one\" \"two\";\n");
    ASSERT_EQ(desc.parameters.size(), 3u);
    ASSERT_EQ(desc.parameters[2].annotations.size(), 1u);
    EXPECT_EQ(desc.parameters[2].annotations[0].text, "Clear=Color;Pass=p0;");
    EXPECT_EQ(desc.parameters[2].initialText, "onetwo");
    EXPECT_EQ(desc.parameters[1].name, "b");
    EXPECT_EQ(desc.parameters[1].initial, std::vector<double>{2});
    ASSERT_EQ(desc.parameters[1].annotations.size(), 2u);
    EXPECT_EQ(desc.parameters[1].annotations[0].values, std::vector<double>{3});
    EXPECT_EQ(desc.parameters[1].annotations[1].type, D3DXPT_STRING);
    EXPECT_EQ(desc.parameters[1].annotations[1].text, "x");
}

TEST(FxParser, SplitsPassesIntoAssignments) {
    // Index 2 is the VertexShader compile assignment in the fixture's single pass. functions lists
    // the shader functions in source order. The sampler's sampler_state entries refer to the
    // texture parameter by name.
    const std::string text = ReadFxFixture("textured_quad.fx");
    SFxEffectDesc desc = ParseOk(text);
    ASSERT_EQ(desc.techniques.size(), 1u);
    EXPECT_EQ(desc.techniques[0].name, "Textured");
    ASSERT_EQ(desc.techniques[0].passes.size(), 1u);
    const auto& assignments = desc.techniques[0].passes[0].assignments;
    ASSERT_EQ(assignments.size(), 4u);
    EXPECT_EQ(assignments[2].state, "VertexShader");
    EXPECT_EQ(assignments[2].kind, SFxAssignment::EKind::Compile);
    EXPECT_EQ(assignments[2].profile, "vs_2_0");
    EXPECT_EQ(assignments[2].function, "QuadVS");
    EXPECT_EQ(desc.functions, (std::vector<std::string>{"QuadVS", "QuadPS"}));

    const SFxParameter& sampler = desc.parameters[3];
    EXPECT_EQ(sampler.type, D3DXPT_SAMPLER2D);
    ASSERT_EQ(sampler.samplerStates.size(), 6u);
    EXPECT_EQ(sampler.samplerStates[0].state, "Texture");
    EXPECT_EQ(sampler.samplerStates[0].value.name, "tex0");

    SFxEffectDesc ff = ParseOk(ReadFxFixture("fixed_function.fx"));
    const auto& states = ff.techniques[0].passes[0].assignments;
    // Besides its name, a state written with an index keeps that index, which is 0 here.
    EXPECT_EQ(states[0].kind, SFxAssignment::EKind::Null);
    auto texture = std::find_if(states.begin(), states.end(), [](const SFxAssignment& a) { return a.state == "Texture"; });
    ASSERT_NE(texture, states.end());
    EXPECT_EQ(texture->index, 0);
    EXPECT_EQ(texture->value.name, "tex0");
}

TEST(FxParser, CompileArgumentsKeepTheirText) {
    // Uniform arguments stay as source text, split only at top-level commas, so float2(1, -2)
    // stays one argument. A pass without a name gets an empty one.
    SFxEffectDesc desc = ParseOk(
        "float4 VS(float4 p : POSITION, uniform bool fog, uniform float2 k) : POSITION { return p; }\n"
        "technique T { pass { VertexShader = compile vs_1_1 VS(true, float2(1, -2)); } }\n");
    const SFxAssignment& vs = desc.techniques[0].passes[0].assignments[0];
    EXPECT_EQ(vs.args, (std::vector<std::string>{"true", "float2(1, -2)"}));
    EXPECT_TRUE(desc.techniques[0].passes[0].name.empty());
}

TEST(FxParser, HlslForTheCompilerKeepsFunctionsAndLines) {
    const std::string text = ReadFxFixture("textured_quad.fx");
    SFxEffectDesc desc = ParseOk(text);
    const std::string& hlsl = desc.hlsl;
    // The compiler text keeps plain declarations and functions but drops techniques, sampler_state
    // blocks, shared, texture declarations and semantics. Its newline count must equal the
    // source's, so compiler line numbers stay valid.
    EXPECT_NE(hlsl.find("float4x4 g_mWorldViewProjection;"), std::string::npos);
    EXPECT_NE(hlsl.find("sampler2D sTex0;"), std::string::npos);
    EXPECT_EQ(hlsl.find("sampler_state"), std::string::npos);
    EXPECT_EQ(hlsl.find("technique"), std::string::npos);
    EXPECT_EQ(hlsl.find("shared"), std::string::npos);
    EXPECT_EQ(hlsl.find("texture tex0"), std::string::npos);
    EXPECT_EQ(hlsl.find("WORLDVIEWPROJECTION"), std::string::npos);
    // Messages of the shader compiler must point at the effect file's lines.
    EXPECT_EQ(LineOf(hlsl, "VS_OUTPUT QuadVS"), LineOf(text, "VS_OUTPUT QuadVS"));
    EXPECT_EQ(LineOf(hlsl, "float4 QuadPS"), LineOf(text, "float4 QuadPS"));
    EXPECT_EQ(std::count(hlsl.begin(), hlsl.end(), '\n'), std::count(text.begin(), text.end(), '\n'));
}

TEST(FxParser, SyntaxErrorsNameTheLine) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"technique T {\n pass P {\n ZEnable = false\n CullMode = None; } }", "(4): error: ';' expected"},
        {"float4 g;\n/* never closed", "(2): error: unterminated comment"},
        {"technique T { pass P { ZEnable = true; }", "error: '}' expected"},
        {"sampler s = 3;", "sampler_state expected"},
        {"float a;\nfloat a;", "(2): error: 'a' is declared twice"},
        {"float a[0];", "bad array size"},
        // Sizes must be whole numbers in range: NaN, fractions and huge values are refused.
        {"float a[1e999*0];", "bad array size"},
        {"float a[2.5];", "bad array size"},
        {"float a[4097];", "bad array size"},
        {"float a[];", "bad array size"},
        {"float4 a[] = {1, 2, 3};", "bad array size"},
        {"static float n = 4; float a[n];", "bad array size"},
        {"matrix<float, 100000, 100000> m;", "size 1 to 4 expected"},
        {"matrix<float, 4294967297, 4> m;", "size 1 to 4 expected"},
        {"matrix<float, -1, 4> m;", "size 1 to 4 expected"},
        {"matrix<float, 0, 4> m;", "size 1 to 4 expected"},
        {"vector<float, 2.5> v;", "size 1 to 4 expected"},
        {"matrix<float4, 4, 4> m;", "scalar type expected"},
        {"vector<float> v;", "',' expected"},
        {"#line 7 \"common.fxh\"\nfloat4 = 1;", "common.fxh(7): error: name expected"},
        {"float4 g;\n\ntechnique10 T { pass P { SetVertexShader(NULL); } }", "(3): error: 'technique10' is not a Direct3D 9"},
        {"technique T { pass P { ColorOp[999] = Modulate; } }", "bad index"},
        {"string s = \"open", "unterminated string"},
        {"VertexShader v[3] = { compile vs_2_0 VS(), NULL };", "wrong number of shaders for 'v'"},
        {"PixelShader p = 1;", "shader expected for 'p'"},
        {"PixelShader p = { compile ps_2_0 PS() compile ps_2_0 PS() };", "',' expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SFxEffectDesc desc;
        std::string error;
        EXPECT_FALSE(CFxParser::Parse(c.text, &desc, &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(FxParser, EvaluatesConstantExpressions) {
    // k is {2, 3}; rows is an array of two elements, {1, 2} and {3, 4}.
    const FxNameResolver resolve = [](const std::string& name, int element, std::vector<double>* values) {
        if (name == "k" && element < 0) {
            *values = {2, 3};
            return true;
        }
        if (name != "rows" || element > 1) return false;
        if (element < 0) *values = {1, 2, 3, 4};
        else *values = {2.0 * element + 1, 2.0 * element + 2};
        return true;
    };
    const struct {
        const char* text;
        bool ok;
        std::vector<double> values;
    } cases[] = {
        {"1 + 2 * 3", true, {7}},
        {"-(1 - 4) / 2", true, {1.5}},
        {"{1, 2} * 2", true, {2, 4}},
        {"float4(1, 2, 3, 4)", true, {1, 2, 3, 4}},
        {"0x10 | 0x01", true, {17}},
        {"0xff808080", true, {4286611584.0}},
        {"<k> + 1", true, {3, 4}},
        {"<k.y>", true, {3}},
        {"k.yx * 2", true, {6, 4}},
        {"<k.z>", false, {}},
        {"normalize(float3(3, 0, 4))", true, {0.6, 0, 0.8}},
        {"max(k, 2.5) * saturate(2)", true, {2.5, 3}},
        {"length(k) * 0", true, {0}},
        {"pow(2, 3, 4)", false, {}},
        {"frobnicate(1)", false, {}},
        {"k * {1, 0}", true, {2, 0}},
        {"!FALSE", true, {1}},
        {"5 / 0", true, {0}},
        {"unknown", false, {}},
        {"{1, 2} + {1, 2, 3}", false, {}},
        {"<rows[1]>", true, {3, 4}},
        {"rows[k.y - 2].y", true, {4}},
        {"<rows[0]> * 2", true, {2, 4}},
        {"rows[2]", false, {}},
        {"rows[-1]", false, {}},
        {"k[0]", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Wrapping the text as an AlphaRef value lets Parse build the expression that FxEvaluate
        // then reads.
        SFxEffectDesc desc = ParseOk(std::string("technique T { pass P { AlphaRef = ") + c.text + "; } }");
        std::vector<double> values;
        EXPECT_EQ(FxEvaluate(desc.techniques[0].passes[0].assignments[0].value, resolve, &values), c.ok);
        if (c.ok) {
            EXPECT_EQ(values, c.values);
        }
    }
}

TEST(FxParser, TruncatedOrDeeplyNestedInputFailsWithoutCrashing) {
    for (const char* name : {"fixed_function.fx", "textured_quad.fx", "two_techniques.fx", "shared_a.fx"}) {
        const std::string text = ReadFxFixture(name);
        ASSERT_FALSE(text.empty()) << name;
        // Every prefix of each fixture must either parse or fail with a message, never crash.
        for (size_t length = 0; length < text.size(); ++length) {
            SFxEffectDesc desc;
            std::string error;
            if (!CFxParser::Parse(std::string_view(text.data(), length), &desc, &error)) {
                EXPECT_FALSE(error.empty()) << name << " cut at " << length;
            }
        }
    }
    std::string chain = "1";
    // "1" plus 15000 alternating operators gives 15001 terms. That chain, 100000 open parentheses,
    // and the chain braced or negated must all fail with the depth error.
    for (int i = 0; i < 15000; ++i) chain += i % 2 ? "+1" : "*1";
    for (const std::string& value : {std::string(100000, '(') + "1", chain, "{" + chain + "}", "-" + chain}) {
        SFxEffectDesc desc;
        std::string error;
        EXPECT_FALSE(CFxParser::Parse("technique T { pass P { AlphaRef = " + value + "; } }", &desc, &error));
        EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
    }
    // A chain of ordinary length still evaluates.
    std::string sum = "0";
    for (int i = 0; i < 150; ++i) sum += "+1";
    SFxEffectDesc desc = ParseOk("technique T { pass P { AlphaRef = " + sum + "; } }");
    std::vector<double> values;
    // A null resolver is enough because the sum names nothing.
    ASSERT_TRUE(FxEvaluate(desc.techniques[0].passes[0].assignments[0].value, nullptr, &values));
    EXPECT_EQ(values, std::vector<double>{150});
}

TEST(FxParser, PassesOverDirect3D10PartsBesideDirect3D9Techniques) {
    const std::string text =
        "float4 g_color;\n"
        "RasterizerState NoCull { CullMode = NONE; };\n"
        "BlendState NoBlend { BlendEnable[0] = FALSE; };\n"
        "float4 PS() : COLOR { return g_color; }\n"
        "PixelShader ps10 = CompileShader(ps_4_0, PS()); GeometryShader gs = NULL;\n"
        "technique10 T10 < string Script = \"Pass=P;\"; > { pass P < string s = \"x\"; > {\n"
        "    SetPixelShader(CompileShader(ps_4_0, PS())); SetRasterizerState(NoCull); } }\n"
        "technique T9 { pass P { PixelShader = compile ps_2_0 PS(); VertexShader = asm { vs_1_1 mov oPos, v0 }; } }\n";
    SFxEffectDesc desc = ParseOk(text);
    ASSERT_EQ(desc.techniques.size(), 1u);
    EXPECT_EQ(desc.techniques[0].name, "T9");
    const auto& assignments = desc.techniques[0].passes[0].assignments;
    ASSERT_EQ(assignments.size(), 2u);
    EXPECT_EQ(assignments[1].kind, SFxAssignment::EKind::Asm);
    EXPECT_EQ(desc.parameters.size(), 1u);
    for (const char* gone : {"technique10", "RasterizerState", "BlendState", "CompileShader", "GeometryShader"}) {
        EXPECT_EQ(desc.hlsl.find(gone), std::string::npos) << gone;
    }
    EXPECT_EQ(LineOf(desc.hlsl, "float4 PS()"), 4);
    EXPECT_EQ(std::count(desc.hlsl.begin(), desc.hlsl.end(), '\n'), std::count(text.begin(), text.end(), '\n'));
}

}  // namespace
