#include "Platform/Gfx/HlslCompatibility.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <strings.h>
#include <vector>

#include "Platform/Gfx/FxParserLexer.h"

namespace {

bool IsPunct(const SFxToken& token, char c) { return token.kind == EFxToken::Punct && token.text[0] == c; }

bool IsScalarType(std::string_view type) {
    static const char* const scalars[] = {"float", "half", "double", "int", "uint", "bool", "dword",
                                          "float1", "half1", "double1", "int1", "uint1", "bool1",
                                          "min16float", "min10float", "min16int", "min12int", "min16uint"};
    return std::any_of(std::begin(scalars), std::end(scalars), [&](const char* s) { return type == s; });
}

// One parameter of a user function: does a vector argument need cutting to a scalar?
struct SParamShape {
    bool takesScalar = false;
    bool isOut = false;
};

// The index one past the token that closes the group opened at tokens[open], or tokens.size()
// when it never closes.
size_t CloseOf(const std::vector<SFxToken>& tokens, size_t open) {
    int depth = 0;
    for (size_t i = open; i < tokens.size(); ++i) {
        if (IsPunct(tokens[i], '(') || IsPunct(tokens[i], '[') || IsPunct(tokens[i], '{')) ++depth;
        if (IsPunct(tokens[i], ')') || IsPunct(tokens[i], ']') || IsPunct(tokens[i], '}')) {
            if (--depth == 0) return i + 1;
        }
    }
    return tokens.size();
}

// The token ranges of the comma-separated items between tokens[open] and tokens[close - 1].
std::vector<std::pair<size_t, size_t>> SplitList(const std::vector<SFxToken>& tokens, size_t open, size_t close) {
    std::vector<std::pair<size_t, size_t>> items;
    int depth = 0;
    size_t start = open + 1;
    for (size_t i = open + 1; i + 1 < close; ++i) {
        if (IsPunct(tokens[i], '(') || IsPunct(tokens[i], '[') || IsPunct(tokens[i], '{')) ++depth;
        if (IsPunct(tokens[i], ')') || IsPunct(tokens[i], ']') || IsPunct(tokens[i], '}')) --depth;
        if (depth == 0 && IsPunct(tokens[i], ',')) {
            items.emplace_back(start, i);
            start = i + 1;
        }
    }
    if (close > 0 && start < close - 1) items.emplace_back(start, close - 1);
    return items;
}

// User functions by name with the shape of their parameters. A name defined with differing
// shapes (overloads) maps to nothing: which overload a call means is the compiler's business.
std::map<std::string, std::vector<SParamShape>, std::less<>> FindFunctions(const std::vector<SFxToken>& tokens) {
    std::map<std::string, std::vector<SParamShape>, std::less<>> functions;
    std::vector<std::string> ambiguous;
    int depth = 0;
    for (size_t i = 0; i + 2 < tokens.size(); ++i) {
        if (IsPunct(tokens[i], '{')) ++depth;
        if (IsPunct(tokens[i], '}')) --depth;
        if (depth != 0 || !CFxParserLexer::EndsTypeName(tokens, i) || tokens[i + 1].kind != EFxToken::Identifier ||
            !IsPunct(tokens[i + 2], '(')) {
            continue;
        }
        const size_t close = CloseOf(tokens, i + 2);
        if (close >= tokens.size()) break;
        std::vector<SParamShape> shapes;
        for (const auto& [first, last] : SplitList(tokens, i + 2, close)) {
            SParamShape shape;
            for (size_t k = first; k < last; ++k) {
                if (tokens[k].kind != EFxToken::Identifier) break;
                const std::string_view word = tokens[k].text;
                if (word == "out" || word == "inout") {
                    shape.isOut = true;
                } else if (word != "in" && word != "uniform" && word != "const") {
                    shape.takesScalar = IsScalarType(word);
                    break;
                }
            }
            shapes.push_back(shape);
        }
        const std::string name(tokens[i + 1].text);
        const auto found = functions.find(name);
        if (found == functions.end()) {
            functions.emplace(name, std::move(shapes));
        } else {
            const auto& known = found->second;
            const bool same = known.size() == shapes.size() &&
                              std::equal(known.begin(), known.end(), shapes.begin(), [](const auto& a, const auto& b) {
                                  return a.takesScalar == b.takesScalar && a.isOut == b.isOut;
                              });
            if (!same) ambiguous.push_back(name);
        }
        i = close - 1;
    }
    for (const std::string& name : ambiguous) functions.erase(name);
    return functions;
}

bool IsOperatorChar(const SFxToken& token) {
    return token.kind == EFxToken::Punct && std::strchr("+-*/%<>=!&|^", token.text[0]) != nullptr;
}

// Whether the tokens from tokens[open] (a '[') to its ']' hold nothing or one expression:
// operands (numbers and names, each with calls, indexes and member access after it) joined by
// operators, with parentheses, casts taken as prefixes and ?: as an operator pair.
bool IsArraySize(const std::vector<SFxToken>& tokens, size_t open) {
    bool expectOperand = true;
    int parens = 0;
    int questions = 0;
    size_t i = open + 1;
    if (i < tokens.size() && IsPunct(tokens[i], ']')) return true;   // sized by its initial value
    for (; i < tokens.size() && !(parens == 0 && IsPunct(tokens[i], ']')); ++i) {
        const SFxToken& token = tokens[i];
        if (token.kind == EFxToken::End) return false;
        if (expectOperand) {
            if (IsPunct(token, '(')) {
                if (i + 2 < tokens.size() && tokens[i + 1].kind == EFxToken::Identifier && IsPunct(tokens[i + 2], ')')) {
                    i += 2;   // a cast
                } else {
                    ++parens;
                }
            } else if (token.kind == EFxToken::Number || token.kind == EFxToken::Identifier) {
                expectOperand = false;
                for (;;) {
                    if (i + 1 < tokens.size() && (IsPunct(tokens[i + 1], '(') || IsPunct(tokens[i + 1], '['))) {
                        i = CloseOf(tokens, i + 1) - 1;
                        if (i + 1 >= tokens.size()) return false;
                    } else if (i + 2 < tokens.size() && IsPunct(tokens[i + 1], '.') &&
                               tokens[i + 2].kind == EFxToken::Identifier) {
                        i += 2;
                    } else {
                        break;
                    }
                }
            } else if (!IsPunct(token, '-') && !IsPunct(token, '+') && !IsPunct(token, '!') && !IsPunct(token, '~')) {
                return false;
            }
            continue;
        }
        if (IsPunct(token, ')')) {
            if (--parens < 0) return false;
        } else if (IsPunct(token, '?')) {
            ++questions;
            expectOperand = true;
        } else if (IsPunct(token, ':')) {
            if (--questions < 0) return false;
            expectOperand = true;
        } else if ((IsPunct(token, '+') || IsPunct(token, '-')) && i + 1 < tokens.size() &&
                   tokens[i + 1].text == token.text && tokens[i + 1].offset == token.endOffset &&
                   (i + 2 >= tokens.size() || IsPunct(tokens[i + 2], ']') || IsPunct(tokens[i + 2], ')') ||
                    IsPunct(tokens[i + 2], '?') || IsPunct(tokens[i + 2], ':') || IsOperatorChar(tokens[i + 2]))) {
            ++i;   // a postfix ++ or --: still after an operand
        } else if (IsOperatorChar(token)) {
            // Operators of two characters ("<<", ">=", "&&") come as adjacent tokens.
            while (i + 1 < tokens.size() && IsOperatorChar(tokens[i + 1]) && tokens[i + 1].offset == tokens[i].endOffset) {
                ++i;
            }
            expectOperand = true;
        } else {
            return false;
        }
    }
    return i < tokens.size() && !expectOperand && parens == 0 && questions == 0;
}

// The scalar a one-component vector or 1x1 matrix type stands for ("float1x1" gives
// "float"); empty for any other name.
std::string_view OneComponentBase(std::string_view type) {
    static const char* const bases[] = {"float", "half", "double", "int", "uint", "bool", "dword"};
    for (const char* base : bases) {
        const size_t n = std::strlen(base);
        if (type.size() > n && type.substr(0, n) == base && (type.substr(n) == "1" || type.substr(n) == "1x1")) {
            return type.substr(0, n);
        }
    }
    return {};
}

struct SEdit {
    size_t from;
    size_t to;
    std::string text;
};

// The HLSL type behind one of Direct3D 9's predefined typedefs, which glslang does not know;
// null for any other name.
const char* PredefinedTypedef(std::string_view name) {
    static const struct { const char* name; const char* type; } typedefs[] = {
        {"DWORD", "dword"}, {"FLOAT", "float"}, {"VECTOR", "float4"}, {"MATRIX", "float4x4"},
    };
    for (const auto& entry : typedefs) {
        if (name == entry.name) return entry.type;
    }
    return nullptr;
}

// The elements of a matrix swizzle ("_m02_m12" gives {"_m02", "_m12"}); empty when the name
// is not one.
std::vector<std::string_view> MatrixSwizzle(std::string_view name) {
    std::vector<std::string_view> elements;
    const bool isZeroBased = name.size() >= 2 && name[1] == 'm';
    const size_t width = isZeroBased ? 4 : 3;
    const char low = isZeroBased ? '0' : '1';
    if (name.empty() || name.size() % width != 0) return {};
    for (size_t at = 0; at < name.size(); at += width) {
        const std::string_view element = name.substr(at, width);
        const size_t digits = isZeroBased ? 2 : 1;
        if (element[0] != '_' || (isZeroBased && element[1] != 'm') || element[digits] < low ||
            element[digits] > low + 3 || element[digits + 1] < low || element[digits + 1] > low + 3) {
            return {};
        }
        elements.push_back(element);
    }
    return elements;
}

// The first token of the expression that ends at tokens[last] and is followed by a member
// access: a name, indexed and member-accessed ("g_bones[2].m"); tokens.size() for anything
// else (calls included, whose text may not be repeated).
size_t PostfixStart(const std::vector<SFxToken>& tokens, size_t last) {
    size_t at = last;
    for (;;) {
        while (IsPunct(tokens[at], ']')) {
            int depth = 0;
            for (;; --at) {
                if (IsPunct(tokens[at], ']')) ++depth;
                if (IsPunct(tokens[at], '[')) --depth;
                if (IsPunct(tokens[at], '(') || IsPunct(tokens[at], ')')) return tokens.size();
                if (depth == 0 || at == 0) break;
            }
            if (depth != 0 || at == 0) return tokens.size();
            --at;
        }
        if (tokens[at].kind != EFxToken::Identifier) return tokens.size();
        if (at >= 2 && IsPunct(tokens[at - 1], '.')) {
            at -= 2;
            continue;
        }
        return at;
    }
}

// A vector cast to an array of scalars as the whole initializer of an array declaration,
// "float w[4] = (float[4])In.BlendWeights;", as skinning code of the time unpacks its blend
// weights and indices (glslang refuses to convert a vector to an array): the edits that write
// the initializer as a list of the vector's components, "{ (float)(In.BlendWeights).x, ... }".
// tokens[at] is the cast's element type. The list takes components by swizzle, so a matrix or
// a vector shorter than the array is still refused by the compiler rather than misread. False
// for any other shape, and for a value holding "=" or a step (++, --), which the repeats would
// run again, or a string.
bool ArrayCastEdits(const std::vector<SFxToken>& tokens, size_t at, std::vector<SEdit>* edits) {
    // "= ( T [ N ] )" after the declarator "name [ ... ]".
    if (at < 3 || at + 5 >= tokens.size() || !IsPunct(tokens[at - 1], '(') || !IsPunct(tokens[at - 2], '=') ||
        !IsPunct(tokens[at + 1], '[') || tokens[at + 2].kind != EFxToken::Number || !IsPunct(tokens[at + 3], ']') ||
        !IsPunct(tokens[at + 4], ')') || !IsScalarType(tokens[at].text) || !IsPunct(tokens[at - 3], ']')) {
        return false;
    }
    const std::string_view size = tokens[at + 2].text;
    if (size.size() != 1 || size[0] < '1' || size[0] > '4') return false;
    const int count = size[0] - '0';
    size_t declarator = at - 3;
    for (int depth = 0;; --declarator) {
        if (IsPunct(tokens[declarator], ']')) ++depth;
        if (IsPunct(tokens[declarator], '[') && --depth == 0) break;
        if (declarator == 0) return false;
    }
    if (declarator < 2 || tokens[declarator - 1].kind != EFxToken::Identifier ||
        (tokens[declarator - 2].kind != EFxToken::Identifier && !IsPunct(tokens[declarator - 2], ','))) {
        return false;
    }
    // The value: everything up to the end of the declarator.
    const size_t first = at + 5;
    size_t end = first;
    for (int depth = 0; tokens[end].kind != EFxToken::End; ++end) {
        const SFxToken& token = tokens[end];
        if (IsPunct(token, '(') || IsPunct(token, '[') || IsPunct(token, '{')) ++depth;
        if (IsPunct(token, ')') || IsPunct(token, ']') || IsPunct(token, '}')) {
            if (--depth < 0) return false;
        }
        if (depth == 0 && (IsPunct(token, ';') || IsPunct(token, ','))) break;
        const bool isStep = (IsPunct(token, '+') || IsPunct(token, '-')) && end > first &&
                            tokens[end - 1].text == token.text && tokens[end - 1].endOffset == token.offset;
        if (IsPunct(token, '=') || isStep || token.kind == EFxToken::String) return false;
    }
    if (end == first || tokens[end].kind == EFxToken::End) return false;
    // The value stays where it is for the first component; the others repeat its tokens on its
    // last line (spaced where the source spaces them), so lines keep their numbers and a
    // comment inside the value cannot swallow the list.
    std::string value;
    for (size_t k = first; k < end; ++k) {
        if (k > first && tokens[k].offset != tokens[k - 1].endOffset) value += ' ';
        value += tokens[k].text;
    }
    const std::string element(tokens[at].text);
    std::string rest = ").x";
    for (int c = 1; c < count; ++c) rest += ", (" + element + ")(" + value + ")." + "xyzw"[c];
    edits->push_back({tokens[at - 1].offset, tokens[at + 4].endOffset, "{ (" + element + ")("});
    edits->push_back({tokens[end - 1].endOffset, tokens[end - 1].endOffset, rest + " }"});
    return true;
}

// Functions of our own that stand in for intrinsics glslang takes differently. Each is added
// in front of the source when a call needs it.
struct SHelper {
    const char* intrinsic;
    const char* code;
};
const SHelper HELPERS[] = {
    // modf for every vector size, with a float or an int whole part.
    {"modf",
     "float qrfx_modf(float x, out float i) { return modf(x, i); } "
     "float2 qrfx_modf(float2 x, out float2 i) { return modf(x, i); } "
     "float3 qrfx_modf(float3 x, out float3 i) { return modf(x, i); } "
     "float4 qrfx_modf(float4 x, out float4 i) { return modf(x, i); } "
     "float qrfx_modf(float x, out int i) { float w; float f = modf(x, w); i = (int)w; return f; } "
     "float2 qrfx_modf(float2 x, out int2 i) { float2 w; float2 f = modf(x, w); i = (int2)w; return f; } "
     "float3 qrfx_modf(float3 x, out int3 i) { float3 w; float3 f = modf(x, w); i = (int3)w; return f; } "
     "float4 qrfx_modf(float4 x, out int4 i) { float4 w; float4 f = modf(x, w); i = (int4)w; return f; } "},
    // 1D lookups on the middle row of a texture one texel high.
    {"tex1D",
     "float4 qrfx_tex1D(sampler2D s, float t) { return tex2D(s, float2(t, 0.5)); } "
     "float4 qrfx_tex1D(sampler2D s, float t, float dx, float dy) "
     "{ return tex2Dgrad(s, float2(t, 0.5), float2(dx, 0.0), float2(dy, 0.0)); } "},
    {"tex1Dgrad",
     "float4 qrfx_tex1Dgrad(sampler2D s, float t, float dx, float dy) "
     "{ return tex2Dgrad(s, float2(t, 0.5), float2(dx, 0.0), float2(dy, 0.0)); } "},
    {"tex1Dlod", "float4 qrfx_tex1Dlod(sampler2D s, float4 t) { return tex2Dlod(s, float4(t.x, 0.5, t.zw)); } "},
    {"tex1Dbias", "float4 qrfx_tex1Dbias(sampler2D s, float4 t) { return tex2Dbias(s, float4(t.x, 0.5, t.zw)); } "},
    {"tex1Dproj",
     "float4 qrfx_tex1Dproj(sampler2D s, float4 t) { return tex2Dproj(s, float4(t.x, 0.5 * t.w, t.zw)); } "},
    // glslang crashes on isfinite of a matrix; these take scalars and vectors only (NaN
    // compares false, infinity is above the largest float).
    {"isfinite",
     "bool qrfx_isfinite(float x) { return abs(x) <= 3.402823466e+38; } "
     "bool2 qrfx_isfinite(float2 x) { return abs(x) <= 3.402823466e+38; } "
     "bool3 qrfx_isfinite(float3 x) { return abs(x) <= 3.402823466e+38; } "
     "bool4 qrfx_isfinite(float4 x) { return abs(x) <= 3.402823466e+38; } "},
};

// The parameters of the helpers' scalar arguments, which calls may give vectors.
void AddHelperShapes(std::map<std::string, std::vector<SParamShape>, std::less<>>* functions) {
    const std::vector<SParamShape> oneD = {{false, false}, {true, false}, {true, false}, {true, false}};
    for (const char* name : {"tex1D", "tex1Dgrad"}) functions->emplace(name, oneD);
}

}  // namespace

