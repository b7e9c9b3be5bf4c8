// Pack mounting and reads over any bytes as "Data\game1.dat". A pack either mounts or is
// refused whole; every file of a mounted directory lies inside the pack and reads in full,
// through the pack itself and through CPInputFile.
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PPackArchive.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::WriteInput("data/game1.dat", data, size);
    const HRESULT mounted = MountPacks();
    if (g_packs.size() != 1)
        fuzzsupport::Violated("the pack was not listed");
    const CPPack& pack = g_packs.front();
    if (FAILED(mounted) && !pack.GetDirectory().empty())
        fuzzsupport::Violated("a refused pack kept files");
    size_t reads = 0;
    for (const auto& [key, entry] : pack.GetDirectory()) {
        if (entry.offset < 8 || entry.size < 0 || size_t(entry.offset) + size_t(entry.size) > size)
            fuzzsupport::Violated("a file lies outside the pack");
        // Enough to cover every path through the reads without making huge directories slow.
        if (++reads > 64)
            break;
        std::vector<BYTE> bytes;
        if (!pack.ReadEntry(entry, bytes) || bytes.size() != size_t(entry.size))
            fuzzsupport::Violated("a file inside the pack did not read in full");
        const SPPackEntry* found = nullptr;
        if (FindPackedFile(key, &found) != &pack || !found)
            fuzzsupport::Violated("a mounted key is not found");
        // A key that names a file on disk (the pack itself, an absolute path) is read from there.
        std::error_code error;
        if (std::filesystem::is_regular_file(ResolveReadPath(key), error))
            continue;
        CPInputFile file(key, false);
        if (FAILED(file.Load()) || file.GetSize() != DWORD(entry.size))
            fuzzsupport::Violated("a packed file did not load through CPInputFile");
    }
    UnmountPacks();
    return 0;
}
