#include "Platform/Gfx/HlslCompiler.h"

#include "Platform/Gfx/FxParserLexer.h"
#include "Platform/Gfx/HlslCompatibility.h"
#include "Platform/Gfx/HlslSpirvCompiler.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include <spirv_cross/spirv_cross_c.h>

namespace {

struct SCacheEntry {
    std::shared_ptr<const SHlslShader> shader;
    std::string messages;
};

struct SCache {
    std::mutex mutex;
    std::unordered_map<std::string, SCacheEntry> entries;
    uint64_t compileCount = 0;
    int glslVersion = 330;
};

SCache& Cache() {
    static SCache cache;
    return cache;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// "TEXCOORD3" -> ("TEXCOORD", 3); "COLOR" -> ("COLOR", 0).
void SplitSemantic(std::string_view semantic, std::string* base, int* index) {
    std::string upper = Upper(semantic);
    size_t digits = upper.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(upper[digits - 1]))) --digits;
    *base = upper.substr(0, digits);
    *index = digits < upper.size() ? std::atoi(upper.c_str() + digits) : 0;
}

int AttributeLocation(std::string_view semantic) {
    std::string base;
    int index = 0;
    SplitSemantic(semantic, &base, &index);
    if (base == "POSITION" || base == "POSITIONT" || base == "SV_POSITION") return 0;
    if (base == "NORMAL") return 1;
    if (base == "COLOR" && index <= 1) return 2 + index;
    if (base == "TEXCOORD" && index <= 1) return 4 + index;
    if (base == "TEXCOORD" && index <= 7) return 4 + index;
    if (base == "TANGENT") return 12;
    if (base == "BINORMAL") return 13;
    if (base == "BLENDWEIGHT") return 14;
    if (base == "BLENDINDICES") return 15;
    return -1;
}

int VaryingLocation(std::string_view semantic) {
    std::string base;
    int index = 0;
    SplitSemantic(semantic, &base, &index);
    if (base == "TEXCOORD" && index <= 7) return index;
    if (base == "COLOR" && index <= 1) return 8 + index;
    // Shader model 3 stages may link through more of them.
    if (base == "TEXCOORD" && index <= 15) return 16 + index - 8;
    if (base == "COLOR" && index <= 3) return 24 + index - 2;
    if (base == "FOG") return 10;
    if (base == "NORMAL") return 11;
    if (base == "TANGENT") return 12;
    if (base == "BINORMAL") return 13;
    if (base == "POSITION") return 14 + std::min(index, 1);
    return -1;
}

// ---- Source preparation ---------------------------------------------------------------------

struct SEdit {
    size_t from;
    size_t to;
    std::string text;
};

struct SParam {
    size_t firstToken;
    size_t endToken;          // one past the last token
    bool isOut = false;
    bool isIn = true;
    bool isUniform = false;
    std::string type;
    std::string name;
    int semanticToken = -1;   // token index of the semantic name
    size_t defaultToken = 0;  // first token of the default value ("uniform int n = 2"), 0 for none
};

bool IsPunctToken(const SFxToken& token, char c) {
    return token.kind == EFxToken::Punct && token.text[0] == c;
}

// The type token of the variable whose semantic is tokens[semantic] ("float2 vpos : VPOS"):
// the name before the variable's name and its array size, if any; 0 when there is none.
size_t DeclaredType(const std::vector<SFxToken>& tokens, size_t semantic) {
    if (semantic < 3) return 0;
    size_t at = semantic - 2;   // the variable's name, or the ']' of its array size
    if (IsPunctToken(tokens[at], ']')) {
        while (at > 0 && !IsPunctToken(tokens[at], '[')) --at;
        if (at == 0) return 0;
        --at;
    }
    if (at == 0 || tokens[at - 1].kind != EFxToken::Identifier) return 0;
    return at - 1;
}

// The vector size of a type name ("float2" gives 2, "float" 1).
int Components(std::string_view type) {
    const char last = type.empty() ? '\0' : type.back();
    return last >= '1' && last <= '4' ? last - '0' : 1;
}

// source[from, to) with the edits that lie inside it applied.
std::string ApplyEdits(const std::string& source, size_t from, size_t to, const std::vector<SEdit>& edits) {
    std::vector<const SEdit*> inside;
    for (const SEdit& edit : edits) {
        if (edit.from >= from && edit.to <= to) inside.push_back(&edit);
    }
    std::sort(inside.begin(), inside.end(), [](const SEdit* a, const SEdit* b) { return a->from < b->from; });
    std::string out;
    size_t at = from;
    for (const SEdit* edit : inside) {
        out.append(source, at, edit->from - at);
        out.append(edit->text);
        at = edit->to;
    }
    out.append(source, at, to - at);
    return out;
}

