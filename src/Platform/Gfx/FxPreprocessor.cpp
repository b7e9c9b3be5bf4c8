#include "Platform/Gfx/FxPreprocessor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

namespace {

// Nested includes deeper than this are refused: a file that includes itself would otherwise
// recurse until memory runs out.
constexpr size_t MAX_INCLUDE_DEPTH = 32;

void InitializeGlslangOnce() {
    // glslang counts its clients, so the shader compiler's own initialisation is no conflict.
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// glslang's preprocessor reads escapes in string literals ("a\tb" becomes a real tab, "\""
// a bare quote), while the effect reader and Direct3D keep a string's text as written: a
// path "..\textures\rock.dds" must stay as it is. Every string outside comments and #include
// lines is therefore escaped once more, so that the preprocessor's reading gives back the
// original text.
std::string ProtectStrings(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    const size_t n = text.size();
    size_t i = 0;
    bool lineStart = true;
    bool isIncludeLine = false;
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            lineStart = true;
            isIncludeLine = false;
            out.push_back(c);
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            const size_t end = text.find('\n', i);
            const size_t stop = end == std::string_view::npos ? n : end;
            out.append(text.substr(i, stop - i));
            i = stop;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            const size_t stop = end == std::string_view::npos ? n : end + 2;
            out.append(text.substr(i, stop - i));
            i = stop;
            continue;
        }
        if (c == '#' && lineStart) {
            size_t j = i + 1;
            while (j < n && IsBlank(text[j])) ++j;
            isIncludeLine = text.substr(j, 7) == "include";
        }
        if (!IsBlank(c)) lineStart = false;
        if (c != '"' || isIncludeLine) {
            out.push_back(c);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool hasEscape = false;
        while (j < n && text[j] != '"' && text[j] != '\n') {
            if (text[j] == '\\') {
                hasEscape = true;
                if (j + 1 < n && text[j + 1] != '\n') ++j;
            }
            ++j;
        }
        if (j < n && text[j] == '"' && hasEscape) {
            out.push_back('"');
            for (size_t k = i + 1; k < j; ++k) {
                if (text[k] == '\\' || text[k] == '"') out.push_back('\\');
                out.push_back(text[k]);
            }
            out.push_back('"');
            i = j + 1;
        } else {
            const size_t stop = j < n && text[j] == '"' ? j + 1 : j;
            out.append(text.substr(i, stop - i));
            i = stop;
        }
    }
    return out;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The identifier at text[at] (empty when none starts there).
std::string_view WordAt(std::string_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && IsWordChar(text[end])) ++end;
    if (end == at || std::isdigit(static_cast<unsigned char>(text[at]))) return {};
    return text.substr(at, end - at);
}

// glslang's preprocessor has no # operator (GLSL has none), which effect files use in their
// macros ("string UIName = #name;"). In function-like macros, "#param" becomes a call of this
// marker, which Stringize turns into the string after expansion. (Unlike C's #, the argument
// is expanded first: arguments that are macros themselves are rare in effect files.)
constexpr std::string_view STRINGIZE = "qrfx_stringize";

// The body of every function-like #define with "#param" replaced by the marker.
std::string MarkStringizing(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        // One logical line: up to a line break that no backslash continues.
        size_t end = i;
        while (end < n && !(text[end] == '\n' && !(end > i && text[end - 1] == '\\') &&
                            !(end > i + 1 && text[end - 1] == '\r' && text[end - 2] == '\\'))) {
            ++end;
        }
        std::string_view line = text.substr(i, end - i);
        i = end < n ? end + 1 : n;
        size_t at = 0;
        while (at < line.size() && IsBlank(line[at])) ++at;
        size_t name = at + 1;
        while (name < line.size() && IsBlank(line[name])) ++name;
        const bool isDefine = at < line.size() && line[at] == '#' && line.substr(name, 6) == "define";
        name += 6;
        while (isDefine && name < line.size() && IsBlank(line[name])) ++name;
        const std::string_view macro = isDefine ? WordAt(line, name) : std::string_view();
        const size_t open = name + macro.size();
        if (macro.empty() || open >= line.size() || line[open] != '(') {
            out.append(line);
            if (end < n) out.push_back('\n');
            continue;
        }
        const size_t close = line.find(')', open);
        if (close == std::string_view::npos) {
            out.append(line);
            if (end < n) out.push_back('\n');
            continue;
        }
        std::vector<std::string_view> params;
        for (size_t p = open + 1; p < close;) {
            const std::string_view word = WordAt(line, p);
            if (!word.empty()) params.push_back(word);
            p += word.empty() ? 1 : word.size();
        }
        out.append(line.substr(0, close + 1));
        for (size_t k = close + 1; k < line.size();) {
            const char c = line[k];
            if (c == '"' || c == '\'') {
                // A literal, escapes included.
                size_t j = k + 1;
                while (j < line.size() && line[j] != c) j += line[j] == '\\' ? 2 : 1;
                j = std::min(j + 1, line.size());
                out.append(line.substr(k, j - k));
                k = j;
            } else if (c == '/' && k + 1 < line.size() && (line[k + 1] == '/' || line[k + 1] == '*')) {
                const size_t stop =
                    line[k + 1] == '/' ? line.size() : std::min(line.find("*/", k + 2), line.size() - 2) + 2;
                out.append(line.substr(k, stop - k));
                k = stop;
            } else if (c == '#' && k + 1 < line.size() && line[k + 1] == '#') {
                out.append("##");
                k += 2;
            } else if (c == '#') {
                size_t j = k + 1;
                while (j < line.size() && IsBlank(line[j])) ++j;
                const std::string_view word = WordAt(line, j);
                if (!word.empty() && std::find(params.begin(), params.end(), word) != params.end()) {
                    out.append(STRINGIZE).append("(").append(word).append(")");
                    k = j + word.size();
                } else {
                    out.push_back(c);
                    ++k;
                }
            } else {
                out.push_back(c);
                ++k;
            }
        }
        if (end < n) out.push_back('\n');
    }
    return out;
}

