/*
 * Parses XML text into a TinyXML document, either from bytes in memory or from a file read through
 * the game's input file. Both report success as the parsed document holding no error.
 */
#include "Core/PXmlDocument.h"

#include <cstring>

#include "Core/PInputFile.h"

bool ParseXmlBytes(TiXmlDocument& document, const char* bytes, std::size_t size, TiXmlEncoding encoding) {
    if (size == 0)
        return false;
    // The text stops at the first zero byte, so a buffer with trailing zeros parses only what
    // comes before them.
    const void* zero = std::memchr(bytes, 0, size);
    const std::string text(bytes, zero ? static_cast<const char*>(zero) - bytes : size);
    document.Parse(text.c_str(), nullptr, encoding);
    return !document.Error();
}

bool LoadXmlDocument(TiXmlDocument& document, const std::string& path, TiXmlEncoding encoding) {
    // A reused document starts with no old nodes or error, and the path becomes its value.
    document.Clear();
    document.ClearError();
    document.SetValue(path);

    CPInputFile file(path, false);
    if (FAILED(file.Load())) {
        document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    return ParseXmlBytes(document, file.GetText(), file.GetSize(), encoding);
}
