#include "Core/Base/PXmlDocument.h"

#include <algorithm>
#include <cstring>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"

namespace {

// TinyXML parses nested elements by recursion, so a file nested deeply enough (a few hundred
// kilobytes of "<a>") overflows the stack. Descriptions nest a handful of levels.
constexpr int MAX_NESTING = 1000;

// Longer than the longest UTF-8 sequence.
constexpr size_t UTF8_OVERREAD_PADDING = 8;

// The deepest element nesting of the text as the parser will see it: comments, CDATA sections,
// declarations and quoted attribute values are skipped, so nothing inside them counts.
int NestingDepth(const std::string& text) {
    int depth = 0;
    int deepest = 0;
    const size_t size = text.size();
    size_t i = 0;
    auto skipPast = [&](const char* end) {
        const size_t found = text.find(end, i);
        i = found == std::string::npos ? size : found + std::strlen(end);
    };
    while (i < size) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (text.compare(i, 4, "<!--") == 0) {
            skipPast("-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            skipPast("]]>");
        } else if (i + 1 < size && (text[i + 1] == '!' || text[i + 1] == '?')) {
            skipPast(">");
        } else {
            const bool isClosing = i + 1 < size && text[i + 1] == '/';
            char quote = 0;
            char last = 0;
            for (++i; i < size; ++i) {
                const char c = text[i];
                if (quote) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
                last = c;
            }
            ++i;
            if (isClosing)
                depth = std::max(depth - 1, 0);
            else if (last != '/')
                deepest = std::max(deepest, ++depth);
        }
    }
    return deepest;
}

}  // namespace

bool ParseXmlBytes(TiXmlDocument& document, const char* bytes, std::size_t size, TiXmlEncoding encoding) {
    if (size == 0)
        return false;
    const void* zero = std::memchr(bytes, 0, size);
    std::string text(bytes, zero ? static_cast<const char*>(zero) - bytes : size);
    if (NestingDepth(text) > MAX_NESTING) {
        LogWarning("Description", "%s: elements nested deeper than %d, not read",
                   QuoteForLog(document.Value()).c_str(), MAX_NESTING);
        document.SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    // TinyXML steps over a UTF-8 sequence by the length its lead byte announces, so a lead byte
    // among the last bytes of the text makes it read up to three bytes past the terminator.
    // Zero bytes behind the terminator keep those reads inside the buffer and end them there.
    text.append(UTF8_OVERREAD_PADDING, '\0');
    document.Parse(text.c_str(), nullptr, encoding);
    return !document.Error();
}

bool LoadXmlDocument(TiXmlDocument& document, const std::string& path, TiXmlEncoding encoding) {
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
