#pragma once
#include <string>

// Maps the game's data paths onto the host file system. The game names files with relative
// paths, backslashes between components and any letter case ("DATA\Saves\save1.sav"); on a
// case-sensitive file system each component is matched against the names on disk without regard
// to ASCII letter case. Where names differ only in case ("Data" beside "data"), the one under
// which the whole path exists is taken, exact names first, then the others in byte order; when
// the path exists under none, each component takes the exact name or else the first match. Both
// separators are accepted; a path starting with '/' is absolute and is not put under the root.

// The folder that relative paths are resolved against; empty (the default) means the current
// directory. Tests point the whole file system at a fixture folder with this.
void SetPathRoot(const std::string& root);
const std::string& GetPathRoot();

// The host path of an existing file or folder. When some component has no match on disk, the
// rest of the path is appended as written, so opening the result fails as it should.
std::string ResolveReadPath(const std::string& path);

// The host path a file should be written to: folders and the file that already exist under any
// letter case are reused (the old file is replaced, not joined by a second one differing only in
// case), and missing folders are created as written. Empty when a folder cannot be created.
std::string ResolveWritePath(const std::string& path);

// True when a file name from outside data stays inside the folder it is put under: no ".."
// component, no leading separator and no drive letter.
bool IsContainedFileName(const std::string& name);
