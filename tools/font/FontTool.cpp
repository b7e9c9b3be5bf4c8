// qrfont: makes one of the game's bitmap fonts from a TrueType font.
//   qrfont --ttf <font.ttf> --size <pixels> --name <name> --out <data folder>
//          [--spacing <pixels>] [--layer <N>] [--chars <list>]
// It writes <out>/Data/Fonts/<name>.fnt, <out>/Data/Textures/<name>.tga (32-bit, sides powers of
// two, white glyphs, coverage in alpha, each drawn from its cell's left edge on one base line) and the font's
// line "<name> TAB spacing TAB N" in <out>/Data/Fonts/fonts.dat, replacing a line of the same
// name. It then loads the fonts back through the game's own loader and fails unless every
// character came back with its width in its own cell: the text reader drops some lines, and a
// dropped glyph line would shift every later glyph into the wrong cell.
//
// <list>: byte values and ranges separated by commas; the default "32-126,160-224" gives the
// 160 cells of printable ASCII and Latin-1, the single bytes that typed characters arrive as.
// Bytes are Latin-1, so byte b draws the character U+00b of the TrueType font.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "Core/Base/PTokenizer.h"
#include "Interface/PFontManager.h"
#include "Interface/SPFont.h"
#include "Platform/System/AtomicFile.h"
#include "Platform/System/PathResolver.h"

namespace {

constexpr int CELLS = SPFont::COLUMNS * SPFont::ROWS;

struct SOptions {
    std::string ttf;
    std::string name;
    std::string out;
    std::string chars = "32-126,160-224";
    int size = 0;
    float spacing = 2.0f;
    int layer = 0;
};

struct SGlyph {
    unsigned char ch = 0;
    int width = 0;   // the advance in whole pixels, as written to the glyph line
    // The ink's box in pixels from the pen on the base line (y down).
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: qrfont --ttf <font.ttf> --size <pixels> --name <name> --out <data folder>\n"
                 "              [--spacing <pixels>] [--layer <N>] [--chars <list>]\n");
    return 2;
}

int Fail(const char* format, const std::string& a, const std::string& b = std::string()) {
    std::fprintf(stderr, "qrfont: ");
    std::fprintf(stderr, format, a.c_str(), b.c_str());
    std::fprintf(stderr, "\n");
    return 1;
}

bool ParseInt(const std::string& text, long low, long high, int* value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high)
        return false;
    *value = static_cast<int>(v);
    return true;
}

bool ParseOptions(int argc, char** argv, SOptions* options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--ttf") {
            options->ttf = value;
        } else if (key == "--name") {
            options->name = value;
        } else if (key == "--out") {
            options->out = value;
        } else if (key == "--chars") {
            options->chars = value;
        } else if (key == "--size") {
            if (!ParseInt(value, 4, 256, &options->size))
                return false;
        } else if (key == "--layer") {
            if (!ParseInt(value, 0, 1000, &options->layer))
                return false;
        } else if (key == "--spacing") {
            int spacing = 0;
            if (!ParseInt(value, 0, 64, &spacing))
                return false;
            options->spacing = static_cast<float>(spacing);
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && !options->ttf.empty() && !options->name.empty() && !options->out.empty() &&
           options->size > 0;
}

int NextPowerOfTwo(int value) {
    int power = 1;
    while (power < value)
        power *= 2;
    return power;
}

// The name becomes file names and a fonts.dat field: plain letters, digits, '_' and '-' only.
bool IsPlainName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// The bytes of a character list, in order; an empty vector and a message when it is malformed.
std::vector<unsigned char> ParseCharacters(const std::string& list, std::string* error) {
    std::vector<unsigned char> bytes;
    std::vector<bool> isListed(256, false);
    CPTokenizer tokenizer(list, ",", false);
    std::string item;
    while (tokenizer.NextToken(item)) {
        const size_t dash = item.find('-', 1);
        int first = 0;
        int last = 0;
        if (!ParseInt(item.substr(0, dash), 0, 255, &first) ||
            !ParseInt(dash == std::string::npos ? item : item.substr(dash + 1), 0, 255, &last) || last < first) {
            *error = "bad character range \"" + item + "\"";
            return {};
        }
        for (int b = first; b <= last; ++b) {
            // These bytes end or blank out a line of the text reader: no glyph line can hold them.
            if (b == 0 || b == '\t' || b == '\n' || b == '\r') {
                *error = "byte " + std::to_string(b) + " cannot be written as a glyph line";
                return {};
            }
            if (isListed[b]) {
                *error = "byte " + std::to_string(b) + " is listed twice";
                return {};
            }
            isListed[b] = true;
            bytes.push_back(static_cast<unsigned char>(b));
        }
    }
    if (bytes.empty() || bytes.size() > static_cast<size_t>(CELLS)) {
        *error = "the list must hold 1 to " + std::to_string(CELLS) + " characters";
        return {};
    }
    return bytes;
}