// Blanks every function that the entry point does not reach (line breaks stay), so that one
// shader compiles even when the file holds functions this compiler rejects, as techniques for
// other hardware may.
void DropUnreachedFunctions(const std::vector<SFxToken>& tokens, const std::string& source, const std::string& entry,
                            std::vector<SEdit>* edits) {
    struct SFunction {
        std::string name;
        size_t first;   // first token of the definition (its return type or modifiers)
        size_t body;    // the opening brace
        size_t end;     // one past the closing brace
    };
    std::vector<SFunction> functions;
    int depth = 0;
    size_t segment = 0;
    int open = -1;   // index into functions of the definition being scanned
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (IsPunctToken(tokens[i], '{')) {
            if (depth == 0) {
                size_t k = i;
                if (k >= 2 && tokens[k - 1].kind == EFxToken::Identifier && IsPunctToken(tokens[k - 2], ':')) k -= 2;
                if (k >= 1 && IsPunctToken(tokens[k - 1], ')')) {
                    size_t p = k - 1;
                    int parens = 0;
                    for (;; --p) {
                        if (IsPunctToken(tokens[p], ')')) ++parens;
                        if (IsPunctToken(tokens[p], '(')) --parens;
                        if (parens == 0 || p == segment) break;
                    }
                    if (parens == 0 && p >= segment + 2 && tokens[p - 1].kind == EFxToken::Identifier &&
                        CFxParserLexer::EndsTypeName(tokens, p - 2)) {
                        functions.push_back({std::string(tokens[p - 1].text), segment, i, i});
                        open = static_cast<int>(functions.size()) - 1;
                    }
                }
            }
            ++depth;
        } else if (IsPunctToken(tokens[i], '}')) {
            if (depth > 0 && --depth == 0) {
                if (open >= 0) functions[open].end = i + 1;
                open = -1;
                segment = i + 1;
            }
        } else if (IsPunctToken(tokens[i], ';') && depth == 0) {
            segment = i + 1;
        }
    }
    if (open >= 0) return;   // an unclosed body: leave the text to the compiler's messages

    auto isFunction = [&](std::string_view name) {
        return std::any_of(functions.begin(), functions.end(), [&](const SFunction& f) { return f.name == name; });
    };
    std::vector<std::string> pending{entry};
    // Names used outside every function (static initialisers) are reached too.
    size_t next = 0;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (next < functions.size() && i == functions[next].first) {
            i = functions[next++].end - 1;
            continue;
        }
        if (tokens[i].kind == EFxToken::Identifier && isFunction(tokens[i].text)) pending.emplace_back(tokens[i].text);
    }
    std::vector<std::string> reached;
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        if (std::find(reached.begin(), reached.end(), name) != reached.end()) continue;
        reached.push_back(name);
        for (const SFunction& f : functions) {
            if (f.name != name) continue;
            for (size_t i = f.body; i < f.end; ++i) {
                if (tokens[i].kind == EFxToken::Identifier && isFunction(tokens[i].text)) {
                    pending.emplace_back(tokens[i].text);
                }
            }
        }
    }
    for (const SFunction& f : functions) {
        if (std::find(reached.begin(), reached.end(), f.name) != reached.end()) continue;
        std::string blank;
        for (size_t i = tokens[f.first].offset; i < tokens[f.end - 1].endOffset; ++i) {
            if (source[i] == '\n') blank.push_back('\n');
        }
        edits->push_back({tokens[f.first].offset, tokens[f.end - 1].endOffset, blank});
    }
}

// Blanks `uniform` in the parameter lists of every function but the entry point. There it asks
// nothing of the caller: Direct3D 9 converts the argument as for any other parameter (a float4
// given to a float3 keeps its first components). glslang passes such an argument on
// unconverted, and the GLSL made of it assigns a vec4 to a vec3, which the driver refuses. The
// entry point's own uniform parameters take the compile statement's values and stay. The word
// becomes as many spaces, so that edits around it (a dropped function) keep their offsets.
void PlainHelperParameters(const std::vector<SFxToken>& tokens, const std::string& entry, std::vector<SEdit>* edits) {
    int depth = 0;
    for (size_t i = 0; i + 2 < tokens.size(); ++i) {
        if (IsPunctToken(tokens[i], '{')) ++depth;
        if (IsPunctToken(tokens[i], '}')) --depth;
        if (depth != 0 || !CFxParserLexer::EndsTypeName(tokens, i) || tokens[i + 1].kind != EFxToken::Identifier ||
            !IsPunctToken(tokens[i + 2], '(') || tokens[i + 1].text == entry) {
            continue;
        }
        int parens = 0;
        size_t j = i + 2;
        for (; j < tokens.size(); ++j) {
            if (IsPunctToken(tokens[j], '(')) ++parens;
            if (IsPunctToken(tokens[j], ')') && --parens == 0) break;
            if (parens == 1 && tokens[j].kind == EFxToken::Identifier && tokens[j].text == "uniform") {
                edits->push_back({tokens[j].offset, tokens[j].endOffset, std::string(tokens[j].text.size(), ' ')});
            }
        }
        i = j;
    }
}

