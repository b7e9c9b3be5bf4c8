// Binary reads of a loaded file. The first byte's low bit sets the scramble flag, the second
// gives the number of read operations that follow (one byte each), the rest is the file. Reads
// never pass the data's end, a read that would sets the flag and leaves the position at the end,
// and the loaded bytes are the file's, followed by the promised zero byte.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PScrambler.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const bool isScrambled = (data[0] & 1) != 0;
    const size_t opCount = std::min<size_t>(data[1], size - 2);
    const uint8_t* ops = data + 2;
    const uint8_t* file = ops + opCount;
    const size_t fileSize = size - 2 - opCount;
    fuzzsupport::WriteInput("Data/Input.bin", file, fileSize);

    CPInputFile input("DATA\\input.BIN", isScrambled);
    if (FAILED(input.Load()))
        fuzzsupport::Violated("a file on disk did not load");
    if (input.GetSize() != fileSize || input.GetData()[fileSize] != 0)
        fuzzsupport::Violated("wrong size or no zero byte after the data");
    std::vector<uint8_t> expected(file, file + fileSize);
    if (isScrambled)
        UnscrambleBuffer(expected.data(), expected.size());
    if (fileSize && std::memcmp(input.GetData(), expected.data(), fileSize) != 0)
        fuzzsupport::Violated("the loaded bytes are not the file's");

    std::vector<uint8_t> buffer(256 * 7);
    for (size_t i = 0; i < opCount; ++i) {
        const DWORD before = input.GetPosition();
        const bool wasPast = input.HasReadPastEnd();
        bool isOk = true;
        switch (ops[i] & 3) {
        case 0: input.ReadInt(); isOk = before + 4 <= fileSize; break;
        case 1: input.ReadFloat(); isOk = before + 4 <= fileSize; break;
        case 2: input.ReadString(); isOk = !input.HasReadPastEnd() || wasPast; break;
        default: {
            const DWORD count = DWORD(ops[i] >> 2) * 7;
            isOk = SUCCEEDED(input.Read(buffer.data(), count));
            if (isOk != (before + count <= fileSize))
                fuzzsupport::Violated("Read's result does not match the bytes left");
            break;
        }
        }
        if (input.GetPosition() > fileSize || input.GetPosition() < before)
            fuzzsupport::Violated("the position left the data or went back");
        if (!isOk && (!input.HasReadPastEnd() || input.GetPosition() != fileSize))
            fuzzsupport::Violated("a read past the end was not reported");
    }
    return 0;
}
