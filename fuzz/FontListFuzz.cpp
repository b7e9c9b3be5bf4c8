// Font lists ("Data\Fonts\fonts.dat") as the font manager reads them, from any bytes.
#include <cstddef>
#include <cstdint>

#include "Interface/PFontManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPFontManager::ReadFontList(data, size);
    return 0;
}
