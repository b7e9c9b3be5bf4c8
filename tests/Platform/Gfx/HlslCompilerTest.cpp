/*
 * Covers the HLSL-to-GLSL compiler: it compiles entry points from shared HLSL source under shader
 * profiles and checks the generated GLSL text for input and output locations, the global-block
 * layout, the sampler list and literal uniform arguments. It also checks that failures return null
 * with readable messages, and that identical requests share one cached result. One test calls the
 * source rewriter directly to check how it expands vector-to-array casts and that line counts stay
 * the same. Requests are plain values of source, entry, profile and uniform argument strings.
 */
#include "Platform/Gfx/HlslCompiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "Platform/Gfx/HlslCompatibility.h"

namespace {

// The globals cover a column-major matrix, a vector, an int, an array and a row_major matrix so
// the block layout can be checked for each shape. MainVS and MainPS form a matching pair, OutPS
// returns through an out parameter, and ScaledVS takes uniform parameters.
const char* const SOURCE = R"(
float4x4 g_mWorldViewProjection;
float4 g_color;
int g_count;
float2 g_offsets[3];
row_major float4x4 g_mRows;
sampler2D sTex0;

struct VS_OUTPUT {
    float4 Pos : POSITION;
    float4 Color : COLOR0;
    float2 Tex : TEXCOORD0;
    float2 Tex3 : TEXCOORD3;
};

VS_OUTPUT MainVS(float4 pos : POSITION, float4 color : COLOR0, float2 tex : TEXCOORD0, float3 normal : NORMAL) {
    VS_OUTPUT o;
    o.Pos = mul(pos, g_mWorldViewProjection);
    o.Color = color;
    o.Tex = tex + g_offsets[1];
    o.Tex3 = normal.xy;
    return o;
}

float4 MainPS(VS_OUTPUT i) : COLOR {
    return tex2D(sTex0, i.Tex) * i.Color * g_color + float4(i.Tex3, 0, 0);
}

void OutPS(float2 tex : TEXCOORD3, out float4 color : COLOR0) {
    color = float4(tex, 0, 1);
}

float4 ScaledVS(float4 pos : POSITION, uniform float scale, uniform bool flip) : POSITION {
    return flip ? -pos * scale : pos * scale;
}
)";

// Compiles an entry of SOURCE; on failure the compiler messages are attached to the test failure,
// and the null result is still returned so callers can ASSERT on it.
std::shared_ptr<const SHlslShader> CompileOk(const char* entry, const char* profile,
                                             std::vector<std::string> args = {}) {
    std::string messages;
    auto shader = CHlslCompiler::Compile(SHlslRequest{SOURCE, entry, profile, std::move(args)}, &messages);
    EXPECT_NE(shader, nullptr) << messages;
    return shader;
}

// The location the GLSL gives to the variable declared with that direction whose name ends
// with `suffix` ("layout(location = 3) in vec2 _entryPointOutput_Tex;"), or -1.
int LocationOf(const std::string& glsl, const std::string& direction, const std::string& suffix) {
    const std::string prefix = "layout(location = ";
    for (size_t at = glsl.find(prefix); at != std::string::npos; at = glsl.find(prefix, at + 1)) {
        const size_t lineEnd = glsl.find(';', at);
        std::istringstream line(glsl.substr(at + prefix.size(), lineEnd - at - prefix.size()));
        int location = -1;
        std::string close, dir, type, name;
        line >> location >> close >> dir >> type >> name;
        if (dir == direction && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return location;
        }
    }
    return -1;
}

// Exact-name linear search of the global block; null when the shader has no such member.
const SHlslBlockMember* Member(const SHlslShader& shader, const char* name) {
    for (const SHlslBlockMember& member : shader.globals) {
        if (member.name == name) return &member;
    }
    return nullptr;
}

