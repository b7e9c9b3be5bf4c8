#pragma once
// Shared pieces of the interface screen tests: a command sink that records what the screens
// send, the screen-size settings put back after each test, and screens made from inline text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Base/PObject.h"
#include "Core/Base/PSettings.h"
#include "FontTestSupport.h"
#include "Interface/PFontManager.h"
#include "Interface/PInterface.h"
#include "Interface/PInterfaceCommandSink.h"
#include "Render/RenderTestSupport.h"
#include "Script/Host/PLuaScript.h"

// Every command the screens send, in order: "<category> <command> <params>" by category,
// "to <script name> <command> <params>" to a screen's script ("to - ..." for a screen without
// one); empty parameters leave no trailing space. Installed while it lives.
class CRecordingSink : public CPInterfaceCommandSink {
public:
    CRecordingSink() { SetInterfaceCommandSink(this); }
    ~CRecordingSink() override { SetInterfaceCommandSink(nullptr); }

    void SendCommandByCategory(const std::string& category, const std::string& command,
                               const std::string& params) override {
        lines.push_back(category + " " + command + (params.empty() ? "" : " " + params));
    }
    void SendCommandByObject(CPLuaScript* script, const std::string& command, const std::string& params) override {
        lines.push_back("to " + (script ? script->GetName() : std::string("-")) + " " + command +
                        (params.empty() ? "" : " " + params));
    }

    // The lines recorded since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }

    std::vector<std::string> lines;
};

// The screen size during a test; 640 x 480 (the settings' default) afterwards.
struct SScreenSizeGuard {
    SScreenSizeGuard(int width, int height) {
        g_screenWidth = width;
        g_screenHeight = height;
    }
    ~SScreenSizeGuard() {
        g_screenWidth = 640;
        g_screenHeight = 480;
    }
};

// A screen loaded from the text of a .int file, under the name and layer 0.
inline CPRef<CPInterface> ScreenFromText(const std::string& text, const std::string& name = "test") {
    CPRef<CPInterface> screen = new CPInterface();
    screen->LoadFromMemory(name, 0, text.data(), text.size());
    return screen;
}

// The header of a test screen: no script, a 256 x 256 texture, no light.
inline std::string ScreenHeader(const std::string& script = "none") {
    return script + "\nmenu.tga,256,256\nlight,off\n";
}

// A window block and a button block (three equal looks unless given) for screen texts.
inline std::string WindowBlock(const std::string& line) { return "window\n" + line + "\n"; }
inline std::string ButtonBlock(const std::string& normal, const std::string& hovered = "",
                               const std::string& pressed = "") {
    return "button\n" + normal + "\n" + (hovered.empty() ? normal : hovered) + "\n" +
           (pressed.empty() ? normal : pressed) + "\n";
}

// A font manager holding the font "f" (every printable ASCII byte, quads 8 wide and 10 high:
// width 6 plus the spacing 2; the pen moves 6 per glyph) and the font "wide" (the same bytes,
// quads 11 wide, layer 1), loaded from files written into the data folder. Without a material
// library the fonts have no material.
class CTestFonts {
public:
    explicit CTestFonts(const CTempDataFolder& data) {
        data.Put("Data/Fonts/fonts.dat", "f\nwide\t2\t1\n");
        data.Put("Data/Fonts/f.fnt", FontText(128, 160, 8, 10, {}) + GlyphLines('6'));
        data.Put("Data/Fonts/wide.fnt", FontText(256, 160, 16, 10, {}) + GlyphLines('9'));
        for (const char* texture : {"f", "wide"})
            data.Put(std::string("Data/Textures/") + texture + ".tga", MakeTga(1, 1, 255, 255, 255));
        m_fonts.LoadFonts();
    }
    CPFontManager& Fonts() { return m_fonts; }

private:
    // One glyph line per printable ASCII byte, all of the given one-digit width.
    static std::string GlyphLines(char width) {
        std::string text;
        for (int c = 32; c < 127; ++c) {
            if (c == 32)
                text += "space";
            else
                text += static_cast<char>(c);
            text += '\t';
            text += width;
            text += '\n';
        }
        return text;
    }

    CPFontManager m_fonts;
};
