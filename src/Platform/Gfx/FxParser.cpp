/*
 * Reads a Direct3D 9 effect file into an SFxEffectDesc and rewrites its source into HLSL that a
 * shader compiler accepts. CParser takes the lexer's tokens and first scans them for the lookups
 * that decide what each untyped sampler is. It then walks the top-level statements: techniques are
 * recorded, Direct3D 10 blocks are dropped, effect parameters become SFxParameter entries, and
 * each handled statement is swapped in the output text for plain declarations while its line
 * breaks are kept. Initial values, array sizes and pass states are parsed into SFxExpr trees and
 * folded by FxEvaluate, whose names resolve against the constants gathered so far, so a constant
 * must be declared before it is used. The first error found is the one reported, as file(line):
 * error: message.
 */
#include "Platform/Gfx/FxParser.h"

#include "Platform/Gfx/FxParserLexer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

// Whole-string compare ignoring ASCII case: the lengths must match first, so "Texture" equals
// "texture" but "textures" does not, and strncasecmp never reads past either string.
bool EqualsNoCase(std::string_view a, const char* b) {
    const size_t n = std::char_traits<char>::length(b);
    return a.size() == n && strncasecmp(a.data(), b, n) == 0;
}

// Converts a number token to a double. Trailing type suffix letters are dropped first, except
// after a leading 0x, where f is a hex digit: "1.5f" gives 1.5 through strtod, and "0x1f" keeps
// its f and gives 31 through strtoull in base 16.
double ParseNumber(std::string_view text) {
    std::string digits(text);
    while (!digits.empty() && std::strchr("fFhHuUlL", digits.back()) && !(digits.size() > 2 && digits[1] == 'x')) {
        digits.pop_back();
    }
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        return static_cast<double>(std::strtoull(digits.c_str() + 2, nullptr, 16));
    }
    return std::strtod(digits.c_str(), nullptr);
}

// What an HLSL type name declares.
struct STypeInfo {
    // The defaults describe a one-by-one scalar of no type; NumericType and ObjectType overwrite
    // only the fields they set, so callers pass a fresh STypeInfo.
    D3DXPARAMETER_TYPE type = D3DXPT_VOID;
    D3DXPARAMETER_CLASS paramClass = D3DXPC_SCALAR;
    UINT rows = 1;
    UINT columns = 1;
    const char* samplerHlsl = nullptr;   // the plain HLSL declaration of a sampler type
};

// Numeric names: a base ("float", "half", "int", ...) followed by nothing, N or RxC.
bool NumericType(std::string_view name, STypeInfo* info) {
    // Prefix table: half and double are recorded as D3DXPT_FLOAT, uint and dword as D3DXPT_INT.
    static const struct { const char* base; D3DXPARAMETER_TYPE type; } bases[] = {
        {"float", D3DXPT_FLOAT}, {"half", D3DXPT_FLOAT}, {"double", D3DXPT_FLOAT},
        {"int", D3DXPT_INT},     {"uint", D3DXPT_INT},   {"dword", D3DXPT_INT}, {"bool", D3DXPT_BOOL},
    };
    for (const auto& base : bases) {
        const size_t n = std::strlen(base.base);
        // A name is tried against each base as a prefix, and the remainder picks the shape:
        // "float" is a scalar, "float3" a vector of 3 columns, "float3x4" a column-major matrix of
        // 3 rows and 4 columns. info->type is written before the remainder is checked, so a false
        // return can leave it changed.
        if (name.size() < n || name.substr(0, n) != base.base) continue;
        std::string_view rest = name.substr(n);
        info->type = base.type;
        if (rest.empty()) {
            info->paramClass = D3DXPC_SCALAR;
            return true;
        }
        // Sizes are single digits from 1 to 4, so "float0", "float5" and "float10" fall through to
        // the names below and fail.
        auto digit = [](char c) { return c >= '1' && c <= '4'; };
        if (rest.size() == 1 && digit(rest[0])) {
            info->paramClass = D3DXPC_VECTOR;
            info->columns = static_cast<UINT>(rest[0] - '0');
            return true;
        }
        if (rest.size() == 3 && digit(rest[0]) && rest[1] == 'x' && digit(rest[2])) {
            info->paramClass = D3DXPC_MATRIX_COLUMNS;
            info->rows = static_cast<UINT>(rest[0] - '0');
            info->columns = static_cast<UINT>(rest[2] - '0');
            return true;
        }
    }
    // Direct3D 9's HLSL predefines DWORD, FLOAT, VECTOR and MATRIX as typedefs.
    if (name == "DWORD" || name == "FLOAT") {
        info->type = name == "DWORD" ? D3DXPT_INT : D3DXPT_FLOAT;
        info->paramClass = D3DXPC_SCALAR;
        return true;
    }
    // Bare matrix and vector stand for float4x4 and float4; ParseDeclaration replaces the element
    // type and sizes when a <...> list follows.
    if (name == "matrix" || name == "MATRIX") {
        info->type = D3DXPT_FLOAT;
        info->paramClass = D3DXPC_MATRIX_COLUMNS;
        info->rows = info->columns = 4;
        return true;
    }
    if (name == "vector" || name == "VECTOR") {
        info->type = D3DXPT_FLOAT;
        info->paramClass = D3DXPC_VECTOR;
        info->columns = 4;
        return true;
    }
    return false;
}

// A 1D sampler reads a 2D texture one texel high: that is what 1D textures are on the device.
bool ObjectType(std::string_view name, STypeInfo* info) {
    // Names match ignoring case, so Texture2D or SAMPLER2D are found too. Every sampler carries
    // the HLSL type it is re-declared as, with 1D samplers becoming sampler2D, while textures,
    // strings and shaders carry none and get no declaration in the compiler's text.
    static const struct { const char* name; D3DXPARAMETER_TYPE type; const char* hlsl; } objects[] = {
        {"texture", D3DXPT_TEXTURE, nullptr},         {"texture1D", D3DXPT_TEXTURE1D, nullptr},
        {"texture2D", D3DXPT_TEXTURE2D, nullptr},     {"texture3D", D3DXPT_TEXTURE3D, nullptr},
        {"textureCUBE", D3DXPT_TEXTURECUBE, nullptr}, {"sampler", D3DXPT_SAMPLER, "sampler2D"},
        {"sampler1D", D3DXPT_SAMPLER1D, "sampler2D"}, {"sampler2D", D3DXPT_SAMPLER2D, "sampler2D"},
        {"sampler3D", D3DXPT_SAMPLER3D, "sampler3D"}, {"samplerCUBE", D3DXPT_SAMPLERCUBE, "samplerCUBE"},
        {"string", D3DXPT_STRING, nullptr},           {"VertexShader", D3DXPT_VERTEXSHADER, nullptr},
        {"PixelShader", D3DXPT_PIXELSHADER, nullptr},
    };
    for (const auto& object : objects) {
        if (EqualsNoCase(name, object.name)) {
            info->type = object.type;
            info->paramClass = D3DXPC_OBJECT;
            info->samplerHlsl = object.hlsl;
            return true;
        }
    }
    return false;
}