TEST(HlslCompiler, VertexShaderBindsAttributesAndVaryingsBySemantic) {
    auto vs = CompileOk("MainVS", "vs_2_0");
    ASSERT_NE(vs, nullptr);
    EXPECT_EQ(vs->stage, EHlslStage::Vertex);
    EXPECT_NE(vs->glsl.find("gl_Position"), std::string::npos) << vs->glsl;
    // Attributes and varyings are placed by semantic, not by declaration order: POSITION 0, NORMAL
    // 1, COLOR0 2 and TEXCOORD0 4 as inputs, while the outputs put COLOR0 at 8, TEXCOORD0 at 0 and
    // TEXCOORD3 at 3.
    EXPECT_EQ(LocationOf(vs->glsl, "in", "pos"), 0);
    EXPECT_EQ(LocationOf(vs->glsl, "in", "normal"), 1);
    EXPECT_EQ(LocationOf(vs->glsl, "in", "color"), 2);
    EXPECT_EQ(LocationOf(vs->glsl, "in", "tex"), 4);
    EXPECT_EQ(LocationOf(vs->glsl, "out", "Color"), 8);
    EXPECT_EQ(LocationOf(vs->glsl, "out", "Tex"), 0);
    EXPECT_EQ(LocationOf(vs->glsl, "out", "Tex3"), 3);
    // Declared but not read: it takes no texture unit.
    EXPECT_TRUE(vs->samplers.empty());
}

TEST(HlslCompiler, PixelShaderReadsTheSameLocations) {
    auto ps = CompileOk("MainPS", "ps_2_0");
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->stage, EHlslStage::Pixel);
    // The vertex output structure's POSITION is the fragment position here, not a varying.
    EXPECT_EQ(LocationOf(ps->glsl, "in", "Pos"), -1);
    // These must equal MainVS's output locations for the two stages to link.
    EXPECT_EQ(LocationOf(ps->glsl, "in", "Color"), 8);
    EXPECT_EQ(LocationOf(ps->glsl, "in", "Tex"), 0);
    EXPECT_EQ(LocationOf(ps->glsl, "in", "Tex3"), 3);
    EXPECT_EQ(ps->samplers, std::vector<std::string>{"sTex0"});
    // No explicit binding appears anywhere in the GLSL.
    EXPECT_EQ(ps->glsl.find("binding"), std::string::npos) << "texture units are the caller's";

    auto out = CompileOk("OutPS", "ps_3_0");
    ASSERT_NE(out, nullptr);
    // An out parameter with COLOR0 becomes output 0, and its TEXCOORD3 input takes the same
    // location 3 that MainVS writes.
    EXPECT_EQ(LocationOf(out->glsl, "in", "tex"), 3);
    EXPECT_EQ(LocationOf(out->glsl, "out", "color"), 0);
}

TEST(HlslCompiler, GlobalBlockLayoutIsTheSameInBothStages) {
    auto vs = CompileOk("MainVS", "vs_2_0");
    auto ps = CompileOk("MainPS", "ps_2_0");
    ASSERT_TRUE(vs && ps);
    EXPECT_EQ(vs->globalsSize, ps->globalsSize);
    ASSERT_EQ(vs->globals.size(), ps->globals.size());
    for (size_t i = 0; i < vs->globals.size(); ++i) {
        EXPECT_EQ(vs->globals[i].name, ps->globals[i].name);
        EXPECT_EQ(vs->globals[i].offset, ps->globals[i].offset);
    }
    // Offsets follow 16-byte slots: the matrix takes 0 to 63, g_color 64, g_count 80, and each of
    // g_offsets' three elements takes a 16-byte stride from 96, so g_mRows starts at 96 + 48 =
    // 144. A column-major matrix has a row stride of 4 and a column stride of 16; row_major swaps
    // them. An elements value of 0 means not an array.
    const struct {
        const char* name;
        uint32_t offset, rows, columns, rowStride, columnStride, elements;
        bool isInteger;
    } cases[] = {
        {"g_mWorldViewProjection", 0, 4, 4, 4, 16, 0, false},
        {"g_color", 64, 1, 4, 0, 4, 0, false},
        {"g_count", 80, 1, 1, 0, 4, 0, true},
        {"g_offsets", 96, 1, 2, 0, 4, 3, false},
        {"g_mRows", 144, 4, 4, 16, 4, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SHlslBlockMember* member = Member(*vs, c.name);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->offset, c.offset);
        EXPECT_EQ(member->rows, c.rows);
        EXPECT_EQ(member->columns, c.columns);
        EXPECT_EQ(member->rowStride, c.rowStride);
        EXPECT_EQ(member->columnStride, c.columnStride);
        EXPECT_EQ(member->elements, c.elements);
        EXPECT_EQ(member->isInteger, c.isInteger);
    }
    EXPECT_EQ(Member(*vs, "g_offsets")->arrayStride, 16u);
}

