#pragma once
#include <string>
#include <unordered_map>
#include <vector>

// One material section of a description: key to value, both lower-cased.
using SPMaterialBlock = std::unordered_map<std::string, std::string>;

// A render-object description (.rdf) as read from its text, before any object is built.
//
// The first line the text reader delivers is the geometry line: split at "=" like a key line,
// its second field names the geometry (file and mode), kept in its own letter case. Every later
// line is a section line ("[name]", which opens or continues the section of that lower-cased
// name) or a key line split at "=" with double-quote grouping. Key and value are lower-cased.
// The keys "sprite", "light", "lod" and "psystem" collect entries in file order;
// "description" and "shadowtextures" keep their last value; any other key is stored in the
// section opened last (a later line of the same key replaces the value) and is ignored before
// the first section line.
struct SPRdfDescription {
    std::string geometry;
    std::vector<std::string> sprites;
    std::vector<std::string> lights;
    std::vector<std::string> lods;
    std::vector<std::string> particleSystems;
    std::string descriptionName;
    std::string shadowTextures;
    std::unordered_map<std::string, SPMaterialBlock> sections;

    // Parses the text (size bytes; it need not end in a zero byte) into this description,
    // which must be freshly made. Every text parses: malformed lines only give empty fields.
    void Parse(const char* text, size_t size);

    // The value split into fields at ",", double-quote grouping, each field trimmed; missing
    // fields come back as empty texts up to minimumCount.
    static std::vector<std::string> SplitFields(const std::string& value, size_t minimumCount,
                                                const char* separator = ",");
};