// Only these three are numeric: constants, folded initial values and unsized arrays apply to them,
// not to objects or void.
bool IsNumericType(D3DXPARAMETER_TYPE type) {
    return type == D3DXPT_BOOL || type == D3DXPT_INT || type == D3DXPT_FLOAT;
}

// One parse per instance: the tokens, the cursor, the first error and the rewritten text all start
// empty and are never reset, and m_desc is filled in place.
class CParser {
public:
    CParser(std::string_view text, SFxEffectDesc* desc) : m_text(text), m_desc(desc) {}

    // The sampler scan must come before ParseFile, since a sampler is declared before the
    // functions whose lookups decide its type. After a successful parse, the source after the last
    // replaced statement is appended, completing the compiler's text; on failure desc->hlsl is not
    // set.
    bool Run(std::string* error) {
        if (!CFxParserLexer::Tokenize(m_text, &m_tokens, error)) return false;
        FindSamplerUses();
        bool ok = ParseFile();
        if (!ok) {
            if (error) *error = m_error;
            return false;
        }
        m_out.append(m_text.substr(m_copied));
        m_desc->hlsl = std::move(m_out);
        return true;
    }

private:
    // Reads past the end return the last token, which AtEnd expects to be the End token, so the
    // token list must not be empty.
    const SFxToken& Peek(size_t ahead = 0) const {
        const size_t i = m_pos + ahead;
        return i < m_tokens.size() ? m_tokens[i] : m_tokens.back();
    }
    // The cursor stops on the last token, so Next at the end keeps returning it; loops that call
    // Next test AtEnd or a token kind to stop.
    const SFxToken& Next() {
        const SFxToken& token = Peek();
        if (m_pos + 1 < m_tokens.size()) ++m_pos;
        return token;
    }
    bool AtEnd() const { return Peek().kind == EFxToken::End; }
    // Only the first character of a punctuation token is compared.
    bool IsPunct(char c, size_t ahead = 0) const {
        const SFxToken& token = Peek(ahead);
        return token.kind == EFxToken::Punct && token.text[0] == c;
    }
    bool IsWord(const char* word, size_t ahead = 0) const {
        const SFxToken& token = Peek(ahead);
        return token.kind == EFxToken::Identifier && token.text == word;
    }
    bool Accept(char c) {
        if (!IsPunct(c)) return false;
        Next();
        return true;
    }
    // Error formats take one %.*s for the offending text, clipped to 200 characters. FailAt keeps
    // only the first message, so the innermost failure is reported while callers return false
    // through their own Fail calls.
    bool Fail(const char* format, std::string_view what = {}) { return FailAt(Peek(), format, what); }
    bool FailAt(const SFxToken& at, const char* format, std::string_view what = {}) {
        if (m_error.empty()) {
            // A default string_view has a null data pointer, which %.*s is not given even with a
            // length of zero.
            if (what.data() == nullptr) what = std::string_view("");
            char message[256];
            std::snprintf(message, sizeof(message), format, static_cast<int>(std::min<size_t>(what.size(), 200)),
                          what.data());
            char line[512];
            std::snprintf(line, sizeof(line), "%.*s(%d): error: %s", static_cast<int>(std::min<size_t>(at.file.size(), 200)),
                          at.file.data(), at.line, message);
            m_error = line;
        }
        return false;
    }
    // Builds a format naming the wanted character, with %% keeping one %.*s for the offending
    // token: Expect(';') before a '}' reports "';' expected before '}'", and at the end of the
    // tokens "end of file" takes the token's place.
    bool Expect(char c) {
        if (Accept(c)) return true;
        const char wanted[2] = {c, 0};
        char format[64];
        std::snprintf(format, sizeof(format), "'%s' expected before '%%.*s'", wanted);
        return Fail(format, AtEnd() ? std::string_view("end of file") : Peek().text);
    }
    // On success the identifier is consumed and copied into *out; on failure nothing is consumed.
    bool ExpectIdentifier(std::string* out) {
        if (Peek().kind != EFxToken::Identifier) {
            return Fail("name expected before '%.*s'", AtEnd() ? std::string_view("end of file") : Peek().text);
        }
        *out = std::string(Next().text);
        return true;
    }

    // An untyped `sampler` is whatever its lookups make it: texCUBE makes it a cube sampler,
    // tex3D a volume sampler; tex1D and tex2D read it as the 2D sampler it is declared as.
    void FindSamplerUses() {
        // Looks at every Identifier '(' Identifier triple in the file, whatever scope it is in,
        // and matches the call by prefix, so texCUBElod and tex3Dproj count too: texCUBE(EnvMap,
        // n) records EnvMap as a cube sampler.
        for (size_t i = 0; i + 2 < m_tokens.size(); ++i) {
            const SFxToken& call = m_tokens[i];
            const SFxToken& open = m_tokens[i + 1];
            if (call.kind != EFxToken::Identifier || open.kind != EFxToken::Punct || open.text[0] != '(' ||
                m_tokens[i + 2].kind != EFxToken::Identifier) {
                continue;
            }
            const char* hlsl = call.text.substr(0, 7) == "texCUBE" ? "samplerCUBE"
                               : call.text.substr(0, 5) == "tex3D" ? "sampler3D"
                                                                    : nullptr;
            if (hlsl) m_samplerUses.emplace_back(std::string(m_tokens[i + 2].text), hlsl);
        }
    }

    // The first recorded lookup of a name decides; a sampler never found in a texCUBE or tex3D
    // call stays sampler2D.
    const char* UntypedSamplerHlsl(const std::string& name) const {
        for (const auto& [sampler, hlsl] : m_samplerUses) {
            if (sampler == name) return hlsl;
        }
        return "sampler2D";
    }

    // Copies the source up to `from`, then `replacement`, then only the line breaks of
    // [from, to) so that later lines keep their numbers.
    void Replace(size_t from, size_t to, const std::string& replacement) {
        m_out.append(m_text.substr(m_copied, from - m_copied));
        m_out.append(replacement);
        for (size_t i = from; i < to; ++i) {
            if (m_text[i] == '\n') m_out.push_back('\n');
        }
        m_copied = to;
    }

    // Skips a balanced {...}, (...) or [...] group starting at the current token.
    bool SkipGroup() {
        // The current token must be the opening bracket. Only that bracket kind is counted, so in
        // { ( } the parenthesis is ignored, and any opener other than '{' or '(' is closed by ']'.
        // The cursor ends just after the matching closer, or the call fails with "unbalanced" at
        // the end of the tokens.
        const char open = Peek().text[0];
        const char close = open == '{' ? '}' : open == '(' ? ')' : ']';
        int depth = 0;
        do {
            if (AtEnd()) return Fail("unbalanced '%.*s'", std::string_view(&open, 1));
            if (IsPunct(open)) ++depth;
            else if (IsPunct(close)) --depth;
            Next();
        } while (depth > 0);
        return true;
    }

