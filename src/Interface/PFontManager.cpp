/*
 * Loads the bitmap fonts listed in fonts.dat and builds text meshes from them. LoadFonts reads the
 * list, parses each font's .fnt description, gives the font a material from the material library
 * and files it by name. BuildText then looks the font up by name and writes one quad per glyph
 * into a game object's render mesh. The single manager is reached through g_fontManager, which the
 * constructor sets; the free BuildText does nothing without it.
 */
#include "Interface/PFontManager.h"

#include <algorithm>
#include <cstdlib>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PTextReader.h"
#include "Core/Base/PTokenizer.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/System/PathResolver.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PRenderObject.h"

CPFontManager* g_fontManager = nullptr;

namespace {

constexpr const char* FONT_LIST = "Data\\Fonts\\fonts.dat";
constexpr const char* FONT_FOLDER = "Data\\Fonts\\";
constexpr const char* FONT_EFFECT = "interface.fx";
constexpr int FONT_LAYER_BASE = 201;
// Subtracted from every advance whatever the font's spacing: with the usual spacing of 2 the
// pen moves by the glyph's own width and each quad reaches 2 pixels into the next cell.
constexpr float PEN_OVERLAP = 2.0f;

}  // namespace

CPFontManager::CPFontManager() { g_fontManager = this; }

CPFontManager::~CPFontManager() {
    // A newer manager may have replaced this one in the global, and it must then stay there.
    if (g_fontManager == this)
        g_fontManager = nullptr;
}

CPFontManager* CPFontManager::GetInstance() { return g_fontManager; }

std::vector<SPFontListEntry> CPFontManager::ReadFontList(const void* data, std::size_t size) {
    std::vector<SPFontListEntry> entries;
    CPTextReader reader(data, size);
    std::string line;
    while (reader.ReadLine(line)) {
        // Fields are tab-separated: name, spacing and layer. Missing fields keep the entry's
        // default values, and atof and atoi read text that is no number as 0.
        CPTokenizer tokenizer(line, "\t", true);
        SPFontListEntry entry;
        tokenizer.NextToken(entry.name);
        std::string field;
        if (tokenizer.NextToken(field))
            entry.spacing = static_cast<float>(std::atof(field.c_str()));
        if (tokenizer.NextToken(field))
            entry.layer = std::atoi(field.c_str());
        entries.push_back(entry);
    }
    return entries;
}

void CPFontManager::LoadFonts() {
    CPInputFile list(FONT_LIST, false);
    if (FAILED(list.Load())) {
        LogWarning("Font", "%s cannot be read, no fonts", FONT_LIST);
        return;
    }
    for (const SPFontListEntry& entry : ReadFontList(list.GetData(), list.GetSize())) {
        // The name becomes a file name under the font folder; it must not lead out of it.
        if (!IsContainedFileName(entry.name)) {
            LogWarning("Font", "%s: the font name leaves the font folder, font skipped",
                       QuoteForLog(entry.name).c_str());
            continue;
        }
        CPInputFile description(FONT_FOLDER + entry.name + ".fnt", false);
        if (FAILED(description.Load())) {
            LogWarning("Font", "%s cannot be read, font skipped", QuoteForLog(entry.name + ".fnt").c_str());
            continue;
        }
        CPRef<SPFont> font = new SPFont();
        if (!font->Parse(description.GetData(), description.GetSize(), entry.spacing, entry.name)) {
            LogWarning("Font", "%s: malformed header, no further fonts loaded",
                       QuoteForLog(entry.name + ".fnt").c_str());
            // A bad header stops the whole list: fonts filed before it stay, and the rest are not
            // read.
            return;
        }
        if (CPMaterialLibrary* library = CPMaterialLibrary::GetInstance())
            font->SetMaterial(library->GetMaterial(FONT_LAYER_BASE + entry.layer, FONT_EFFECT, {entry.name + ".tga"}));
        // A later line with the same name replaces the earlier font.
        m_fonts[entry.name] = font;
    }
}

SPFont* CPFontManager::FindFont(const std::string& name) const {
    auto it = m_fonts.find(name);
    return it == m_fonts.end() ? nullptr : it->second.Get();
}

