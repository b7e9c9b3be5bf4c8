/*
 * Reads the level tool's text source into a CPLevelFileData. CLevelSourceReader::Read passes each
 * plain line from the game's text reader to one CParser, which splits it into blank-separated
 * fields and hands it to a handler chosen by the first field. Most handlers write straight into
 * the file's records, but splines wait in the parser, because later segment and point lines still
 * add to the last one. Finish must run after the last line: it fills default values, checks the
 * light lines against the light count, turns point lists into Bezier segments and moves the
 * splines into the file.
 */
#include "level/LevelSourceReader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "Core/Base/PTextReader.h"
#include "Core/Base/PTokenizer.h"
#include "level/LevelText.h"

namespace {

// The header the source gives when it says nothing: the level's extent, min x, min y, max x,
// max y. The game reads past it.
constexpr float DEFAULT_HEADER[4] = {-1500.0f, -1500.0f, 1500.0f, 1500.0f};
// Identity, column-wise: the x output's coefficients of x, y, z and the constant, then y's, z's.
constexpr float IDENTITY_TRANSFORM[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// Finish resizes extraLights to lightCount - 1 records of 28 bytes each, so this cap bounds that
// allocation to about 28 MB (999,999 × 28 bytes).
constexpr std::int32_t MAX_LIGHTS = 1000000;

// A spline as the source gives it: Bezier segments or a closed list of points, not both.
struct SSourceSpline {
    CPLevelSplineRecord record;
    std::vector<D3DXVECTOR3> points;
};

// One parser serves one Read call; its flags and pending splines carry state from line to line
// until Finish.
class CParser {
public:
    explicit CParser(CPLevelFileData* file) : m_file(file) {}

    bool Line(const std::string& line);
    bool Finish();
    const std::string& GetError() const { return m_error; }

private:
    // Finish clears m_line first, so errors found after the last line carry no quoted line.
    bool Fail(const std::string& what) {
        m_error = m_line.empty() ? what : "\"" + m_line + "\": " + what;
        return false;
    }
    // The fields after the keyword as floats into values; exactly count of them.
    bool Floats(std::size_t first, std::size_t count, float* values);
    bool Name(std::size_t index, std::string* name);
    bool Once(bool* seen, const char* keyword);

    bool Header();
    bool Lights();
    bool LightTag();
    bool LightTransform();
    bool ExtraLight();
    bool Object();
    bool Spline();
    bool Segment();
    bool Point();

    CPLevelFileData* m_file;
    // Kept only so that Fail can quote the offending line.
    std::string m_line;
    std::vector<std::string> m_fields;
    std::string m_error;
    // These flags make the four keywords single-use through Once; Finish also reads m_hasHeader
    // and m_hasLightTransform to decide whether to fill in defaults.
    bool m_hasHeader = false;
    bool m_hasLights = false;
    bool m_hasLightTag = false;
    bool m_hasLightTransform = false;
    // Segment and point lines always add to back(), so a spline's lines must follow its spline
    // line and come before the next one.
    std::vector<SSourceSpline> m_splines;
};

bool CParser::Line(const std::string& line) {
    m_line = line;
    m_fields.clear();
    // Runs of blanks separate as one: the splitter's empty fields are dropped, so an empty name
    // (written "") is seen by the field count.
    CPTokenizer tokenizer(line, " ", true);
    std::string field;
    while (tokenizer.NextToken(field)) {
        if (!field.empty())
            m_fields.push_back(field);
    }
    if (m_fields.empty())
        return Fail("no keyword");
    const std::string& keyword = m_fields[0];
    if (keyword == "header")
        return Header();
    if (keyword == "lights")
        return Lights();
    if (keyword == "light_tag")
        return LightTag();
    if (keyword == "light_transform")
        return LightTransform();
    if (keyword == "light")
        return ExtraLight();
    if (keyword == "object")
        return Object();
    if (keyword == "spline")
        return Spline();
    if (keyword == "segment")
        return Segment();
    if (keyword == "point")
        return Point();
    return Fail("unknown keyword");
}

bool CParser::Floats(std::size_t first, std::size_t count, float* values) {
    // The count must match exactly, so surplus trailing fields fail just as missing ones do.
    if (m_fields.size() != first + count)
        return Fail("expected " + std::to_string(count) + " numbers");
    for (std::size_t i = 0; i < count; ++i) {
        if (!leveltext::ParseFloat(m_fields[first + i], &values[i]))
            return Fail("\"" + m_fields[first + i] + "\" is not a number");
    }
    return true;
}

bool CParser::Name(std::size_t index, std::string* name) {
    if (!leveltext::ParseName(m_fields[index], name))
        return Fail("bad escape or zero byte in the name");
    return true;
}

bool CParser::Once(bool* seen, const char* keyword) {
    if (*seen)
        return Fail(std::string(keyword) + " is given twice");
    *seen = true;
    return true;
}

bool CParser::Header() {
    return Once(&m_hasHeader, "header") && Floats(1, 4, m_file->header.data());
}

bool CParser::Lights() {
    if (!Once(&m_hasLights, "lights"))
        return false;
    // Only an upper bound is checked here; a count below 1 passes, and Finish treats it as no
    // light block.
    if (m_fields.size() != 2 || !leveltext::ParseInt(m_fields[1], &m_file->lightCount))
        return Fail("expected one whole number");
    // The further records are written out in full, zero-filled when the source leaves them out.
    if (m_file->lightCount > MAX_LIGHTS)
        return Fail("more than " + std::to_string(MAX_LIGHTS) + " lights");
    return true;
}

bool CParser::LightTag() {
    if (!Once(&m_hasLightTag, "light_tag"))
        return false;
    std::int32_t tag = 0;
    if (m_fields.size() != 2 || !leveltext::ParseInt(m_fields[1], &tag))
        return Fail("expected one whole number");
    // Stores the tag low byte first: a tag of 258 (0x102) gives {2, 1, 0, 0}, and -1 gives four
    // 255 bytes.
    for (int i = 0; i < 4; ++i)
        m_file->lightLead[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(tag) >> (8 * i));
    return true;
}

bool CParser::LightTransform() {
    return Once(&m_hasLightTransform, "light_transform") && Floats(1, 12, m_file->lightTransform.data());
}

bool CParser::ExtraLight() {
    float words[7];
    if (!Floats(1, 7, words))
        return false;
    std::array<std::uint8_t, 28> record;
    // Each float is stored as its four IEEE bytes, low byte first, making a 28-byte record; 1.0f,
    // with bits 0x3F800000, becomes 00 00 80 3F.
    for (std::size_t i = 0; i < 7; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &words[i], sizeof bits);
        for (std::size_t b = 0; b < 4; ++b)
            record[i * 4 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    m_file->extraLights.push_back(record);
    return true;
}

bool CParser::Object() {
    // object NAME X Y Z QX QY QZ QW [SX SY SZ]; an empty name leaves no field.
    const std::size_t count = m_fields.size();
    // Named forms have 9 or 12 fields. An empty name drops its field, leaving 8 or 11, and in that
    // case field 1 must already be a number.
    const bool hasName = count == 9 || count == 12;
    float probe = 0.0f;
    if (!hasName && ((count != 8 && count != 11) || !leveltext::ParseFloat(m_fields[1], &probe)))
        return Fail("expected a name, a position, a rotation and an optional scale");
    CPLevelObjectRecord record;
    if (hasName && !Name(1, &record.name))
        return false;
    const std::size_t first = hasName ? 2 : 1;
    // Preset so that the seven-number form keeps rotation w = 1 and a scale of 1, 1, 1; Floats
    // overwrites only the first count - first entries.
    float values[10] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1};
    if (!Floats(first, count - first, values))
        return false;
    record.position = D3DXVECTOR3(values[0], values[1], values[2]);
    record.rotation = D3DXQUATERNION(values[3], values[4], values[5], values[6]);
    record.scale = D3DXVECTOR3(values[7], values[8], values[9]);
    m_file->objects.push_back(std::move(record));
    return true;
}

bool CParser::Spline() {
    // spline NAME FLAG; an empty name leaves no field.
    const std::size_t count = m_fields.size();
    // Two fields means the empty name dropped out, leaving only the flag, which is always the last
    // field.
    if (count != 2 && count != 3)
        return Fail("expected a name and a flag");
    SSourceSpline spline;
    if (count == 3 && !Name(1, &spline.record.name))
        return false;
    if (!leveltext::ParseInt(m_fields[count - 1], &spline.record.flag))
        return Fail("the flag is not a whole number");
    m_splines.push_back(std::move(spline));
    return true;
}

bool CParser::Segment() {
    if (m_splines.empty())
        return Fail("a segment needs a spline line before it");
    SSourceSpline& spline = m_splines.back();
    // Together with the matching check in Point, this keeps each spline to one form: Bezier
    // segments or a point list.
    if (!spline.points.empty())
        return Fail("a spline takes segments or points, not both");
    float v[12];
    if (!Floats(1, 12, v))
        return false;
    spline.record.segments.push_back({D3DXVECTOR3(v[0], v[1], v[2]), D3DXVECTOR3(v[3], v[4], v[5]),
                                      D3DXVECTOR3(v[6], v[7], v[8]), D3DXVECTOR3(v[9], v[10], v[11])});
    return true;
}

bool CParser::Point() {
    if (m_splines.empty())
        return Fail("a point needs a spline line before it");
    SSourceSpline& spline = m_splines.back();
    if (!spline.record.segments.empty())
        return Fail("a spline takes segments or points, not both");
    float v[3];
    if (!Floats(1, 3, v))
        return false;
    spline.points.emplace_back(v[0], v[1], v[2]);
    return true;
}

bool CParser::Finish() {
    m_line.clear();
    if (!m_hasHeader)
        std::copy(std::begin(DEFAULT_HEADER), std::end(DEFAULT_HEADER), m_file->header.begin());
    // Any light_tag, light_transform or light line needs a light block, which only a lights count
    // of at least 1 provides.
    const bool hasBlock = m_hasLightTag || m_hasLightTransform || !m_file->extraLights.empty();
    if (m_file->lightCount < 1 && hasBlock)
        return Fail("light_tag, light_transform and light lines need lights 1 or more");
    // Lights N allows up to N - 1 light lines; for example, lights 3 accepts at most two, and the
    // resize below pads any shortfall to two.
    if (m_file->lightCount >= 1 && m_file->extraLights.size() > static_cast<std::size_t>(m_file->lightCount) - 1)
        return Fail("more light lines than lights minus one");
    if (m_file->lightCount >= 1) {
        if (!m_hasLightTransform)
            std::copy(std::begin(IDENTITY_TRANSFORM), std::end(IDENTITY_TRANSFORM), m_file->lightTransform.begin());
        // The records the source leaves out are written as zero bytes.
        m_file->extraLights.resize(static_cast<std::size_t>(m_file->lightCount) - 1, {});
    }

    for (SSourceSpline& spline : m_splines) {
        const std::vector<D3DXVECTOR3>& points = spline.points;
        // Zero points is accepted (a segment spline, or an empty one); a single point cannot form
        // a closed loop.
        if (points.size() == 1)
            return Fail("spline " + spline.record.name + ": a closed point list needs two points or more");
        for (std::size_t i = 0; i < points.size(); ++i) {
            const D3DXVECTOR3& a = points[i];
            // The index wraps so the list closes: three points give three segments, the last
            // running from point 2 back to point 0.
            const D3DXVECTOR3& b = points[(i + 1) % points.size()];
            if (a == b)
                return Fail("spline " + spline.record.name + ": point " + std::to_string((i + 1) % points.size()) +
                            " repeats the one before it");
            // Control points at the thirds make the curve run at an even speed along the chord.
            const D3DXVECTOR3 step = (b - a) / 3.0f;
            spline.record.segments.push_back({a, a + step, b - step, b});
        }
        m_file->splines.push_back(std::move(spline.record));
    }
    return true;
}

}

bool CLevelSourceReader::Read(const std::string& text, CPLevelFileData* file) {
    m_error.clear();
    *file = CPLevelFileData();
    CParser parser(file);
    CPTextReader reader(text.data(), text.size());
    std::string line;
    while (reader.ReadLine(line)) {
        // The game's reader also reports bracketed section lines; this format has no sections, so
        // any such line fails the read.
        if (!reader.IsPlainLine()) {
            m_error = "\"[" + line + "]\": section lines have no meaning here";
            return false;
        }
        if (!parser.Line(line)) {
            m_error = parser.GetError();
            return false;
        }
    }
    // Defaults, light padding and spline conversion happen only here, so the records are complete
    // only after Finish succeeds.
    if (!parser.Finish()) {
        m_error = parser.GetError();
        return false;
    }
    return true;
}
