/*
 * Checks the effect-file preprocessor by running text through CFxPreprocessor::Run and, in most
 * tests, handing the output to CFxParser::Parse to see what the parser makes of it. Macros come in
 * as a D3DXMACRO array ended by two nulls, and include files come from CMemoryInclude, which
 * serves text from memory and counts opens against closes. RunOk wraps a run that must succeed,
 * and LineOf turns an output position back into a line number, so tests can check that line
 * numbering survives preprocessing. The failure cases look for a line prefix such as "(2): error:"
 * in the messages, and IsNeeded is checked for when preprocessing can be skipped.
 */
#include "Platform/Gfx/FxPreprocessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Platform/Gfx/FxParser.h"

namespace {

// Include files from memory; records the parent of each file opened and what is still open.
class CMemoryInclude : public CGfxEffectInclude {
public:
    // Include names map to their full text; Open hands out a pointer into the stored string, so an
    // entry must not change while the preprocessor still reads it.
    std::map<std::string, std::string> files;
    // For each name opened, the parent pointer the preprocessor passed: null for a file included
    // from the effect text itself, otherwise the data pointer of the including file.
    std::map<std::string, const void*> parents;
    // Rises on each successful Open and falls on each Close, so 0 after a run means every opened
    // file was closed again, failed runs included.
    int openCount = 0;

    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void* parent, const void** data, UINT* bytes) override {
        const auto found = files.find(name);
        // An unknown name fails without touching openCount, so a missing include leaves the
        // balance at zero.
        if (found == files.end()) return E_FAIL;
        parents[name] = parent;
        *data = found->second.data();
        *bytes = static_cast<UINT>(found->second.size());
        ++openCount;
        return S_OK;
    }
    HRESULT Close(const void*) override {
        --openCount;
        return S_OK;
    }
};

// Returns the output even when the run fails; EXPECT_TRUE reports the failure with the error text
// but lets the test go on.
std::string RunOk(const std::string& text, const D3DXMACRO* defines = nullptr, CGfxEffectInclude* include = nullptr) {
    std::string out;
    std::string errors;
    EXPECT_TRUE(CFxPreprocessor::Run(text, defines, include, &out, &errors)) << errors;
    return out;
}