// Rewrites what Direct3D 9 HLSL means by its semantics into what glslang understands, and
// folds the uniform arguments of a `compile` statement into the entry point:
// - a vertex shader's output POSITION becomes SV_Position (otherwise it would be a varying);
// - a pixel shader's output COLOR/DEPTH become SV_Target/SV_Depth, its input POSITION/VPOS
//   SV_Position (declared the size of the others) and VFACE SV_IsFrontFace;
// - `uniform` parameters given values in the effect become constants of the function body,
//   and `uniform` on the parameters of other functions is dropped (see PlainHelperParameters).
// *vposComponents: the components a pixel shader reads the pixel position (VPOS) with, 0 when
// it reads none or reads gl_FragCoord as it stands.
bool PrepareSource(const SHlslRequest& request, EHlslStage stage, std::string* out, int* vposComponents,
                   std::string* messages) {
    std::vector<SFxToken> tokens;
    std::string error;
    if (!CFxParserLexer::Tokenize(request.source, &tokens, &error)) {
        *messages = error;
        return false;
    }
    // Structures and the entry point's definition, at brace depth 0.
    std::map<std::string, std::pair<size_t, size_t>, std::less<>> structs;   // body token range
    int depth = 0;
    size_t entryName = 0;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        const SFxToken& token = tokens[i];
        if (IsPunctToken(token, '{')) ++depth;
        if (IsPunctToken(token, '}')) --depth;
        if (depth != 0 || token.kind != EFxToken::Identifier) continue;
        if (token.text == "struct" && tokens[i + 1].kind == EFxToken::Identifier && i + 2 < tokens.size() &&
            IsPunctToken(tokens[i + 2], '{')) {
            size_t j = i + 2;
            int inner = 0;
            do {
                if (IsPunctToken(tokens[j], '{')) ++inner;
                if (IsPunctToken(tokens[j], '}')) --inner;
                ++j;
            } while (inner > 0 && j + 1 < tokens.size());
            structs[std::string(tokens[i + 1].text)] = {i + 2, j};
            continue;
        }
        if (token.text == request.entry && i > 0 && IsPunctToken(tokens[i + 1], '(') &&
            CFxParserLexer::EndsTypeName(tokens, i - 1) && entryName == 0) {
            // Only a definition counts: find the body after the parameter list.
            size_t j = i + 1;
            int parens = 0;
            do {
                if (IsPunctToken(tokens[j], '(')) ++parens;
                if (IsPunctToken(tokens[j], ')')) --parens;
                ++j;
            } while (parens > 0 && j + 1 < tokens.size());
            while (j + 1 < tokens.size() && !IsPunctToken(tokens[j], '{') && !IsPunctToken(tokens[j], ';')) ++j;
            if (IsPunctToken(tokens[j], '{')) entryName = i;
        }
    }
    if (entryName == 0) {
        *messages = "error: entry point '" + request.entry + "' not found";
        return false;
    }

    // The parameter list.
    const size_t open = entryName + 1;
    size_t close = open + 1;
    std::vector<SParam> params;
    {
        size_t start = open + 1;
        int parens = 0;
        for (size_t j = open + 1; j + 1 < tokens.size(); ++j) {
            const bool atEnd = IsPunctToken(tokens[j], ')') && parens == 0;
            if (IsPunctToken(tokens[j], '(')) ++parens;
            if (IsPunctToken(tokens[j], ')') && parens > 0 && !atEnd) --parens;
            if ((IsPunctToken(tokens[j], ',') && parens == 0) || atEnd) {
                if (j > start) {
                    SParam param;
                    param.firstToken = start;
                    param.endToken = j;
                    bool sawType = false;
                    for (size_t k = start; k < j; ++k) {
                        const SFxToken& t = tokens[k];
                        if (IsPunctToken(t, ':') && k + 1 < j) {
                            param.semanticToken = static_cast<int>(k + 1);
                            break;
                        }
                        if (IsPunctToken(t, '=') && k + 1 < j) param.defaultToken = k + 1;
                        if (IsPunctToken(t, '=') || IsPunctToken(t, '[')) break;
                        if (t.kind != EFxToken::Identifier) continue;
                        if (t.text == "out") { param.isOut = true; param.isIn = false; }
                        else if (t.text == "inout") param.isOut = true;
                        else if (t.text == "uniform") param.isUniform = true;
                        else if (t.text == "in" || t.text == "const") {}
                        else if (!sawType) { param.type = std::string(t.text); sawType = true; }
                        else param.name = std::string(t.text);
                    }
                    params.push_back(param);
                }
                start = j + 1;
            }
            if (atEnd) {
                close = j;
                break;
            }
        }
    }
    // glslang crashes on an entry point parameter without a name; Direct3D refuses it too.
    for (const SParam& param : params) {
        if (param.name.empty()) {
            *messages = "(" + std::to_string(tokens[param.firstToken].line) + "): error: a parameter of '" +
                        request.entry + "' has no name";
            return false;
        }
    }
    size_t body = close + 1;
    int returnSemantic = -1;
    if (body + 1 < tokens.size() && IsPunctToken(tokens[body], ':') && tokens[body + 1].kind == EFxToken::Identifier) {
        returnSemantic = static_cast<int>(body + 1);
    }
    while (body + 1 < tokens.size() && !IsPunctToken(tokens[body], '{')) ++body;
    if (!IsPunctToken(tokens[body], '{')) {
        *messages = "error: entry point '" + request.entry + "' has no body";
        return false;
    }

    std::vector<SEdit> edits;
    DropUnreachedFunctions(tokens, request.source, request.entry, &edits);
    PlainHelperParameters(tokens, request.entry, &edits);
    // A pixel shader's inputs that become the pixel position: the type tokens of the VPOS
    // ones and of the others (POSITION, which a structure shared with the vertex shader
    // often brings along, unread: Direct3D 9's pixel shaders cannot read it; SV_Position,
    // which glslang makes the four-component pixel position whatever size it is declared).
    std::vector<size_t> vposTypes;
    std::vector<size_t> positionTypes;
    auto rename = [&](size_t tokenIndex, bool isOutput) {
        std::string base;
        int index = 0;
        SplitSemantic(tokens[tokenIndex].text, &base, &index);
        std::string to;
        if (stage == EHlslStage::Vertex && isOutput && base == "POSITION") to = "SV_Position";
        if (stage == EHlslStage::Pixel && isOutput && base == "COLOR") to = "SV_Target" + std::to_string(index);
        if (stage == EHlslStage::Pixel && isOutput && base == "DEPTH") to = "SV_Depth";
        const bool isPosition = base == "POSITION" || base == "VPOS" || base == "SV_POSITION";
        if (stage == EHlslStage::Pixel && !isOutput && isPosition) {
            to = "SV_Position";
            if (const size_t type = DeclaredType(tokens, tokenIndex)) {
                (base == "VPOS" ? vposTypes : positionTypes).push_back(type);
            }
        }
        if (stage == EHlslStage::Pixel && !isOutput && base == "VFACE") to = "SV_IsFrontFace";
        if (!to.empty()) edits.push_back({tokens[tokenIndex].offset, tokens[tokenIndex].endOffset, to});
    };
    std::map<std::string, bool, std::less<>> structIsOutput;
    const std::string returnType(tokens[entryName - 1].text);
    if (structs.count(returnType)) structIsOutput[returnType] = true;
    if (returnSemantic >= 0) rename(static_cast<size_t>(returnSemantic), true);
    for (const SParam& param : params) {
        if (param.isUniform) continue;
        if (structs.count(param.type)) {
            bool& isOutput = structIsOutput.try_emplace(param.type, param.isOut).first->second;
            isOutput = isOutput || param.isOut;
        }
        if (param.semanticToken >= 0) rename(static_cast<size_t>(param.semanticToken), param.isOut);
    }
    for (const auto& [name, isOutput] : structIsOutput) {
        const auto range = structs.find(name)->second;
        for (size_t k = range.first; k + 1 < range.second; ++k) {
            if (IsPunctToken(tokens[k], ':') && tokens[k + 1].kind == EFxToken::Identifier) rename(k + 1, isOutput);
        }
    }
    // Every input that becomes the pixel position reads the one GLSL variable, so they must
    // agree in size: the others take VPOS's.
    if (!vposTypes.empty() || !positionTypes.empty()) {
        const std::string_view type = tokens[vposTypes.empty() ? positionTypes[0] : vposTypes[0]].text;
        *vposComponents = Components(type);
        for (const std::vector<size_t>* list : {&vposTypes, &positionTypes}) {
            for (size_t at : *list) {
                if (Components(tokens[at].text) != *vposComponents) {
                    edits.push_back({tokens[at].offset, tokens[at].endOffset, std::string(type)});
                }
            }
        }
        // A lone four-component POSITION is gl_FragCoord as it stands.
        if (vposTypes.empty() && *vposComponents == 4) *vposComponents = 0;
    }

    // Uniform arguments: drop those parameters and declare them as constants in the body. A
    // numeric one the compile statement leaves out takes its default value, or 0: left a
    // parameter, it would join one stage's global block only, and the stages' blocks must agree.
    auto isNumeric = [](const std::string& type) {
        for (const char* base :
             {"float", "half", "double", "int", "uint", "bool", "dword", "min1", "matrix", "vector"}) {
            if (type.compare(0, std::strlen(base), base) == 0) return true;
        }
        return false;
    };
    const bool foldsDefaults = std::any_of(params.begin(), params.end(), [&](const SParam& param) {
        return param.isUniform && (param.defaultToken || isNumeric(param.type));
    });
    if (!request.args.empty() || foldsDefaults) {
        std::string kept;
        std::string constants;
        size_t arg = 0;
        for (const SParam& param : params) {
            if (param.isUniform && arg < request.args.size()) {
                constants += " const " + param.type + " " + param.name + " = (" + request.args[arg++] + ");";
                continue;
            }
            if (param.isUniform && (param.defaultToken || isNumeric(param.type))) {
                const size_t from = param.defaultToken ? tokens[param.defaultToken].offset : 0;
                const std::string value =
                    param.defaultToken ? request.source.substr(from, tokens[param.endToken - 1].endOffset - from) : "0";
                constants += " const " + param.type + " " + param.name + " = (" + param.type + ")(" + value + ");";
                continue;
            }
            if (!kept.empty()) kept += ", ";
            kept += ApplyEdits(request.source, tokens[param.firstToken].offset, tokens[param.endToken - 1].endOffset,
                               edits);
        }
        if (arg < request.args.size()) {
            *messages = "error: " + request.entry + " takes fewer uniform parameters than the " +
                        std::to_string(request.args.size()) + " arguments given";
            return false;
        }
        // The list is rewritten whole, its renamed semantics included; its line breaks stay so
        // that messages keep their line numbers.
        const size_t from = tokens[open].endOffset;
        const size_t to = tokens[close].offset;
        for (size_t i = from; i < to; ++i) {
            if (request.source[i] == '\n') kept.push_back('\n');
        }
        std::erase_if(edits, [&](const SEdit& edit) { return edit.from >= from && edit.to <= to; });
        edits.push_back({from, to, kept});
        edits.push_back({tokens[body].endOffset, tokens[body].endOffset, constants});
    }

    std::sort(edits.begin(), edits.end(), [](const SEdit& a, const SEdit& b) { return a.from > b.from; });
    *out = request.source;
    for (const SEdit& edit : edits) out->replace(edit.from, edit.to - edit.from, edit.text);
    return true;
}

