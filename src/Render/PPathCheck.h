#pragma once
#include <string>

// True when a file name from outside data stays inside the folder it is put under: no ".."
// component, no leading separator and no drive letter.
bool IsContainedFileName(const std::string& name);
