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

bool EqualsNoCase(std::string_view a, const char* b) {
    const size_t n = std::char_traits<char>::length(b);
    return a.size() == n && strncasecmp(a.data(), b, n) == 0;
}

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
    D3DXPARAMETER_TYPE type = D3DXPT_VOID;
    D3DXPARAMETER_CLASS paramClass = D3DXPC_SCALAR;
    UINT rows = 1;
    UINT columns = 1;
    const char* samplerHlsl = nullptr;   // the plain HLSL declaration of a sampler type
};

// Numeric names: a base ("float", "half", "int", ...) followed by nothing, N or RxC.
bool NumericType(std::string_view name, STypeInfo* info) {
    static const struct { const char* base; D3DXPARAMETER_TYPE type; } bases[] = {
        {"float", D3DXPT_FLOAT}, {"half", D3DXPT_FLOAT}, {"double", D3DXPT_FLOAT},
        {"int", D3DXPT_INT},     {"uint", D3DXPT_INT},   {"dword", D3DXPT_INT}, {"bool", D3DXPT_BOOL},
    };
    for (const auto& base : bases) {
        const size_t n = std::strlen(base.base);
        if (name.size() < n || name.substr(0, n) != base.base) continue;
        std::string_view rest = name.substr(n);
        info->type = base.type;
        if (rest.empty()) {
            info->paramClass = D3DXPC_SCALAR;
            return true;
        }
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
    if (name == "matrix") {
        info->type = D3DXPT_FLOAT;
        info->paramClass = D3DXPC_MATRIX_COLUMNS;
        info->rows = info->columns = 4;
        return true;
    }
    if (name == "vector") {
        info->type = D3DXPT_FLOAT;
        info->paramClass = D3DXPC_VECTOR;
        info->columns = 4;
        return true;
    }
    return false;
}

bool ObjectType(std::string_view name, STypeInfo* info) {
    static const struct { const char* name; D3DXPARAMETER_TYPE type; const char* hlsl; } objects[] = {
        {"texture", D3DXPT_TEXTURE, nullptr},         {"texture1D", D3DXPT_TEXTURE1D, nullptr},
        {"texture2D", D3DXPT_TEXTURE2D, nullptr},     {"texture3D", D3DXPT_TEXTURE3D, nullptr},
        {"textureCUBE", D3DXPT_TEXTURECUBE, nullptr}, {"sampler", D3DXPT_SAMPLER, "sampler2D"},
        {"sampler1D", D3DXPT_SAMPLER1D, "sampler1D"}, {"sampler2D", D3DXPT_SAMPLER2D, "sampler2D"},
        {"sampler3D", D3DXPT_SAMPLER3D, "sampler3D"}, {"samplerCUBE", D3DXPT_SAMPLERCUBE, "samplerCUBE"},
        {"string", D3DXPT_STRING, nullptr},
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

class CParser {
public:
    CParser(std::string_view text, SFxEffectDesc* desc) : m_text(text), m_desc(desc) {}

    bool Run(std::string* error) {
        if (!CFxParserLexer::Tokenize(m_text, &m_tokens, error)) return false;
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
    const SFxToken& Peek(size_t ahead = 0) const {
        const size_t i = m_pos + ahead;
        return i < m_tokens.size() ? m_tokens[i] : m_tokens.back();
    }
    const SFxToken& Next() {
        const SFxToken& token = Peek();
        if (m_pos + 1 < m_tokens.size()) ++m_pos;
        return token;
    }
    bool AtEnd() const { return Peek().kind == EFxToken::End; }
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
    bool Fail(const char* format, std::string_view what = {}) {
        if (m_error.empty()) {
            char message[256];
            std::snprintf(message, sizeof(message), format, static_cast<int>(what.size()), what.data());
            char line[320];
            std::snprintf(line, sizeof(line), "(%d): error: %s", Peek().line, message);
            m_error = line;
        }
        return false;
    }
    bool Expect(char c) {
        if (Accept(c)) return true;
        const char wanted[2] = {c, 0};
        char format[64];
        std::snprintf(format, sizeof(format), "'%s' expected before '%%.*s'", wanted);
        return Fail(format, AtEnd() ? std::string_view("end of file") : Peek().text);
    }
    bool ExpectIdentifier(std::string* out) {
        if (Peek().kind != EFxToken::Identifier) {
            return Fail("name expected before '%.*s'", AtEnd() ? std::string_view("end of file") : Peek().text);
        }
        *out = std::string(Next().text);
        return true;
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

    bool ParseFile() {
        while (!AtEnd()) {
            if (Accept(';')) continue;
            const SFxToken& token = Peek();
            if (token.kind != EFxToken::Identifier) return Fail("unexpected '%.*s'", token.text);
            if (token.text == "technique" || token.text == "technique9" || token.text == "technique10") {
                if (!ParseTechnique()) return false;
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
        return true;
    }

    bool ParseDeclaration() {
        const size_t start = Peek().offset;
        const size_t startPos = m_pos;
        bool isShared = false;
        bool isStatic = false;
        bool isRowMajor = false;
        std::string packing;
        for (;;) {
            if (IsWord("shared")) isShared = true;
            else if (IsWord("static")) isStatic = true;
            else if (IsWord("row_major")) { isRowMajor = true; packing = "row_major "; }
            else if (IsWord("column_major")) packing = "column_major ";
            else if (!IsWord("uniform") && !IsWord("extern") && !IsWord("const") && !IsWord("volatile") &&
                     !IsWord("inline") && !IsWord("precise")) break;
            Next();
        }
        if (Peek().kind != EFxToken::Identifier) return Fail("unexpected '%.*s'", Peek().text);
        const SFxToken typeToken = Next();
        std::string typeName(typeToken.text);
        STypeInfo info;
        bool known = NumericType(typeToken.text, &info) || ObjectType(typeToken.text, &info);
        if (typeToken.text == "matrix" || typeToken.text == "vector") {
            if (IsPunct('<')) {
                // matrix<float, R, C> / vector<float, N>
                const size_t from = Peek().offset;
                if (!SkipTo('>')) return false;
                typeName += std::string(m_text.substr(from, m_tokens[m_pos - 1].endOffset - from));
                std::vector<std::string_view> parts;
                for (size_t i = startPos; i < m_pos; ++i) {
                    if (m_tokens[i].kind == EFxToken::Number) parts.push_back(m_tokens[i].text);
                }
                if (typeToken.text == "matrix" && parts.size() == 2) {
                    info.rows = static_cast<UINT>(ParseNumber(parts[0]));
                    info.columns = static_cast<UINT>(ParseNumber(parts[1]));
                } else if (typeToken.text == "vector" && parts.size() == 1) {
                    info.columns = static_cast<UINT>(ParseNumber(parts[0]));
                }
            }
        }
        if (Peek().kind != EFxToken::Identifier) return Fail("name expected before '%.*s'", Peek().text);
        if (IsPunct('(', 1)) {
            // A function: its text goes to the compiler unchanged.
            const std::string name(Next().text);
            if (!SkipGroup()) return false;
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
        if (isStatic || !known) {
            // Static variables and globals of structure type are not effect parameters.
            return SkipTo(';');
        }
        if (info.paramClass == D3DXPC_MATRIX_COLUMNS && isRowMajor) info.paramClass = D3DXPC_MATRIX_ROWS;

        std::string declarations;
        for (;;) {
            SFxParameter param;
            param.line = Peek().line;
            param.typeName = typeName;
            param.type = info.type;
            param.paramClass = info.paramClass;
            param.rows = info.rows;
            param.columns = info.columns;
            param.isShared = isShared;
            if (!ExpectIdentifier(&param.name)) return false;
            if (Accept('[')) {
                SFxExpr size;
                std::vector<double> value;
                if (!ParseExpr(&size)) return false;
                if (!FxEvaluate(size, nullptr, &value) || value.size() != 1 || value[0] < 1 || value[0] > 4096) {
                    return Fail("bad array size for '%.*s'", param.name);
                }
                param.elements = static_cast<UINT>(value[0]);
                if (!Expect(']')) return false;
            }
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
            for (const SFxParameter& other : m_desc->parameters) {
                if (other.name == param.name) return Fail("'%.*s' is declared twice", param.name);
            }
            if (info.samplerHlsl) {
                declarations += std::string(info.samplerHlsl) + " " + param.name + "; ";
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
        Replace(start, m_tokens[m_pos - 1].endOffset, declarations);
        return true;
    }

    bool ParseInitializer(SFxParameter* param) {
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
        if (param->type == D3DXPT_STRING) {
            if (Peek().kind != EFxToken::String) return Fail("string expected for '%.*s'", param->name);
            param->initialText = std::string(Next().text);
            param->hasInitial = true;
            return true;
        }
        if (param->paramClass == D3DXPC_OBJECT) {
            // A texture's initial value cannot name anything to load: skip it.
            SFxExpr ignored;
            return ParseExpr(&ignored);
        }
        SFxExpr value;
        if (!ParseExpr(&value)) return false;
        if (!FxEvaluate(value, nullptr, &param->initial)) {
            return Fail("initial value of '%.*s' is not a constant", param->name);
        }
        param->hasInitial = true;
        return true;
    }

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
                annotation.text = std::string(Next().text);
            } else {
                SFxExpr value;
                if (!ParseExpr(&value)) return false;
                FxEvaluate(value, nullptr, &annotation.values);
            }
            if (!Expect(';')) return false;
            annotations->push_back(std::move(annotation));
        }
        return true;
    }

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

    bool ParseAssignment(SFxAssignment* assignment) {
        assignment->line = Peek().line;
        if (!ExpectIdentifier(&assignment->state)) return false;
        if (Accept('[')) {
            if (Peek().kind != EFxToken::Number) return Fail("index expected before '%.*s'", Peek().text);
            const double index = ParseNumber(Next().text);
            if (index < 0 || index > 255) return Fail("bad index for '%.*s'", assignment->state);
            assignment->index = static_cast<int>(index);
            if (!Expect(']')) return false;
        }
        if (!Expect('=')) return false;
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
        } else if (IsWord("asm")) {
            return Fail("assembly shaders are not supported%.*s");
        } else if ((IsWord("NULL") || IsWord("null")) && IsPunct(';', 1)) {
            Next();
            assignment->kind = SFxAssignment::EKind::Null;
        } else if (!ParseExpr(&assignment->value)) {
            return false;
        }
        return Expect(';');
    }

    bool ParseExpr(SFxExpr* expr) { return ParseBinary(expr, 0); }

    // Levels: 0 '|', 1 '+' '-', 2 '*' '/'.
    bool ParseBinary(SFxExpr* expr, int level) {
        if (level == 3) return ParseUnary(expr);
        if (!ParseBinary(expr, level + 1)) return false;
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
            if (!ParseBinary(&combined.operands.back(), level + 1)) return false;
            *expr = std::move(combined);
        }
    }

    bool ParseUnary(SFxExpr* expr) {
        // Deep nesting is refused before it can exhaust the stack.
        if (m_depth > MAX_DEPTH) return Fail("expression nested too deeply%.*s");
        ++m_depth;
        const bool ok = ParseUnaryNested(expr);
        --m_depth;
        return ok;
    }

    bool ParseUnaryNested(SFxExpr* expr) {
        if (Accept('+')) return ParseUnary(expr);
        if (IsPunct('-') || IsPunct('!')) {
            expr->op = IsPunct('-') ? SFxExpr::EOp::Negate : SFxExpr::EOp::Not;
            Next();
            expr->operands.emplace_back();
            return ParseUnary(&expr->operands.back());
        }
        return ParsePrimary(expr);
    }

    bool ParseList(char close, SFxExpr* expr) {
        expr->op = SFxExpr::EOp::List;
        while (!Accept(close)) {
            if (AtEnd()) return Expect(close);
            expr->operands.emplace_back();
            if (!ParseExpr(&expr->operands.back())) return false;
            if (!IsPunct(close) && !Expect(',')) return false;
        }
        return true;
    }

    bool ParsePrimary(SFxExpr* expr) {
        const SFxToken& token = Peek();
        if (token.kind == EFxToken::Number) {
            expr->op = SFxExpr::EOp::Number;
            expr->number = ParseNumber(Next().text);
            return true;
        }
        if (IsPunct('<')) {
            Next();
            expr->op = SFxExpr::EOp::Name;
            if (!ExpectIdentifier(&expr->name)) return false;
            return Expect('>');
        }
        if (IsPunct('(')) {
            Next();
            if (!ParseExpr(expr)) return false;
            return Expect(')');
        }
        if (IsPunct('{')) {
            Next();
            return ParseList('}', expr);
        }
        if (token.kind == EFxToken::Identifier) {
            expr->op = SFxExpr::EOp::Name;
            expr->name = std::string(Next().text);
            if (IsPunct('(')) {
                // A constructor such as float4(0, 0, 0, 1): its components in order.
                Next();
                expr->name.clear();
                return ParseList(')', expr);
            }
            return true;
        }
        return Fail("value expected before '%.*s'", AtEnd() ? std::string_view("end of file") : token.text);
    }

    static constexpr int MAX_DEPTH = 200;

    std::string_view m_text;
    SFxEffectDesc* m_desc;
    int m_depth = 0;
    std::vector<SFxToken> m_tokens;
    size_t m_pos = 0;
    std::string m_error;
    std::string m_out;
    size_t m_copied = 0;
};

bool Combine(SFxExpr::EOp op, const std::vector<double>& a, const std::vector<double>& b,
             std::vector<double>* out) {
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
            case SFxExpr::EOp::Divide: (*out)[i] = y == 0.0 ? 0.0 : x / y; break;
            case SFxExpr::EOp::BitOr: {
                auto bits = [](double v) {
                    return v >= 0.0 && v < 4294967296.0 ? static_cast<std::uint32_t>(v) : 0u;
                };
                (*out)[i] = static_cast<double>(bits(x) | bits(y));
                break;
            }
            default: return false;
        }
    }
    return true;
}

}  // namespace

bool FxEvaluate(const SFxExpr& expr, const FxNameResolver& resolve, std::vector<double>* values) {
    values->clear();
    switch (expr.op) {
        case SFxExpr::EOp::Number:
            values->push_back(expr.number);
            return true;
        case SFxExpr::EOp::Name:
            if (resolve && resolve(expr.name, values)) return true;
            if (EqualsNoCase(expr.name, "true") || EqualsNoCase(expr.name, "false")) {
                values->assign(1, EqualsNoCase(expr.name, "true") ? 1.0 : 0.0);
                return true;
            }
            return false;
        case SFxExpr::EOp::Negate:
        case SFxExpr::EOp::Not:
            if (expr.operands.size() != 1 || !FxEvaluate(expr.operands[0], resolve, values)) return false;
            for (double& v : *values) v = expr.op == SFxExpr::EOp::Negate ? -v : (v == 0.0 ? 1.0 : 0.0);
            return true;
        case SFxExpr::EOp::List:
            for (const SFxExpr& operand : expr.operands) {
                std::vector<double> part;
                if (!FxEvaluate(operand, resolve, &part)) return false;
                values->insert(values->end(), part.begin(), part.end());
            }
            return true;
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

bool CFxParser::Parse(std::string_view text, SFxEffectDesc* desc, std::string* error) {
    *desc = SFxEffectDesc();
    CParser parser(text, desc);
    return parser.Run(error);
}
