#pragma once
#include <cstddef>
#include <string>

#include "Core/Base/PObject.h"
#include "Core/Base/PRef.h"
#include "Render/PMaterial.h"

// One bitmap font: a texture holding a grid of 16 x 10 glyph cells, and per character byte the
// texture rectangle and the width of its quad. Glyph quads are drawn 1:1: a quad of advance a
// and line height Y covers exactly a x Y texels.
class SPFont : public CPObject {
public:
    // Texture coordinates of a glyph's quad; all zero for a character the font does not define.
    struct SRect {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
    };
    static constexpr int COLUMNS = 16;
    static constexpr int ROWS = 10;

    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "SPFont"; }

    // Reads a font description (.fnt text): the four header lines "width", "height", "x", "y"
    // (key TAB integer, in that order), then one glyph line (character TAB width) per cell, row
    // by row; spacing is added to every glyph's width. False, with the font left as it was, when
    // a header line is missing or has the wrong key. Missing glyph lines leave their cells, and
    // every later one, undefined. A texture width or height of 0 gives 0 coordinates on that
    // axis (with one diagnostic line) instead of infinities; name only labels the diagnostics.
    bool Parse(const void* data, std::size_t size, float spacing, const std::string& name);

    const SRect& GetGlyph(unsigned char ch) const { return m_glyphs[ch]; }
    float GetAdvance(unsigned char ch) const { return m_advances[ch]; }
    float GetLineHeight() const { return m_lineHeight; }

    // Null when the font was read without a material library (the font tool's check).
    const CPRef<CPMaterial>& GetMaterial() const { return m_material; }
    void SetMaterial(const CPRef<CPMaterial>& material) { m_material = material; }

private:
    CPRef<CPMaterial> m_material;
    SRect m_glyphs[256];
    float m_advances[256] = {};
    float m_lineHeight = 0.0f;
};