// ---- SPIR-V to GLSL -------------------------------------------------------------------------

void CrossError(void* userdata, const char* error) {
    std::string* messages = static_cast<std::string*>(userdata);
    if (!messages->empty()) messages->push_back('\n');
    messages->append(error);
}

bool ReflectBlock(spvc_compiler compiler, const spvc_reflected_resource& block, SHlslShader* shader) {
    const spvc_type type = spvc_compiler_get_type_handle(compiler, block.base_type_id);
    size_t size = 0;
    if (spvc_compiler_get_declared_struct_size(compiler, type, &size) != SPVC_SUCCESS) return false;
    shader->globalsSize = static_cast<uint32_t>(size);
    const unsigned count = spvc_type_get_num_member_types(type);
    for (unsigned i = 0; i < count; ++i) {
        SHlslBlockMember member;
        const char* name = spvc_compiler_get_member_name(compiler, block.base_type_id, i);
        member.name = name ? name : "";
        unsigned offset = 0;
        size_t memberSize = 0;
        spvc_compiler_type_struct_member_offset(compiler, type, i, &offset);
        spvc_compiler_get_declared_struct_member_size(compiler, type, i, &memberSize);
        member.offset = offset;
        member.size = static_cast<uint32_t>(memberSize);
        const spvc_type_id memberTypeId = spvc_type_get_member_type(type, i);
        const spvc_type memberType = spvc_compiler_get_type_handle(compiler, memberTypeId);
        const spvc_basetype base = spvc_type_get_basetype(memberType);
        member.isInteger = base == SPVC_BASETYPE_INT32 || base == SPVC_BASETYPE_UINT32 || base == SPVC_BASETYPE_BOOLEAN;
        if (spvc_type_get_num_array_dimensions(memberType) > 0) {
            member.elements = spvc_type_get_array_dimension(memberType, 0);
            unsigned stride = 0;
            spvc_compiler_type_struct_member_array_stride(compiler, type, i, &stride);
            member.arrayStride = stride;
        }
        // glslang keeps HLSL's row-major naming: an HLSL RxC matrix is R SPIR-V columns of C
        // components, and HLSL's default (column-major) packing is SPIR-V's RowMajor.
        const unsigned vectorSize = spvc_type_get_vector_size(memberType);
        const unsigned columns = spvc_type_get_columns(memberType);
        member.rows = columns;
        member.columns = vectorSize;
        if (columns > 1) {
            unsigned matrixStride = 16;
            spvc_compiler_type_struct_member_matrix_stride(compiler, type, i, &matrixStride);
            if (spvc_compiler_has_member_decoration(compiler, block.base_type_id, i, SpvDecorationRowMajor)) {
                member.rowStride = 4;
                member.columnStride = matrixStride;
            } else {
                member.rowStride = matrixStride;
                member.columnStride = 4;
            }
        }
        shader->globals.push_back(std::move(member));
    }
    return true;
}

