#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Core/Base/PRef.h"
#include "Interface/SPFont.h"

class CPGameObject;
class CPRenderObject;

// One line of "Data\Fonts\fonts.dat": the font's name (its .fnt file and texture are named after
// it), the spacing added to every glyph's width and the layer number N (glyphs are drawn in
// render layer 201 + N).
struct SPFontListEntry {
    std::string name;
    float spacing = 2.0f;
    int layer = 0;
};

// The bitmap fonts by name, loaded once at start-up (after the input task has started) and
// kept until exit. The constructor stores it in g_fontManager, the destructor clears it and
// releases every font; the application creates and deletes it.
class CPFontManager {
public:
    CPFontManager();
    virtual ~CPFontManager();
    CPFontManager(const CPFontManager&) = delete;
    CPFontManager& operator=(const CPFontManager&) = delete;

    static CPFontManager* GetInstance();

    // Reads "Data\Fonts\fonts.dat" and every font it names ("Data\Fonts\<name>.fnt", texture
    // "<name>.tga", effect "interface.fx", layer 201 + N). A missing fonts.dat loads nothing; a
    // missing .fnt skips that font; a malformed .fnt header ends the loading there (fonts
    // loaded before stay). A later font of the same name replaces an earlier one. Without a
    // material library the fonts load without material.
    void LoadFonts();

    // Rebuilds the object's render object as one quad per byte of text in the named font,
    // the first line's top-left corner at (x, y) in the object's space; '^' starts a new line.
    // Returns the render object, or null with nothing changed when the object's
    // representation is not a mesh render object. A font that was never loaded leaves the
    // render object empty (one diagnostic line per such name). At most MAX_GLYPHS quads are
    // built: their indices must fit in 16 bits.
    CPRef<CPRenderObject> BuildText(const CPRef<CPGameObject>& object, float x, float y, const std::string& fontName,
                                    const std::string& text);

    // Null when no font of that name is loaded.
    SPFont* FindFont(const std::string& name) const;
    const std::unordered_map<std::string, CPRef<SPFont>>& GetFonts() const { return m_fonts; }

    // The entries of a fonts.dat text, in file order. A missing spacing reads 2.0 (an empty one
    // 0), a missing layer 0.
    static std::vector<SPFontListEntry> ReadFontList(const void* data, std::size_t size);

    static constexpr int MAX_GLYPHS = 65536 / 4;

private:
    std::unordered_map<std::string, CPRef<SPFont>> m_fonts{100};
    // Names BuildText was asked for but no font has; scripts rebuild texts every frame, so
    // each is reported once.
    std::unordered_set<std::string> m_reportedNames;
};

extern CPFontManager* g_fontManager;

// CPFontManager::BuildText through g_fontManager. After the font manager is deleted (texts
// changed in the last script slice of the shut-down) it builds nothing and returns null.
CPRef<CPRenderObject> BuildText(const CPRef<CPGameObject>& object, float x, float y, const std::string& fontName,
                                const std::string& text);