TEST(HlslCompiler, UniformArgumentsBecomeConstants) {
    // The uniform arguments are bound in order, scale = 2.5 and flip = true, so scale becomes a
    // literal in the GLSL rather than a block member.
    auto vs = CompileOk("ScaledVS", "vs_1_1", {"2.5", "true"});
    ASSERT_NE(vs, nullptr);
    EXPECT_EQ(Member(*vs, "scale"), nullptr);
    EXPECT_NE(vs->glsl.find("2.5"), std::string::npos) << vs->glsl;

    std::string messages;
    // Three arguments for two uniform parameters is refused, and the message says why.
    EXPECT_EQ(CHlslCompiler::Compile(SHlslRequest{SOURCE, "ScaledVS", "vs_1_1", {"1", "true", "3"}}, &messages),
              nullptr);
    EXPECT_NE(messages.find("fewer uniform parameters"), std::string::npos) << messages;
}

TEST(HlslCompiler, FailuresComeBackWithMessages) {
    const struct {
        const char* source;
        const char* entry;
        const char* profile;
        const char* expected;
    } cases[] = {
        {SOURCE, "MainPS", "fx_2_0", "unknown shader profile"},
        {SOURCE, "NoSuchEntry", "ps_2_0", "NoSuchEntry"},
        {"float4 P() : COLOR { return undeclared_value; }", "P", "ps_2_0", "undeclared_value"},
        {"float4 P() : COLOR { return float4(0, 0, 0, 1) }", "P", "ps_2_0", "ERROR"},
        {"float4 V(float4 p : POSITION, float4 b : BLENDWEIGHT3X) : POSITION { return p + b; }", "V", "vs_2_0",
         "unsupported semantic"},
        // glslang crashes on noise(), an intrinsic only texture shaders had: refused first.
        {"float4 P(float2 t : TEXCOORD0) : COLOR { return noise(t); }", "P", "ps_2_0", "(1): error: intrinsic 'noise'"},
        // ... and on isfinite of a matrix: that call finds no overload instead.
        {"float4x4 M; float4 P() : COLOR { return (float4)isfinite(M); }", "P", "ps_3_0", "isfinite"},
        // ... and on some malformed array sizes.
        {"static const float2 t[1: x] = { float2(1, 1) };\nfloat4 P() : COLOR { return t[0].xyxy; }", "P", "ps_3_0",
         "(1): error: array size or index expected"},
        {"float4 P() : COLOR { const float2 t[1 x] = { float2(1, 1) }; return 1; }", "P", "ps_3_0",
         "array size or index expected"},
        {"float4 P(float3 n[l : NORMAL) : COLOR { return 1; }", "P", "ps_3_0", "array size or index expected"},
        // ... and on an entry point parameter without a name.
        {"float4 P(float4, float4 c : COLOR0) : COLOR { return c; }", "P", "ps_3_0", "a parameter of 'P' has no name"},
        // ... and on mul of a one-component vector or 1x1 matrix with a matrix: these compile as scalars.
        {"float4x4 M; float1x1 k; float4 P(float1 a : TEXCOORD0) : COLOR { return mul(a, M)[0] + mul(k, M)[1] + m; }",
         "P", "ps_3_0", "'m'"},
    };
    // Each case must fail, and its messages must contain the expected text, which also labels the
    // case in the trace.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string messages;
        EXPECT_EQ(CHlslCompiler::Compile(SHlslRequest{c.source, c.entry, c.profile, {}}, &messages), nullptr);
        EXPECT_NE(messages.find(c.expected), std::string::npos) << messages;
    }
}

