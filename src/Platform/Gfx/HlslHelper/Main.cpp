// quellrun-hlsl: the shader compiler's helper program. Reads requests on its standard input and
// answers each on its standard output (see HlslSpirvProtocol.h): glslang's HLSL front end turns
// the source into SPIR-V. It runs apart from the game because glslang crashes on some malformed
// sources; a crash here ends only this program, which CHlslSpirvCompiler reports as the
// shader's compile error before it starts a new one.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include "Platform/Gfx/HlslSpirvProtocol.h"

namespace {

// False at the end of the input (or on a read error) before all bytes came.
bool ReadAll(void* data, size_t bytes) {
    char* at = static_cast<char*>(data);
    while (bytes > 0) {
        const ssize_t got = read(STDIN_FILENO, at, bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        bytes -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(const void* data, size_t bytes) {
    const char* at = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t put = write(STDOUT_FILENO, at, bytes);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        at += put;
        bytes -= static_cast<size_t>(put);
    }
    return true;
}

bool Answer(EHlslSpirvStatus status, const void* data, size_t bytes) {
    if (bytes > HLSL_SPIRV_MAX_BYTES) {
        static const char tooLarge[] = "error: the compiled shader is too large";
        return Answer(EHlslSpirvStatus::Failed, tooLarge, sizeof(tooLarge) - 1);
    }
    SHlslSpirvAnswerHeader header;
    header.status = status;
    header.bytes = static_cast<uint32_t>(bytes);
    return WriteAll(&header, sizeof(header)) && WriteAll(data, bytes);
}

// The entry point of the source compiled for the stage, with Direct3D 9 semantics kept as
// decorations (the caller binds varyings by them), or false with glslang's messages.
bool CompileToSpirv(EHlslSpirvStage stage, const std::string& entry, const std::string& source,
                    std::vector<unsigned>* spirv, std::string* messages) {
    const EShLanguage language = stage == EHlslSpirvStage::Vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader compiled(language);
    const char* strings[] = {source.c_str()};
    const int lengths[] = {static_cast<int>(source.size())};
    compiled.setStringsWithLengths(strings, lengths, 1);
    compiled.setEntryPoint(entry.c_str());
    compiled.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientOpenGL, 100);
    compiled.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    compiled.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    compiled.setHlslIoMapping(true);
    compiled.setEnvTargetHlslFunctionality1();   // keeps the semantics as decorations
    compiled.setAutoMapBindings(true);
    compiled.setAutoMapLocations(true);
    const EShMessages flags =
        static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgHlslLegalization | EShMsgSuppressWarnings);
    if (!compiled.parse(GetDefaultResources(), 100, false, flags)) {
        *messages = compiled.getInfoLog();
        return false;
    }
    glslang::TProgram program;
    program.addShader(&compiled);
    if (!program.link(flags) || !program.mapIO()) {
        *messages = program.getInfoLog();
        return false;
    }
    glslang::SpvOptions spvOptions;
    spv::SpvBuildLogger logger;
    glslang::GlslangToSpv(*program.getIntermediate(language), *spirv, &logger, &spvOptions);
    if (spirv->empty()) {
        *messages = "error: no SPIR-V generated\n" + logger.getAllMessages();
        return false;
    }
    return true;
}

}  // namespace

int main() {
    // A crash on a hostile source is an answer here, not a fault to examine: no core file in
    // the game's folder for each one.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    glslang::InitializeProcess();
    // glslang makes its tables of built-in functions at the first compilation of each stage:
    // made now, they are ready when the game sends its first shader.
    for (const EHlslSpirvStage stage : {EHlslSpirvStage::Vertex, EHlslSpirvStage::Pixel}) {
        std::vector<unsigned> spirv;
        std::string messages;
        CompileToSpirv(stage, "main", "float4 main() : COLOR { return 0; }", &spirv, &messages);
    }
    for (;;) {
        SHlslSpirvRequestHeader header;
        if (!ReadAll(&header, sizeof(header))) return 0;
        if (header.magic != HLSL_SPIRV_REQUEST_MAGIC || header.entryBytes > HLSL_SPIRV_MAX_BYTES ||
            header.sourceBytes > HLSL_SPIRV_MAX_BYTES ||
            (header.stage != EHlslSpirvStage::Vertex && header.stage != EHlslSpirvStage::Pixel)) {
            std::fprintf(stderr, "quellrun-hlsl: malformed request\n");
            return 1;
        }
        std::string entry(header.entryBytes, '\0');
        std::string source(header.sourceBytes, '\0');
        if (!ReadAll(entry.data(), entry.size()) || !ReadAll(source.data(), source.size())) return 1;
        std::vector<unsigned> spirv;
        std::string messages;
        const bool isAnswered = CompileToSpirv(header.stage, entry, source, &spirv, &messages)
                                    ? Answer(EHlslSpirvStatus::Compiled, spirv.data(), spirv.size() * sizeof(unsigned))
                                    : Answer(EHlslSpirvStatus::Failed, messages.data(), messages.size());
        if (!isAnswered) return 1;
    }
}