    // Consumes tokens through the next c at this nesting level, stepping over bracket groups, so a
    // ';' inside braces or a parameter list does not end the statement. With no c left, it reports
    // c as expected before the end of file.
    bool SkipTo(char c) {
        while (!IsPunct(c)) {
            if (AtEnd()) return Expect(c);
            if (IsPunct('{') || IsPunct('(') || IsPunct('[')) {
                if (!SkipGroup()) return false;
            } else {
                Next();
            }
        }
        Next();
        return true;
    }

    // Dispatches on the first identifier of each top-level statement, with stray semicolons
    // allowed between statements. Only technique and technique9 blocks are parsed; the Direct3D 10
    // and 11 forms are blanked and remembered only for the error below.
    bool ParseFile() {
        const SFxToken* laterTechnique = nullptr;   // the first technique10 or technique11 block
        while (!AtEnd()) {
            if (Accept(';')) continue;
            const SFxToken& token = Peek();
            if (token.kind != EFxToken::Identifier) return Fail("unexpected '%.*s'", token.text);
            if (token.text == "technique" || token.text == "technique9") {
                if (!ParseTechnique()) return false;
            } else if (token.text == "technique10" || token.text == "technique11") {
                if (!laterTechnique) laterTechnique = &token;
                if (!SkipBlock()) return false;
            } else if (IsD3D10StateObject(token.text) || IsD3D10ShaderVariable()) {
                if (!SkipBlock()) return false;
            } else if (token.text == "struct") {
                Next();
                while (!IsPunct('{')) {
                    if (AtEnd()) return Expect('{');
                    Next();
                }
                if (!SkipGroup() || !SkipTo(';')) return false;
            } else if (token.text == "typedef") {
                if (!SkipTo(';')) return false;
            } else if (!ParseDeclaration()) {
                return false;
            }
        }
        // A file whose only techniques are technique10 or technique11 fails at the first of them;
        // a file with no technique at all is accepted.
        if (m_desc->techniques.empty() && laterTechnique) {
            return FailAt(*laterTechnique, "'%.*s' is not a Direct3D 9 technique, and the file has no other",
                          laterTechnique->text);
        }
        return true;
    }

    // Statements of these types are blanked whole by SkipBlock.
    static bool IsD3D10StateObject(std::string_view type) {
        return type == "BlendState" || type == "DepthStencilState" || type == "RasterizerState" ||
               type == "SamplerState" || type == "SamplerComparisonState";
    }

    // A shader variable of Direct3D 10 at the current token: a geometry shader, or one made by
    // CompileShader or ConstructGSWithSO.
    bool IsD3D10ShaderVariable() const {
        const std::string_view type = Peek().text;
        if (EqualsNoCase(type, "GeometryShader")) return true;
        if (!EqualsNoCase(type, "VertexShader") && !EqualsNoCase(type, "PixelShader")) return false;
        // Type names compare ignoring case, and the scan runs to the statement's first ';' at any
        // depth: "VertexShader vs = CompileShader(vs_4_0, VS());" is a Direct3D 10 variable, while
        // "VertexShader vs = compile vs_2_0 VS();" is parsed as a parameter.
        for (size_t ahead = 1; Peek(ahead).kind != EFxToken::End && !IsPunct(';', ahead); ++ahead) {
            if (Peek(ahead).text == "CompileShader" || Peek(ahead).text == "ConstructGSWithSO") return true;
        }
        return false;
    }

    // Passes over a declaration that Direct3D 9 effects ignore, up to its closing brace (and a
    // ';' after it) or its ';', blanking it in the compiler's text.
    bool SkipBlock() {
        // The blanked range starts at this token and ends at the last one consumed, so a ';' after
        // the closing brace is blanked too.
        const size_t start = Peek().offset;
        // The head is stepped over up to the body or the ';'; an annotation list ends at its first
        // '>' token.
        while (!IsPunct('{') && !IsPunct(';')) {
            if (AtEnd()) return Expect('{');
            if (IsPunct('(') || IsPunct('[')) {
                if (!SkipGroup()) return false;
            } else if (IsPunct('<')) {
                // Annotations, whose values end in ';' of their own.
                while (!Accept('>')) {
                    if (AtEnd()) return Expect('>');
                    Next();
                }
            } else {
                Next();
            }
        }
        if (IsPunct('{')) {
            if (!SkipGroup()) return false;
            Accept(';');
        } else {
            Next();
        }
        // At least one token was consumed here, so m_tokens[m_pos - 1] is the last token of the
        // block.
        Replace(start, m_tokens[m_pos - 1].endOffset, "");
        return true;
    }

    // matrix<type, R, C> or vector<type, N>: the element type and whole-number sizes 1 to 4.
    bool ParseTemplateType(bool isMatrix, STypeInfo* info, std::string* typeName) {
        // The cursor is on '<'. Example: "matrix<float, 3, 4>" sets type float, rows 3 and columns
        // 4, and appends "<float, 3, 4>" to the type name, so the compiler's text keeps the
        // template form; "vector<int, 2>" sets 2 columns. The class stays what NumericType gave
        // the bare name.
        const size_t from = Peek().offset;
        Next();   // '<'
        STypeInfo element;
        if (Peek().kind != EFxToken::Identifier || !NumericType(Peek().text, &element) ||
            element.paramClass != D3DXPC_SCALAR) {
            return Fail("scalar type expected before '%.*s'", Peek().text);
        }
        Next();
        UINT sizes[2] = {1, 1};
        for (int i = 0; i < (isMatrix ? 2 : 1); ++i) {
            if (!Expect(',')) return false;
            // Sizes must be number tokens, so a named constant is refused here, and a fractional
            // size such as 2.5 fails the floor test.
            const double size = Peek().kind == EFxToken::Number ? ParseNumber(Peek().text) : 0.0;
            if (!(size >= 1.0 && size <= 4.0 && size == std::floor(size))) {
                return Fail("size 1 to 4 expected before '%.*s'", Peek().text);
            }
            Next();
            sizes[i] = static_cast<UINT>(size);
        }
        if (!Expect('>')) return false;
        info->type = element.type;
        if (isMatrix) {
            info->rows = sizes[0];
            info->columns = sizes[1];
        } else {
            info->columns = sizes[0];
        }
        *typeName += std::string(m_text.substr(from, m_tokens[m_pos - 1].endOffset - from));
        return true;
    }

    // Names of constants for the expressions evaluated while parsing.
    bool EvaluateConstant(const SFxExpr& expr, std::vector<double>* values) const {
        // Names resolve only against m_desc->constants, so a constant counts only once its own
        // declaration has been parsed.
        return FxEvaluate(
            expr,
            [this](const std::string& name, int element, std::vector<double>* out) {
                return FxResolveConstant(m_desc->constants, name, element, out);
            },
            values);
    }

    // A whole number from `low` to `high`, written as a constant expression.
    bool ParseCount(double low, double high, double* count) {
        // Only a syntax error from ParseExpr sets a message; a value that does not fold or is out
        // of range returns false silently for the caller to report. Example: with N holding 26, [N
        // * 2] gives 52, within 1 to MAX_ELEMENTS.
        SFxExpr size;
        std::vector<double> value;
        if (!ParseExpr(&size)) return false;
        if (!EvaluateConstant(size, &value) || value.size() != 1 || !(value[0] >= low && value[0] <= high) ||
            value[0] != std::floor(value[0])) {
            return false;
        }
        *count = value[0];
        return true;
    }