bool CrossCompile(const std::vector<unsigned>& spirv, EHlslStage stage, int glslVersion, SHlslShader* shader,
                  std::string* messages) {
    spvc_context context = nullptr;
    if (spvc_context_create(&context) != SPVC_SUCCESS) {
        *messages = "error: SPIRV-Cross is not available";
        return false;
    }
    std::string crossErrors;
    spvc_context_set_error_callback(context, CrossError, &crossErrors);
    bool ok = false;
    do {
        spvc_parsed_ir ir = nullptr;
        spvc_compiler compiler = nullptr;
        if (spvc_context_parse_spirv(context, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS) break;
        if (spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                         &compiler) != SPVC_SUCCESS) {
            break;
        }
        spvc_resources resources = nullptr;
        if (spvc_compiler_create_shader_resources(compiler, &resources) != SPVC_SUCCESS) break;
        const spvc_reflected_resource* list = nullptr;
        size_t count = 0;

        auto locate = [&](spvc_resource_type kind, bool isAttribute) {
            if (spvc_resources_get_resource_list_for_type(resources, kind, &list, &count) != SPVC_SUCCESS) return true;
            const bool isPixelInput = stage == EHlslStage::Pixel && kind == SPVC_RESOURCE_TYPE_STAGE_INPUT;
            for (size_t i = 0; i < count; ++i) {
                const char* semantic =
                    spvc_compiler_get_decoration_string(compiler, list[i].id, SpvDecorationHlslSemanticGOOGLE);
                const int location = semantic && *semantic
                                         ? (isAttribute ? AttributeLocation(semantic) : VaryingLocation(semantic))
                                         : -1;
                if (location < 0) {
                    crossErrors += std::string("error: unsupported semantic '") + (semantic ? semantic : "") +
                                   "' on '" + list[i].name + "'";
                    return false;
                }
                spvc_compiler_set_decoration(compiler, list[i].id, SpvDecorationLocation, static_cast<unsigned>(location));
                // Integer varyings cannot be interpolated: GLSL wants them flat on both sides,
                // where glslang marks only the pixel shader's.
                const spvc_basetype base =
                    spvc_type_get_basetype(spvc_compiler_get_type_handle(compiler, list[i].type_id));
                const bool isInteger =
                    base == SPVC_BASETYPE_INT32 || base == SPVC_BASETYPE_UINT32 || base == SPVC_BASETYPE_BOOLEAN;
                if (!isAttribute && isInteger) spvc_compiler_set_decoration(compiler, list[i].id, SpvDecorationFlat, 0);
                if (!isAttribute) {
                    const unsigned size =
                        spvc_type_get_vector_size(spvc_compiler_get_type_handle(compiler, list[i].type_id));
                    (isPixelInput ? shader->inputs : shader->outputs)
                        .push_back(SHlslVarying{Upper(semantic), std::clamp(size, 1u, 4u), isInteger,
                                                static_cast<uint32_t>(location)});
                }
            }
            return true;
        };
        if (stage == EHlslStage::Vertex) {
            if (!locate(SPVC_RESOURCE_TYPE_STAGE_INPUT, true) || !locate(SPVC_RESOURCE_TYPE_STAGE_OUTPUT, false)) break;
        } else if (!locate(SPVC_RESOURCE_TYPE_STAGE_INPUT, false)) {
            break;
        }

        if (spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count) ==
            SPVC_SUCCESS) {
            for (size_t i = 0; i < count; ++i) {
                spvc_compiler_unset_decoration(compiler, list[i].id, SpvDecorationBinding);
                spvc_compiler_unset_decoration(compiler, list[i].id, SpvDecorationDescriptorSet);
                if (std::strcmp(list[i].name, "$Global") == 0 && !ReflectBlock(compiler, list[i], shader)) break;
            }
        }
        if (spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &count) ==
            SPVC_SUCCESS) {
            for (size_t i = 0; i < count; ++i) {
                spvc_compiler_unset_decoration(compiler, list[i].id, SpvDecorationBinding);
                spvc_compiler_unset_decoration(compiler, list[i].id, SpvDecorationDescriptorSet);
            }
        }
        // Only the samplers the shader reads take texture units, as Direct3D's compiler
        // assigns sampler registers: a declared but unused sampler must not shift the others.
        spvc_set active = nullptr;
        spvc_resources activeResources = nullptr;
        if (spvc_compiler_get_active_interface_variables(compiler, &active) == SPVC_SUCCESS &&
            spvc_compiler_create_shader_resources_for_active_variables(compiler, &activeResources, active) ==
                SPVC_SUCCESS &&
            spvc_resources_get_resource_list_for_type(activeResources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list,
                                                      &count) == SPVC_SUCCESS) {
            for (size_t i = 0; i < count; ++i) shader->samplers.emplace_back(list[i].name);
        }

        spvc_compiler_options options = nullptr;
        if (spvc_compiler_create_compiler_options(compiler, &options) != SPVC_SUCCESS) break;
        spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, static_cast<unsigned>(glslVersion));
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
        // Explicit varying locations below GLSL 410 need separate shader objects.
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_SEPARATE_SHADER_OBJECTS,
                                       glslVersion < 410 ? SPVC_TRUE : SPVC_FALSE);
        if (spvc_compiler_install_compiler_options(compiler, options) != SPVC_SUCCESS) break;
        const char* glsl = nullptr;
        if (spvc_compiler_compile(compiler, &glsl) != SPVC_SUCCESS || !glsl) break;
        shader->glsl = glsl;
        if (stage == EHlslStage::Pixel) CHlslCompatibility::UseFaceSign(&shader->glsl);
        ok = true;
    } while (false);
    if (!ok) *messages = crossErrors.empty() ? "error: SPIR-V to GLSL translation failed" : crossErrors;
    spvc_context_destroy(context);
    return ok;
}

