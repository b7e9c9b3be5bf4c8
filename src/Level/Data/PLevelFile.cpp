/*
 * Reads a level file from memory into plain records in a fixed order: four header floats, the
 * light block, the objects, then the splines, all through one byte cursor that carries the first
 * error. Each reader stops its loop once the cursor fails, and Read then throws away every record
 * made so far. A caller therefore sees either the whole file or an empty CPLevelFileData together
 * with the error text, and Load only adds finding the file and logging.
 */
#include "Level/Data/PLevelFile.h"

#include <cstring>

#include "Core/Base/PByteCursor.h"
#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"

namespace {

// Three position floats, four rotation floats and three scale floats follow each object's name.
constexpr std::size_t OBJECT_BYTES_AFTER_NAME = 10 * 4;
constexpr std::size_t SEGMENT_BYTES = 12 * 4;
constexpr std::size_t EXTRA_LIGHT_BYTES = 28;
// Smallest object and spline records: an empty name and nothing more than the fixed fields.
constexpr std::size_t MIN_OBJECT_BYTES = 4 + OBJECT_BYTES_AFTER_NAME;
// Name length, flag and segment count, each four bytes.
constexpr std::size_t MIN_SPLINE_BYTES = 4 + 4 + 4;

void ReadLights(CPByteCursor& in, CPLevelFileData* out) {
    out->lightCount = in.Int("light count");
    if (out->lightCount < 1)
        return;
    // The need is counted in 64 bits so that extra * 28 cannot wrap; with L = 3 it is 4 + 48 + 2 *
    // 28 = 108 bytes, checked before anything is copied.
    const std::uint64_t extra = static_cast<std::uint64_t>(out->lightCount) - 1;
    if (4 + 12 * 4 + extra * EXTRA_LIGHT_BYTES > in.GetLeft()) {
        in.Fail("light block of " + std::to_string(out->lightCount) + " lights runs past the end of the data");
        return;
    }
    std::memcpy(out->lightLead.data(), in.Take(4, "light block"), 4);
    for (float& value : out->lightTransform)
        value = in.Float("light transform");
    out->extraLights.resize(static_cast<std::size_t>(extra));
    for (auto& light : out->extraLights)
        std::memcpy(light.data(), in.Take(EXTRA_LIGHT_BYTES, "light record"), EXTRA_LIGHT_BYTES);
}

void ReadObjects(CPByteCursor& in, CPLevelFileData* out) {
    // Count is given the smallest object record size, so an announced count is weighed against the
    // bytes left before the reserve.
    const std::size_t count = in.Count("object count", MIN_OBJECT_BYTES);
    out->objects.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        CPLevelObjectRecord record;
        record.name = in.String("name");
        record.position = in.Vector("position");
        record.rotation.x = in.Float("rotation");
        record.rotation.y = in.Float("rotation");
        record.rotation.z = in.Float("rotation");
        record.rotation.w = in.Float("rotation");
        record.scale = in.Vector("scale");
        // The first object that fails ends the read, and its index is put before the cursor's
        // message.
        if (!in.IsOk()) {
            in.PrefixError("object " + std::to_string(i));
            return;
        }
        out->objects.push_back(std::move(record));
    }
}

void ReadSplines(CPByteCursor& in, CPLevelFileData* out) {
    const std::size_t count = in.Count("spline count", MIN_SPLINE_BYTES);
    out->splines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        CPLevelSplineRecord record;
        record.name = in.String("name");
        record.flag = in.Int("flag");
        // Each segment is twelve floats, 48 bytes, the size the segment count is weighed by.
        record.segments.resize(in.Count("segment count", SEGMENT_BYTES));
        for (CPSplineSegmentRecord& segment : record.segments) {
            // File order P0, P3, P1, P2.
            segment.p0 = in.Vector("segment");
            segment.p3 = in.Vector("segment");
            segment.p1 = in.Vector("segment");
            segment.p2 = in.Vector("segment");
        }
        if (!in.IsOk()) {
            in.PrefixError("spline " + std::to_string(i));
            return;
        }
        out->splines.push_back(std::move(record));
    }
}

}

std::string CPLevelFile::MakePath(const std::string& levelName) {
    return "Data\\Levels\\" + levelName + ".lvl";
}

bool CPLevelFile::Load(const std::string& levelName, CPLevelFileData* out) {
    *out = CPLevelFileData();
    const std::string path = MakePath(levelName);
    CPInputFile file(path);
    if (file.Load() != S_OK) {
        LogWarning("Level", "%s: cannot be read", QuoteForLog(path).c_str());
        return false;
    }
    std::string error;
    if (!Read(file.GetData(), file.GetSize(), out, &error)) {
        LogWarning("Level", "%s: %s; level not loaded", QuoteForLog(path).c_str(), error.c_str());
        return false;
    }
    return true;
}

bool CPLevelFile::Read(const void* data, std::size_t size, CPLevelFileData* out, std::string* error) {
    *out = CPLevelFileData();
    CPByteCursor in(data, size);
    for (float& value : out->header)
        value = in.Float("header");
    ReadLights(in, out);
    ReadObjects(in, out);
    ReadSplines(in, out);
    // Any failure in the readers, even in the header floats, empties out again here.
    if (!in.IsOk()) {
        if (error)
            *error = in.GetError();
        *out = CPLevelFileData();
        return false;
    }
    // Whatever follows the last spline is only counted, not treated as a failure.
    out->trailingBytes = in.GetLeft();
    return true;
}
