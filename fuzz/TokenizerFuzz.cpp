// The field splitter over any text. The first byte chooses quoting and the separator's length
// (1 to 3), the next bytes the separator, the rest is the text. Every field is trimmed (or one
// space), the splitting ends, and with a one-character separator of the kind the formats use,
// any field written with QuoteField in a line comes back unchanged through the line reader and
// the tokenizer.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Core/Base/PStringHelpers.h"
#include "Core/Base/PTextReader.h"
#include "Core/Base/PTokenizer.h"
#include "FuzzSupport.h"

namespace {

std::vector<std::string> Split(const std::string& text, const std::string& separator, bool isQuoting) {
    CPTokenizer tokenizer(text, separator, isQuoting);
    std::vector<std::string> tokens;
    std::string token;
    while (tokenizer.NextToken(token)) {
        if (tokens.size() > text.size())
            fuzzsupport::Violated("more fields than characters");
        tokens.push_back(token);
    }
    return tokens;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const bool isQuoting = (data[0] & 0x80) != 0;
    const size_t separatorLength = std::min<size_t>(1 + (data[0] & 3) % 3, size - 1);
    const std::string separator(reinterpret_cast<const char*>(data + 1), separatorLength);
    const std::string text(reinterpret_cast<const char*>(data + 1 + separatorLength), size - 1 - separatorLength);

    const std::vector<std::string> tokens = Split(text, separator, isQuoting);
    for (const std::string& token : tokens) {
        if (token != " " && !token.empty() && (IsSpace(token.front()) || IsSpace(token.back())))
            fuzzsupport::Violated("a field is not trimmed");
    }

    const char s = separator[0];
    const bool isFormatSeparator = separator.size() == 1 && s != '"' && s != '/' && s != '*' && s != '\n' &&
                                   s != '\0';
    if (!isQuoting || !isFormatSeparator)
        return 0;
    for (const std::string& token : tokens) {
        if (token.find('\n') != std::string::npos || token.find('\0') != std::string::npos)
            continue;   // a line cannot hold these at all
        const std::string line = CPTokenizer::QuoteField("first", separator) + separator +
                                 CPTokenizer::QuoteField(token, separator) + separator +
                                 CPTokenizer::QuoteField("last", separator);
        CPTextReader reader(line.data(), line.size());
        std::string read;
        reader.ReadLine(read);
        const std::vector<std::string> back = Split(read, separator, true);
        if (back != std::vector<std::string>{"first", token, "last"})
            fuzzsupport::Violated("a quoted field did not come back unchanged");
    }
    return 0;
}
