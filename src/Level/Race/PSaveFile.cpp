/*
 * Converts a profile between the game data and the save-file byte layout, writing every number
 * little-endian byte by byte so the host byte order does not matter. WriteSaveFile appends the
 * header and then one block per level; ReadSaveFile walks the same fields in the same order with a
 * byte cursor that stops at the first failure and names the field. ReadSaveFile fills a
 * CPSaveFile, and ApplySaveFile then moves that save into the game data, so a parse failure never
 * changes the profile. Any change to the field order must be made in the writer and the reader
 * alike.
 */
#include "Level/Race/PSaveFile.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "Core/Base/PByteCursor.h"
#include "Core/Base/POutputFile.h"
#include "Level/Data/PGameData.h"

namespace {

// A sample is eight float32 values, which the reader's size check and the sample buffer both rely
// on.
constexpr std::size_t SAMPLE_BYTES = 32;
constexpr std::size_t FLOATS_PER_SAMPLE = SAMPLE_BYTES / 4;

void PutInt(BYTE* out, std::uint32_t bits) {
    out[0] = static_cast<BYTE>(bits);
    out[1] = static_cast<BYTE>(bits >> 8);
    out[2] = static_cast<BYTE>(bits >> 16);
    out[3] = static_cast<BYTE>(bits >> 24);
}

void PutFloat(BYTE* out, float value) {
    std::uint32_t bits;
    // memcpy takes the float's bit pattern without breaking aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    PutInt(out, bits);
}

void WriteFloat(CPOutputFile& file, float value) {
    BYTE bytes[4];
    PutFloat(bytes, value);
    file.Write(bytes, 4);
}

void WriteStamp(CPOutputFile& file, const SYSTEMTIME& stamp) {
    // Eight 16-bit fields in SYSTEMTIME order make 16 bytes.
    const WORD fields[] = {stamp.wYear, stamp.wMonth,  stamp.wDayOfWeek, stamp.wDay,
                           stamp.wHour, stamp.wMinute, stamp.wSecond,    stamp.wMilliseconds};
    BYTE bytes[sizeof fields];
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        bytes[2 * i] = static_cast<BYTE>(fields[i]);
        bytes[2 * i + 1] = static_cast<BYTE>(fields[i] >> 8);
    }
    file.Write(bytes, sizeof bytes);
}

// The samples go out in one piece: a save can hold tens of thousands of them.
void WriteSamples(CPOutputFile& file, const std::vector<CPRecordSample>& path) {
    // Example: 1000 samples make one 32000-byte buffer and a single write.
    std::vector<BYTE> bytes(path.size() * SAMPLE_BYTES);
    BYTE* out = bytes.data();
    for (const CPRecordSample& sample : path) {
        const float values[FLOATS_PER_SAMPLE] = {sample.position.x,    sample.position.y,    sample.position.z,
                                                 sample.orientation.x, sample.orientation.y, sample.orientation.z,
                                                 sample.orientation.w, sample.time};
        for (float value : values) {
            PutFloat(out, value);
            out += 4;
        }
    }
    file.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
}

SYSTEMTIME ReadStamp(CPByteCursor& in) {
    WORD fields[8] = {};
    // When the cursor gives no bytes, every field stays zero.
    if (const std::uint8_t* bytes = in.Take(sizeof fields, "time of saving")) {
        for (std::size_t i = 0; i < std::size(fields); ++i)
            fields[i] = static_cast<WORD>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return SYSTEMTIME{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]};
}

void ReadLevel(CPByteCursor& in, CPSavedLevel& level) {
    level.medal = in.Int("medal");
    level.bestTime = in.Float("best time");
    level.secondValue = in.Int("second value");
    const std::int32_t count = in.Int("sample count");
    // A count of 0 means no car name and no samples follow, matching the writer, which skips both.
    if (!in.IsOk() || count == 0)
        return;
    if (count < 0) {
        in.Fail("negative sample count " + std::to_string(count));
        return;
    }
    level.carName = in.Bytes("record car name");
    if (!in.IsOk())
        return;
    // The product is taken in 64 bits, and it is checked against the bytes left after the car name
    // before resize, so a huge count fails instead of allocating.
    if (static_cast<std::uint64_t>(count) * SAMPLE_BYTES > in.GetLeft()) {
        in.Fail(std::to_string(count) + " record samples need more bytes than are left");
        return;
    }
    level.path.resize(static_cast<std::size_t>(count));
    // Each sample's fields are read in the order WriteSamples writes them.
    for (CPRecordSample& sample : level.path) {
        sample.position = in.Vector("sample");
        sample.orientation.x = in.Float("sample");
        sample.orientation.y = in.Float("sample");
        sample.orientation.z = in.Float("sample");
        sample.orientation.w = in.Float("sample");
        sample.time = in.Float("sample");
    }
}

}

void WriteSaveFile(CPOutputFile& file, CPGameData& data, const SYSTEMTIME& stamp) {
    file.WriteString(data.GetProfileName());
    file.WriteString(data.GetPlayerName());
    WriteStamp(file, stamp);
    file.WriteInt(data.GetRacesPassed());
    file.WriteInt(data.GetPoints());
    for (int level = 1; level <= CPSaveFile::LEVEL_COUNT; ++level) {
        // The game data numbers levels from 1; the medal is read through GetLevelMedal, not from
        // the record.
        const CPLevelRecord& record = *data.GetLevelRecord(level);
        file.WriteInt(data.GetLevelMedal(level));
        WriteFloat(file, record.bestTime);
        file.WriteInt(record.secondValue);
        file.WriteInt(static_cast<std::int32_t>(record.path.size()));
        if (record.path.empty())
            continue;
        file.WriteString(record.carName);
        WriteSamples(file, record.path);
    }
}

bool ReadSaveFile(const void* data, std::size_t size, CPSaveFile& out, std::string* error) {
    CPByteCursor in(data, size);
    out.profileName = in.Bytes("profile name");
    out.playerName = in.Bytes("player name");
    out.stamp = ReadStamp(in);
    out.racesPassed = in.Int("races passed");
    out.points = in.Int("points");
    // Reading stops after the first failed level.
    for (int level = 0; level < CPSaveFile::LEVEL_COUNT && in.IsOk(); ++level) {
        CPSavedLevel& block = out.levels[static_cast<std::size_t>(level)];
        // Each block is reset first, so nothing from an earlier use of out is left in it.
        block = CPSavedLevel();
        ReadLevel(in, block);
        // Tags an error with the level number counted from 1.
        in.PrefixError("level " + std::to_string(level + 1));
    }
    if (!in.IsOk()) {
        if (error)
            *error = in.GetError();
        return false;
    }
    return true;
}

void ApplySaveFile(CPSaveFile& save, CPGameData& data) {
    data.ResetProfile(save.profileName);
    data.SetPlayerName(save.playerName);
    data.SetRacesPassed(save.racesPassed);
    data.SetPoints(save.points);
    for (int level = 1; level <= CPSaveFile::LEVEL_COUNT; ++level) {
        // Save blocks are indexed from 0, game-data levels from 1.
        CPSavedLevel& block = save.levels[static_cast<std::size_t>(level - 1)];
        CPLevelRecord& record = *data.GetLevelRecord(level);
        data.SetLevelMedal(level, block.medal);
        record.bestTime = block.bestTime;
        record.secondValue = block.secondValue;
        // A level without samples keeps the car name and path it had in the game data.
        if (block.path.empty())
            continue;
        record.carName = std::move(block.carName);
        record.path = std::move(block.path);
    }
}