std::string CHlslCompatibility::Rewrite(const std::string& source) {
    std::vector<SFxToken> tokens;
    if (!CFxParserLexer::Tokenize(source, &tokens, nullptr)) return source;   // the compiler will say why
    auto functions = FindFunctions(tokens);
    std::vector<bool> isHelperUsed(std::size(HELPERS), false);
    for (size_t h = 0; h < std::size(HELPERS); ++h) {
        // A file that defines a function of that name keeps its own.
        isHelperUsed[h] = functions.count(HELPERS[h].intrinsic) != 0;
    }
    const std::vector<bool> isOwn = isHelperUsed;
    AddHelperShapes(&functions);
    std::vector<SEdit> edits;
    int depth = 0;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        const SFxToken& token = tokens[i];
        if (IsPunct(token, '{')) ++depth;
        if (IsPunct(token, '}')) --depth;
        if (token.kind != EFxToken::Identifier) continue;
        if (const std::string_view scalar = OneComponentBase(token.text); !scalar.empty()) {
            edits.push_back({token.offset, token.endOffset, std::string(scalar)});
            continue;
        }
        if (ArrayCastEdits(tokens, i, &edits)) continue;
        if (const char* type = PredefinedTypedef(token.text)) {
            edits.push_back({token.offset, token.endOffset, type});
            continue;
        }
        if (i >= 2 && IsPunct(tokens[i - 1], '.')) {
            const auto elements = MatrixSwizzle(token.text);
            const size_t start = elements.size() > 1 ? PostfixStart(tokens, i - 2) : tokens.size();
            if (start < tokens.size()) {
                const std::string_view matrix =
                    std::string_view(source).substr(tokens[start].offset, tokens[i - 2].endOffset - tokens[start].offset);
                if (matrix.find('\n') == std::string_view::npos) {
                    std::string constructor = "float" + std::to_string(elements.size()) + "(";
                    for (size_t e = 0; e < elements.size(); ++e) {
                        if (e) constructor += ", ";
                        constructor.append(matrix).append(".").append(elements[e]);
                    }
                    edits.push_back({tokens[start].offset, token.endOffset, constructor + ")"});
                }
            }
            continue;
        }
        if (IsPunct(tokens[i + 1], '(')) {
            for (size_t h = 0; h < std::size(HELPERS); ++h) {
                if (token.text == HELPERS[h].intrinsic && !isOwn[h]) {
                    edits.push_back({token.offset, token.endOffset, "qrfx_" + std::string(token.text)});
                    isHelperUsed[h] = true;
                }
            }
        }
        if (i > 0 && IsPunct(tokens[i - 1], ':') && token.text.size() > 9 &&
            strncasecmp(token.text.data() + token.text.size() - 9, "_centroid", 9) == 0) {
            edits.push_back({token.offset, token.endOffset, std::string(token.text.substr(0, token.text.size() - 9))});
            continue;
        }
        const auto function = functions.find(token.text);
        if (function == functions.end() || !IsPunct(tokens[i + 1], '(')) continue;
        // "float g(" (or "vector<float, 3> g(") at the top level declares; everything else calls.
        if (depth == 0 && i > 0 && CFxParserLexer::EndsTypeName(tokens, i - 1)) continue;
        const size_t close = CloseOf(tokens, i + 1);
        if (close >= tokens.size()) continue;
        const auto arguments = SplitList(tokens, i + 1, close);
        for (size_t a = 0; a < arguments.size() && a < function->second.size(); ++a) {
            const SParamShape& shape = function->second[a];
            if (!shape.takesScalar || shape.isOut) continue;
            // (x).x is x itself for a scalar and its first component for a vector.
            edits.push_back({tokens[arguments[a].first].offset, tokens[arguments[a].first].offset, "("});
            edits.push_back({tokens[arguments[a].second - 1].endOffset, tokens[arguments[a].second - 1].endOffset, ").x"});
        }
    }
    if (edits.empty()) return source;
    std::string helpers;
    for (size_t h = 0; h < std::size(HELPERS); ++h) {
        if (isHelperUsed[h] && !isOwn[h]) helpers += HELPERS[h].code;
    }
    // From the end backwards; where an insertion and a replacement start together, the
    // replacement first, so that the insertion lands in front of the new text.
    std::stable_sort(edits.begin(), edits.end(), [](const SEdit& a, const SEdit& b) {
        return a.from != b.from ? a.from > b.from : a.to - a.from > b.to - b.from;
    });
    std::string out = source;
    size_t limit = source.size();
    for (const SEdit& edit : edits) {
        // An edit reaching into text already rewritten would corrupt it; only nonsense source
        // nests rewrites that way, and the compiler will refuse it as it stands.
        if (edit.to > limit) continue;
        out.replace(edit.from, edit.to - edit.from, edit.text);
        limit = edit.from;
    }
    if (!helpers.empty()) out.insert(0, helpers + "\n#line 1\n");
    return out;
}