std::shared_ptr<const SHlslShader> CompileUncached(const SHlslRequest& request, int glslVersion, std::string* messages) {
    EHlslStage stage;
    if (request.profile.size() > 3 && request.profile.compare(0, 3, "vs_") == 0) {
        stage = EHlslStage::Vertex;
    } else if (request.profile.size() > 3 && request.profile.compare(0, 3, "ps_") == 0) {
        stage = EHlslStage::Pixel;
    } else {
        *messages = "error: unknown shader profile '" + request.profile + "'";
        return nullptr;
    }
    SHlslRequest compatible = request;
    compatible.source = CHlslCompatibility::Rewrite(request.source);
    std::string source;
    int vposComponents = 0;
    if (!PrepareSource(compatible, stage, &source, &vposComponents, messages)) return nullptr;
    if (!CHlslCompatibility::CheckSource(source, messages)) return nullptr;

    std::vector<uint32_t> spirv;
    if (!CHlslSpirvCompiler::Shared().Compile(stage == EHlslStage::Vertex ? EHlslSpirvStage::Vertex
                                                                          : EHlslSpirvStage::Pixel,
                                              request.entry, source, &spirv, messages)) {
        return nullptr;
    }
    auto shader = std::make_shared<SHlslShader>();
    shader->stage = stage;
    if (!CrossCompile(spirv, stage, glslVersion, shader.get(), messages)) return nullptr;
    if (vposComponents) CHlslCompatibility::UseWholePixelPositions(&shader->glsl, vposComponents);
    return shader;
}

}  // namespace