    // Numeric constants ("static const int N = 26;", "static const float4x4 Ident = {...};")
    // are remembered for later array sizes and values; their text, and anything else static,
    // goes to the compiler untouched.
    bool ParseStatic(const STypeInfo& info, bool isConst) {
        // A trial parse: each declarator must be a name, an optional size, '=' and a value that
        // folds to exactly one value per component, e.g. "static const float4 C[] =
        // {1,2,3,4,5,6,7,8};" becomes C with 2 elements. At the first thing that does not fit, the
        // statement falls back to being skipped; either way its text is never replaced.
        const size_t resume = m_pos;
        const size_t constantCount = m_desc->constants.size();
        if (isConst && IsNumericType(info.type) && info.paramClass != D3DXPC_OBJECT) {
            // Components per element: 16 for float4x4, 1 for a scalar.
            const size_t perElement = size_t(info.rows) * info.columns;
            for (;;) {
                if (Peek().kind != EFxToken::Identifier) break;
                SFxConstant constant;
                constant.name = std::string(Next().text);
                bool isUnsized = false;
                if (Accept('[')) {
                    double count = 0;
                    isUnsized = IsPunct(']');
                    if (!isUnsized && !ParseCount(1, MAX_ELEMENTS, &count)) break;
                    constant.elements = static_cast<UINT>(count);
                    if (!Accept(']')) break;
                }
                SFxExpr value;
                if (!Accept('=') || !ParseExpr(&value) || !EvaluateConstant(value, &constant.values)) break;
                // An unsized array takes its element count from the values when they divide
                // evenly: 12 values of float3 give 4 elements, while 10 leave the count at zero
                // and fail the check below.
                if (isUnsized && constant.values.size() % perElement == 0 &&
                    constant.values.size() / perElement <= MAX_ELEMENTS) {
                    constant.elements = static_cast<UINT>(constant.values.size() / perElement);
                }
                const size_t count = perElement * std::max<size_t>(1, constant.elements);
                // A single value fills every component, as HLSL initialises a vector from a scalar.
                if (constant.values.size() == 1 && !constant.elements) {
                    constant.values.assign(count, constant.values[0]);
                }
                // The value count must now match: "float3 V = 0.5" was spread to three values
                // above, but an array given one value, as in "float3 V[2] = 1", has 1 value where
                // 6 are needed and falls back.
                if (constant.values.size() != count) break;
                m_desc->constants.push_back(std::move(constant));
                if (Accept(',')) continue;
                if (Accept(';')) return true;
                break;
            }
        }
        // Not a plain constant after all: leave it to the shader compiler.
        m_desc->constants.resize(constantCount);
        m_pos = resume;
        // An error recorded during the attempt is cleared, since FailAt keeps only the first
        // message and a stale one would be reported for a later failure.
        m_error.clear();
        return SkipTo(';');
    }