// The preprocessed text with every marker call made the string of its argument's tokens.
std::string Stringize(const std::string& text) {
    std::string out;
    size_t copied = 0;
    for (size_t at = text.find(STRINGIZE); at != std::string::npos; at = text.find(STRINGIZE, at + 1)) {
        if ((at > 0 && IsWordChar(text[at - 1])) || at < copied) continue;
        size_t open = at + STRINGIZE.size();
        while (open < text.size() && IsBlank(text[open])) ++open;
        if (open >= text.size() || text[open] != '(') continue;
        int depth = 0;
        size_t close = open;
        for (; close < text.size(); ++close) {
            if (text[close] == '(') ++depth;
            if (text[close] == ')' && --depth == 0) break;
            if (text[close] == '\n') break;
        }
        if (close >= text.size() || text[close] != ')') continue;
        // The argument's tokens, one space between them where there was any, as C's # does.
        std::string value = "\"";
        bool isSpace = false;
        for (size_t k = open + 1; k < close; ++k) {
            if (IsBlank(text[k])) {
                isSpace = value.size() > 1;
                continue;
            }
            if (isSpace) value.push_back(' ');
            isSpace = false;
            if (text[k] == '"' || text[k] == '\\') value.push_back('\\');
            value.push_back(text[k]);
        }
        value.push_back('"');
        out.append(text, copied, at - copied).append(value);
        copied = close + 1;
    }
    if (copied == 0) return text;
    return out.append(text, copied, std::string::npos);
}

