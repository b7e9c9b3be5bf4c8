#include "Interface/SPFont.h"

#include <cstdlib>

#include "Core/Base/PLog.h"
#include "Core/Base/PTextReader.h"
#include "Core/Base/PTokenizer.h"

namespace {

// One header line: the expected key, TAB, an integer (atoi, so a missing number reads 0).
bool ReadHeaderValue(CPTextReader& reader, const char* key, int* value) {
    std::string line;
    if (!reader.ReadLine(line))
        return false;
    CPTokenizer tokenizer(line, "\t", true);
    std::string field;
    tokenizer.NextToken(field);
    if (field != key)
        return false;
    field.clear();
    tokenizer.NextToken(field);
    *value = std::atoi(field.c_str());
    return true;
}

}  // namespace

bool SPFont::Parse(const void* data, std::size_t size, float spacing, const std::string& name) {
    CPTextReader reader(data, size);
    int width = 0;
    int height = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    if (!ReadHeaderValue(reader, "width", &width) || !ReadHeaderValue(reader, "height", &height) ||
        !ReadHeaderValue(reader, "x", &cellWidth) || !ReadHeaderValue(reader, "y", &cellHeight))
        return false;

    for (SRect& glyph : m_glyphs)
        glyph = SRect();
    for (float& advance : m_advances)
        advance = 0.0f;
    m_lineHeight = static_cast<float>(cellHeight);

    // A zero size would make every coordinate on its axis infinite or not a number, which the
    // device draws as garbage; such a font keeps its quads but maps them to texel 0.
    const float textureWidth = static_cast<float>(width);
    const float textureHeight = static_cast<float>(height);
    if (width == 0 || height == 0)
        LogWarning("Font", "%s: texture size %d x %d, glyphs get no texture coordinates", QuoteForLog(name).c_str(),
                   width, height);
    const float cellU = width != 0 ? static_cast<float>(cellWidth) / textureWidth : 0.0f;
    const float cellV = height != 0 ? static_cast<float>(cellHeight) / textureHeight : 0.0f;

    // Each cell takes the next line the reader returns; glyph lines are split without quoting
    // so that a double quote can be a glyph.
    std::string line;
    for (int row = 0; row < ROWS; ++row) {
        for (int column = 0; column < COLUMNS; ++column) {
            if (!reader.ReadLine(line))
                return true;
            CPTokenizer tokenizer(line, "\t", false);
            std::string character;
            std::string glyphWidth;
            tokenizer.NextToken(character);
            tokenizer.NextToken(glyphWidth);
            unsigned char ch = 0;
            if (character == "space")
                ch = ' ';
            else if (!character.empty())
                ch = static_cast<unsigned char>(character[0]);
            const float advance = static_cast<float>(std::atof(glyphWidth.c_str())) + spacing;

            SRect& glyph = m_glyphs[ch];
            glyph.left = static_cast<float>(column) * cellU;
            glyph.top = static_cast<float>(row) * cellV;
            glyph.right = glyph.left + (width != 0 ? advance / textureWidth : 0.0f);
            glyph.bottom = glyph.top + cellV;
            m_advances[ch] = advance;
        }
    }
    return true;
}
