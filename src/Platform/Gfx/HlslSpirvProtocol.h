#pragma once
#include <cstdint>

// What the shader compiler's helper program (quellrun-hlsl) and CHlslSpirvCompiler say to each
// other over the helper's standard input and output, in this machine's byte order. The helper
// answers each request before it reads the next, and ends at the end of its input.
//
// Request: SHlslSpirvRequestHeader, then entryBytes of the entry point's name, then sourceBytes
// of HLSL. Answer: SHlslSpirvAnswerHeader, then bytes of SPIR-V words (compiled) or of glslang's
// messages (failed).

// The helper's file name; it is installed beside the game's program.
constexpr const char* HLSL_SPIRV_HELPER_NAME = "quellrun-hlsl";

constexpr uint32_t HLSL_SPIRV_REQUEST_MAGIC = 0x51524831;   // "QRH1"
constexpr uint32_t HLSL_SPIRV_MAX_BYTES = 0x7fffffff;       // glslang measures its sources in int

enum class EHlslSpirvStage : uint32_t { Vertex = 0, Pixel = 1 };
enum class EHlslSpirvStatus : uint32_t { Compiled = 0, Failed = 1 };

struct SHlslSpirvRequestHeader {
    uint32_t magic = HLSL_SPIRV_REQUEST_MAGIC;
    EHlslSpirvStage stage = EHlslSpirvStage::Vertex;
    uint32_t entryBytes = 0;
    uint32_t sourceBytes = 0;
};

struct SHlslSpirvAnswerHeader {
    EHlslSpirvStatus status = EHlslSpirvStatus::Failed;
    uint32_t bytes = 0;
};
