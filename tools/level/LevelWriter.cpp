/*
 * Serialises a level's records into the game's little-endian byte layout. Write checks everything
 * first, so a refused file leaves the output empty. It then emits header floats, light count, the
 * optional light block, objects and splines in that order, through Put helpers that each append to
 * the same vector.
 */
#include "level/LevelWriter.h"

#include <cstring>
#include <limits>

namespace {

void PutInt(std::vector<std::uint8_t>* bytes, std::int32_t value) {
    // Low byte first: 1 becomes 01 00 00 00 and -1 becomes ff ff ff ff.
    for (int shift = 0; shift < 32; shift += 8)
        bytes->push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
}

void PutFloat(std::vector<std::uint8_t>* bytes, float value) {
    std::int32_t bits;
    // The float's bit pattern is copied unchanged, so NaN payloads and negative zero are written
    // as they are.
    std::memcpy(&bits, &value, sizeof bits);
    PutInt(bytes, bits);
}

void PutVector(std::vector<std::uint8_t>* bytes, const D3DXVECTOR3& v) {
    PutFloat(bytes, v.x);
    PutFloat(bytes, v.y);
    PutFloat(bytes, v.z);
}

void PutString(std::vector<std::uint8_t>* bytes, const std::string& text) {
    // A 4-byte length and then the bytes, with no terminating zero.
    PutInt(bytes, static_cast<std::int32_t>(text.size()));
    bytes->insert(bytes->end(), text.begin(), text.end());
}

bool FitsCount(std::size_t count) {
    // Counts and lengths are later cast to int32, and anything above its maximum would wrap to a
    // negative count.
    return count <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
}

}

bool CLevelWriter::Fail(const std::string& error) {
    m_error = error;
    return false;
}

bool CLevelWriter::Write(const CPLevelFileData& file, std::vector<std::uint8_t>* bytes) {
    m_error.clear();
    bytes->clear();
    // The count includes the first light held in lightLead and lightTransform, so a count of 3
    // allows 2 further records, and a count of 0 or below allows none.
    const std::size_t extraLights = file.lightCount >= 1 ? static_cast<std::size_t>(file.lightCount) - 1 : 0;
    if (file.extraLights.size() > extraLights)
        return Fail("more further light records than the light count allows");
    if (!FitsCount(file.objects.size()) || !FitsCount(file.splines.size()))
        return Fail("more records than a file can count");
    for (const CPLevelObjectRecord& object : file.objects) {
        if (object.name.find('\0') != std::string::npos || !FitsCount(object.name.size()))
            return Fail("object name holds a zero byte");
    }
    for (const CPLevelSplineRecord& spline : file.splines) {
        if (spline.name.find('\0') != std::string::npos || !FitsCount(spline.name.size()))
            return Fail("spline name holds a zero byte");
        if (!FitsCount(spline.segments.size()))
            return Fail("more segments than a file can count");
    }

    for (float value : file.header)
        PutFloat(bytes, value);
    PutInt(bytes, file.lightCount);
    if (file.lightCount >= 1) {
        bytes->insert(bytes->end(), file.lightLead.begin(), file.lightLead.end());
        for (float value : file.lightTransform)
            PutFloat(bytes, value);
        // Missing further records are padded: a count of 3 with one record writes that record and
        // then 28 zero bytes.
        for (std::size_t i = 0; i < extraLights; ++i) {
            if (i < file.extraLights.size())
                bytes->insert(bytes->end(), file.extraLights[i].begin(), file.extraLights[i].end());
            else
                bytes->insert(bytes->end(), 28, 0);
        }
    }
    PutInt(bytes, static_cast<std::int32_t>(file.objects.size()));
    for (const CPLevelObjectRecord& object : file.objects) {
        PutString(bytes, object.name);
        PutVector(bytes, object.position);
        PutFloat(bytes, object.rotation.x);
        PutFloat(bytes, object.rotation.y);
        PutFloat(bytes, object.rotation.z);
        PutFloat(bytes, object.rotation.w);
        PutVector(bytes, object.scale);
    }
    PutInt(bytes, static_cast<std::int32_t>(file.splines.size()));
    for (const CPLevelSplineRecord& spline : file.splines) {
        PutString(bytes, spline.name);
        PutInt(bytes, spline.flag);
        PutInt(bytes, static_cast<std::int32_t>(spline.segments.size()));
        for (const CPSplineSegmentRecord& segment : spline.segments) {
            PutVector(bytes, segment.p0);
            PutVector(bytes, segment.p3);
            PutVector(bytes, segment.p1);
            PutVector(bytes, segment.p2);
        }
    }
    return true;
}
