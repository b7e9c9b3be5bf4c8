/*
 * Parses a level file of little-endian fields: a float header, a light block, object records and
 * spline records, in that order. A local cursor hands out bytes and numbers; on the first
 * shortfall or bad length it records an error with the byte offset and jumps to the end, so every
 * later read fails quietly and returns zero or empty. Record readers prefix the failing record's
 * index to the error. Read then clears the output and passes the message back, and Load adds the
 * path and logs it; on success the bytes left after the splines are kept as trailingBytes.
 */
#include "Level/PLevelFile.h"

#include <cstdio>
#include <cstring>

#include "Core/PInputFile.h"
#include "Core/PLog.h"

namespace {

// Ten four-byte fields follow each name: three for position, four for rotation and three for
// scale.
constexpr std::size_t OBJECT_BYTES_AFTER_NAME = 10 * 4;
// A segment is four points of three floats.
constexpr std::size_t SEGMENT_BYTES = 12 * 4;
constexpr std::size_t EXTRA_LIGHT_BYTES = 28;
// Smallest object and spline records: an empty name and nothing more than the fixed fields.
constexpr std::size_t MIN_OBJECT_BYTES = 4 + OBJECT_BYTES_AFTER_NAME;
// A spline needs at least its name length, flag and segment count, four bytes each.
constexpr std::size_t MIN_SPLINE_BYTES = 4 + 4 + 4;

// A cursor over the bytes that fails once and stays failed, keeping the first fault.
class CByteCursor {
public:
    CByteCursor(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool IsOk() const { return m_error.empty(); }
    const std::string& GetError() const { return m_error; }
    // m_position never passes m_size, so this cannot wrap.
    std::size_t GetLeft() const { return m_size - m_position; }
    std::size_t GetPosition() const { return m_position; }

    void Fail(const std::string& what) {
        if (!m_error.empty())
            return;
        char offset[48];
        std::snprintf(offset, sizeof offset, " at byte %zu", m_position);
        m_error = what + offset;
        // Jumping to the end leaves zero bytes, and Take refuses to read once an error is held.
        m_position = m_size;
    }

    // Names the record a fault was found in ("object 3: name runs past ...").
    void PrefixError(const std::string& record) {
        if (!m_error.empty())
            m_error = record + ": " + m_error;
    }

    // Takes count bytes for what, or fails naming it.
    const std::uint8_t* Take(std::size_t count, const char* what) {
        if (!IsOk())
            return nullptr;
        if (count > GetLeft()) {
            Fail(std::string(what) + " runs past the end of the data");
            return nullptr;
        }
        const std::uint8_t* bytes = m_data + m_position;
        m_position += count;
        return bytes;
    }

    std::int32_t Int(const char* what) {
        const std::uint8_t* b = Take(4, what);
        if (!b)
            return 0;
        // Assembled byte by byte, so the value is little-endian whatever the host: bytes 0x10 0x00
        // 0x00 0x00 give 16.
        std::uint32_t value = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                              (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        return static_cast<std::int32_t>(value);
    }

    float Float(const char* what) {
        std::int32_t bits = Int(what);
        float value;
        // Copies the raw bits into a float, without any numeric conversion.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    D3DXVECTOR3 Vector(const char* what) {
        D3DXVECTOR3 v;
        v.x = Float(what);
        v.y = Float(what);
        v.z = Float(what);
        return v;
    }

    // The value ends at the first zero byte among the stored ones; all of them are passed.
    std::string String(const char* what) {
        const std::size_t start = m_position;
        std::int32_t count = Int(what);
        if (!IsOk())
            return std::string();
        if (count < 0) {
            // Rewinding first makes the reported offset point at the length field, not past it.
            m_position = start;
            Fail(std::string(what) + " has a negative length");
            return std::string();
        }
        if (static_cast<std::size_t>(count) > GetLeft()) {
            m_position = start;
            Fail(std::string(what) + " is longer than the bytes left");
            return std::string();
        }
        const char* text = reinterpret_cast<const char*>(m_data + m_position);
        m_position += static_cast<std::size_t>(count);
        const void* zero = std::memchr(text, 0, static_cast<std::size_t>(count));
        return std::string(text, zero ? static_cast<const char*>(zero) : text + count);
    }

    // A record count: 0 for counts of 0 or less. Fails when even the smallest records of that
    // number cannot fit, so a hostile count never reserves memory.
    std::size_t Count(const char* what, std::size_t minRecordBytes) {
        const std::size_t start = m_position;
        std::int32_t count = Int(what);
        if (!IsOk() || count <= 0)
            return 0;
        // The product is taken in 64 bits so a count near the int32 limit cannot overflow. With
        // 44-byte objects, a count of 1000 needs 44000 bytes and fails when only 10000 remain.
        if (static_cast<std::uint64_t>(count) * minRecordBytes > GetLeft()) {
            m_position = start;
            Fail(std::string(what) + " " + std::to_string(count) + " needs more bytes than are left");
            return 0;
        }
        return static_cast<std::size_t>(count);
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
    std::string m_error;
};

void ReadLights(CByteCursor& in, CPLevelFileData* out) {
    out->lightCount = in.Int("light count");
    // A count of zero or less reads no light block at all.
    if (out->lightCount < 1)
        return;
    const std::uint64_t extra = static_cast<std::uint64_t>(out->lightCount) - 1;
    // The count includes the lead light, so 3 lights need 4 + 48 + 2 × 28 = 108 bytes; having
    // checked this, the Take calls below cannot come back empty.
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

void ReadObjects(CByteCursor& in, CPLevelFileData* out) {
    // The reserve stays bounded because Count has already checked the bytes left.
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
        // One check after all fields suffices, since a failed read leaves the cursor failed and
        // later reads return zero.
        if (!in.IsOk()) {
            in.PrefixError("object " + std::to_string(i));
            return;
        }
        out->objects.push_back(std::move(record));
    }
}

void ReadSplines(CByteCursor& in, CPLevelFileData* out) {
    const std::size_t count = in.Count("spline count", MIN_SPLINE_BYTES);
    out->splines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        CPLevelSplineRecord record;
        record.name = in.String("name");
        record.flag = in.Int("flag");
        // The segment count is checked against the bytes left at that point; a failed count
        // resizes to zero and the check below stops the loop.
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
    CByteCursor in(static_cast<const std::uint8_t*>(data), size);
    for (float& value : out->header)
        value = in.Float("header");
    ReadLights(in, out);
    ReadObjects(in, out);
    ReadSplines(in, out);
    if (!in.IsOk()) {
        if (error)
            *error = in.GetError();
        *out = CPLevelFileData();
        return false;
    }
    out->trailingBytes = in.GetLeft();
    return true;
}