int LineOf(const std::string& text, const std::string& needle) {
    const size_t at = text.find(needle);
    if (at == std::string::npos) return -1;
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

TEST(FxPreprocessor, MacrosReachSizesValuesAndProfiles) {
    // QUALITY is 2, USE_FOG is defined with no value, and the pair of nulls ends the list.
    const D3DXMACRO defines[] = {{"QUALITY", "2"}, {"USE_FOG", nullptr}, {nullptr, nullptr}};
    const std::string text =
        "#define BONES (QUALITY * 13)\n"
        "#define SCALE(x) ((x) * 0.5)\n"
        "#if QUALITY > 1\n"
        "#define PS_PROFILE ps_3_0\n"
        "#else\n"
        "#define PS_PROFILE ps_2_0\n"
        "#endif\n"
        "float4x3 g_bones[BONES];\n"
        "float g_scale = SCALE(3);\n"
        "#ifdef USE_FOG\n"
        "bool g_fog = true;\n"
        "#endif\n"
        "#ifndef QUALITY\n"
        "float g_never;\n"
        "#endif\n"
        "float4 PS() : COLOR { return SCALE(g_scale); }\n"
        "technique T { pass P { PixelShader = compile PS_PROFILE PS(); } }\n";
    // BONES expands to (2 * 13) = 26 elements, SCALE(3) to ((3) * 0.5) = 1.5, QUALITY > 1 picks
    // ps_3_0, and the #ifndef QUALITY block drops g_never, leaving three parameters.
    const std::string out = RunOk(text, defines);
    SFxEffectDesc desc;
    std::string error;
    ASSERT_TRUE(CFxParser::Parse(out, &desc, &error)) << error << "\n" << out;
    ASSERT_EQ(desc.parameters.size(), 3u);
    EXPECT_EQ(desc.parameters[0].elements, 26u);
    EXPECT_EQ(desc.parameters[1].initial, std::vector<double>{1.5});
    EXPECT_EQ(desc.parameters[2].name, "g_fog");
    EXPECT_EQ(desc.techniques[0].passes[0].assignments[0].profile, "ps_3_0");
    // Lines keep their numbers, so messages point into the effect file.
    EXPECT_EQ(LineOf(out, "float4 PS()"), 16);
}

TEST(FxPreprocessor, StringsKeepTheirTextAsWritten) {
    const std::string text =
        "#define X 1\n"
        "string a = \"..\\\\textures\\rock.dds\";\n"
        "string b = \"say \\\"hi\\\" // not a comment\";\n"
        "string c = \"/* kept */ # kept\";\n";
    const std::string out = RunOk(text);
    for (const char* literal :
         {"\"..\\\\textures\\rock.dds\"", "\"say \\\"hi\\\" // not a comment\"", "\"/* kept */ # kept\""}) {
        EXPECT_NE(out.find(literal), std::string::npos) << literal << " in\n" << out;
    }
}

TEST(FxPreprocessor, MacrosStringizeAndPasteAsInC) {
    CMemoryInclude include;
    include.files["ui.fxh"] =
        "#define DECLARE_TEXTURE(name, file) \\\n"
        "    texture name##Texture < string UIName = #name; string ResourceName = file; >;\n"
        "string folder = \"..\\maps\";\n";
    // STR's body ends before its // comment, and NAMED's #x sits inside quotes, so it is not
    // stringized.
    const std::string text =
        "#include \"ui.fxh\"\n"
        "#define STR(x) # x // #x in a comment\n"
        "#define NAMED(x) x = \"#x\"\n"
        "DECLARE_TEXTURE(Diffuse, \"rock.dds\")\n"
        "string words = STR(two   words \"q\");\n"
        "string NAMED(hash);\n";
    const std::string out = RunOk(text, nullptr, &include);
    SFxEffectDesc desc;
    std::string error;
    ASSERT_TRUE(CFxParser::Parse(out, &desc, &error)) << error << "\n" << out;
    ASSERT_EQ(desc.parameters.size(), 4u);
    // The include line comes first, so the include file's string is parameter 0; its single
    // backslash stays as written.
    EXPECT_EQ(desc.parameters[0].initialText, "..\\maps");
    // name##Texture pastes the argument into one identifier, and #name turns the same argument
    // into the UIName string.
    EXPECT_EQ(desc.parameters[1].name, "DiffuseTexture");
    ASSERT_EQ(desc.parameters[1].annotations.size(), 2u);
    EXPECT_EQ(desc.parameters[1].annotations[0].text, "Diffuse");
    EXPECT_EQ(desc.parameters[1].annotations[1].text, "rock.dds");
    // Stringizing collapses the run of spaces to one and escapes the quotes inside the argument.
    EXPECT_EQ(desc.parameters[2].initialText, "two words \\\"q\\\"");
    // NAMED(hash) gives a parameter named hash whose quoted "#x" passes through unchanged.
    EXPECT_EQ(desc.parameters[3].initialText, "#x");
}

TEST(FxPreprocessor, IncludesComeFromTheHandler) {
    CMemoryInclude include;
    include.files["common.fxh"] = "#include \"inner.fxh\"\nfloat4 g_common;\n";
    include.files["inner.fxh"] = "#define INNER 4\n";
    include.files["empty.fxh"] = "";
    // empty.fxh is opened with angle brackets and has no text; b's size comes from a macro defined
    // two includes deep, and the last line is not a valid declaration, so the parser's error names
    // its line.
    const std::string text = "float a;\n#include \"common.fxh\"\n#include <empty.fxh>\nfloat b[INNER];\nfloat4 = 1;\n";
    const std::string out = RunOk(text, nullptr, &include);
    EXPECT_EQ(include.openCount, 0);
    EXPECT_EQ(include.parents["common.fxh"], nullptr);
    // The handler gave out common.fxh's string data, so that pointer is the parent passed when
    // inner.fxh is opened from inside it.
    EXPECT_EQ(include.parents["inner.fxh"], include.files["common.fxh"].data());
    SFxEffectDesc desc;
    std::string error;
    EXPECT_FALSE(CFxParser::Parse(out, &desc, &error));
    // Back in the effect file after the includes: its own line number, no file name.
    EXPECT_EQ(error.rfind("(5): error: name expected", 0), 0u) << error << "\n" << out;
    // Cut before the bad line, the output parses to a, g_common and b, with INNER giving b its 4
    // elements.
    ASSERT_TRUE(CFxParser::Parse(out.substr(0, out.find("float4 =")), &desc, &error)) << error;
    EXPECT_EQ(desc.parameters.size(), 3u);
    EXPECT_EQ(desc.parameters[2].elements, 4u);
}

TEST(FxPreprocessor, FailuresNameTheLineAndNeverHang) {
    CMemoryInclude include;
    // A file that includes itself; the run must stop with an error rather than recurse forever.
    include.files["self.fxh"] = "#include \"self.fxh\"\n";
    // A name starting with a digit, and a definition holding a newline followed by a directive;
    // each list must be refused with the macro's name in the message.
    const D3DXMACRO badName[] = {{"1X", "2"}, {nullptr, nullptr}};
    const D3DXMACRO badDefinition[] = {{"X", "2\n#error injected"}, {nullptr, nullptr}};
    const struct {
        std::string text;
        const D3DXMACRO* defines;
        CGfxEffectInclude* include;
        const char* expected;
    } cases[] = {
        {"float a;\n#include \"missing.fxh\"\n", nullptr, &include, "(2): error:"},
        {"float a;\n#include \"common.fxh\"\n", nullptr, nullptr, "(2): error:"},
        {"#include \"self.fxh\"\n", nullptr, &include, "error:"},
        {"\n\n#error stop here\n", nullptr, nullptr, "(3): error:"},
        {"#if 1\nfloat a;\n", nullptr, nullptr, "error:"},
        {"#define F(x) x\nF(\n", nullptr, nullptr, "error:"},
        {"float a;", badName, nullptr, "bad macro '1X'"},
        {"float a;", badDefinition, nullptr, "bad macro 'X'"},
    };
    // Each case must fail and its messages must contain the expected part; cases without a line
    // prefix only need some error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        std::string errors;
        EXPECT_FALSE(CFxPreprocessor::Run(c.text, c.defines, c.include, &out, &errors));
        EXPECT_NE(errors.find(c.expected), std::string::npos) << errors;
    }
    // The handler is shared by all cases, so zero here means the failing runs, the self-include
    // among them, closed every file they opened.
    EXPECT_EQ(include.openCount, 0);
}

TEST(FxPreprocessor, OnlyTextWithDirectivesOrMacrosNeedsIt) {
    const D3DXMACRO defines[] = {{"A", "1"}, {nullptr, nullptr}};
    const D3DXMACRO none[] = {{nullptr, nullptr}};
    // A directive inside a // comment or inside a string literal does not count.
    EXPECT_FALSE(CFxPreprocessor::IsNeeded("float a; // #define\nstring s = \"#if\";", nullptr));
    // A defines list holding only its terminator counts as no macros, unlike the non-empty list on
    // the next line.
    EXPECT_FALSE(CFxPreprocessor::IsNeeded("float a;", none));
    EXPECT_TRUE(CFxPreprocessor::IsNeeded("float a;", defines));
    // A directive indented by spaces still counts.
    EXPECT_TRUE(CFxPreprocessor::IsNeeded("float a;\n  #define B 2\n", nullptr));
}

}  // namespace