TEST(HlslCompiler, OnlyFunctionsTheEntryReachesMustCompile) {
    const char* const source =
        "float4 g_c;\n"
        "float4 Broken() : COLOR { return not_declared_here; }\n"
        "float4 Twice(float4 c) { return c * 2; }\n"
        "float4 Helper(float4 c) { return Twice(c) + g_c; }\n"
        "float4 Good() : COLOR { return Helper(float4(1, 0, 0, 1)); }\n"
        "float4 CallsBroken() : COLOR { return Broken(); }\n";
    std::string messages;
    // Broken fails, but Good never reaches it, so Good compiles; g_c is still in the block because
    // Helper, which Good calls, reads it.
    auto good = CHlslCompiler::Compile(SHlslRequest{source, "Good", "ps_2_0", {}}, &messages);
    ASSERT_NE(good, nullptr) << messages;
    EXPECT_NE(Member(*good, "g_c"), nullptr);
    EXPECT_EQ(CHlslCompiler::Compile(SHlslRequest{source, "CallsBroken", "ps_2_0", {}}, &messages), nullptr);
    EXPECT_NE(messages.find("not_declared_here"), std::string::npos) << messages;
    // The error keeps its source line, 2, even though the unused functions were set aside.
    EXPECT_NE(messages.find(":2:"), std::string::npos) << "line numbers stay: " << messages;
}

TEST(HlslCompiler, ConstArraySizesOfEveryShapeStillCompile) {
    const char* const source =
        "static const int N = 4;\n"
        "float4 g_table[8];\n"
        "struct S { int count; float4 items[2]; };\n"
        "float4 P(float4 c : COLOR0) : COLOR {\n"
        "    S s = (S)0;\n"
        "    const float4 a[N] = { c, c, c, c };\n"
        "    const float4 b[(N << 1) >= 8 ? 2 : 1] = { c, c };\n"
        "    const float4 d[] = { c };\n"
        "    const float4 e = g_table[(int)c.x + s.items[0].y * 2];\n"
        "    const float4 f = g_table[min(N, 3) - -1];\n"
        "    int i = 0;\n"
        "    float4 g = g_table[i++] + g_table[i-- + 1] + g_table[(int)(c.y * 2)][1];\n"
        "    [unroll(2)] for (int k = 0; k < 2; k++) g += a[k];\n"
        "    return a[0] + b[1] + d[0] + e + f + g;\n"
        "}\n";
    std::string messages;
    // Constant, shifted, conditional, unsized and expression-indexed array sizes, plus an unroll
    // attribute, must all get through any rewriting and compile.
    EXPECT_NE(CHlslCompiler::Compile(SHlslRequest{source, "P", "ps_3_0", {}}, &messages), nullptr) << messages;
}

TEST(HlslCompiler, PredefinedTypedefsAreTheirTypes) {
    const char* const source =
        "MATRIX g_m;\n"
        "float4 P(float4 c : COLOR0) : COLOR {\n"
        "    DWORD steps = 2; FLOAT f = 0.5; VECTOR v = c * f * steps;\n"
        "    return mul(v, g_m); }\n";
    std::string messages;
    const auto ps = CHlslCompiler::Compile(SHlslRequest{source, "P", "ps_2_0", {}}, &messages);
    ASSERT_NE(ps, nullptr) << messages;
    const SHlslBlockMember* matrix = Member(*ps, "g_m");
    ASSERT_NE(matrix, nullptr);
    // MATRIX must come out as a 4 x 4 float matrix in the block.
    EXPECT_EQ(matrix->rows, 4u);
    EXPECT_EQ(matrix->columns, 4u);
}

