// Object descriptions: any bytes as the content of a description file, parsed as the loader
// parses them and then walked as the description's readers walk it.
#include <cstddef>
#include <cstdint>

#include <tinyxml.h>

#include "Core/Base/PXmlDocument.h"

namespace {

void Walk(const TiXmlElement* element, int depth) {
    for (; element && depth < 64; element = element->NextSiblingElement()) {
        double value = 0.0;
        for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
            element->Attribute(attribute->Name(), &value);
        Walk(element->FirstChildElement(), depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TiXmlDocument document;
    ParseXmlBytes(document, reinterpret_cast<const char*>(data), size, TIXML_ENCODING_UNKNOWN);
    Walk(document.RootElement(), 0);
    return 0;
}
