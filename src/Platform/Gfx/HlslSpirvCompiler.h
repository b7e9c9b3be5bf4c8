#pragma once
#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Gfx/HlslSpirvProtocol.h"

// HLSL to SPIR-V with glslang, run in the helper program quellrun-hlsl instead of this process:
// glslang dereferences null nodes on some malformed sources, and no check in front of it can
// know every such shape. A helper that crashes, or gives no answer within the time limit, is
// ended and becomes the shader's compile error; the next compilation starts a new one. One
// helper serves every compilation of the process, one at a time (other threads wait).
class CHlslSpirvCompiler {
public:
    // helper: the helper program's path; timeoutMs: the longest one compilation may take.
    CHlslSpirvCompiler(std::string helper, int timeoutMs);
    ~CHlslSpirvCompiler();   // ends the helper
    CHlslSpirvCompiler(const CHlslSpirvCompiler&) = delete;
    CHlslSpirvCompiler& operator=(const CHlslSpirvCompiler&) = delete;

    // The SPIR-V words of the entry point compiled for the stage (Direct3D 9 semantics kept as
    // decorations), or false with the reason in *messages: glslang's messages, or what became
    // of the helper. Never throws.
    bool Compile(EHlslSpirvStage stage, const std::string& entry, const std::string& source,
                 std::vector<uint32_t>* spirv, std::string* messages);

    // Starts the helper unless it runs, so that its start-up (glslang makes its tables of
    // built-in functions, about a tenth of a second) overlaps the caller's other work rather
    // than delaying the first compilation. A helper that cannot start fails that compilation.
    void StartEarly();

    // The compiler the shader cache uses: the helper beside the running program, else the one
    // this build made; 10 s a compilation.
    static CHlslSpirvCompiler& Shared();

private:
    bool Start(std::string* messages);
    // Closes the connection, gives the helper until waitMs to end, then kills it; says how it ended.
    std::string Stop(int waitMs);

    const std::string m_helper;
    const int m_timeoutMs;
    std::mutex m_mutex;
    pid_t m_child = -1;
    int m_socket = -1;   // both ways: the helper's standard input and output
};
