/*
 * Loads the particle tables from text. Load opens the four data files in a fixed order and hands
 * each file's text to that table's reader. Each reader splits lines into fields through CFields,
 * so a missing field reads as empty text or 0. Types and spots go into one map keyed by name,
 * systems into a second map, and flames into a vector whose position is the flame index. The
 * SPParticleTypeDesc methods turn a type's atlas and colour keys into the cell and key shown at a
 * given age.
 */
#include "Render/PParticleTables.h"

#include <cmath>
#include <cstdlib>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PTextReader.h"
#include "Core/Base/PTokenizer.h"

namespace {

constexpr const char* TYPES_FILE = "Data\\particles.dat";
constexpr const char* SPOTS_FILE = "Data\\spots.dat";
constexpr const char* SYSTEMS_FILE = "Data\\particlesystems.dat";
constexpr const char* FLAMES_FILE = "Data\\flames.dat";

// The layer key of a type is its file's offset plus these.
constexpr int PARTICLE_LAYER_BASE = 22;
constexpr int SPOT_LAYER_BASE = 20;

// The fields of one line; a field past the end reads as empty.
class CFields {
public:
    CFields(const std::string& line, const char* separator) : m_fields(CPTokenizer::Split(line, separator, true)) {}
    // Returning a reference to the member empty string lets callers read any index without a
    // bounds check of their own.
    const std::string& Text(std::size_t i) const { return i < m_fields.size() ? m_fields[i] : m_empty; }
    // atoi reads text that is not a number, and an absent field, as 0.
    int Int(std::size_t i) const { return std::atoi(Text(i).c_str()); }
    float Float(std::size_t i) const { return static_cast<float>(std::atof(Text(i).c_str())); }
    // Takes three consecutive fields starting at i, so a vector at 8 reads fields 8, 9 and 10.
    D3DXVECTOR3 Vector(std::size_t i) const { return D3DXVECTOR3(Float(i), Float(i + 1), Float(i + 2)); }

private:
    std::vector<std::string> m_fields;
    std::string m_empty;
};

// An atlas side as the type uses it: at least 1 (a side of 0 or less would divide by zero),
// at most MAX_ATLAS_SIDE.
int AtlasSide(int side, const char* file, const std::string& type, const char* what) {
    // For example, a columns field of 0 or "x" reads as 1, and 300 reads as 256.
    if (side < 1) {
        LogWarning("Render", "%s: type %s: atlas %s %d read as 1", file, QuoteForLog(type).c_str(), what, side);
        return 1;
    }
    if (side > CPParticleTables::MAX_ATLAS_SIDE) {
        LogWarning("Render", "%s: type %s: atlas %s %d read as %d", file, QuoteForLog(type).c_str(), what, side,
                   CPParticleTables::MAX_ATLAS_SIDE);
        return CPParticleTables::MAX_ATLAS_SIDE;
    }
    return side;
}

std::vector<SPColourKey> ReadColourKeys(const std::string& text) {
    std::vector<SPColourKey> keys;
    CPTokenizer items(text, ",", true);
    std::string item;
    while (items.NextToken(item)) {
        // Missing values of a short item read as 0: "1:0.5" gives alpha 1, red 0.5, and green,
        // blue and size 0.
        const CFields values(item, ":");
        keys.push_back({values.Float(0), values.Float(1), values.Float(2), values.Float(3), values.Float(4)});
    }
    return keys;
}

}  // namespace

D3DXVECTOR2 SPParticleTypeDesc::GetCellCorner(int cell) const {
    // For a 4 x 2 atlas, cell 5 gives c 1 and r 1, so the corner is (0.25, 0.5).
    const int c = cell % columns;
    const int r = cell / columns;
    return D3DXVECTOR2(static_cast<float>(c) / static_cast<float>(columns),
                       static_cast<float>(r) / static_cast<float>(rows));
}

float SPParticleTypeDesc::GetCellsPerSecond(float lifetime) const {
    // A lifetime of 0 would make the rate infinite and the cell undefined.
    if (!(lifetime > 0.0f))
        return 0.0f;
    return static_cast<float>(GetCellCount()) / lifetime;
}

int SPParticleTypeDesc::GetCell(float cellsPerSecond, float age) const {
    // The product is taken in double so a large age cannot overflow to infinity before the modulo;
    // a NaN fails the comparison below.
    const double cells = static_cast<double>(cellsPerSecond) * static_cast<double>(age);
    if (!(cells >= 0.0) || std::isinf(cells))
        return 0;
    // For example, 8 cells over a lifetime of 2 is 4 cells a second; at age 2.6 that is 10.4,
    // floored to 10, and 10 modulo 8 gives cell 2.
    return static_cast<int>(std::fmod(std::floor(cells), static_cast<double>(GetCellCount())));
}