    // Qualifiers may come in any order; row_major and column_major are also kept as text to put
    // back before the type in the rewritten declaration. A name followed by '(' makes a function
    // whatever its return type, so functions returning a structure are found too.
    bool ParseDeclaration() {
        const size_t start = Peek().offset;
        bool isShared = false;
        bool isStatic = false;
        bool isConst = false;
        bool isRowMajor = false;
        std::string packing;
        for (;;) {
            if (IsWord("shared")) isShared = true;
            else if (IsWord("static")) isStatic = true;
            else if (IsWord("const")) isConst = true;
            else if (IsWord("row_major")) { isRowMajor = true; packing = "row_major "; }
            else if (IsWord("column_major")) packing = "column_major ";
            else if (!IsWord("uniform") && !IsWord("extern") && !IsWord("volatile") && !IsWord("inline") &&
                     !IsWord("precise")) break;
            Next();
        }
        if (Peek().kind != EFxToken::Identifier) return Fail("unexpected '%.*s'", Peek().text);
        const SFxToken typeToken = Next();
        std::string typeName(typeToken.text);
        STypeInfo info;
        // known is false for structure types; lowercase matrix and vector followed by a <...> list
        // are then refined by ParseTemplateType.
        bool known = NumericType(typeToken.text, &info) || ObjectType(typeToken.text, &info);
        if ((typeToken.text == "matrix" || typeToken.text == "vector") && IsPunct('<') &&
            !ParseTemplateType(typeToken.text == "matrix", &info, &typeName)) {
            return false;
        }
        if (Peek().kind != EFxToken::Identifier) return Fail("name expected before '%.*s'", Peek().text);
        if (IsPunct('(', 1)) {
            // A function: its text goes to the compiler unchanged.
            const std::string name(Next().text);
            if (!SkipGroup()) return false;
            // Skips a semantic such as ": COLOR" between the parameter list and the body; a
            // prototype ending in ';' records no name, and only a function with a body does.
            while (!IsPunct('{') && !IsPunct(';')) {
                if (AtEnd()) return Expect('{');
                Next();
            }
            if (IsPunct(';')) {
                Next();
                return true;
            }
            m_desc->functions.push_back(name);
            return SkipGroup();
        }
        // Static declarations never become effect parameters.
        if (isStatic) return ParseStatic(info, isConst);
        if (!known) {
            // Globals of structure type are not effect parameters.
            return SkipTo(';');
        }
        // Only row_major changes the class; column_major or no qualifier leaves a matrix
        // column-major, and vectors and scalars are unaffected.
        if (info.paramClass == D3DXPC_MATRIX_COLUMNS && isRowMajor) info.paramClass = D3DXPC_MATRIX_ROWS;

        std::string declarations;
        for (;;) {
            SFxParameter param;
            // Each declarator of a comma list becomes its own parameter, sharing the type and
            // qualifiers and taking the line of its name.
            param.line = Peek().line;
            param.typeName = typeName;
            param.type = info.type;
            param.paramClass = info.paramClass;
            param.rows = info.rows;
            param.columns = info.columns;
            param.isShared = isShared;
            if (!ExpectIdentifier(&param.name)) return false;
            bool isUnsized = false;
            if (Accept('[')) {
                double count = 0;
                if (IsPunct(']')) {
                    isUnsized = true;   // sized by its initial value
                } else if (!ParseCount(1, MAX_ELEMENTS, &count)) {
                    return Fail("bad array size for '%.*s'", param.name);
                }
                param.elements = static_cast<UINT>(count);
                if (!Expect(']')) return false;
            }
            // Any number of ': ...' clauses may follow. Only a sampler register, s followed by one
            // to three digits, is kept: register(s3) sets samplerRegister to 3, while register(c4)
            // is stepped over. Other clauses are semantics, and the last one written is kept.
            while (Accept(':')) {
                if (IsWord("register")) {
                    Next();
                    if (!IsPunct('(')) return Expect('(');
                    const std::string_view reg = Peek(1).text;
                    if (Peek(1).kind == EFxToken::Identifier && reg.size() > 1 && reg.size() < 5 &&
                        (reg[0] == 's' || reg[0] == 'S') &&
                        std::all_of(reg.begin() + 1, reg.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                        param.samplerRegister = std::atoi(std::string(reg.substr(1)).c_str());
                    }
                    if (!SkipGroup()) return false;
                } else if (!ExpectIdentifier(&param.semantic)) {
                    return false;
                }
            }
            if (IsPunct('<') && !ParseAnnotations(&param.annotations)) return false;
            if (Accept('=') && !ParseInitializer(&param)) return false;
            // Example: "VertexShader vs[] = { compile vs_2_0 A(), compile vs_2_0 B() };" takes 2
            // elements from its list; a sized array must list exactly its size, and a plain
            // variable exactly one shader.
            if (!param.shaders.empty()) {
                // As many shaders as elements (one for a variable that is not an array).
                if (isUnsized) param.elements = static_cast<UINT>(param.shaders.size());
                if (param.shaders.size() != std::max<size_t>(1, param.elements)) {
                    return Fail("wrong number of shaders for '%.*s'", param.name);
                }
            } else if (isUnsized && !SizeFromInitial(&param)) {
                return Fail("bad array size for '%.*s'", param.name);
            }
            // Names are checked against parameters only, including earlier declarators of this
            // statement, not against constants or functions.
            for (const SFxParameter& other : m_desc->parameters) {
                if (other.name == param.name) return Fail("'%.*s' is declared twice", param.name);
            }
            // A non-static const scalar with a single value, e.g. "const float Scale = 2;", is
            // also recorded as a constant, so later sizes and values can name it.
            if (isConst && param.paramClass == D3DXPC_SCALAR && IsNumericType(param.type) && !param.elements &&
                param.initial.size() == 1) {
                m_desc->constants.push_back(SFxConstant{param.name, param.initial, 0});
            }
            // Rewritten declarations keep only the type and name: an untyped sampler becomes the
            // type its lookups gave it, and textures, strings and shaders get nothing. Semantics,
            // annotations and initial values are dropped from the text, while the values stay in
            // the parameter. Example: "row_major float4x4 Bones[N] : WORLD;" with N holding 26
            // becomes "row_major float4x4 Bones[26]; ".
            if (info.samplerHlsl) {
                const char* hlsl = info.type == D3DXPT_SAMPLER ? UntypedSamplerHlsl(param.name) : info.samplerHlsl;
                declarations += std::string(hlsl) + " " + param.name + "; ";
            } else if (info.paramClass != D3DXPC_OBJECT) {
                declarations += packing + typeName + " " + param.name;
                if (param.elements) declarations += "[" + std::to_string(param.elements) + "]";
                declarations += "; ";
            }
            m_desc->parameters.push_back(std::move(param));
            if (Accept(',')) continue;
            if (!Expect(';')) return false;
            break;
        }
        // The whole statement, qualifiers included, becomes the joined declarations on one line,
        // followed by the statement's own line breaks.
        Replace(start, m_tokens[m_pos - 1].endOffset, declarations);
        return true;
    }

    // An unsized array takes as many elements as its initial value fills.
    static bool SizeFromInitial(SFxParameter* param) {
        // Example: "float4 Colors[] = {1,0,0,1, 0,1,0,1};" has 8 values of 4 components, so 2
        // elements. No initial value, a remainder, or more than MAX_ELEMENTS elements fails.
        const size_t perElement = size_t(param->rows) * param->columns;
        if (!IsNumericType(param->type) || param->initial.empty() || param->initial.size() % perElement != 0) {
            return false;
        }
        const size_t count = param->initial.size() / perElement;
        if (count > MAX_ELEMENTS) return false;
        param->elements = static_cast<UINT>(count);
        return true;
    }

    bool ParseInitializer(SFxParameter* param) {
        // Shader variables take one compile, asm or NULL shader, or a braced list of them for an
        // array; a plain value is refused. A trailing comma before '}' is accepted, and without
        // braces the loop runs once.
        if (param->type == D3DXPT_VERTEXSHADER || param->type == D3DXPT_PIXELSHADER) {
            // One shader, or a list of them for an array.
            const bool isList = Accept('{');
            while (!isList || !Accept('}')) {
                if (AtEnd()) return Expect('}');
                SFxAssignment shader;
                shader.line = Peek().line;
                if (!ParseShader(&shader)) return false;
                if (shader.kind == SFxAssignment::EKind::Value) {
                    return Fail("shader expected for '%.*s'", param->name);
                }
                param->shaders.push_back(std::move(shader));
                if (!isList) break;
                if (!IsPunct('}') && !Expect(',')) return false;
            }
            return true;
        }
        // Relies on the five sampler types running consecutively in D3DXPARAMETER_TYPE, from
        // D3DXPT_SAMPLER to D3DXPT_SAMPLERCUBE. Each state inside sampler_state { ... } is read
        // like a pass state, e.g. "MinFilter = Linear;" or "Texture = <Tex>;".
        if (param->type >= D3DXPT_SAMPLER && param->type <= D3DXPT_SAMPLERCUBE) {
            if (!IsWord("sampler_state")) return Fail("sampler_state expected for '%.*s'", param->name);
            Next();
            if (!Expect('{')) return false;
            while (!Accept('}')) {
                if (AtEnd()) return Expect('}');
                SFxAssignment assignment;
                if (!ParseAssignment(&assignment)) return false;
                param->samplerStates.push_back(std::move(assignment));
            }
            return true;
        }
        // The text holds adjacent literals joined by ParseString.
        if (param->type == D3DXPT_STRING) {
            if (Peek().kind != EFxToken::String) return Fail("string expected for '%.*s'", param->name);
            param->initialText = ParseString();
            param->hasInitial = true;
            return true;
        }
        if (param->paramClass == D3DXPC_OBJECT) {
            // A texture's initial value (a file name or an expression) names nothing we can
            // load: skip it.
            if (Peek().kind == EFxToken::String) {
                ParseString();
                return true;
            }
            SFxExpr ignored;
            return ParseExpr(&ignored);
        }
        // Other numeric parameters need a value that folds from numbers and constants, e.g.
        // float4(1, 0, 0, 1) gives {1, 0, 0, 1}; the count of values is not checked against the
        // type here.
        SFxExpr value;
        if (!ParseExpr(&value)) return false;
        if (!EvaluateConstant(value, &param->initial)) {
            return Fail("initial value of '%.*s' is not a constant", param->name);
        }
        param->hasInitial = true;
        return true;
    }

    // A string, continued by the strings written right after it, as C joins them (editors'
    // scripts spread one annotation over many lines that way).
    std::string ParseString() {
        // The current token must be a string; literals are appended one after another with nothing
        // between them.
        std::string text(Next().text);
        while (Peek().kind == EFxToken::String) text += Next().text;
        return text;
    }

    // The cursor is on '<'. Each annotation is a type name, a name, '=' and a string or
    // expression, then ';'. A type name that is neither numeric nor an object leaves
    // annotation.type at its default, and a value that does not fold is not an error, because the
    // evaluation's result is ignored.
    bool ParseAnnotations(std::vector<SFxAnnotation>* annotations) {
        Next();   // '<'
        while (!Accept('>')) {
            if (AtEnd()) return Expect('>');
            SFxAnnotation annotation;
            std::string typeName;
            if (!ExpectIdentifier(&typeName)) return false;
            STypeInfo info;
            if (NumericType(typeName, &info) || ObjectType(typeName, &info)) annotation.type = info.type;
            if (!ExpectIdentifier(&annotation.name)) return false;
            if (!Expect('=')) return false;
            if (Peek().kind == EFxToken::String) {
                annotation.text = ParseString();
            } else {
                SFxExpr value;
                if (!ParseExpr(&value)) return false;
                EvaluateConstant(value, &annotation.values);
            }
            if (!Expect(';')) return false;
            annotations->push_back(std::move(annotation));
        }
        return true;
    }

    // The names and annotation lists of the technique and of each pass are optional, and a pass
    // holds only state assignments. The whole technique is then blanked from the compiler's text,
    // keeping its line breaks.
    bool ParseTechnique() {
        const size_t start = Peek().offset;
        Next();
        SFxTechnique technique;
        if (Peek().kind == EFxToken::Identifier) technique.name = std::string(Next().text);
        if (IsPunct('<') && !ParseAnnotations(&technique.annotations)) return false;
        if (!Expect('{')) return false;
        while (!Accept('}')) {
            if (AtEnd()) return Expect('}');
            if (!IsWord("pass")) return Fail("'pass' expected before '%.*s'", Peek().text);
            Next();
            SFxPass pass;
            if (Peek().kind == EFxToken::Identifier) pass.name = std::string(Next().text);
            if (IsPunct('<') && !ParseAnnotations(&pass.annotations)) return false;
            if (!Expect('{')) return false;
            while (!Accept('}')) {
                if (AtEnd()) return Expect('}');
                SFxAssignment assignment;
                if (!ParseAssignment(&assignment)) return false;
                pass.assignments.push_back(std::move(assignment));
            }
            technique.passes.push_back(std::move(pass));
        }
        m_desc->techniques.push_back(std::move(technique));
        Replace(start, m_tokens[m_pos - 1].endOffset, "");
        return true;
    }

    // A pass or sampler state: a name, an optional index from 0 to 255 such as Texture[1], '=' and
    // a shader or value, then ';'.
    bool ParseAssignment(SFxAssignment* assignment) {
        assignment->line = Peek().line;
        if (!ExpectIdentifier(&assignment->state)) return false;
        if (Accept('[')) {
            double index = 0;
            if (!ParseCount(0, 255, &index)) return Fail("bad index for '%.*s'", assignment->state);
            assignment->index = static_cast<int>(index);
            if (!Expect(']')) return false;
        }
        if (!Expect('=')) return false;
        return ParseShader(assignment) && Expect(';');
    }

    // A `compile` statement, an assembly shader, NULL or a value.
    bool ParseShader(SFxAssignment* assignment) {
        // Arguments are kept as source text, split at commas outside parentheses and braces:
        // "compile vs_2_0 VS(2, float2(1, 0))" gives profile vs_2_0, function VS and the arguments
        // "2" and "float2(1, 0)". The final Next consumes the closing parenthesis.
        if (IsWord("compile")) {
            Next();
            assignment->kind = SFxAssignment::EKind::Compile;
            if (!ExpectIdentifier(&assignment->profile)) return false;
            if (!ExpectIdentifier(&assignment->function)) return false;
            if (!Expect('(')) return false;
            while (!IsPunct(')')) {
                if (AtEnd()) return Expect(')');
                const size_t from = Peek().offset;
                int depth = 0;
                while (!(depth == 0 && (IsPunct(',') || IsPunct(')')))) {
                    if (AtEnd()) return Expect(')');
                    if (IsPunct('(') || IsPunct('{')) ++depth;
                    if (IsPunct(')') || IsPunct('}')) --depth;
                    Next();
                }
                assignment->args.emplace_back(m_text.substr(from, m_tokens[m_pos - 1].endOffset - from));
                Accept(',');
            }
            Next();
            return true;
        }
        // The assembly text is stepped over and not kept; only the kind is recorded.
        if (IsWord("asm")) {
            Next();
            assignment->kind = SFxAssignment::EKind::Asm;
            if (!IsPunct('{')) return Expect('{');
            return SkipGroup();
        }
        // NULL counts only when the assignment or list ends right after it; otherwise it is parsed
        // as a name.
        if ((IsWord("NULL") || IsWord("null")) && (IsPunct(';', 1) || IsPunct(',', 1) || IsPunct('}', 1))) {
            Next();
            assignment->kind = SFxAssignment::EKind::Null;
            return true;
        }
        return ParseExpr(&assignment->value);
    }

    bool ParseExpr(SFxExpr* expr) {
        int depth = 0;
        return ParseBinary(expr, 0, &depth);
    }

    // Every Parse function below reports the depth of the tree it built in *depth, so that no
    // tree grows deeper than MAX_DEPTH: not by nesting, nor by a long chain of operators
    // (each operator adds a level above its left operand).
    // Levels: 0 '|', 1 '+' '-', 2 '*' '/'.
    bool ParseBinary(SFxExpr* expr, int level, int* depth) {
        // Levels call upward so that higher levels bind tighter, and each loop makes operators
        // left-associative: 1 - 2 - 3 is (1 - 2) - 3. Depth example: 1 + 2 + 3 has depth 2 after
        // the first '+' and 3 after the second, so a chain of 200 operators fails.
        if (level == 3) return ParseUnary(expr, depth);
        if (!ParseBinary(expr, level + 1, depth)) return false;
        for (;;) {
            SFxExpr::EOp op;
            if (level == 0 && IsPunct('|')) op = SFxExpr::EOp::BitOr;
            else if (level == 1 && IsPunct('+')) op = SFxExpr::EOp::Add;
            else if (level == 1 && IsPunct('-')) op = SFxExpr::EOp::Subtract;
            else if (level == 2 && IsPunct('*')) op = SFxExpr::EOp::Multiply;
            else if (level == 2 && IsPunct('/')) op = SFxExpr::EOp::Divide;
            else return true;
            Next();
            SFxExpr combined;
            combined.op = op;
            combined.operands.push_back(std::move(*expr));
            combined.operands.emplace_back();
            int right = 0;
            if (!ParseBinary(&combined.operands.back(), level + 1, &right)) return false;
            *depth = std::max(*depth, right) + 1;
            // The format ends in %.*s because FailAt always passes the offending text, which is
            // empty here.
            if (*depth > MAX_DEPTH) return Fail("expression nested too deeply%.*s");
            *expr = std::move(combined);
        }
    }

    bool ParseUnary(SFxExpr* expr, int* depth) {
        // Deep nesting is refused before it can exhaust the stack.
        if (m_depth > MAX_DEPTH) return Fail("expression nested too deeply%.*s");
        // m_depth counts active ParseUnary calls, which every parenthesis, brace list, call and
        // sign passes through; it is restored on failure too, and it limits recursion separately
        // from the tree depth.
        ++m_depth;
        const bool ok = ParseUnaryNested(expr, depth);
        --m_depth;
        return ok;
    }

    bool ParseUnaryNested(SFxExpr* expr, int* depth) {
        // A unary plus adds no node; minus and '!' each wrap their operand and add one level, so
        // -(-x) has depth 3.
        if (Accept('+')) return ParseUnary(expr, depth);
        if (IsPunct('-') || IsPunct('!')) {
            expr->op = IsPunct('-') ? SFxExpr::EOp::Negate : SFxExpr::EOp::Not;
            Next();
            expr->operands.emplace_back();
            if (!ParseUnary(&expr->operands.back(), depth)) return false;
            ++*depth;
            return true;
        }
        return ParsePrimary(expr, depth);
    }

    bool ParseList(char close, SFxExpr* expr, int* depth) {
        // Builds a List node of comma-separated expressions up to close, with a trailing comma
        // allowed; its depth is one above its deepest element, and 1 when it is empty.
        expr->op = SFxExpr::EOp::List;
        *depth = 1;
        while (!Accept(close)) {
            if (AtEnd()) return Expect(close);
            expr->operands.emplace_back();
            int inner = 0;
            if (!ParseBinary(&expr->operands.back(), 0, &inner)) return false;
            *depth = std::max(*depth, inner + 1);
            if (!IsPunct(close) && !Expect(',')) return false;
        }
        return true;
    }

    // A name or an element of it ("Colors[2]"), with the components picked by ".xyz"-style
    // swizzles.
    bool ParseName(SFxExpr* expr, int* depth) {
        // The index may be any expression, folded later; a swizzle is taken only when an
        // identifier follows the '.', as in Colors[2].rgb.
        expr->op = SFxExpr::EOp::Name;
        if (!ExpectIdentifier(&expr->name)) return false;
        if (Accept('[')) {
            expr->op = SFxExpr::EOp::Index;
            expr->operands.emplace_back();
            int inner = 0;
            if (!ParseBinary(&expr->operands.back(), 0, &inner) || !Expect(']')) return false;
            *depth = std::max(*depth, inner + 1);
        }
        if (IsPunct('.') && Peek(1).kind == EFxToken::Identifier) {
            Next();
            expr->swizzle = std::string(Next().text);
        }
        return true;
    }

    bool ParsePrimary(SFxExpr* expr, int* depth) {
        // Forms: a number, <Name> as pass states write texture references with the brackets
        // dropped, a parenthesised expression whose depth passes through, a brace list, a call, or
        // a name.
        const SFxToken& token = Peek();
        *depth = 1;
        if (token.kind == EFxToken::Number) {
            expr->op = SFxExpr::EOp::Number;
            expr->number = ParseNumber(Next().text);
            return true;
        }
        if (IsPunct('<')) {
            Next();
            if (!ParseName(expr, depth)) return false;
            return Expect('>');
        }
        if (IsPunct('(')) {
            Next();
            if (!ParseBinary(expr, 0, depth)) return false;
            return Expect(')');
        }
        if (IsPunct('{')) {
            Next();
            return ParseList('}', expr, depth);
        }
        if (token.kind == EFxToken::Identifier) {
            if (IsPunct('(', 1)) {
                // A constructor such as float4(0, 0, 0, 1), or an intrinsic such as
                // normalize(...): the name stays for the evaluation.
                const std::string name(Next().text);
                Next();
                if (!ParseList(')', expr, depth)) return false;
                // The list is built first, then named: FxEvaluate concatenates a constructor's
                // parts and hands any other name to Intrinsic.
                expr->name = name;
                return true;
            }
            return ParseName(expr, depth);
        }
        return Fail("value expected before '%.*s'", AtEnd() ? std::string_view("end of file") : token.text);
    }

    // Bounds both the tree depth and the ParseUnary recursion.
    static constexpr int MAX_DEPTH = 200;
    // A double, so evaluated sizes compare with it directly; arrays hold 1 to 4096 elements.
    static constexpr double MAX_ELEMENTS = 4096;

    std::string_view m_text;
    SFxEffectDesc* m_desc;
    // Active ParseUnary calls, checked against MAX_DEPTH.
    int m_depth = 0;
    std::vector<SFxToken> m_tokens;
    // Index into m_tokens of the current token, never past the last.
    size_t m_pos = 0;
    std::vector<std::pair<std::string, const char*>> m_samplerUses;   // untyped samplers by lookup
    // The first error, formatted; cleared after a failed trial in ParseStatic.
    std::string m_error;
    // The rewritten text, built by Replace up to m_copied.
    std::string m_out;
    // Offset in m_text up to which m_out has been written or replaced; it only grows.
    size_t m_copied = 0;
};

bool Combine(SFxExpr::EOp op, const std::vector<double>& a, const std::vector<double>& b,
             std::vector<double>* out) {
    // Applies a binary operator component by component, with a one-value side spread across the
    // other: {1, 2, 3} + 10 gives {11, 12, 13}, while sizes 2 and 3 fail, as does an empty side.
    if (a.empty() || b.empty() || (a.size() != b.size() && a.size() != 1 && b.size() != 1)) return false;
    const size_t n = std::max(a.size(), b.size());
    out->resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = a[a.size() == 1 ? 0 : i];
        const double y = b[b.size() == 1 ? 0 : i];
        switch (op) {
            case SFxExpr::EOp::Add: (*out)[i] = x + y; break;
            case SFxExpr::EOp::Subtract: (*out)[i] = x - y; break;
            case SFxExpr::EOp::Multiply: (*out)[i] = x * y; break;
            // Division by zero yields 0 rather than an infinity.
            case SFxExpr::EOp::Divide: (*out)[i] = y == 0.0 ? 0.0 : x / y; break;
            case SFxExpr::EOp::BitOr: {
                // Bitwise or works on 32-bit unsigned integers: fractions are truncated and values
                // outside 0 to 2^32 - 1 count as 0, so 3 | 4 gives 7 and -1 | 4 gives 4.
                auto bits = [](double v) {
                    return v >= 0.0 && v < 4294967296.0 ? static_cast<std::uint32_t>(v) : 0u;
                };
                (*out)[i] = static_cast<double>(bits(x) | bits(y));
                break;
            }
            // Unary, name and list operators are not combined here.
            default: return false;
        }
    }
    return true;
}