bool IsIdentifier(const char* name) {
    if (!name || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (const char* p = name; *p; ++p) {
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_') return false;
    }
    return true;
}

// The caller's include handler, as glslang asks for files.
class CIncluder : public glslang::TShader::Includer {
public:
    explicit CIncluder(CGfxEffectInclude* include) : m_include(include) {}

    IncludeResult* includeSystem(const char* name, const char* includer, size_t depth) override {
        return Open(D3DXINC_SYSTEM, name, includer, depth);
    }
    IncludeResult* includeLocal(const char* name, const char* includer, size_t depth) override {
        return Open(D3DXINC_LOCAL, name, includer, depth);
    }
    void releaseInclude(IncludeResult* result) override {
        if (!result) return;
        auto* opened = static_cast<SOpened*>(result->userData);
        m_include->Close(opened->data);
        delete opened;
        delete result;
    }

private:
    IncludeResult* Open(D3DXINCLUDE_TYPE type, const char* name, const char* includer, size_t depth) {
        if (!m_include || !name || depth > MAX_INCLUDE_DEPTH) return nullptr;
        const void* parent = nullptr;
        if (includer && *includer) {
            const auto found = m_opened.find(includer);
            if (found != m_opened.end()) parent = found->second;
        }
        const void* data = nullptr;
        UINT bytes = 0;
        if (FAILED(m_include->Open(type, name, parent, &data, &bytes)) || (!data && bytes)) return nullptr;
        m_opened[name] = data;
        // Included text is read as the effect's own is. (glslang takes null text as "not
        // found": an empty file still needs text, which a std::string always has.)
        auto* opened = new SOpened{data, ProtectStrings(MarkStringizing(
                                             std::string_view(data ? static_cast<const char*>(data) : "", bytes)))};
        return new IncludeResult(name, opened->text.c_str(), opened->text.size(), opened);
    }

    struct SOpened {
        const void* data;   // what Open gave, for Close
        std::string text;   // what glslang reads
    };

    CGfxEffectInclude* m_include;
    std::map<std::string, const void*> m_opened;   // by name: the parent of files they include
};

// glslang's "ERROR: file:line: message" lines as "file(line): error: message".
std::string ReformatLog(const std::string& log) {
    std::string out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(at, end - at);
        at = end + 1;
        static const char prefix[] = "ERROR: ";
        if (line.compare(0, sizeof(prefix) - 1, prefix) != 0) continue;
        line.erase(0, sizeof(prefix) - 1);
        // "file:line: message"; the file name may itself hold colons, the line number not.
        size_t colon = line.find(": ");
        while (colon != std::string::npos) {
            const size_t numberStart = line.rfind(':', colon - 1);
            if (numberStart != std::string::npos && numberStart + 1 < colon &&
                std::all_of(line.begin() + static_cast<long>(numberStart) + 1, line.begin() + static_cast<long>(colon),
                            [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
                line = line.substr(0, numberStart) + "(" + line.substr(numberStart + 1, colon - numberStart - 1) +
                       "): error: " + line.substr(colon + 2);
                break;
            }
            colon = line.find(": ", colon + 1);
        }
        if (colon == std::string::npos) {
            // No place: a summary line such as "1 compilation errors.  No code generated."
            if (line.find("compilation errors") != std::string::npos) continue;
            line = "error: " + line;
        }
        while (!line.empty() && IsBlank(line.back())) line.pop_back();
        if (!out.empty()) out.push_back('\n');
        out += line;
    }
    return out.empty() ? "error: preprocessing failed" : out;
}

}  // namespace

bool CFxPreprocessor::IsNeeded(std::string_view text, const D3DXMACRO* defines) {
    if (defines && defines[0].Name) return true;
    bool lineStart = true;
    for (char c : text) {
        if (c == '\n') {
            lineStart = true;
        } else if (c == '#' && lineStart) {
            return true;
        } else if (!IsBlank(c)) {
            lineStart = false;
        }
    }
    return false;
}

bool CFxPreprocessor::Run(std::string_view text, const D3DXMACRO* defines, CGfxEffectInclude* include,
                          std::string* out, std::string* errors) {
    out->clear();
    std::string preamble;
    for (const D3DXMACRO* macro = defines; macro && macro->Name; ++macro) {
        // A definition is one line: a line break would start directives of its own.
        if (!IsIdentifier(macro->Name) || (macro->Definition && std::strpbrk(macro->Definition, "\r\n"))) {
            if (errors) *errors = std::string("error: bad macro '") + macro->Name + "'";
            return false;
        }
        preamble += std::string("#define ") + macro->Name + " " + (macro->Definition ? macro->Definition : "") + "\n";
    }
    if (text.size() > 0x7fffffff) {
        if (errors) *errors = "error: effect text too long";
        return false;
    }
    InitializeGlslangOnce();
    const std::string source = ProtectStrings(MarkStringizing(text));
    glslang::TShader shader(EShLangFragment);   // the stage does not matter to the preprocessor
    const char* strings[] = {source.c_str()};
    const int lengths[] = {static_cast<int>(source.size())};
    const char* names[] = {""};
    shader.setStringsWithLengthsAndNames(strings, lengths, names, 1);
    shader.setEnvInput(glslang::EShSourceHlsl, EShLangFragment, glslang::EShClientOpenGL, 100);
    shader.setPreamble(preamble.c_str());
    CIncluder includer(include);
    const EShMessages messages = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible);
    if (!shader.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, messages, out, includer)) {
        if (errors) *errors = ReformatLog(shader.getInfoLog());
        out->clear();
        return false;
    }
    *out = Stringize(*out);
    return true;
}
