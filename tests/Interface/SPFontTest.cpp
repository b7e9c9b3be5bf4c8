#include "Interface/SPFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FontTestSupport.h"

namespace {

bool Parse(SPFont& font, const std::string& text, float spacing = 2.0f) {
    return font.Parse(text.data(), text.size(), spacing, "test");
}

void ExpectRect(const SPFont::SRect& rect, float left, float top, float right, float bottom) {
    EXPECT_FLOAT_EQ(rect.left, left);
    EXPECT_FLOAT_EQ(rect.top, top);
    EXPECT_FLOAT_EQ(rect.right, right);
    EXPECT_FLOAT_EQ(rect.bottom, bottom);
}

// Glyph lines that fill the cells before row 4, column 1 with characters of their own.
std::vector<std::string> Filler(int cells) {
    std::vector<std::string> lines;
    for (int i = 0; i < cells; ++i)
        lines.push_back(std::string(1, static_cast<char>(0x80 + i)) + "\t1");
    return lines;
}

TEST(SPFont, GlyphCellsAreLaidOutRowByRowWithTheSpacingAdded) {
    std::vector<std::string> lines = Filler(4 * 16 + 1);
    lines.push_back("A\t10");
    SPFont font;
    ASSERT_TRUE(Parse(font, FontText(256, 256, 16, 16, lines)));
    ExpectRect(font.GetGlyph('A'), 0.0625f, 0.25f, 0.109375f, 0.3125f);
    EXPECT_EQ(font.GetAdvance('A'), 12.0f);
    EXPECT_EQ(font.GetLineHeight(), 16.0f);
    // The first cell and an undefined character.
    ExpectRect(font.GetGlyph(0x80), 0.0f, 0.0f, 3.0f / 256.0f, 0.0625f);
    ExpectRect(font.GetGlyph('B'), 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(font.GetAdvance('B'), 0.0f);
}

TEST(SPFont, GlyphLinesNameTheirCharacterByItsFirstByte) {
    const struct {
        const char* line;
        unsigned char ch;
        float advance;   // spacing 1
    } cases[] = {
        {"space\t5", ' ', 6.0f},
        {"spacebar\t5", 's', 6.0f},   // not exactly the word: its first byte
        {"\"\t4", '"', 5.0f},         // no quoting: a double quote is a glyph
        {"\xe9\t7", 0xe9, 8.0f},      // single bytes, not decoded
        {"x", 'x', 1.0f},             // no width: 0
        {"y\t3.5", 'y', 4.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SPFont font;
        ASSERT_TRUE(Parse(font, FontText(64, 64, 4, 4, {c.line}), 1.0f));
        EXPECT_FLOAT_EQ(font.GetAdvance(c.ch), c.advance);
        EXPECT_FLOAT_EQ(font.GetGlyph(c.ch).right, c.advance / 64.0f);
    }
}

TEST(SPFont, EachCellTakesTheNextLineTheTextReaderKeeps) {
    // Comment and empty lines take no cell; a later line for a character replaces its glyph;
    // lines after the 160th are not read.
    std::vector<std::string> lines = {"a\t1", "", "// b\t1", "c\t1", "a\t5"};
    lines.insert(lines.end(), 160 - 4, "#\t1");
    lines.push_back("Z\t1");
    lines.push_back("z\t1");
    SPFont font;
    ASSERT_TRUE(Parse(font, FontText(160, 100, 10, 10, lines), 0.0f));
    EXPECT_EQ(font.GetAdvance('b'), 0.0f);
    EXPECT_FLOAT_EQ(font.GetGlyph('c').left, 10.0f / 160.0f);
    EXPECT_FLOAT_EQ(font.GetGlyph('a').left, 20.0f / 160.0f);
    EXPECT_EQ(font.GetAdvance('a'), 5.0f);
    EXPECT_FLOAT_EQ(font.GetGlyph('Z').top, 0.9f);   // the 160th cell: row 9, column 15
    EXPECT_FLOAT_EQ(font.GetGlyph('Z').left, 150.0f / 160.0f);
    EXPECT_EQ(font.GetAdvance('z'), 0.0f);
}

TEST(SPFont, AMalformedHeaderIsRefusedAndLeavesTheFontAsItWas) {
    const char* cases[] = {
        "",
        "width\t64\nheight\t64\nx\t8\n",               // a line missing
        "height\t64\nwidth\t64\nx\t8\ny\t8\na\t1\n",   // out of order
        "Width\t64\nheight\t64\nx\t8\ny\t8\na\t1\n",   // keys are exact
        "width 64\nheight\t64\nx\t8\ny\t8\na\t1\n",    // TAB separated
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        SPFont font;
        ASSERT_TRUE(Parse(font, FontText(64, 64, 8, 12, {"q\t3"})));
        EXPECT_FALSE(Parse(font, text));
        EXPECT_EQ(font.GetLineHeight(), 12.0f);
        EXPECT_EQ(font.GetAdvance('q'), 5.0f);
        EXPECT_EQ(font.GetAdvance('a'), 0.0f);
    }
}

TEST(SPFont, AZeroTextureSizeGivesZeroCoordinatesOnThatAxis) {
    const struct {
        int width, height;
        bool isUZero, isVZero;
    } cases[] = {{0, 64, true, false}, {64, 0, false, true}, {0, 0, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        CLogCatcher log;
        SPFont font;
        ASSERT_TRUE(Parse(font, FontText(c.width, c.height, 8, 8, {"a\t1", "b\t3"})));
        const SPFont::SRect& b = font.GetGlyph('b');
        for (float value : {b.left, b.top, b.right, b.bottom})
            EXPECT_TRUE(std::isfinite(value));
        EXPECT_EQ(b.left == 0.0f && b.right == 0.0f, c.isUZero);
        EXPECT_EQ(b.bottom == 0.0f, c.isVZero);
        EXPECT_EQ(font.GetAdvance('b'), 5.0f);   // the quads keep their size
        EXPECT_EQ(log.Lines().size(), 1u);
    }
}

}  // namespace