std::shared_ptr<const SHlslShader> CHlslCompiler::Compile(const SHlslRequest& request, std::string* messages) {
    SCache& cache = Cache();
    std::string key = request.profile + '\x1f' + request.entry;
    for (const std::string& arg : request.args) key += '\x1f' + arg;
    key += '\x1e';
    key += request.source;
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto found = cache.entries.find(key);
    if (found == cache.entries.end()) {
        SCacheEntry entry;
        ++cache.compileCount;
        try {
            entry.shader = CompileUncached(request, cache.glslVersion, &entry.messages);
        } catch (const std::exception& e) {
            entry.shader = nullptr;
            entry.messages = std::string("error: shader compiler failed: ") + e.what();
        } catch (...) {
            entry.shader = nullptr;
            entry.messages = "error: shader compiler failed";
        }
        found = cache.entries.emplace(std::move(key), std::move(entry)).first;
    }
    if (messages) *messages = found->second.messages;
    return found->second.shader;
}

uint64_t CHlslCompiler::GetCompileCount() {
    std::lock_guard<std::mutex> lock(Cache().mutex);
    return Cache().compileCount;
}

void CHlslCompiler::SetGlslVersion(int version) {
    std::lock_guard<std::mutex> lock(Cache().mutex);
    if (Cache().glslVersion != version) Cache().entries.clear();
    Cache().glslVersion = version;
}

