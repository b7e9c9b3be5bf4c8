#pragma once
// What the graphics tests share: their fixture files.
#include <fstream>
#include <sstream>
#include <string>

// The text of an effect file under tests/Platform/Gfx/fx; empty when it cannot be read.
inline std::string ReadFxFixture(const char* name) {
    std::ifstream file(std::string(QUELLRUN_SOURCE_DIR) + "/tests/Platform/Gfx/fx/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
