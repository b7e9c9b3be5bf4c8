/*
 * Turns parsed level records into source text, one keyword line per record: header floats, light
 * count, the light block only when the count is 1 or more, then objects and splines. Floats go
 * through leveltext::FormatFloat and names through FormatName so the text reads back to the same
 * bits. The light tag and the further light records, held as raw bytes, are first rebuilt here as
 * little-endian words.
 */
#include "level/LevelSourceWriter.h"

#include <cstdint>
#include <cstring>

#include "level/LevelText.h"

namespace {

// Each value is preceded by one blank, so a line is its keyword followed by blank-separated
// fields.
void AddFloats(std::string& out, const float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        out += ' ';
        out += leveltext::FormatFloat(values[i]);
    }
}

void AddVector(std::string& out, const D3DXVECTOR3& v) {
    const float values[3] = {v.x, v.y, v.z};
    AddFloats(out, values, 3);
}

}

std::string CLevelSourceWriter::Write(const CPLevelFileData& file) {
    std::string out = "// qrlevel source\n";
    out += "header";
    AddFloats(out, file.header.data(), file.header.size());
    out += "\nlights " + std::to_string(file.lightCount) + "\n";
    if (file.lightCount >= 1) {
        std::uint32_t tag = 0;
        // Bytes are taken from the last to the first, so lightLead holds the tag little-endian:
        // bytes 01 00 00 00 give 1, and the int32 cast prints a high top byte as a negative
        // number.
        for (int i = 3; i >= 0; --i)
            tag = (tag << 8) | file.lightLead[static_cast<std::size_t>(i)];
        out += "light_tag " + std::to_string(static_cast<std::int32_t>(tag)) + "\n";
        out += "light_transform";
        AddFloats(out, file.lightTransform.data(), file.lightTransform.size());
        out += '\n';
        for (const auto& record : file.extraLights) {
            float words[7];
            // Each further light record is 28 bytes, read as 7 little-endian words whose bits
            // become floats.
            for (std::size_t i = 0; i < 7; ++i) {
                std::uint32_t bits = 0;
                for (int b = 3; b >= 0; --b)
                    bits = (bits << 8) | record[i * 4 + static_cast<std::size_t>(b)];
                std::memcpy(&words[i], &bits, sizeof bits);
            }
            out += "light";
            AddFloats(out, words, 7);
            out += '\n';
        }
    }
    for (const CPLevelObjectRecord& object : file.objects) {
        out += "object " + leveltext::FormatName(object.name);
        AddVector(out, object.position);
        const float rotation[4] = {object.rotation.x, object.rotation.y, object.rotation.z, object.rotation.w};
        AddFloats(out, rotation, 4);
        AddVector(out, object.scale);
        out += '\n';
    }
    for (const CPLevelSplineRecord& spline : file.splines) {
        out += "spline " + leveltext::FormatName(spline.name) + " " + std::to_string(spline.flag) + "\n";
        for (const CPSplineSegmentRecord& segment : spline.segments) {
            out += "segment";
            AddVector(out, segment.p0);
            AddVector(out, segment.p1);
            AddVector(out, segment.p2);
            AddVector(out, segment.p3);
            out += '\n';
        }
    }
    if (file.trailingBytes > 0)
        out += "// " + std::to_string(file.trailingBytes) + " bytes after the last spline are not kept\n";
    return out;
}
