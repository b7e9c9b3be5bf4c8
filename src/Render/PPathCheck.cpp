/*
 * Rejects file names that could leave their folder: empty, rooted, containing a colon, or with any
 * ".." part.
 */
#include "Render/PPathCheck.h"

bool IsContainedFileName(const std::string& name) {
    if (name.empty() || name[0] == '\\' || name[0] == '/')
        return false;
    if (name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    // The <= lets a trailing separator end the walk with one last empty part.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}
