// The particle tables: Data\particles.dat, Data\spots.dat, Data\particlesystems.dat and
// Data\flames.dat. The same bytes go through each of the four readers, then the atlas of every
// type read is walked cell by cell.
#include <cstddef>
#include <cstdint>

#include "Render/PParticleTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    CPParticleTables tables;
    tables.ReadTypes(text, size, false);
    tables.ReadTypes(text, size, true);
    tables.ReadSystems(text, size);
    tables.ReadFlames(text, size);
    float sum = 0.0f;
    for (const auto& [name, type] : tables.GetTypes()) {
        for (int cell = 0; cell < type.GetCellCount(); ++cell) {
            const D3DXVECTOR2 corner = type.GetCellCorner(cell);
            sum += corner.x + corner.y + type.GetCellWidth() + type.GetCellHeight();
        }
    }
    return sum < 0.0f ? 1 : 0;
}
