// Font descriptions (.fnt) as the font loader reads them, from any bytes; every glyph of the
// font that comes out is read back as text building would.
#include <cstddef>
#include <cstdint>

#include "Core/Base/PObject.h"
#include "Interface/SPFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPRef<SPFont> font = new SPFont();
    if (font->Parse(data, size, 2.0f, "fuzz")) {
        volatile float sum = font->GetLineHeight();
        for (int ch = 0; ch < 256; ++ch) {
            const SPFont::SRect& rect = font->GetGlyph(static_cast<unsigned char>(ch));
            sum = sum + rect.left + rect.top + rect.right + rect.bottom + font->GetAdvance(static_cast<unsigned char>(ch));
        }
    }
    font = nullptr;
    CollectGarbage();
    return 0;
}
