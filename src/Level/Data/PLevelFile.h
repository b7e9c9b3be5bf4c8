#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Math/D3DXTypes.h"

// One object record of a level file: what the name makes of it is the layout's business
// (PLevelLayout.h). The rotation is kept as stored.
struct CPLevelObjectRecord {
    std::string name;
    D3DXVECTOR3 position;
    D3DXQUATERNION rotation;
    D3DXVECTOR3 scale;
};

// One cubic Bezier piece of a spline, in curve order: start, start control, end control, end.
// The file stores them as P0, P3, P1, P2.
struct CPSplineSegmentRecord {
    D3DXVECTOR3 p0;
    D3DXVECTOR3 p1;
    D3DXVECTOR3 p2;
    D3DXVECTOR3 p3;
};

struct CPLevelSplineRecord {
    std::string name;
    std::int32_t flag = 0;   // stored as the file has it; nothing in the game reads it
    std::vector<CPSplineSegmentRecord> segments;
};

// A whole level file as plain records, checked end to end before anything is placed.
//
// Layout, little-endian, no signature and nothing after the last spline:
//   4 float32 header (the game reads past it)
//   int32 light count L; only when L >= 1: 4 bytes, 12 float32 (a 3x4 transform, column-wise),
//     then (L - 1) records of 28 bytes; the game reads past all of it
//   int32 object count N; N records: string name, 3 float32 position, 4 float32 quaternion
//     x y z w, 3 float32 scale
//   int32 spline count S; S records: string name, int32 flag, int32 segment count n, then n x 12
//     float32 (P0, P3, P1, P2)
// A string is an int32 byte count and the bytes without terminator; its value ends at the first
// zero byte among them. Counts of 0 or less mean no records.
struct CPLevelFileData {
    std::array<float, 4> header{};
    // As stored; the light block below exists only when it is 1 or more.
    std::int32_t lightCount = 0;
    std::array<std::uint8_t, 4> lightLead{};
    std::array<float, 12> lightTransform{};
    // L - 1 records of seven 32-bit words each, kept as their raw bytes.
    std::vector<std::array<std::uint8_t, 28>> extraLights;
    std::vector<CPLevelObjectRecord> objects;
    std::vector<CPLevelSplineRecord> splines;
    // Bytes found after the last spline; the game ignores them.
    std::size_t trailingBytes = 0;
};

// The reader of Data\Levels\<name>.lvl. A file is accepted only when every count it announces
// is satisfied by the bytes that follow: data that ends early, a string length below 0 or beyond
// the bytes left, or a count of records that cannot fit, fail the whole read with one
// diagnostic line, as a file that cannot be read at all does.
class CPLevelFile {
public:
    // "Data\Levels\" + name + ".lvl".
    static std::string MakePath(const std::string& levelName);

    // Loads the level's file (loose first, then the packs) and reads it. False, with one
    // diagnostic line tagged "Level", when it is missing or malformed; out is then empty.
    static bool Load(const std::string& levelName, CPLevelFileData* out);

    // Reads bytes in memory. False when they are malformed: error (may be null) then holds what
    // is wrong and at which byte offset, and out is empty. Logs nothing.
    static bool Read(const void* data, std::size_t size, CPLevelFileData* out, std::string* error);
};
