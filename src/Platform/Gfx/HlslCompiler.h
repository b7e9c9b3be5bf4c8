#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Compiles Direct3D 9 style HLSL (shader models 1 to 3: sampler2D with tex2D, mul(v, M) with
// row-vector matrices, POSITION/COLOR/TEXCOORD semantics) to GLSL for the device's shader
// programs: glslang's HLSL front end makes SPIR-V (in a helper program, see CHlslSpirvCompiler),
// SPIRV-Cross writes the GLSL.
//
// Conventions of the GLSL it writes:
// - Vertex inputs have fixed locations by semantic: POSITION(T) 0, NORMAL 1, COLOR0 2,
//   COLOR1 3, TEXCOORD0 4, TEXCOORD1 5 (TEXCOORD2..7 6..11, TANGENT 12, BINORMAL 13,
//   BLENDWEIGHT 14, BLENDINDICES 15).
// - Varyings have locations by semantic, so the stages meet by semantic (ReadWhatVertexWrites
//   mends inputs the vertex shader writes otherwise or not at all): TEXCOORD0..7 0..7,
//   COLOR0/1 8/9, FOG 10, NORMAL 11, TANGENT 12, BINORMAL 13, POSITION0/1 14/15,
//   TEXCOORD8..15 16..23, COLOR2/3 24/25.
// - The global parameters are the members of one std140 uniform block "_Global"; matrices
//   declared the default way are row_major there, so a row-vector matrix copied in its memory
//   order gives mul(v, M). Samplers are plain sampler uniforms named as in the HLSL, with no
//   binding: the caller assigns their texture units.
// - A vertex shader's output position is gl_Position in Direct3D's clip space; the device
//   adapts it to its own conventions.

enum class EHlslStage { Vertex, Pixel };

struct SHlslBlockMember {
    std::string name;
    uint32_t offset = 0;       // bytes from the start of the block
    uint32_t size = 0;         // bytes the member occupies, arrays included
    uint32_t elements = 0;     // array size, 0 for a single value
    uint32_t arrayStride = 0;  // bytes between array elements
    // Shape as the HLSL declared it (a float4 is 1 x 4, a float4x3 is 4 x 3) and where its
    // element [row][column] lies: offset + row * rowStride + column * columnStride.
    uint32_t rows = 1;
    uint32_t columns = 1;
    uint32_t rowStride = 0;
    uint32_t columnStride = 4;
    bool isInteger = false;    // int, uint or bool components (4 bytes each) instead of floats
};

// A varying: a vertex shader's output or a pixel shader's input.
struct SHlslVarying {
    std::string semantic;      // as declared, upper case ("TEXCOORD0", "COLOR1")
    uint32_t components = 4;   // 1 to 4
    bool isInteger = false;
    uint32_t location = 0;     // as the conventions above give it
};

struct SHlslShader {
    EHlslStage stage = EHlslStage::Vertex;
    std::string glsl;
    std::vector<SHlslVarying> inputs;        // a pixel shader's varyings, by location order
    std::vector<SHlslVarying> outputs;       // a vertex shader's varyings (its position aside)
    std::vector<SHlslBlockMember> globals;   // members of "_Global", in block order
    uint32_t globalsSize = 0;                // 0 when the shader has no global block
    std::vector<std::string> samplers;       // sampler uniforms the shader reads
};

struct SHlslRequest {
    std::string source;                // the whole HLSL text (all functions of the effect)
    std::string entry;                 // entry point function
    std::string profile;               // "vs_2_0", "ps_3_0", ...: the stage comes from it
    std::vector<std::string> args;     // values of the entry point's uniform parameters
};

class CHlslCompiler {
public:
    // Compiles one entry point. Null with the compiler's message in *messages on failure
    // (an unknown profile, a missing entry point, an HLSL error, a crash of glslang). Results,
    // failures included, are kept for the life of the process by request, so each distinct
    // shader is compiled once. Never throws.
    static std::shared_ptr<const SHlslShader> Compile(const SHlslRequest& request, std::string* messages);

    // Number of compilations run so far (cache misses); for tests and benchmarks.
    static uint64_t GetCompileCount();

    // Forgets every result, so that the next request of each compiles again: for benchmarks
    // that time compiling, and for long runs over endless distinct sources (fuzzing), which
    // the cache would otherwise keep. Shaders handed out stay valid.
    static void ClearCache();

    // The GLSL version written, 330 by default (with GL_ARB_separate_shader_objects for
    // the explicit varying locations). Changing it empties the cache.
    static void SetGlslVersion(int version);

    // The pixel shader's GLSL made to read what the vertex shader writes, as Direct3D 9 links
    // its stages by semantic: an input the vertex shader writes with more components reads
    // the leading ones, one it writes with fewer is padded (0 for y and z, 1 for w), one of
    // the other kind (int, float) is converted, and one it does not write at all reads
    // (0, 0, 0, 1). OpenGL refuses to link any of these as they stand.
    static std::string ReadWhatVertexWrites(const SHlslShader& vertex, const SHlslShader& pixel);
};
