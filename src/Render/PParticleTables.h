#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Math/D3DXTypes.h"
#include "Render/PParticleSystemDesc.h"

// One colour key of a particle type: colour (0 to 1) and half-size at one point of the life.
struct SPColourKey {
    float alpha = 0.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float size = 0.0f;
};

// One particle type: a line of Data\particles.dat, or of Data\spots.dat for ground spots.
struct SPParticleTypeDesc {
    std::string name;
    std::string textureName;
    std::string effectName;
    // The texture atlas, cells numbered row by row; 1 x 1 is no atlas. Both at least 1.
    int columns = 1;
    int rows = 1;
    int keptValue = 0;          // column 6: kept with the type, nothing depends on it
    bool isKeptFlagSet = false; // column 7: likewise
    int layerKey = 22;          // the file's layer offset + 22 (particles) or + 20 (spots)
    bool isSpot = false;
    std::vector<SPColourKey> colourKeys;   // in file order; empty: the type has no keys

    bool HasAtlas() const { return columns != 1 || rows != 1; }
    int GetCellCount() const { return columns * rows; }
    float GetCellWidth() const { return 1.0f / static_cast<float>(columns); }
    float GetCellHeight() const { return 1.0f / static_cast<float>(rows); }
    // The top-left texture coordinate of cell r x columns + c: (c / columns, r / rows).
    // cell 0 .. GetCellCount() - 1.
    D3DXVECTOR2 GetCellCorner(int cell) const;

    // The atlas runs through its cells once over a particle's life: cell count / lifetime cells
    // a second, 0 for a lifetime of 0 or less (such a particle shows cell 0).
    float GetCellsPerSecond(float lifetime) const;
    // The cell shown at an age: cells per second x age, truncated, modulo the cell count; 0
    // for anything negative or not a number.
    int GetCell(float cellsPerSecond, float age) const;
    // The colour key at an age, for a type with keys: t = age / lifetime; the first key at
    // t <= 0, the last at t >= 1 and for a lifetime of 0 or less, in between the keys
    // interpolated over equal shares of the life. A single key serves every age. An empty key
    // list gives a zero key.
    SPColourKey GetKeyAt(float age, float lifetime) const;
};

// One flame system: a line of Data\flames.dat.
struct SPFlameDesc {
    std::vector<std::string> systemNames;   // as written, names without a stage included
    float interval = 0.0f;                  // seconds between emissions
    float duration = 0.0f;                  // seconds; 0 or less: endless
    float damage = 0.0f;                    // per emission
};

// The four particle tables the particles manager reads at its start. Each file is read whole
// (loose or from a pack, unscrambled), line by line with the common text rules; fields are
// split with quoting, numbers read with atoi and atof, a missing trailing field reads as 0 and
// fields beyond the last listed are ignored. A later line with the same name replaces the
// earlier entry; particles.dat and spots.dat share one name space.
//
//   particles.dat, spots.dat (space-separated): name, texture name, effect file, atlas columns,
//     atlas rows, a kept int, a kept flag, layer offset, and optionally colour keys: items
//     separated by ",", each alpha:red:green:blue:size.
//   particlesystems.dat (space-separated): name, type name, lifetime, start size, growth,
//     fade, speed, spread, direction x y z, acceleration x y z, spawn extents x y z.
//   flames.dat (";"-separated): system names separated by ",", interval, duration, damage.
//
// Malformed lines never stop the reading: a line without a name is skipped, atlas sides below
// 1 read as 1 and above MAX_ATLAS_SIDE as MAX_ATLAS_SIDE, each with a diagnostic line.
class CPParticleTables {
public:
    static constexpr int MAX_ATLAS_SIDE = 256;

    // Reads "Data\particles.dat", "Data\spots.dat", "Data\particlesystems.dat" and
    // "Data\flames.dat" in that order; false at the first file that cannot be loaded, with the
    // tables read before it kept.
    bool Load();

    // One table's text (not necessarily terminated), added to what is held.
    void ReadTypes(const char* text, std::size_t size, bool isSpot);
    void ReadSystems(const char* text, std::size_t size);
    void ReadFlames(const char* text, std::size_t size);

    // Null when the table has no entry of that name.
    const SPParticleTypeDesc* FindType(const std::string& name) const;
    CPParticleSystemDesc* FindSystem(const std::string& name);

    const std::unordered_map<std::string, SPParticleTypeDesc>& GetTypes() const { return m_types; }
    const std::unordered_map<std::string, CPParticleSystemDesc>& GetSystems() const { return m_systems; }
    // In file order: the position is the flame index.
    const std::vector<SPFlameDesc>& GetFlames() const { return m_flames; }

private:
    std::unordered_map<std::string, SPParticleTypeDesc> m_types{100};
    std::unordered_map<std::string, CPParticleSystemDesc> m_systems{100};
    std::vector<SPFlameDesc> m_flames;
};
