#pragma once
#include <cstdio>
#include <string>

// Opening the files of outside data: data files and packs, settings, key bindings, saves, sounds
// and music, and whatever the scripts open. Only a regular file is opened (symbolic links
// followed). A fifo would hold the opening, or the first read, until another program opened its
// other end, for ever when none does, and a device or a socket is no data file either: such a
// path is refused at once, told in one diagnostic line under the caller's tag naming the path,
// and reported as missing (errno ENOENT), so that every caller does what it does for a file that
// is not there. A folder is refused as the opening of a folder fails elsewhere (errno EISDIR),
// and left to the caller to tell, as is every other failure (errno as open sets it).
//
// The type is taken from the opened descriptor, not from a look at the path before it: the path
// is opened without waiting (O_NONBLOCK, which a regular file ignores), checked with fstat, and
// waiting is restored for the reads and writes of the file. Writing to a fifo nobody reads would
// block the opening too; with O_NONBLOCK it fails at once (ENXIO), and is refused the same way.
// Descriptors are not inherited by the programs the game starts.

// An open descriptor for open's flags (O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT, O_TRUNC,
// O_APPEND, O_EXCL as needed; a created file gets mode 0666 less the umask), or -1 with errno
// set. The caller closes it.
int OpenDataFileDescriptor(const char* tag, const std::string& hostPath, int flags);

// The same as a stdio stream, for fopen's modes ("r", "rb", "w", "a", "r+", "w+b", "wx", ...);
// nullptr with errno set (EINVAL for a mode fopen would not take either).
std::FILE* OpenDataFile(const char* tag, const std::string& hostPath, const char* mode);

// Whether the path opens for reading by the rule above (the file is closed again at once).
bool CanOpenDataFile(const char* tag, const std::string& hostPath);

// What stands at a path where a file is looked for, when it is no regular file.
enum class NonFileKind { NONE, FOLDER, FIFO, SOCKET, DEVICE, OTHER };

// The kind at the path, links followed, from a look at the path alone (nothing is opened, so a
// fifo holds nothing up): NONE for a regular file, for nothing there and for a path that cannot
// be looked at (a loop of links).
NonFileKind NonFileKindAt(const std::string& hostPath);

// The kind in the words of the lines above ("... is a fifo, not a file"): "a folder", "a fifo",
// "a socket", "a device", "of another kind"; "a file" for NONE.
const char* NonFileKindWords(NonFileKind kind);
