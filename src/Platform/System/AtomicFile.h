#pragma once
#include <cstddef>
#include <string>

// Replaces the file at a host path with the given bytes so that a reader, a crash or a full disk
// sees either the complete old file or the complete new one: the bytes go to a temporary file in
// the same folder, are flushed to disk, and the temporary file is renamed over the target. An
// existing target keeps its permission bits. False, with the old file untouched and no temporary
// file left behind, when any step fails; failure (when given) then tells which.
enum class AtomicWriteFailure {
    NONE,
    FOLDER,   // the folder took no new file: missing, not a folder, read-only or full
    CONTENT,  // the bytes did not all reach the disk, or the file could not take the target's place
};
bool WriteFileAtomic(const std::string& hostPath, const void* data, std::size_t size,
                     AtomicWriteFailure* failure = nullptr);