bool CHlslCompatibility::CheckSource(const std::string& source, std::string* messages) {
    std::vector<SFxToken> tokens;
    if (!CFxParserLexer::Tokenize(source, &tokens, nullptr)) return true;
    auto refuse = [&](const SFxToken& at, const char* what) {
        char message[128];
        std::snprintf(message, sizeof(message), "(%d): error: %s", at.line, what);
        *messages = message;
        return false;
    };
    const bool definesNoise = FindFunctions(tokens).count("noise") != 0;   // the file's own noise()
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        const SFxToken& token = tokens[i];
        if (token.kind == EFxToken::Identifier && token.text == "noise" && IsPunct(tokens[i + 1], '(') &&
            !definesNoise) {
            return refuse(token, "intrinsic 'noise' is only available to texture shaders");
        }
        // Array sizes and indexes: glslang crashes on some malformed sizes of declarations,
        // and a well-formed index passes the same check.
        if (IsPunct(token, '[') && i > 0 && (tokens[i - 1].kind == EFxToken::Identifier || IsPunct(tokens[i - 1], ']')) &&
            !IsArraySize(tokens, i)) {
            return refuse(token, "array size or index expected");
        }
    }
    return true;
}

void CHlslCompatibility::UseFaceSign(std::string* glsl) {
    static const std::string name = "gl_FrontFacing";
    static const std::string sign = "(gl_FrontFacing ? 1.0 : -1.0)";
    for (size_t at = glsl->find(name); at != std::string::npos; at = glsl->find(name, at + sign.size())) {
        glsl->replace(at, name.size(), sign);
    }
}

void CHlslCompatibility::UseWholePixelPositions(std::string* glsl, int components) {
    static const std::string name = "gl_FragCoord";
    static const char* const wholes[] = {"(gl_FragCoord.x - 0.5)", "(gl_FragCoord.xy - vec2(0.5))",
                                         "(gl_FragCoord.xyz - vec3(0.5, 0.5, 0.0))",
                                         "(gl_FragCoord - vec4(0.5, 0.5, 0.0, 0.0))"};
    const std::string whole = wholes[std::clamp(components, 1, 4) - 1];
    for (size_t at = glsl->find(name); at != std::string::npos; at = glsl->find(name, at + whole.size())) {
        glsl->replace(at, name.size(), whole);
    }
}