namespace {

// The GLSL type of a varying ("vec3", "int").
std::string GlslType(const SHlslVarying& varying) {
    const char* const names[2][4] = {{"float", "vec2", "vec3", "vec4"}, {"int", "ivec2", "ivec3", "ivec4"}};
    return names[varying.isInteger ? 1 : 0][std::clamp(varying.components, 1u, 4u) - 1];
}

}  // namespace

std::string CHlslCompiler::ReadWhatVertexWrites(const SHlslShader& vertex, const SHlslShader& pixel) {
    std::string glsl = pixel.glsl;
    std::string assignments;
    for (const SHlslVarying& input : pixel.inputs) {
        const auto written = std::find_if(vertex.outputs.begin(), vertex.outputs.end(),
                                          [&](const SHlslVarying& out) { return out.location == input.location; });
        if (written != vertex.outputs.end() && written->components == input.components &&
            written->isInteger == input.isInteger) {
            continue;
        }
        // The declaration as SPIRV-Cross writes it: "layout(location = N) [flat ]in <type> <name>;"
        // (an output may have the same location).
        const std::string layout = "layout(location = " + std::to_string(input.location) + ")";
        size_t at = glsl.find("\n" + layout);
        size_t end = std::string::npos;
        size_t inWord = std::string::npos;
        for (; at != std::string::npos; at = glsl.find("\n" + layout, at + 1)) {
            end = glsl.find(';', at);
            inWord = glsl.find(" in ", at);
            if (end != std::string::npos && inWord != std::string::npos && inWord < end) break;
        }
        if (at == std::string::npos) continue;
        ++at;
        const size_t typeAt = inWord + 4;
        const size_t nameAt = glsl.find(' ', typeAt);
        if (nameAt == std::string::npos || nameAt > end) continue;
        const std::string type = glsl.substr(typeAt, nameAt - typeAt);
        const std::string name = glsl.substr(nameAt + 1, end - nameAt - 1);
        // The input becomes a plain global, set at the start of main from what is written.
        std::string value;
        std::string declaration = type + " " + name + ";";
        const char* const pads[4] = {"0", "0", "0", "1"};
        if (written == vertex.outputs.end()) {
            for (uint32_t c = 0; c < input.components; ++c) value += std::string(c ? ", " : "") + pads[c];
        } else {
            const std::string source = "qr_varying" + std::to_string(input.location);
            declaration = layout + (written->isInteger ? " flat in " : " in ") + GlslType(*written) + " " + source +
                          ";\n" + declaration;
            value = source;
            if (written->components > input.components && written->components > 1) {
                value += "." + std::string("xyzw").substr(0, input.components);
            }
            for (uint32_t c = written->components; c < input.components; ++c) value += std::string(", ") + pads[c];
        }
        glsl.replace(at, end + 1 - at, declaration);
        assignments += "    " + name + " = " + type + "(" + value + ");\n";
    }
    if (assignments.empty()) return glsl;
    const size_t main = glsl.find("void main()");
    const size_t body = main == std::string::npos ? std::string::npos : glsl.find("{\n", main);
    if (body == std::string::npos) return pixel.glsl;
    glsl.insert(body + 2, assignments);
    return glsl;
}

void CHlslCompiler::ClearCache() {
    std::lock_guard<std::mutex> lock(Cache().mutex);
    Cache().entries.clear();
}
