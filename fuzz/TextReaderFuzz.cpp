// The line reader of the text files over any bytes. Every line it gives is non-empty, trimmed,
// free of line ends, zero bytes and comment pairs, and the reading ends.
#include <cstdint>
#include <string>

#include "Core/Base/PStringHelpers.h"
#include "Core/Base/PTextReader.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPTextReader reader(data, size);
    std::string line;
    size_t lines = 0;
    while (reader.ReadLine(line)) {
        if (++lines > size)
            fuzzsupport::Violated("more lines than bytes");
        if (line.find('\n') != std::string::npos || line.find('\0') != std::string::npos)
            fuzzsupport::Violated("a line holds a line feed or a zero byte");
        if (line.find("//") != std::string::npos || line.find("/*") != std::string::npos ||
            line.find("*/") != std::string::npos)
            fuzzsupport::Violated("a line holds a comment pair");
        // A section line is not trimmed inside its brackets; a plain one is trimmed.
        if (reader.IsPlainLine() && (IsSpace(line.front()) || IsSpace(line.back())))
            fuzzsupport::Violated("a plain line is not trimmed");
    }
    if (!line.empty())
        fuzzsupport::Violated("the end left a line behind");
    return 0;
}
