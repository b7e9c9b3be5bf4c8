#pragma once
#include <string>
#include <string_view>

#include "Platform/Gfx/GfxEffectTypes.h"

// The C preprocessor of effect files, run before they are parsed: #define constants and
// function-like macros (with the # and ## operators), #undef, #if/#ifdef/#ifndef/#elif/#else,
// #include, #error, __LINE__.
// It is glslang's preprocessor (the one the shader compiler runs), so effect text and shader
// code see the same macros.
//
// The output keeps the line numbers: removed lines become empty lines, and included text is
// framed by "#line N \"file\"" lines (the effect itself is the file ""), which the effect
// parser honours. Comments are dropped and spacing between tokens may change; string literals
// keep their text as written, escapes included. #pragma lines pass through to the compiler.
class CFxPreprocessor {
public:
    // Whether text needs the preprocessor: it has a directive line, or macros are given.
    // Text without either is handed on as it is.
    static bool IsNeeded(std::string_view text, const D3DXMACRO* defines);

    // Preprocesses text. defines: extra macros (null, or ended by a null Name); include: where
    // #include finds its files (null: every #include fails). False with the messages, one per
    // line as "(line): error: ..." or "file(line): error: ...", in *errors.
    static bool Run(std::string_view text, const D3DXMACRO* defines, CGfxEffectInclude* include, std::string* out,
                    std::string* errors);
};
