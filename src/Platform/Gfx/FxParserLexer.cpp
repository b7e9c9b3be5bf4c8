/*
 * Turns preprocessed effect text into a flat token list for CFxParser. Each token records its
 * offsets, line and file. Blanks, comments and preprocessor directives are skipped, but a "#line"
 * directive resets the current line and file. A final token with no text marks the end of the text
 * and carries the last line and file. EndsTypeName then lets the parser check, from the tokens,
 * whether a position closes a type name.
 */
#include "Platform/Gfx/FxParserLexer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Yields "file(line): error: message", or "(line): error: message" when no file is known; the file
// name is cut at 200 characters.
std::string LineError(std::string_view file, int line, const char* message) {
    char buffer[320];
    std::snprintf(buffer, sizeof(buffer), "%.*s(%d): error: %s", static_cast<int>(std::min<size_t>(file.size(), 200)),
                  file.data(), line, message);
    return buffer;
}

// The line number and file of a "#line N" or "#line N \"file\"" directive, whose text
// starts after the '#'; false for any other directive.
bool ParseLineDirective(std::string_view directive, int* line, std::string_view* file) {
    size_t i = 0;
    while (i < directive.size() && (directive[i] == ' ' || directive[i] == '\t')) ++i;
    if (directive.substr(i, 4) != "line" || i + 4 >= directive.size() ||
        (directive[i + 4] != ' ' && directive[i + 4] != '\t')) {
        return false;
    }
    i += 4;
    while (i < directive.size() && (directive[i] == ' ' || directive[i] == '\t')) ++i;
    long value = 0;
    size_t digits = 0;
    // At most nine digits are read, so the value stays below 10^9 and fits an int.
    while (i < directive.size() && IsDigit(directive[i]) && digits < 9) {
        value = value * 10 + (directive[i++] - '0');
        ++digits;
    }
    if (digits == 0) return false;
    while (i < directive.size() && (directive[i] == ' ' || directive[i] == '\t')) ++i;
    if (i < directive.size() && directive[i] == '"') {
        const size_t close = directive.find('"', i + 1);
        // Without a closing quote, *file keeps its previous value, so the earlier file name
        // persists.
        if (close != std::string_view::npos) *file = directive.substr(i + 1, close - i - 1);
    }
    *line = static_cast<int>(value);
    return true;
}

}  // namespace

bool CFxParserLexer::Tokenize(std::string_view text, std::vector<SFxToken>* tokens, std::string* error) {
    tokens->clear();
    size_t i = 0;
    const size_t n = text.size();
    int line = 1;
    std::string_view file;
    bool lineStart = true;   // only blanks since the last newline: '#' starts a directive
    // Errors carry the current line and file, so a fault inside included text names that file.
    auto fail = [&](const char* message) {
        if (error) *error = LineError(file, line, message);
        return false;
    };
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        // A NUL byte is passed over like a blank.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\0') {
            ++i;
            continue;
        }
        // Stops before the '\n' so the newline branch counts the line and sets lineStart again.
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const int startLine = line;
            i += 2;
            while (i + 1 < n && !(text[i] == '*' && text[i + 1] == '/')) {
                if (text[i] == '\n') ++line;
                ++i;
            }
            if (i + 1 >= n) {
                // An unclosed comment is reported at the line where it opened, not at the end of
                // the text.
                line = startLine;
                return fail("unterminated comment");
            }
            i += 2;
            continue;
        }
        // A directive runs to the newline, taking backslash-newline continuations with it and
        // counting their lines; the final '\n' is left for the newline branch.
        if (c == '#' && lineStart) {
            const size_t start = i + 1;
            while (i < n && text[i] != '\n') {
                if (text[i] == '\\' && i + 1 < n && text[i + 1] == '\n') {
                    ++line;
                    ++i;
                } else if (text[i] == '\\' && i + 2 < n && text[i + 1] == '\r' && text[i + 2] == '\n') {
                    ++line;
                    i += 2;
                }
                ++i;
            }
            int next = 0;
            if (ParseLineDirective(text.substr(start, i - start), &next, &file)) line = next - 1;   // the '\n' adds one
            continue;
        }
        // Any token clears lineStart, so a later '#' on the same line becomes punctuation.
        lineStart = false;
        SFxToken token;
        token.offset = i;
        token.line = line;
        token.file = file;
        if (IsIdentStart(c)) {
            size_t j = i + 1;
            while (j < n && IsIdentChar(text[j])) ++j;
            token.kind = EFxToken::Identifier;
            token.text = text.substr(i, j - i);
            i = j;
        } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(text[i + 1]))) {
            size_t j = i;
            if (c == '0' && j + 1 < n && (text[j + 1] == 'x' || text[j + 1] == 'X')) {
                j += 2;
                while (j < n && std::isxdigit(static_cast<unsigned char>(text[j]))) ++j;
            } else {
                while (j < n && (IsDigit(text[j]) || text[j] == '.')) ++j;
                if (j < n && (text[j] == 'e' || text[j] == 'E')) {
                    size_t k = j + 1;
                    if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
                    if (k < n && IsDigit(text[k])) {
                        j = k;
                        while (j < n && IsDigit(text[j])) ++j;
                    }
                }
            }
            // Any run of suffix letters is accepted, in any order or combination.
            while (j < n && (text[j] == 'f' || text[j] == 'F' || text[j] == 'h' || text[j] == 'H' ||
                             text[j] == 'u' || text[j] == 'U' || text[j] == 'l' || text[j] == 'L')) {
                ++j;
            }
            token.kind = EFxToken::Number;
            token.text = text.substr(i, j - i);
            i = j;
        } else if (c == '"') {
            size_t j = i + 1;
            // A backslash skips the next character, so \" does not end the string. A newline ends
            // it unterminated. The token text excludes the quotes and keeps escapes as written.
            while (j < n && text[j] != '"' && text[j] != '\n') {
                if (text[j] == '\\' && j + 1 < n) ++j;
                ++j;
            }
            if (j >= n || text[j] != '"') return fail("unterminated string");
            token.kind = EFxToken::String;
            token.text = text.substr(i + 1, j - i - 1);
            i = j + 1;
        } else if (std::ispunct(static_cast<unsigned char>(c))) {
            token.kind = EFxToken::Punct;
            token.text = text.substr(i, 1);
            ++i;
        } else {
            return fail("unexpected character");
        }
        token.endOffset = i;
        tokens->push_back(token);
    }
    // The end token lets the parser look ahead without checking the vector's size.
    SFxToken end;
    end.offset = end.endOffset = n;
    end.line = line;
    end.file = file;
    tokens->push_back(end);
    return true;
}

// True for an identifier. For '>', it walks back over identifiers, numbers and commas to a '<'
// that follows an identifier. For example, "vector<float, 4>" gives true at its '>'.
bool CFxParserLexer::EndsTypeName(const std::vector<SFxToken>& tokens, size_t at) {
    auto isPunct = [](const SFxToken& token, char c) { return token.kind == EFxToken::Punct && token.text[0] == c; };
    if (at >= tokens.size()) return false;
    if (tokens[at].kind == EFxToken::Identifier) return true;
    if (!isPunct(tokens[at], '>')) return false;
    while (at > 0) {
        const SFxToken& token = tokens[--at];
        if (isPunct(token, '<')) return at > 0 && tokens[at - 1].kind == EFxToken::Identifier;
        if (token.kind != EFxToken::Identifier && token.kind != EFxToken::Number && !isPunct(token, ',')) return false;
    }
    return false;
}