// The intrinsics that initial values of effect files call on constants, evaluated as the
// effect compiler folds them; false for any other name or a wrong number of arguments.
bool Intrinsic(const std::string& name, const std::vector<std::vector<double>>& args, std::vector<double>* values) {
    static const struct {
        const char* name;
        double (*apply)(double);
    } elementwise[] = {
        {"abs", [](double x) { return std::fabs(x); }},
        {"sqrt", [](double x) { return std::sqrt(x); }},
        {"sin", [](double x) { return std::sin(x); }},
        {"cos", [](double x) { return std::cos(x); }},
        {"tan", [](double x) { return std::tan(x); }},
        {"exp", [](double x) { return std::exp(x); }},
        {"log", [](double x) { return std::log(x); }},
        {"radians", [](double x) { return x * 3.14159265358979323846 / 180.0; }},
        {"degrees", [](double x) { return x * 180.0 / 3.14159265358979323846; }},
        {"saturate", [](double x) { return std::clamp(x, 0.0, 1.0); }},
    };
    // Element-wise intrinsics take one argument of any size: radians(180) gives pi, and
    // saturate({-1, 0.5, 2}) gives {0, 0.5, 1}. Results are appended, so values must be empty on
    // entry, as FxEvaluate leaves it.
    for (const auto& function : elementwise) {
        if (name != function.name) continue;
        if (args.size() != 1) return false;
        for (double x : args[0]) values->push_back(function.apply(x));
        return true;
    }
    // Example: length({3, 4}) gives {5} and normalize({3, 4}) gives {0.6, 0.8}; a zero vector
    // normalises to zeros instead of dividing by zero.
    if (name == "normalize" || name == "length") {
        if (args.size() != 1 || args[0].empty()) return false;
        double sum = 0.0;
        for (double x : args[0]) sum += x * x;
        const double length = std::sqrt(sum);
        if (name == "length") {
            values->assign(1, length);
        } else {
            for (double x : args[0]) values->push_back(length > 0.0 ? x / length : 0.0);
        }
        return true;
    }
    // Two arguments, spread as in Combine: max({1, 5}, 3) gives {3, 5}.
    if (name == "min" || name == "max" || name == "pow") {
        if (args.size() != 2 || args[0].empty() || args[1].empty() ||
            (args[0].size() != args[1].size() && args[0].size() != 1 && args[1].size() != 1)) {
            return false;
        }
        const size_t n = std::max(args[0].size(), args[1].size());
        for (size_t i = 0; i < n; ++i) {
            const double a = args[0][args[0].size() == 1 ? 0 : i];
            const double b = args[1][args[1].size() == 1 ? 0 : i];
            values->push_back(name == "min" ? std::min(a, b) : name == "max" ? std::max(a, b) : std::pow(a, b));
        }
        return true;
    }
    return false;
}

