// WAV files over any bytes. A file either opens with a format or is refused; the data reads in
// pieces to its end without passing the claimed size or the file, and reads the same again
// after a reset.
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "Sound/PWaveFile.h"

namespace {

// The data in pieces of odd sizes; the total.
size_t ReadAll(CPWaveFile& wave) {
    std::vector<BYTE> buffer(1021);
    size_t total = 0;
    for (;;) {
        DWORD count = 0;
        if (FAILED(wave.Read(buffer.data(), DWORD(buffer.size()), &count)))
            fuzzsupport::Violated("a read of an open file failed");
        if (count == 0)
            return total;
        if (count > buffer.size())
            fuzzsupport::Violated("a read reported more than was asked");
        total += count;
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::WriteInput("Data/Sounds/fuzz.wav", data, size);
    CPWaveFile wave;
    if (FAILED(wave.Open("Data\\Sounds\\Fuzz.wav", nullptr, WAVEFILE_READ))) {
        if (wave.GetFormat() || wave.GetSize() != 0)
            fuzzsupport::Violated("a refused file left a format or a size");
        return 0;
    }
    if (!wave.GetFormat())
        fuzzsupport::Violated("an open file has no format");
    if (wave.GetFormatExtra().size() != wave.GetFormat()->cbSize)
        fuzzsupport::Violated("the extra format bytes do not match cbSize");
    const size_t total = ReadAll(wave);
    if (total > wave.GetSize() || total > size)
        fuzzsupport::Violated("more data read than claimed or present");
    if (FAILED(wave.ResetFile()) || ReadAll(wave) != total)
        fuzzsupport::Violated("the data read differently after a reset");
    return 0;
}
