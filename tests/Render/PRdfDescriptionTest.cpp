// The .rdf text: the geometry line, entries, material sections and the letter-case rules.
#include "Render/PRdfDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The text is passed as a pointer and a length, so Parse does not rely on a terminating null.
SPRdfDescription Parse(const std::string& text) {
    SPRdfDescription description;
    description.Parse(text.data(), text.size());
    return description;
}

// The geometry is the value after the first "=" on the first line that is not blank or a comment.
// That value is trimmed, unquoted and keeps its case; if that line has no "=", the geometry is
// empty.
TEST(PRdfDescription, TheFirstLineIsTheGeometryInItsOwnCase) {
    const struct {
        const char* text;
        const char* geometry;
    } cases[] = {
        {"geometry=Crate.BIN", "Crate.BIN"},
        {"any word = \"a=b.bin\" = ignored", "a=b.bin"},
        {"// comment\n\n  mesh=x.bin  \nsprite=a", "x.bin"},
        {"[section]\ngeometry=x.bin", ""},   // a section line without "=" is still the first line
        {"x.bin", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse(c.text).geometry, c.geometry);
    }
}

// Every key and value except the geometry is lower-cased. Sprites, lights, LODs and particle
// systems gather into lists across all sections, and the last description line wins.
TEST(PRdfDescription, EntriesAndSectionsAreLowerCased) {
    const SPRdfDescription d = Parse(
        "g=Empty\n"
        "EffectFile=early.fx\n"                   // before any section: ignored
        "Sprite=Glow,0,0,1,2,,0,0,1,0.5\n"
        "[Body]\n"
        "Effectfile=Simple.fx\n"
        "light=L1,Body\n"
        "TYPE=1=2\n"                              // text after a second "=" is dropped
        "novalue\n"
        "[wheel]\n"
        "lod=Far.rdf,200\n"
        "psystem=Smoke,body,0,0,1,0.1,puff\n"
        "[BODY]\n"
        "type=3\n"
        "description=A.xml\n"
        "description=B.xml\n"
        "shadowtextures=LM,_lm.jpg,_lm.fx\n"
        "sprite=second\n");
    EXPECT_EQ(d.geometry, "Empty");
    EXPECT_EQ(d.sprites, (std::vector<std::string>{"glow,0,0,1,2,,0,0,1,0.5", "second"}));
    EXPECT_EQ(d.lights, std::vector<std::string>{"l1,body"});
    EXPECT_EQ(d.lods, std::vector<std::string>{"far.rdf,200"});
    EXPECT_EQ(d.particleSystems, std::vector<std::string>{"smoke,body,0,0,1,0.1,puff"});
    EXPECT_EQ(d.descriptionName, "b.xml");
    EXPECT_EQ(d.shadowTextures, "lm,_lm.jpg,_lm.fx");
    // "[Body]" and "[BODY]" fold into one "body" section, so only body and wheel remain.
    ASSERT_EQ(d.sections.size(), 2u);
    const SPMaterialBlock& body = d.sections.at("body");
    EXPECT_EQ(body.at("effectfile"), "simple.fx");
    EXPECT_EQ(body.at("type"), "3") << "a later line replaces the value";
    EXPECT_EQ(body.at("novalue"), "");
    // Only effectfile, type and novalue land in the section map; light, description,
    // shadowtextures and sprite lines are taken out into their own fields.
    EXPECT_EQ(body.size(), 3u);
    EXPECT_TRUE(d.sections.at("wheel").empty());
}

TEST(PRdfDescription, FieldsAreTrimmedQuotedAndPadded) {
    // Spaces around each field are trimmed, quotes keep a comma inside a field, and empty fields
    // are kept.
    EXPECT_EQ(SPRdfDescription::SplitFields(" a , \"b,c\" ,, d", 0), (std::vector<std::string>{"a", "b,c", "", "d"}));
    // The second argument is a minimum count: missing fields are padded with empty strings.
    EXPECT_EQ(SPRdfDescription::SplitFields("a", 3), (std::vector<std::string>{"a", "", ""}));
    EXPECT_EQ(SPRdfDescription::SplitFields("anim;idle,a.bin;run,b.bin", 0, ";"),
              (std::vector<std::string>{"anim", "idle,a.bin", "run,b.bin"}));
    // An empty string still yields one empty field when at least one is asked for.
    EXPECT_EQ(SPRdfDescription::SplitFields("", 1), std::vector<std::string>{""});
}

}  // namespace
