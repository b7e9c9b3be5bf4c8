#pragma once
#include <string>
#include <string_view>
#include <vector>

// Tokens of effect files and of the HLSL inside them. The views point into the text given to
// Tokenize, which must outlive the tokens.
enum class EFxToken { End, Identifier, Number, String, Punct };

struct SFxToken {
    EFxToken kind = EFxToken::End;
    std::string_view text;   // a string token holds its contents without the quotes
    size_t offset = 0;       // of the first character (the opening quote for strings)
    size_t endOffset = 0;    // one past the last character
    int line = 1;
    std::string_view file;   // from the last "#line N \"file\"": empty for the effect file itself
};

class CFxParserLexer {
public:
    // Splits text into tokens, ending with one End token. Comments and preprocessor lines
    // (with their backslash continuations) are skipped: they stay in the source that the
    // shader compiler sees. A "#line N" or "#line N \"file\"" line, as the preprocessor writes
    // around included text, numbers the next line N (of that file). False with a message
    // ("(line): error: ...") for an unterminated comment or string, or a character that no
    // HLSL token starts with.
    static bool Tokenize(std::string_view text, std::vector<SFxToken>* tokens, std::string* error);

    // True when tokens[at] can end the type written in front of a function's name (the one rule
    // by which the shader compiler's source rewrites tell a definition from a call): a type name
    // or modifier ("float3", "static"), or the '>' that closes a template type's arguments
    // ("vector<float, 3>", "matrix<float, 3, 3>"). Those arguments are only type names and
    // numbers, which keeps an annotation's closing '>' and a comparison out.
    static bool EndsTypeName(const std::vector<SFxToken>& tokens, size_t at);
};