CPRef<CPRenderObject> CPFontManager::BuildText(const CPRef<CPGameObject>& object, float x, float y,
                                               const std::string& fontName, const std::string& text) {
    if (!object || object->GetRepresentationKind() != CPGameObject::REPRESENTATION_RENDER_OBJECT)
        return nullptr;
    auto* mesh = dynamic_cast<CPRenderObject*>(object->GetRepresentation());
    if (!mesh)
        return nullptr;
    std::vector<CPVertex>& vertices = mesh->GetVertices();
    std::vector<uint16_t>& indices = mesh->GetIndices();
    // Cleared before the font lookup, so an unknown font leaves the mesh empty.
    vertices.clear();
    indices.clear();

    const SPFont* font = FindFont(fontName);
    if (!font) {
        // Scripts and screen files name fonts freely; the old quads must not stay on screen.
        mesh->GetWorldVertices().clear();
        // The warning comes once per font name; later calls for that name stay silent.
        if (m_reportedNames.insert(fontName).second)
            LogWarning("Font", "text in font %s, which is not loaded: nothing drawn", QuoteForLog(fontName).c_str());
        return mesh;
    }
    mesh->SetMaterial(font->GetMaterial());

    // Sized once and written in place: the quads are the whole cost of a text that scripts
    // rebuild every frame.
    size_t glyphs = 0;
    // '^' starts a new line and draws nothing, so it takes no quad: "ab^c" needs three.
    for (const char c : text)
        glyphs += c != '^';
    if (glyphs > static_cast<size_t>(MAX_GLYPHS))
        LogWarning("Font", "text of %zu glyphs cut to %d", glyphs, MAX_GLYPHS);
    const int glyphCount = static_cast<int>(std::min(glyphs, static_cast<size_t>(MAX_GLYPHS)));
    vertices.resize(static_cast<size_t>(glyphCount) * 4);
    indices.resize(static_cast<size_t>(glyphCount) * 6);

    const float lineHeight = font->GetLineHeight();
    float penX = x;
    float lineY = y;
    int k = 0;
    for (const char c : text) {
        // Once the capped number of quads is written, the rest of the text, line breaks included,
        // is skipped.
        if (k == glyphCount)
            break;
        const auto ch = static_cast<unsigned char>(c);
        if (ch == '^') {
            // The next line starts back at the first x, one line height lower.
            lineY += lineHeight;
            penX = x;
            continue;
        }
        const SPFont::SRect& glyph = font->GetGlyph(ch);
        const float advance = font->GetAdvance(ch);
        CPVertex* quad = &vertices[static_cast<size_t>(k) * 4];
        // Corners go top-left, top-right, bottom-right, bottom-left in screen pixels, each with
        // the matching texture corner of its glyph.
        quad[0].position = D3DXVECTOR3(penX, lineY, 0.0f);
        quad[0].u = glyph.left;
        quad[0].v = glyph.top;
        quad[1].position = D3DXVECTOR3(penX + advance, lineY, 0.0f);
        quad[1].u = glyph.right;
        quad[1].v = glyph.top;
        quad[2].position = D3DXVECTOR3(penX + advance, lineY + lineHeight, 0.0f);
        quad[2].u = glyph.right;
        quad[2].v = glyph.bottom;
        quad[3].position = D3DXVECTOR3(penX, lineY + lineHeight, 0.0f);
        quad[3].u = glyph.left;
        quad[3].v = glyph.bottom;
        uint16_t* index = &indices[static_cast<size_t>(k) * 6];
        const auto base = static_cast<uint16_t>(k * 4);
        // Quad k uses vertices 4k to 4k+3, so its indices start at base; for example, glyph 2
        // starts at vertex 8.
        PutQuadIndices(index, base);
        ++k;
        // With an advance of 10 at x 100, the quad spans 100 to 110 and the next quad starts at
        // 108.
        penX += advance - PEN_OVERLAP;
    }
    // The world vertices get a copy of the local ones, so both hold the same screen positions.
    mesh->GetWorldVertices() = vertices;
    return mesh;
}

CPRef<CPRenderObject> BuildText(const CPRef<CPGameObject>& object, float x, float y, const std::string& fontName,
                                const std::string& text) {
    // Null when there is no manager, as for an object that has no render mesh.
    if (!g_fontManager)
        return nullptr;
    return g_fontManager->BuildText(object, x, y, fontName, text);
}
