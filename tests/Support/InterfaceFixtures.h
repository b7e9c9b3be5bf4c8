#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

// A small interface screen for any test that needs one: a window, a button and a text, with
// its texture, its string and (optionally) its script, written into a data folder.
//
//   Data\Interface\sample1024.int   the screen "sample" (script "sample", texture sample.tga)
//   Data\Textures\sample.tga        64 x 16 texels: four solid 16 x 16 blocks, left to right
//                                   red (the panel), green, blue, yellow (the button's normal,
//                                   hovered and pressed looks)
//   Data\strings.txt                "sample_title~Quellrun"
//   Data\Scripts\list.dat, sample.lua   (WriteSampleScript) the script "sample" in the category
//                                   "interface"; it only yields, leaving its commands queued
//
// The text is in the font "sans", which the build makes (CopyBuildFonts puts the build's fonts
// into the folder); without it the screen loads all the same and the text draws nothing.
//
// On a 1024 x 768 screen (no anchors are used, so any size works): the panel covers (99.5, 99.5)
// to (299.5, 249.5), the button (119.5, 299.5) to (183.5, 331.5) in each look, the text's
// top-left corner is (110.5, 110.5).
namespace interfacefixtures {

constexpr const char* SAMPLE_SCREEN = "sample";
constexpr const char* SAMPLE_SCRIPT = "sample";
constexpr const char* SAMPLE_TITLE = "Quellrun";

// Rectangles as the file gives them (before the half-pixel shift).
struct SRect {
    float x, y, w, h;
};
constexpr SRect SAMPLE_PANEL = {100.0f, 100.0f, 200.0f, 150.0f};
constexpr SRect SAMPLE_BUTTON = {120.0f, 300.0f, 64.0f, 32.0f};
constexpr float SAMPLE_TEXT_X = 110.0f;
constexpr float SAMPLE_TEXT_Y = 110.0f;

// The texture's block colours as 0xRRGGBB.
constexpr uint32_t SAMPLE_PANEL_COLOUR = 0xFF0000;
constexpr uint32_t SAMPLE_BUTTON_COLOURS[3] = {0x00FF00, 0x0000FF, 0xFFFF00};

inline const char* SampleScreenText() {
    return "// A window, a button and a text.\n"
           "sample\n"
           "sample.tga,64,16\n"
           "light,off,0,0,0,0,0,0\n"
           "window\n"
           "panel 100,100,200,150,0,0,16,16\n"
           "button\n"
           "ok 120,300,64,32,16,0,16,16\n"
           "ok 120,300,64,32,32,0,16,16\n"
           "ok 120,300,64,32,48,0,16,16\n"
           "text\n"
           "title sans,110,110,sample_title\n";
}

// A 32-bit top-left-origin TGA of 16 x 16 blocks in the given 0xRRGGBB colours, side by side.
inline std::string BlocksTga(const std::vector<uint32_t>& colours) {
    const int width = static_cast<int>(colours.size()) * 16;
    const int height = 16;
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = static_cast<char>(width & 0xff);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height);
    bytes[16] = 32;
    bytes[17] = 0x28;   // 8 alpha bits, top-left origin
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t colour = colours[static_cast<size_t>(x / 16)];
            bytes += static_cast<char>(colour & 0xff);
            bytes += static_cast<char>((colour >> 8) & 0xff);
            bytes += static_cast<char>((colour >> 16) & 0xff);
            bytes += static_cast<char>(0xff);
        }
    }
    return bytes;
}

inline void WriteFixtureFile(const std::string& root, const std::string& relative, const std::string& bytes) {
    const std::filesystem::path path = std::filesystem::path(root) / relative;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The screen file, its texture and its string under the folder root (a host path).
inline void WriteSampleScreen(const std::string& root) {
    WriteFixtureFile(root, "Data/Interface/sample1024.int", SampleScreenText());
    WriteFixtureFile(root, "Data/Textures/sample.tga",
                     BlocksTga({SAMPLE_PANEL_COLOUR, SAMPLE_BUTTON_COLOURS[0], SAMPLE_BUTTON_COLOURS[1],
                                SAMPLE_BUTTON_COLOURS[2]}));
    WriteFixtureFile(root, "Data/strings.txt", std::string("sample_title~") + SAMPLE_TITLE + "\n");
}

// The script list naming "sample" (category "interface") and its script, under root.
inline void WriteSampleScript(const std::string& root) {
    WriteFixtureFile(root, "Data/Scripts/list.dat", "sample t_interface interface\n");
    WriteFixtureFile(root, "Data/Scripts/sample.lua", "while true do\n  Update()\nend\n");
}

// Copies the fonts the build made (fonts.dat, the .fnt files and their textures) under root;
// false when the build's data folder is missing. Tests that use it depend on quellrun_fonts.
inline bool CopyBuildFonts(const std::string& root, const std::string& buildDataFolder) {
    std::error_code error;
    std::filesystem::copy(buildDataFolder + "/Data", root + "/Data",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing,
                          error);
    return !error;
}

}  // namespace interfacefixtures
