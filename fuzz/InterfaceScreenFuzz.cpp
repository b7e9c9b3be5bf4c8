// Interface screens (.int files) as CPInterface reads them, from any bytes; the screen that
// comes out is then driven as the input task and the scripts would drive it: mouse moves,
// clicks, keyboard focus and Enter over every control, and its text and edit boxes rebuilt.
// A small font (every printable ASCII byte) is loaded once, so texts build real quads.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "Core/Base/PObject.h"
#include "Interface/PFontManager.h"
#include "Interface/PInterface.h"
#include "Level/Data/PGameData.h"
#include "Platform/System/PathResolver.h"

namespace {

// Screens, fonts and strings as they stand for every input; the temporary folder holding the
// font goes at exit.
struct SWorld {
    std::string root;
    std::unique_ptr<CPFontManager> fonts;
    std::unique_ptr<CPGameData> gameData;

    SWorld() {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "quellrun-intfuzz-XXXXXX").string();
        if (!error && mkdtemp(pattern.data()))
            root = pattern;
        if (!root.empty()) {
            Write("Data/Fonts/fonts.dat", "f\n");
            std::string font = "width\t128\nheight\t160\nx\t8\ny\t10\n";
            for (int c = 32; c < 127; ++c) {
                if (c == 32)
                    font += "space";
                else
                    font += static_cast<char>(c);
                font += "\t6\n";
            }
            Write("Data/Fonts/f.fnt", font);
            SetPathRoot(root);
        }
        fonts = std::make_unique<CPFontManager>();
        fonts->LoadFonts();
        gameData = std::make_unique<CPGameData>();
        const std::string strings = "hello~Hello^world\nkey~Key\n";
        gameData->ReadStrings(strings.data(), strings.size());
    }
    ~SWorld() {
        SetPathRoot("");
        if (!root.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    }
    void Write(const std::string& relative, const std::string& text) const {
        const std::filesystem::path path = std::filesystem::path(root) / relative;
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        std::ofstream(path, std::ios::binary) << text;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SWorld world;
    {
        CPRef<CPInterface> screen = new CPInterface();
        screen->LoadFromMemory("fuzz", 1, data, size);
        screen->SilentActivate(450);

        // Over, in, down, off, up for the first controls, topmost hits included.
        int touched = 0;
        for (const CPRef<CPWindow>& control : screen->GetControls()) {
            if (touched++ == 64)
                break;
            const float x = control->GetX();
            const float y = control->GetY();
            BroadcastMouseMove(x + 1.0f, y + 1.0f);
            BroadcastMouseDown(0, x + 1.0f, y + 1.0f);
            BroadcastMouseMove(x + 2.0f, y);
            BroadcastMouseUp(0, x + 2.0f, y);
            BroadcastMouseUp(1, x + 1.0f, y + 1.0f);
        }
        for (int i = 0; i < 3; ++i) {
            BroadcastFocusNext();
            BroadcastPressFocused();
            BroadcastReleaseFocused();
            BroadcastFocusPrevious();
            BroadcastMenuUp();
        }
        for (const CPRef<CPWindow>& control : screen->GetControls()) {
            screen->LockControl(control->GetName());
            screen->UnlockControl(control->GetName());
            break;
        }
        screen->SetCursor("cursor");
        screen->SetCursor("other");
        if (SPTextEntry* text = screen->FindText("title")) {
            text->text = "changed^text";
            CPInterface::RebuildText(*text);
        }
        if (CPEditBox* box = screen->FindEditBox("name"))
            box->SetText("typed text");
        screen->RebuildQuads();
        screen->Deactivate();
    }
    CollectGarbage();
    return 0;
}