TEST(HlslCompiler, RewritesForGlslangKeepOverloadsAndLineNumbers) {
    // Overloads are the compiler's to choose; helpers put in front must not shift the lines.
    const char* const source =
        "float Pick(float x) { return x; }\n"
        "float Pick(float2 x) { return x.y; }\n"
        "float4 P(float4 c : COLOR0) : COLOR {\n"
        "    int whole; float part = modf(c.x, whole) * isfinite(c.y);\n"
        "    return Pick(c.xy) + Pick(c.x) + part + whole + tex1D_missing; }\n";
    std::string messages;
    EXPECT_EQ(CHlslCompiler::Compile(SHlslRequest{source, "P", "ps_2_0", {}}, &messages), nullptr);
    EXPECT_NE(messages.find(":5:"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("Pick"), std::string::npos) << messages;
}

TEST(HlslCompiler, VectorsCastToArraysInitialiseTheirComponents) {
    const struct {
        const char* source;
        const char* expected;   // null: left as it is
    } cases[] = {
        {"float w[4] = (float[4])In.BlendWeights;",
         "float w[4] = { (float)(In.BlendWeights).x, (float)(In.BlendWeights).y, (float)(In.BlendWeights).z, "
         "(float)(In.BlendWeights).w };"},
        {"const int i[2] = (int[2])idx.zw, j = 0;", "const int i[2] = { (int)(idx.zw).x, (int)(idx.zw).y }, j = 0;"},
        {"float a, w[2] = ( float [2] )mul(v, M)[k];",
         "float a, w[2] = { (float)(mul(v, M)[k]).x, (float)(mul(v, M)[k]).y };"},
        // A comment inside the value stays in the first copy; lines keep their numbers.
        {"float w[2] = (float[2]) // weights\n    v.xy && b;\nx",
         "float w[2] = { (float)( // weights\n    v.xy && b).x, (float)(v.xy && b).y };\nx"},
        // Look-alikes and shapes the compiler is left to judge.
        {"float w[4] = { v.x, v.y, v.z, v.w }; float4 c = (float4)v; w[1] = (float)v[2];", nullptr},
        {"// float w[4] = (float[4])v;\nfloat4 g < string note = \"float w[4] = (float[4])v;\"; >;", nullptr},
        {"float w[5] = (float[5])v; float2 p[2] = (float2[2])v; float n[4] = (float[N])v;", nullptr},
        {"float w[4] = (float[4])(v = g); float u[4] = (float[4])v++; x = (float[4])v;", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string rewritten = CHlslCompatibility::Rewrite(c.source);
        // A null expected value means the rewriter must return the text unchanged.
        EXPECT_EQ(rewritten, c.expected ? c.expected : c.source);
        // Newline counts must match so that compiler messages keep the source's line numbers.
        EXPECT_EQ(std::count(rewritten.begin(), rewritten.end(), '\n'),
                  std::count(c.source, c.source + std::strlen(c.source), '\n'));
    }
}

TEST(HlslCompiler, CompilesEachDistinctRequestOnce) {
    const char* const source = "float4 g_c; float4 P() : COLOR { return g_c; }";
    const uint64_t before = CHlslCompiler::GetCompileCount();
    std::string messages;
    // The same request a second time returns the very same shared object, and the compile count
    // goes up by one only.
    auto first = CHlslCompiler::Compile(SHlslRequest{source, "P", "ps_2_0", {}}, &messages);
    auto second = CHlslCompiler::Compile(SHlslRequest{source, "P", "ps_2_0", {}}, &messages);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(CHlslCompiler::GetCompileCount(), before + 1);
    // Another profile or another entry point is another shader; failures are kept too.
    CHlslCompiler::Compile(SHlslRequest{source, "P", "ps_3_0", {}}, &messages);
    // A failing request is also cached: asking for Missing twice costs one compile.
    CHlslCompiler::Compile(SHlslRequest{source, "Missing", "ps_2_0", {}}, &messages);
    CHlslCompiler::Compile(SHlslRequest{source, "Missing", "ps_2_0", {}}, &messages);
    EXPECT_EQ(CHlslCompiler::GetCompileCount(), before + 3);
    EXPECT_FALSE(messages.empty());
    // An emptied cache compiles again, and what it handed out stays usable.
    CHlslCompiler::ClearCache();
    auto third = CHlslCompiler::Compile(SHlslRequest{source, "P", "ps_2_0", {}}, &messages);
    EXPECT_EQ(CHlslCompiler::GetCompileCount(), before + 4);
    ASSERT_TRUE(first && third);
    EXPECT_EQ(first->glsl, third->glsl);
}

}  // namespace