// Picks the components a swizzle names ("x", "zyx", "rgba"); an empty swizzle keeps them all.
bool Swizzle(const std::string& swizzle, std::vector<double>* values) {
    // Each letter picks an index from 0 to 3 from xyzw or rgba, and the two sets may be mixed. An
    // index past the values fails, so .z of a float2 fails while .xxx of a scalar gives three
    // copies. Example: {1, 2, 3, 4}.zyx is {3, 2, 1}.
    if (swizzle.empty()) return true;
    if (swizzle.size() > 4) return false;
    std::vector<double> picked;
    for (char c : swizzle) {
        const char* const sets[] = {"xyzw", "rgba"};
        size_t index = std::string::npos;
        for (const char* set : sets) {
            if (const char* at = std::strchr(set, c)) index = static_cast<size_t>(at - set);
        }
        if (index == std::string::npos || index >= values->size()) return false;
        picked.push_back((*values)[index]);
    }
    *values = std::move(picked);
    return true;
}

}  // namespace

// The first constant of that name wins. A negative element returns the whole value; otherwise the
// constant must be an array, whose values split evenly by elements: with 2 elements and 8 values,
// element 1 is values 4 to 7. A non-array constant has 0 elements, so any index fails before the
// division.
bool FxResolveConstant(const std::vector<SFxConstant>& constants, const std::string& name, int element,
                       std::vector<double>* values) {
    for (const SFxConstant& constant : constants) {
        if (constant.name != name) continue;
        if (element < 0) {
            *values = constant.values;
            return true;
        }
        if (static_cast<UINT>(element) >= constant.elements) return false;
        const size_t size = constant.values.size() / constant.elements;
        values->assign(constant.values.begin() + static_cast<std::ptrdiff_t>(size * element),
                       constant.values.begin() + static_cast<std::ptrdiff_t>(size * (element + 1)));
        return true;
    }
    return false;
}

