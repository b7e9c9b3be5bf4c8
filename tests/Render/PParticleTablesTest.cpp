/*
 * Checks how CPParticleTables parses its four text tables and what its type records compute. Type
 * lines go straight to ReadTypes, and the spot flag chooses the second table. System and flame
 * lines go to ReadSystems and ReadFlames, while Load reads whole files from a temporary data
 * folder. Types and systems are looked up by name with FindType and FindSystem, and flames are
 * reached by index through GetFlames. The last test drives colour-key interpolation and atlas-cell
 * arithmetic on types that were parsed first.
 */
#include "Render/PParticleTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "RenderTestSupport.h"

namespace {

// Reads one table's text through the given reader.
void ReadTypes(CPParticleTables& tables, const std::string& text, bool isSpot = false) {
    // Passes a pointer and a length rather than a C string; isSpot says which of the two type
    // tables the lines belong to.
    tables.ReadTypes(text.data(), text.size(), isSpot);
}

// Field order per line is name, texture, effect, atlas columns, atlas rows, kept value, kept flag,
// layer field, then an optional comma list of colon-separated keys; a quoted name may hold a
// space.
TEST(PParticleTables, TypeLinesGiveTexturesEffectsAtlasLayerAndKeys) {
    CPParticleTables tables;
    ReadTypes(tables,
              "// name texture effect columns rows kept flag layer keys\n"
              "smoke smoke.tga particle.fx 1 1 0 0 0\n"
              "fire fire.tga,nomip add.fx 4 2 7 1 3\n"
              "glow glow.tga add.fx 1 1 0 0 0 1:1:1:1:1,0:1:0:0:2\n"
              "\"big flash\" flash.tga add.fx 1 1 0 0 1\n");
    // The second call reads into the same tables, so types from both files share one set of names.
    ReadTypes(tables, "trace trace.tga spot.fx 1 1 0 0 0\n", true);

    const SPParticleTypeDesc* smoke = tables.FindType("smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->textureName, "smoke.tga");
    EXPECT_EQ(smoke->effectName, "particle.fx");
    EXPECT_FALSE(smoke->HasAtlas());
    EXPECT_TRUE(smoke->colourKeys.empty());
    // The expected keys fit a base of 22 plus the layer field for particle lines and 20 plus it
    // for spot lines: smoke 22 + 0, trace 20 + 0, fire 22 + 3, big flash 22 + 1.
    EXPECT_EQ(smoke->layerKey, 22);
    EXPECT_FALSE(smoke->isSpot);

    const SPParticleTypeDesc* trace = tables.FindType("trace");
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->layerKey, 20);
    EXPECT_TRUE(trace->isSpot);

    const SPParticleTypeDesc* fire = tables.FindType("fire");
    ASSERT_NE(fire, nullptr);
    // The whole texture field, the part after the comma included, is kept as one name.
    EXPECT_EQ(fire->textureName, "fire.tga,nomip");
    EXPECT_TRUE(fire->HasAtlas());
    // Four columns by two rows give 8 cells; cell 5 is column 5 % 4 = 1 and row 5 / 4 = 1, so its
    // corner is (1 × 0.25, 1 × 0.5).
    EXPECT_EQ(fire->GetCellCount(), 8);
    EXPECT_EQ(fire->GetCellCorner(5), D3DXVECTOR2(0.25f, 0.5f));
    EXPECT_EQ(fire->GetCellCorner(0), D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(fire->GetCellWidth(), 0.25f);
    EXPECT_FLOAT_EQ(fire->GetCellHeight(), 0.5f);
    // The kept value 7 and the non-zero kept flag come through as separate fields.
    EXPECT_EQ(fire->keptValue, 7);
    EXPECT_TRUE(fire->isKeptFlagSet);
    EXPECT_EQ(fire->layerKey, 25);

    const SPParticleTypeDesc* glow = tables.FindType("glow");
    ASSERT_NE(glow, nullptr);
    // Each key reads as alpha:red:green:blue:size in that order, as the two vectors below check.
    ASSERT_EQ(glow->colourKeys.size(), 2u);
    const SPColourKey& white = glow->colourKeys[0];
    const SPColourKey& red = glow->colourKeys[1];
    EXPECT_EQ(std::vector<float>({white.alpha, white.red, white.green, white.blue, white.size}),
              std::vector<float>({1, 1, 1, 1, 1}));
    EXPECT_EQ(std::vector<float>({red.alpha, red.red, red.green, red.blue, red.size}),
              std::vector<float>({0, 1, 0, 0, 2}));

    ASSERT_NE(tables.FindType("big flash"), nullptr);
    EXPECT_EQ(tables.FindType("big flash")->layerKey, 23);
    // An unknown name yields null rather than a default record.
    EXPECT_EQ(tables.FindType("missing"), nullptr);
}

// Each case parses one line alone with the log redirected, then checks the atlas sides, layer key,
// key count and whether any warning was written.
TEST(PParticleTables, MalformedTypeLinesReadSafely) {
    // The wanted sides are after clamping: a side below 1 becomes 1 and one above MAX_ATLAS_SIDE
    // is cut to it, each with a warning; a line missing only trailing fields reads them as 0
    // without a warning, while unreadable numbers read as 0 and do warn.
    const struct {
        const char* line;
        int wantColumns, wantRows, wantLayer;
        size_t wantKeys;
        bool wantWarning;
    } cases[] = {
        // Atlas sides below 1 would divide by zero.
        {"t a.tga b.fx 0 4 0 0 0", 1, 4, 22, 0, true},
        {"t a.tga b.fx 3 -2 0 0 0", 3, 1, 22, 0, true},
        {"t a.tga b.fx 100000 2 0 0 0", CPParticleTables::MAX_ATLAS_SIDE, 2, 22, 0, true},
        // Missing trailing fields read as 0; the atlas sides then as 1.
        {"t", 1, 1, 22, 0, true},
        {"t a.tga b.fx 2 2", 2, 2, 22, 0, false},
        {"t a.tga b.fx x y 0 0 z", 1, 1, 22, 0, true},
        // Keys short of values take 0 for the rest; extra fields are ignored.
        {"t a.tga b.fx 1 1 0 0 0 1:0.5 extra fields", 1, 1, 22, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> warnings;
        // SetSink returns the sink it replaced; that sink is put back before the vector goes out
        // of scope, because the lambda holds a reference to the vector.
        CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { warnings.push_back(line); });
        CPParticleTables tables;
        ReadTypes(tables, c.line);
        GetLog()->SetSink(previous);
        const SPParticleTypeDesc* type = tables.FindType("t");
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->columns, c.wantColumns);
        EXPECT_EQ(type->rows, c.wantRows);
        EXPECT_EQ(type->layerKey, c.wantLayer);
        EXPECT_EQ(type->colourKeys.size(), c.wantKeys);
        EXPECT_EQ(!warnings.empty(), c.wantWarning);
    }

    CPParticleTables tables;
    ReadTypes(tables, "\"\" a.tga b.fx 1 1 0 0 0\n");
    EXPECT_TRUE(tables.GetTypes().empty());   // no name, no type
}

// Names are unique across both type tables: the later line wins, whichever file it comes from.
TEST(PParticleTables, ALaterLineReplacesAnEarlierOneAcrossBothTypeFiles) {
    CPParticleTables tables;
    ReadTypes(tables, "dust first.tga a.fx 1 1 0 0 0\ndust second.tga a.fx 1 1 0 0 0\n");
    // Within one file the second dust line overwrites the first.
    EXPECT_EQ(tables.FindType("dust")->textureName, "second.tga");
    ReadTypes(tables, "dust spot.tga a.fx 1 1 0 0 2\n", true);
    // Re-reading dust from the spot table replaces the record instead of adding a second one; its
    // layer key 22 is 20 + 2.
    EXPECT_EQ(tables.GetTypes().size(), 1u);
    EXPECT_TRUE(tables.FindType("dust")->isSpot);
    EXPECT_EQ(tables.FindType("dust")->layerKey, 22);
}

// These are the defaults of a description that was never parsed; the short line below shows that
// parsing does not fall back to them.
TEST(PParticleTables, SystemLinesGiveEveryStageField) {
    const CPParticleSystemDesc fresh;
    EXPECT_EQ(fresh.direction, D3DXVECTOR3(0, 0, 1));
    EXPECT_FLOAT_EQ(fresh.startSize, 1.0f);
    EXPECT_TRUE(fresh.isFading);
    EXPECT_TRUE(fresh.typeName.empty());

    CPParticleTables tables;
    // Field order is name, type name, lifetime, start size, growth, fading flag, speed, spread,
    // then direction, acceleration and spawn extents as three numbers each.
    const std::string text =
        "sparks spark 0.5 0.2 1.5 1 12 30 0 0 1 0 0 -8 0.1 0.2 0.3\n"
        "short smoke 2\n";
    tables.ReadSystems(text.data(), text.size());
    const CPParticleSystemDesc* sparks = tables.FindSystem("sparks");
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->typeName, "spark");
    EXPECT_FLOAT_EQ(sparks->lifetime, 0.5f);
    EXPECT_FLOAT_EQ(sparks->startSize, 0.2f);
    EXPECT_FLOAT_EQ(sparks->growth, 1.5f);
    EXPECT_TRUE(sparks->isFading);
    EXPECT_FLOAT_EQ(sparks->speed, 12.0f);
    EXPECT_EQ(sparks->spread, 30);
    EXPECT_EQ(sparks->direction, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(sparks->acceleration, D3DXVECTOR3(0, 0, -8));
    EXPECT_EQ(sparks->spawnExtents, D3DXVECTOR3(0.1f, 0.2f, 0.3f));

    // What the line leaves out reads as 0, the direction and start size included.
    const CPParticleSystemDesc* stub = tables.FindSystem("short");
    ASSERT_NE(stub, nullptr);
    EXPECT_FLOAT_EQ(stub->lifetime, 2.0f);
    EXPECT_FLOAT_EQ(stub->startSize, 0.0f);
    EXPECT_FALSE(stub->isFading);
    EXPECT_EQ(stub->direction, D3DXVECTOR3(0, 0, 0));
    // Systems are keyed by their own name, not by the type they use.
    EXPECT_EQ(tables.FindSystem("spark"), nullptr);
}

// Flame lines split on semicolons into a comma list of system names, then interval, duration and
// damage; spaces around fields are trimmed.
TEST(PParticleTables, FlameLinesKeepFileOrderAndEveryName) {
    CPParticleTables tables;
    const std::string text =
        "fire_small,smoke_small;0.5;2;10\n"
        "fire_big ; 0.25 ; 0 ; 1.5\n"
        ";;;\n"
        "endless,,unknown;0.1\n";
    tables.ReadFlames(text.data(), text.size());
    const auto& flames = tables.GetFlames();
    // Every line becomes a flame, the empty one included, so four lines give four entries.
    ASSERT_EQ(flames.size(), 4u);
    EXPECT_EQ(flames[0].systemNames, std::vector<std::string>({"fire_small", "smoke_small"}));
    EXPECT_FLOAT_EQ(flames[0].interval, 0.5f);
    EXPECT_FLOAT_EQ(flames[0].duration, 2.0f);
    EXPECT_FLOAT_EQ(flames[0].damage, 10.0f);
    EXPECT_EQ(flames[1].systemNames, std::vector<std::string>({"fire_big"}));
    EXPECT_FLOAT_EQ(flames[1].interval, 0.25f);
    EXPECT_FLOAT_EQ(flames[1].damage, 1.5f);
    // An empty line of fields still takes its index, so later flames keep theirs.
    EXPECT_TRUE(flames[2].systemNames.empty());
    // An empty name between commas is kept as an empty string, and the absent duration reads as 0.
    EXPECT_EQ(flames[3].systemNames, std::vector<std::string>({"endless", "", "unknown"}));
    EXPECT_FLOAT_EQ(flames[3].duration, 0.0f);
}

// Each case writes a subset of the four files into a fresh temporary folder and checks which
// tables Load filled.
TEST(PParticleTables, LoadReadsTheFourFilesInOrderAndStopsAtAMissingOne) {
    const struct {
        const char* name;
        std::vector<const char*> files;
        bool wantLoaded;
        bool wantType, wantSpot, wantSystem;
        size_t wantFlames;
    } cases[] = {
        {"all four", {"particles", "spots", "particlesystems", "flames"}, true, true, true, true, 1},
        {"no flames: the first three kept", {"particles", "spots", "particlesystems"}, false, true, true, true, 0},
        {"no spots: only the particle types", {"particles", "particlesystems", "flames"}, false, true, false, false, 0},
        {"nothing", {}, false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDataFolder data;
        // The loop variable is a std::string copy, so == compares text rather than pointers.
        for (const std::string file : c.files) {
            std::string text;
            if (file == "particles")
                text = "smoke smoke.tga particle.fx 1 1 0 0 0\n";
            else if (file == "spots")
                text = "trace trace.tga spot.fx 1 1 0 0 0\n";
            else if (file == "particlesystems")
                text = "exhaust smoke 1 1 0 1 2 20 0 0 1 0 0 0 0 0 0\n";
            else
                text = "exhaust;0.5;0;0\n";
            data.Put("Data/" + file + ".dat", text);
        }
        CPParticleTables tables;
        // Load returns true only when all four files were read. Reading stops at the first missing
        // file, so in the no-spots case the systems and flames files are never read even though
        // they exist.
        EXPECT_EQ(tables.Load(), c.wantLoaded);
        EXPECT_EQ(tables.FindType("smoke") != nullptr, c.wantType);
        EXPECT_EQ(tables.FindType("trace") != nullptr, c.wantSpot);
        EXPECT_EQ(tables.FindSystem("exhaust") != nullptr, c.wantSystem);
        EXPECT_EQ(tables.GetFlames().size(), c.wantFlames);
    }
}

// Parses a three-key type and a one-key type to check GetKeyAt interpolation over lifetime, then
// the atlas-cell rate and index.
TEST(PParticleTables, ColourKeysByAgeAndAtlasCellsByAge) {
    CPParticleTables tables;
    ReadTypes(tables,
              "three a.tga b.fx 4 2 0 0 0 1:1:1:1:1,0.5:1:0:0:2,0:0:0:1:4\n"
              "one a.tga b.fx 1 1 0 0 0 0.25:0:1:0:3\n");
    const SPParticleTypeDesc& three = *tables.FindType("three");
    const SPParticleTypeDesc& one = *tables.FindType("one");
    // The keys sit evenly over the life at fractions 0, 0.5 and 1. Age 0.5 of 2 is fraction 0.25,
    // halfway from the first key to the second, so alpha is (1 + 0.5) / 2 = 0.75 and size is (1 +
    // 2) / 2 = 1.5. Age 1.5 is halfway from the second key to the third, giving alpha 0.25 and
    // size 3.
    const struct {
        const char* name;
        const SPParticleTypeDesc* type;
        float age, lifetime;
        float wantAlpha, wantSize;
    } keys[] = {
        {"start", &three, 0.0f, 2.0f, 1.0f, 1.0f},
        {"a quarter: between the first two", &three, 0.5f, 2.0f, 0.75f, 1.5f},
        {"half: the middle key", &three, 1.0f, 2.0f, 0.5f, 2.0f},
        {"three quarters", &three, 1.5f, 2.0f, 0.25f, 3.0f},
        {"past the end: the last", &three, 2.5f, 2.0f, 0.0f, 4.0f},
        {"lifetime 0: the last", &three, 0.0f, 0.0f, 0.0f, 4.0f},
        {"a single key serves every age", &one, 0.7f, 2.0f, 0.25f, 3.0f},
        {"a single key, lifetime 0", &one, 0.0f, 0.0f, 0.25f, 3.0f},
    };
    for (const auto& c : keys) {
        SCOPED_TRACE(c.name);
        // An age past the lifetime and a zero lifetime both return the last key; a single key is
        // returned for any age.
        const SPColourKey key = c.type->GetKeyAt(c.age, c.lifetime);
        EXPECT_FLOAT_EQ(key.alpha, c.wantAlpha);
        EXPECT_FLOAT_EQ(key.size, c.wantSize);
    }

    // Eight cells over a life of 2 s: four a second, wrapping past the end.
    EXPECT_FLOAT_EQ(three.GetCellsPerSecond(2.0f), 4.0f);
    // A zero lifetime gives a rate of 0.
    EXPECT_FLOAT_EQ(three.GetCellsPerSecond(0.0f), 0.0f);
    // The cell is floor(rate × age) wrapped by the 8 cells: 4 × 0.3 = 1.2 gives 1, 4 × 1.99 = 7.96
    // gives 7, and 4 × 2.1 = 8.4 wraps to 0. A zero rate, a negative age, a NaN age and a product
    // that overflows float all give cell 0.
    const struct { float cellsPerSecond, age; int want; } cells[] = {
        {4.0f, 0.0f, 0}, {4.0f, 0.3f, 1}, {4.0f, 1.99f, 7}, {4.0f, 2.1f, 0},
        {0.0f, 5.0f, 0}, {4.0f, -1.0f, 0}, {4.0f, std::nanf(""), 0}, {1e30f, 1e30f, 0},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(testing::Message() << c.cellsPerSecond << " x " << c.age);
        EXPECT_EQ(three.GetCell(c.cellsPerSecond, c.age), c.want);
    }
}

}  // namespace