SPColourKey SPParticleTypeDesc::GetKeyAt(float age, float lifetime) const {
    if (colourKeys.empty())
        return SPColourKey{};
    // One key has no second to interpolate towards; a lifetime of 0 has no share of life.
    if (colourKeys.size() == 1 || !(lifetime > 0.0f))
        return colourKeys.back();
    const float t = age / lifetime;
    if (!(t > 0.0f))
        return colourKeys.front();
    if (t >= 1.0f)
        return colourKeys.back();
    const int n = static_cast<int>(colourKeys.size()) - 1;
    int k = static_cast<int>(t * static_cast<float>(n));
    if (k >= n)   // t just below 1 may round up to n
        k = n - 1;
    // f is the share of the way from key k to key k + 1: with three keys n is 2, and t 0.75 gives
    // k 1 and f 0.5, halfway from key 1 to key 2.
    const float f = (t - static_cast<float>(k) / static_cast<float>(n)) * static_cast<float>(n);
    const SPColourKey& a = colourKeys[static_cast<std::size_t>(k)];
    const SPColourKey& b = colourKeys[static_cast<std::size_t>(k + 1)];
    return {a.alpha + f * (b.alpha - a.alpha), a.red + f * (b.red - a.red), a.green + f * (b.green - a.green),
            a.blue + f * (b.blue - a.blue), a.size + f * (b.size - a.size)};
}

bool CPParticleTables::Load() {
    const struct {
        const char* path;
        int table;
    } files[] = {{TYPES_FILE, 0}, {SPOTS_FILE, 1}, {SYSTEMS_FILE, 2}, {FLAMES_FILE, 3}};
    for (const auto& f : files) {
        CPInputFile file(f.path, false);
        if (FAILED(file.Load())) {
            LogWarning("Render", "%s: cannot be loaded", f.path);
            // Returning here leaves the tables already read in place, and the later files are not
            // tried.
            return false;
        }
        switch (f.table) {
        case 0:
        case 1:
            ReadTypes(file.GetText(), file.GetSize(), f.table == 1);
            break;
        case 2:
            ReadSystems(file.GetText(), file.GetSize());
            break;
        default:
            ReadFlames(file.GetText(), file.GetSize());
            break;
        }
    }
    return true;
}

void CPParticleTables::ReadTypes(const char* text, std::size_t size, bool isSpot) {
    const char* file = isSpot ? SPOTS_FILE : TYPES_FILE;
    CPTextReader reader(text, size);
    std::string line;
    while (reader.ReadLine(line)) {
        const CFields fields(line, " ");
        SPParticleTypeDesc type;
        type.name = fields.Text(0);
        if (type.name.empty()) {
            LogWarning("Render", "%s: a line without a type name skipped", file);
            continue;
        }
        type.textureName = fields.Text(1);
        type.effectName = fields.Text(2);
        type.columns = AtlasSide(fields.Int(3), file, type.name, "columns");
        type.rows = AtlasSide(fields.Int(4), file, type.name, "rows");
        type.keptValue = fields.Int(5);
        type.isKeptFlagSet = fields.Int(6) != 0;
        type.isSpot = isSpot;
        // A layer offset of 3 gives layer key 25 for a particle and 23 for a spot.
        type.layerKey = fields.Int(7) + (isSpot ? SPOT_LAYER_BASE : PARTICLE_LAYER_BASE);
        // Without a ninth field the key list stays empty, and GetKeyAt answers that with a zero
        // key.
        if (!fields.Text(8).empty())
            type.colourKeys = ReadColourKeys(fields.Text(8));
        m_types[type.name] = std::move(type);
    }
}

void CPParticleTables::ReadSystems(const char* text, std::size_t size) {
    CPTextReader reader(text, size);
    std::string line;
    while (reader.ReadLine(line)) {
        const CFields fields(line, " ");
        // name refers into fields, which lives until the end of this iteration, so it stays valid
        // through the assignment below.
        const std::string& name = fields.Text(0);
        if (name.empty()) {
            LogWarning("Render", "%s: a line without a system name skipped", SYSTEMS_FILE);
            continue;
        }
        CPParticleSystemDesc stage;
        stage.typeName = fields.Text(1);
        stage.lifetime = fields.Float(2);
        stage.startSize = fields.Float(3);
        stage.growth = fields.Float(4);
        stage.isFading = fields.Int(5) != 0;
        stage.speed = fields.Float(6);
        // spread is read as a whole number, unlike the fields around it.
        stage.spread = fields.Int(7);
        stage.direction = fields.Vector(8);
        stage.acceleration = fields.Vector(11);
        stage.spawnExtents = fields.Vector(14);
        m_systems[name] = std::move(stage);
    }
}

void CPParticleTables::ReadFlames(const char* text, std::size_t size) {
    CPTextReader reader(text, size);
    std::string line;
    while (reader.ReadLine(line)) {
        // No line is skipped here: every line the reader returns becomes one entry, so an entry's
        // position matches its line's place among the lines read.
        const CFields fields(line, ";");
        SPFlameDesc flame;
        CPTokenizer names(fields.Text(0), ",", true);
        std::string name;
        while (names.NextToken(name))
            flame.systemNames.push_back(name);
        flame.interval = fields.Float(1);
        flame.duration = fields.Float(2);
        flame.damage = fields.Float(3);
        m_flames.push_back(std::move(flame));
    }
}

const SPParticleTypeDesc* CPParticleTables::FindType(const std::string& name) const {
    auto it = m_types.find(name);
    // Elements of an unordered_map keep their address when the map rehashes, so the pointer stays
    // valid until the entry is erased or the map is destroyed.
    return it == m_types.end() ? nullptr : &it->second;
}

CPParticleSystemDesc* CPParticleTables::FindSystem(const std::string& name) {
    auto it = m_systems.find(name);
    return it == m_systems.end() ? nullptr : &it->second;
}