std::vector<unsigned char> ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

bool WriteHostFile(const std::string& path, const std::string& bytes) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return WriteFileAtomic(path, bytes.data(), bytes.size());
}

// An uncompressed 32-bit TGA, top row first: white, with the coverage as alpha.
std::string MakeTga(int width, int height, const std::vector<unsigned char>& alpha) {
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = static_cast<char>(width & 0xff);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xff);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;   // 8 alpha bits, top-left origin
    bytes.reserve(bytes.size() + alpha.size() * 4);
    for (unsigned char a : alpha) {
        bytes.append(3, static_cast<char>(0xff));
        bytes.push_back(static_cast<char>(a));
    }
    return bytes;
}

// fonts.dat with this font's line in place of any earlier line of the same name.
std::string UpdateFontList(const std::string& old, const std::string& name, const std::string& line) {
    std::string result;
    size_t start = 0;
    while (start < old.size()) {
        size_t end = old.find('\n', start);
        if (end == std::string::npos)
            end = old.size();
        const std::string text = old.substr(start, end - start);
        CPTokenizer tokenizer(text, "\t", true);
        std::string first;
        tokenizer.NextToken(first);
        if (first != name && !first.empty())
            result += text + "\n";
        start = end + 1;
    }
    return result + line + "\n";
}

// Loads every font of the folder through the game's loader and checks this one.
bool CheckReadBack(const SOptions& options, const std::vector<SGlyph>& glyphs, int cellWidth, int cellHeight,
                   int textureWidth, int textureHeight) {
    SetPathRoot(options.out);
    CPFontManager manager;
    manager.LoadFonts();
    const SPFont* font = manager.FindFont(options.name);
    if (!font) {
        std::fprintf(stderr, "qrfont: %s: the font does not load back\n", options.name.c_str());
        return false;
    }
    bool isGood = font->GetLineHeight() == static_cast<float>(cellHeight);
    const float cellU = static_cast<float>(cellWidth) / static_cast<float>(textureWidth);
    const float cellV = static_cast<float>(cellHeight) / static_cast<float>(textureHeight);
    for (size_t k = 0; k < glyphs.size(); ++k) {
        const SPFont::SRect& rect = font->GetGlyph(glyphs[k].ch);
        const float left = static_cast<float>(k % SPFont::COLUMNS) * cellU;
        const float top = static_cast<float>(k / SPFont::COLUMNS) * cellV;
        const bool isInCell = std::fabs(rect.left - left) < 1e-6f && std::fabs(rect.top - top) < 1e-6f &&
                              font->GetAdvance(glyphs[k].ch) == static_cast<float>(glyphs[k].width) + options.spacing;
        const bool isInside = rect.left >= 0.0f && rect.left < rect.right && rect.right <= 1.0f &&
                              rect.top >= 0.0f && rect.top < rect.bottom && rect.bottom <= 1.0f;
        if (!isInCell || !isInside) {
            std::fprintf(stderr, "qrfont: %s: the glyph of byte %d does not load back in cell %zu\n",
                         options.name.c_str(), glyphs[k].ch, k);
            isGood = false;
        }
    }
    return isGood;
}

}  // namespace

