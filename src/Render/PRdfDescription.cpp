/*
 * Reads an .rdf text line by line into SPRdfDescription. The first line supplies only the
 * geometry. After it, a pointer tracks the section map opened by the last section line, and each
 * key line goes either to one of the fixed fields or into that map. SplitFields is a separate
 * helper that breaks a stored value into fields.
 */
#include "Render/PRdfDescription.h"

#include "Core/Base/PStringHelpers.h"
#include "Core/Base/PTextReader.h"
#include "Core/Base/PTokenizer.h"

namespace {

// The first and second field of a line split at "=" (text after a second "=" is dropped).
void SplitKeyLine(const std::string& line, std::string* key, std::string* value) {
    CPTokenizer tokenizer(line, "=", true);
    // Both are cleared first, so a line that yields no token leaves them empty rather than holding
    // the previous line's fields.
    key->clear();
    value->clear();
    if (tokenizer.NextToken(*key))
        tokenizer.NextToken(*value);
}

}

std::vector<std::string> SPRdfDescription::SplitFields(const std::string& value, size_t minimumCount,
                                                       const char* separator) {
    std::vector<std::string> fields = CPTokenizer::Split(value, separator, true);
    // This only pads: fields beyond minimumCount are kept.
    if (fields.size() < minimumCount)
        fields.resize(minimumCount);
    return fields;
}

void SPRdfDescription::Parse(const char* text, size_t size) {
    CPTextReader reader(text, size);
    std::string line;
    std::string key;
    std::string value;
    if (!reader.ReadLine(line))
        return;
    SplitKeyLine(line, &key, &value);
    // Kept as read; every later key and value is lower-cased.
    geometry = value;

    SPMaterialBlock* section = nullptr;
    while (reader.ReadLine(line)) {
        if (!reader.IsPlainLine()) {
            // A repeated section name reopens the same map. The pointer stays valid as more
            // sections are added, because unordered_map does not move its elements on rehash.
            section = &sections[StringToLower(line)];
            continue;
        }
        SplitKeyLine(line, &key, &value);
        StringToLower(key);
        StringToLower(value);
        if (key == "sprite")
            sprites.push_back(value);
        else if (key == "light")
            lights.push_back(value);
        else if (key == "lod")
            lods.push_back(value);
        else if (key == "psystem")
            particleSystems.push_back(value);
        else if (key == "description")
            descriptionName = value;
        else if (key == "shadowtextures")
            shadowTextures = value;
        else if (section)
            (*section)[key] = value;
    }
}