// The index must fold to one number from 0 to below 65536, which is truncated: 1.7 reads element
// 1.
bool FxEvaluateIndex(const SFxExpr& index, const FxNameResolver& resolve, int* element) {
    std::vector<double> number;
    if (!FxEvaluate(index, resolve, &number) || number.size() != 1 || !(number[0] >= 0.0 && number[0] < 65536.0)) {
        return false;
    }
    *element = static_cast<int>(number[0]);
    return true;
}

// Folds an expression tree to a flat list of doubles, clearing values first; false when any part
// cannot fold.
bool FxEvaluate(const SFxExpr& expr, const FxNameResolver& resolve, std::vector<double>* values) {
    values->clear();
    switch (expr.op) {
        case SFxExpr::EOp::Number:
            values->push_back(expr.number);
            return true;
        case SFxExpr::EOp::Name:
            // A name is looked up first, so a constant called true would win. With no resolver or
            // no match, only true and false, in any letter case, evaluate, as 1 and 0.
            if (!(resolve && resolve(expr.name, -1, values))) {
                if (!EqualsNoCase(expr.name, "true") && !EqualsNoCase(expr.name, "false")) return false;
                values->assign(1, EqualsNoCase(expr.name, "true") ? 1.0 : 0.0);
            }
            return Swizzle(expr.swizzle, values);
        // An indexed name must resolve as an array element, and the index itself may use
        // constants.
        case SFxExpr::EOp::Index: {
            int element = 0;
            if (expr.operands.size() != 1 || !FxEvaluateIndex(expr.operands[0], resolve, &element)) return false;
            values->clear();
            if (!(resolve && resolve(expr.name, element, values))) return false;
            return Swizzle(expr.swizzle, values);
        }
        case SFxExpr::EOp::Negate:
        case SFxExpr::EOp::Not:
            if (expr.operands.size() != 1 || !FxEvaluate(expr.operands[0], resolve, values)) return false;
            // Not gives 1 for each zero component and 0 for any other.
            for (double& v : *values) v = expr.op == SFxExpr::EOp::Negate ? -v : (v == 0.0 ? 1.0 : 0.0);
            return true;
        case SFxExpr::EOp::List: {
            std::vector<std::vector<double>> parts;
            for (const SFxExpr& operand : expr.operands) {
                parts.emplace_back();
                if (!FxEvaluate(operand, resolve, &parts.back())) return false;
            }
            STypeInfo type;
            // A brace list, or a constructor named by a numeric type, concatenates its parts, so
            // float4(float2(1, 2), 3, 4) gives {1, 2, 3, 4}; the count is not checked against the
            // type.
            if (expr.name.empty() || NumericType(expr.name, &type)) {
                for (const auto& part : parts) values->insert(values->end(), part.begin(), part.end());
                return true;
            }
            return Intrinsic(expr.name, parts, values);
        }
        default: {
            if (expr.operands.size() != 2) return false;
            std::vector<double> a, b;
            if (!FxEvaluate(expr.operands[0], resolve, &a) || !FxEvaluate(expr.operands[1], resolve, &b)) {
                return false;
            }
            return Combine(expr.op, a, b, values);
        }
    }
}

// desc is reset first, so after a failure it holds only what was gathered before the error,
// without rewritten text.
bool CFxParser::Parse(std::string_view text, SFxEffectDesc* desc, std::string* error) {
    *desc = SFxEffectDesc();
    CParser parser(text, desc);
    return parser.Run(error);
}