int main(int argc, char** argv) {
    SOptions options;
    if (!ParseOptions(argc, argv, &options))
        return Usage();
    if (!IsPlainName(options.name))
        return Fail("\"%s\": a font name holds letters, digits, '_' and '-' only", options.name);
    std::string error;
    const std::vector<unsigned char> characters = ParseCharacters(options.chars, &error);
    if (characters.empty())
        return Fail("%s", error);

    const std::vector<unsigned char> ttf = ReadHostFile(options.ttf);
    stbtt_fontinfo info;
    const int offset = ttf.empty() ? -1 : stbtt_GetFontOffsetForIndex(ttf.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, ttf.data(), offset))
        return Fail("%s: not a readable TrueType font", options.ttf);

    const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(options.size));
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);

    std::vector<SGlyph> glyphs;
    int widest = 0;
    int highest = 0;   // the ink's top above the base line (negative) and bottom below it
    int lowest = 0;
    for (unsigned char ch : characters) {
        if (stbtt_FindGlyphIndex(&info, ch) == 0 && ch != ' ')
            std::fprintf(stderr, "qrfont: %s: the font has no character U+%04X, its missing-glyph box is used\n",
                         options.name.c_str(), ch);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, ch, &advance, &bearing);
        SGlyph glyph;
        glyph.ch = ch;
        glyph.width = static_cast<int>(std::lround(static_cast<float>(advance) * scale));
        stbtt_GetCodepointBitmapBox(&info, ch, scale, scale, &glyph.x0, &glyph.y0, &glyph.x1, &glyph.y1);
        widest = std::max(widest, glyph.width);
        if (glyph.x1 > glyph.x0 && glyph.y1 > glyph.y0) {
            highest = std::min(highest, glyph.y0);
            lowest = std::max(lowest, glyph.y1);
        }
        glyphs.push_back(glyph);
    }
    // The line height is the font's own, grown where accents or descenders reach past it, so
    // that no glyph loses ink at its cell's top or bottom.
    const int baseline = std::max(static_cast<int>(std::lround(static_cast<float>(ascent) * scale)), -highest);
    const int cellHeight =
        std::max(static_cast<int>(std::ceil(static_cast<float>(ascent - descent + lineGap) * scale)), baseline + lowest);
    // Each cell holds the widest quad: glyph width plus spacing.
    const int cellWidth = std::max(1, static_cast<int>(std::ceil(static_cast<float>(widest) + options.spacing)));
    // Powers of two: the texture loader resamples any other size to one, and the glyphs would
    // no longer map 1:1. The cells fill the top-left corner.
    const int textureWidth = NextPowerOfTwo(cellWidth * SPFont::COLUMNS);
    const int textureHeight = NextPowerOfTwo(cellHeight * SPFont::ROWS);
    if (textureWidth > 4096 || textureHeight > 4096)
        return Fail("%s: the texture would exceed 4096 texels", options.name);

    std::vector<unsigned char> alpha(static_cast<size_t>(textureWidth) * textureHeight, 0);
    std::string description = "width\t" + std::to_string(textureWidth) + "\nheight\t" + std::to_string(textureHeight) +
                              "\nx\t" + std::to_string(cellWidth) + "\ny\t" + std::to_string(cellHeight) + "\n";
    std::vector<unsigned char> bitmap;
    for (size_t k = 0; k < glyphs.size(); ++k) {
        const SGlyph& glyph = glyphs[k];
        description += (glyph.ch == ' ' ? std::string("space") : std::string(1, static_cast<char>(glyph.ch))) + "\t" +
                       std::to_string(glyph.width) + "\n";

        const int w = glyph.x1 - glyph.x0;
        const int h = glyph.y1 - glyph.y0;
        if (w <= 0 || h <= 0)
            continue;
        bitmap.assign(static_cast<size_t>(w) * h, 0);
        stbtt_MakeCodepointBitmap(&info, bitmap.data(), w, h, w, scale, scale, glyph.ch);
        // Ink left of the pen (a negative bearing) moves right into the quad, which cannot
        // reach back into the previous glyph; ink the quad does not show is reported, and
        // never put into a neighbour's cell.
        const int left = std::max(glyph.x0, 0);
        const int shown = std::min(cellWidth, static_cast<int>(std::ceil(static_cast<float>(glyph.width) + options.spacing)));
        const int cellX = static_cast<int>(k % SPFont::COLUMNS) * cellWidth;
        const int cellY = static_cast<int>(k / SPFont::COLUMNS) * cellHeight;
        int cut = 0;
        for (int y = 0; y < h; ++y) {
            const int ty = baseline + glyph.y0 + y;
            for (int x = 0; x < w; ++x) {
                const int tx = left + x;
                const unsigned char coverage = bitmap[size_t(y) * w + x];
                if (ty < 0 || ty >= cellHeight || tx >= shown)
                    cut += coverage > 0;
                else
                    alpha[static_cast<size_t>(cellY + ty) * textureWidth + cellX + tx] = coverage;
            }
        }
        if (cut > 0)
            std::fprintf(stderr, "qrfont: %s: %d pixels of byte %d lie outside its quad and are cut\n",
                         options.name.c_str(), cut, glyph.ch);
    }

    const std::string root = options.out + "/Data";
    const std::string listPath = root + "/Fonts/fonts.dat";
    const std::vector<unsigned char> oldList = ReadHostFile(listPath);
    char line[64];
    std::snprintf(line, sizeof(line), "\t%g\t%d", static_cast<double>(options.spacing), options.layer);
    const std::string list = UpdateFontList(std::string(oldList.begin(), oldList.end()), options.name, options.name + line);
    if (!WriteHostFile(root + "/Textures/" + options.name + ".tga", MakeTga(textureWidth, textureHeight, alpha)) ||
        !WriteHostFile(root + "/Fonts/" + options.name + ".fnt", description) || !WriteHostFile(listPath, list))
        return Fail("%s: cannot write into %s", options.name, options.out);

    if (!CheckReadBack(options, glyphs, cellWidth, cellHeight, textureWidth, textureHeight))
        return 1;
    return 0;
}
