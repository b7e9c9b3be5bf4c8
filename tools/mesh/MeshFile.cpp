/*
 * Maps mesh formats to their source-text names through the single FORMAT_NAMES table, used in both
 * directions.
 */
#include "mesh/MeshFile.h"

namespace {

struct SFormatName {
    EMeshFormat format;
    const char* name;
};

constexpr SFormatName FORMAT_NAMES[] = {
    {EMeshFormat::PLAIN, "plain"},
    {EMeshFormat::PHYSICS, "physics"},
    {EMeshFormat::ANIMATED, "animated"},
    {EMeshFormat::PART_ANIMATION, "parts"},
};

}

const char* MeshFormatName(EMeshFormat format) {
    for (const SFormatName& entry : FORMAT_NAMES) {
        if (entry.format == format)
            return entry.name;
    }
    // A value missing from the table falls back to "plain".
    return "plain";
}

bool ParseMeshFormatName(const std::string& name, EMeshFormat* format) {
    for (const SFormatName& entry : FORMAT_NAMES) {
        // Exact, case-sensitive match: "Plain" is refused.
        if (name == entry.name) {
            *format = entry.format;
            return true;
        }
    }
    return false;
}
