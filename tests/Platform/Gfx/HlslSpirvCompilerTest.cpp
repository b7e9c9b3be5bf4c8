/*
 * Tests CHlslSpirvCompiler, which turns HLSL into SPIR-V words by running a separate helper
 * program named in its constructor, with a time limit in milliseconds. One test gives the real
 * helper sources that crash it and checks that each becomes an ordinary failed compile, and that
 * the same compiler object works afterwards. The other test swaps the helper for shell scripts
 * that fail in set ways, plus a path with nothing at it, and checks the message for each.
 */
#include "Platform/Gfx/HlslSpirvCompiler.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Support/TempDir.h"

namespace {

// The first word of every SPIR-V module, so a match shows real module output, not just any
// non-empty answer.
constexpr uint32_t SPIRV_MAGIC = 0x07230203;

const char* const GOOD = "float4 V(float4 p : POSITION) : POSITION { return p * 2; }";

bool CompileGood(CHlslSpirvCompiler& compiler, std::string* messages) {
    std::vector<uint32_t> spirv;
    return compiler.Compile(EHlslSpirvStage::Vertex, "V", GOOD, &spirv, messages) && !spirv.empty() &&
           spirv[0] == SPIRV_MAGIC;
}

TEST(HlslSpirvCompiler, CrashesOfGlslangBecomeCompileErrors) {
    // Shapes glslang 12 dereferences a null node on: postfix ++/-- on what is no variable, then
    // returned, passed or added; a global block grown after a broken declaration.
    const struct {
        EHlslSpirvStage stage;
        const char* entry;
        const char* source;
    } crashes[] = {
        {EHlslSpirvStage::Vertex, "IndexPS", "float IndexPS(){return e++}"},
        {EHlslSpirvStage::Vertex, "P", "float f(float x){return x;} float P():POSITION{return f(1++);}"},
        {EHlslSpirvStage::Vertex, "P", "float P():POSITION{return (1)-- + 2;}"},
        {EHlslSpirvStage::Pixel, "ShadowPS", "float g_mView;float4 S()g_mView;l ShadowPS(){}"},
    };
    CHlslSpirvCompiler compiler(QUELLRUN_BINARY_DIR "/quellrun-hlsl", 10000);
    std::string messages;
    // A good compile comes first and shows the helper works at all, so the failures below come
    // from the sources.
    ASSERT_TRUE(CompileGood(compiler, &messages)) << messages;
    for (const auto& c : crashes) {
        SCOPED_TRACE(c.source);
        std::vector<uint32_t> spirv;
        // A failed compile returns false, leaves the output empty and puts text in messages.
        EXPECT_FALSE(compiler.Compile(c.stage, c.entry, c.source, &spirv, &messages));
        EXPECT_TRUE(spirv.empty());
        EXPECT_FALSE(messages.empty());
        // The next compilation has a working compiler again.
        EXPECT_TRUE(CompileGood(compiler, &messages)) << messages;
    }
    std::vector<uint32_t> spirv;
    EXPECT_FALSE(compiler.Compile(EHlslSpirvStage::Pixel, "P", "float4 P() : COLOR { return nope; }", &spirv,
                                  &messages));
    EXPECT_NE(messages.find("'nope' : unknown variable"), std::string::npos) << messages;
}

TEST(HlslSpirvCompiler, AHelperThatFailsBecomesTheCompileError) {
    CTempDir folder;
    // For example, the third script sleeps past its 200 ms limit, and the last reads 4 bytes,
    // writes 8 bytes that are no answer and then waits, which must be reported as malformed.
    const struct {
        const char* script;   // the helper's stand-in
        int timeoutMs;
        const char* expected;
    } cases[] = {
        {"ulimit -c 0; kill -SEGV $$", 10000, "the shader compiler was ended by signal 11"},
        {"exit 3", 10000, "the shader compiler ended with exit code 3"},
        {"exec sleep 60", 200, "the shader compiler gave no answer within 200 ms"},
        {"head -c 4 > /dev/null; printf 'garbage!'; exec sleep 60", 10000, "answer is malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string helper = folder.Write("helper.sh", std::string("#!/bin/sh\n") + c.script + "\n");
        // The script is rewritten into the same file each round, and mode 0755 lets it run through
        // its #! line.
        ASSERT_EQ(chmod(helper.c_str(), 0755), 0);
        CHlslSpirvCompiler compiler(helper, c.timeoutMs);
        std::string messages;
        EXPECT_FALSE(CompileGood(compiler, &messages));
        EXPECT_NE(messages.find(c.expected), std::string::npos) << messages;
    }
    // Host gives a path in the temp folder where nothing was written, and the message must name
    // that exact path.
    CHlslSpirvCompiler missing(folder.Host("no-such-helper"), 10000);
    std::string messages;
    EXPECT_FALSE(CompileGood(missing, &messages));
    EXPECT_NE(messages.find("cannot start the shader compiler " + folder.Host("no-such-helper")), std::string::npos)
        << messages;
}

}  // namespace
