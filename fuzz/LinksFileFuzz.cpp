// The links file's reading over any bytes (as they are after unscrambling): the exit address
// always begins with "http://", and what follows holds no line end and no zero byte, so nothing
// but the one address reaches the opener. (A quoted field joined to what follows it may well
// spell "*/" or "//": the tokenizer's unquoting makes them after the text reader's comment rules.)
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "App/PApplication.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string address = ReadExitUrl(data, size);
    if (address.compare(0, 7, "http://") != 0)
        fuzzsupport::Violated("the address does not begin with http://");
    const std::string rest = address.substr(7);
    if (rest.find('\n') != std::string::npos || rest.find('\0') != std::string::npos)
        fuzzsupport::Violated("the address holds a line feed or a zero byte");
    if (rest.size() > size)
        fuzzsupport::Violated("the address is longer than the file");
    return 0;
}
