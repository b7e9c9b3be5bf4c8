// The font tool: the fonts the build made and fonts it makes here load through the game's font
// loader, each glyph in its own cell of the texture it wrote.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "Core/Base/PObject.h"
#include "Interface/PFontManager.h"
#include "Interface/SPFont.h"
#include "Platform/System/PathResolver.h"
#include "Support/TempDir.h"

namespace {

// Runs qrfont with the arguments (no quoting needed: the paths hold no blanks); its exit code.
int RunTool(const std::string& arguments) {
    const std::string command = std::string(QRFONT_PATH) + " " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct STgaSize {
    int width = 0;
    int height = 0;
};

STgaSize ReadTgaSize(const std::string& bytes) {
    STgaSize size;
    if (bytes.size() < 18)
        return size;
    auto byte = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(bytes[i])); };
    size.width = byte(12) | byte(13) << 8;
    size.height = byte(14) | byte(15) << 8;
    return size;
}

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// The bytes the game's fonts hold: printable ASCII and Latin-1 up to 224.
std::vector<unsigned char> DefaultCharacters() {
    std::vector<unsigned char> bytes;
    for (int b = 32; b <= 126; ++b)
        bytes.push_back(static_cast<unsigned char>(b));
    for (int b = 160; b <= 224; ++b)
        bytes.push_back(static_cast<unsigned char>(b));
    return bytes;
}

class FontToolTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetPathRoot("");
        CollectGarbage();
    }
    CTempDir m_temp{"qr-fonttool"};
};

TEST_F(FontToolTest, TheBuildsFontsLoadWithEveryCharacterInsideTheTexture) {
    SetPathRoot(std::string(QUELLRUN_BINARY_DIR) + "/data");
    CPFontManager manager;
    manager.LoadFonts();
    ASSERT_GE(manager.GetFonts().size(), 4u);
    const std::vector<unsigned char> characters = DefaultCharacters();
    ASSERT_EQ(characters.size(), 160u);
    for (const auto& [name, font] : manager.GetFonts()) {
        SCOPED_TRACE(name);
        std::FILE* file = std::fopen((std::string(QUELLRUN_BINARY_DIR) + "/data/Data/Textures/" + name + ".tga").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::string header(18, '\0');
        ASSERT_EQ(std::fread(header.data(), 1, header.size(), file), header.size());
        std::fclose(file);
        const STgaSize texture = ReadTgaSize(header);
        // The texture loader resamples other sizes, which would blur the glyphs.
        EXPECT_TRUE(IsPowerOfTwo(texture.width));
        EXPECT_TRUE(IsPowerOfTwo(texture.height));
        EXPECT_GT(font->GetLineHeight(), 0.0f);
        const float cellU = font->GetGlyph(characters[1]).left;
        const float cellV = font->GetGlyph(characters[SPFont::COLUMNS]).top;
        for (size_t k = 0; k < characters.size(); ++k) {
            const unsigned char ch = characters[k];
            SCOPED_TRACE(int(ch));
            const SPFont::SRect& rect = font->GetGlyph(ch);
            EXPECT_GT(font->GetAdvance(ch), 0.0f);
            EXPECT_GE(rect.left, 0.0f);
            EXPECT_LT(rect.left, rect.right);
            EXPECT_LE(rect.right, 1.0f);
            EXPECT_GE(rect.top, 0.0f);
            EXPECT_LT(rect.top, rect.bottom);
            EXPECT_LE(rect.bottom, 1.0f);
            // 1:1: the quad's texel rectangle is as large as the quad.
            EXPECT_NEAR((rect.right - rect.left) * float(texture.width), font->GetAdvance(ch), 1e-3f);
            EXPECT_NEAR((rect.bottom - rect.top) * float(texture.height), font->GetLineHeight(), 1e-3f);
            // Cells in order, row by row.
            EXPECT_NEAR(rect.left, float(k % SPFont::COLUMNS) * cellU, 1e-5f);
            EXPECT_NEAR(rect.top, float(k / SPFont::COLUMNS) * cellV, 1e-5f);
        }
        // Nothing beyond the 160 cells.
        EXPECT_EQ(font->GetAdvance(127), 0.0f);
        EXPECT_EQ(font->GetAdvance(225), 0.0f);
    }
}

TEST_F(FontToolTest, MakesAFontAndKeepsOneFontsDatLinePerName) {
    const std::string out = m_temp.Host("data");
    const std::string common = " --ttf " DEJAVU_SANS " --out " + out;
    ASSERT_EQ(RunTool("--size 10 --name small --chars 65-70,97" + common), 0);
    ASSERT_EQ(RunTool("--size 20 --spacing 0 --layer 3 --name big --chars 48-57" + common), 0);
    ASSERT_EQ(RunTool("--size 12 --name small --chars 65-70,97" + common), 0);
    EXPECT_EQ(m_temp.Read("data/Data/Fonts/fonts.dat"), "big\t0\t3\nsmall\t2\t0\n");

    SetPathRoot(out);
    CPFontManager manager;
    manager.LoadFonts();
    const SPFont* small = manager.FindFont("small");
    const SPFont* big = manager.FindFont("big");
    ASSERT_TRUE(small && big);
    EXPECT_EQ(small->GetLineHeight(), 12.0f);   // the second run's size
    EXPECT_GT(small->GetAdvance('a'), 2.0f);
    EXPECT_NEAR(small->GetGlyph('a').left, 6.0f * small->GetGlyph('B').left, 1e-6f);   // the seventh cell
    EXPECT_EQ(small->GetAdvance('b'), 0.0f);
    EXPECT_GT(big->GetAdvance('0'), 0.0f);
    const STgaSize texture = ReadTgaSize(m_temp.Read("data/Data/Textures/big.tga"));
    EXPECT_EQ(texture.height, 256);   // ten rows of at least 20 pixels
    EXPECT_TRUE(IsPowerOfTwo(texture.width));
}

TEST_F(FontToolTest, RefusesBadArgumentsAndFailsWhenItsFontDoesNotLoadBack) {
    const std::string out = m_temp.Host("data");
    const std::string common = " --out " + out;
    const struct {
        const char* arguments;
        int exitCode;
    } cases[] = {
        {"--ttf " DEJAVU_SANS " --size 10", 2},                                  // no name
        {"--ttf " DEJAVU_SANS " --size 2 --name f", 2},                          // too small
        {"--ttf " DEJAVU_SANS " --size 10 --name f --spacing -1", 2},
        {"--ttf /nonexistent.ttf --size 10 --name f", 1},
        {"--ttf " DEJAVU_SANS " --size 10 --name ../f", 1},
        {"--ttf " DEJAVU_SANS " --size 10 --name f --chars 8-10", 1},            // a TAB and a line feed
        {"--ttf " DEJAVU_SANS " --size 10 --name f --chars 65,65", 1},
        {"--ttf " DEJAVU_SANS " --size 10 --name f --chars 0-255", 1},           // more than 160
        {"--ttf " DEJAVU_SANS " --size 10 --name f --chars 70-65", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(RunTool(c.arguments + common), c.exitCode);
    }
    EXPECT_TRUE(m_temp.Names().empty());   // nothing written

    // A font listed before this one whose header is malformed stops the loader before it.
    m_temp.Write("data/Data/Fonts/fonts.dat", "broken\n");
    m_temp.Write("data/Data/Fonts/broken.fnt", "width\t16\n");
    EXPECT_EQ(RunTool("--ttf " DEJAVU_SANS " --size 10 --name f" + common), 1);
}

}  // namespace
