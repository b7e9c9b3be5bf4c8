/*
 * Writes and reads best-time tables as a flat run of little-endian entries: table index, name,
 * minutes, seconds and hundredths. Writing emits tables in index order; reading requires indices
 * that never drop and stay below SCORE_TABLE_COUNT. Empty input gives SCORE_TABLE_COUNT empty
 * tables. Reading stops at the first cut-short or out-of-order entry with a warning and returns
 * false, keeping the entries already read.
 */
#include "Level/PScoreFile.h"

#include <cstdint>
#include <string>

#include "Core/PLog.h"
#include "Core/POutputFile.h"

namespace {

// Reads little-endian int32 values and counted bytes, never past the end.
class CByteCursor {
public:
    CByteCursor(const void* data, std::size_t size) : m_data(static_cast<const std::uint8_t*>(data)), m_size(size) {}

    bool AtEnd() const { return m_position == m_size; }
    std::size_t GetPosition() const { return m_position; }

    bool ReadInt(std::int32_t& value) {
        // Written as a remaining-space test, so m_position + 4 can never overflow.
        if (m_size - m_position < 4)
            return false;
        const std::uint8_t* p = m_data + m_position;
        value = static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                          std::uint32_t(p[3]) << 24);
        m_position += 4;
        return true;
    }

    bool ReadBytes(std::int32_t count, std::string& bytes) {
        // A negative length is rejected before it is cast to an unsigned size.
        if (count < 0 || static_cast<std::size_t>(count) > m_size - m_position)
            return false;
        bytes.assign(reinterpret_cast<const char*>(m_data + m_position), static_cast<std::size_t>(count));
        m_position += static_cast<std::size_t>(count);
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

}

void WriteScoreTables(CPOutputFile& file, const CPScoreTables& tables) {
    for (std::size_t t = 0; t < tables.size(); ++t) {
        for (const CPScoreRecord& record : tables[t]) {
            file.WriteInt(static_cast<std::int32_t>(t));
            file.WriteString(record.name);
            file.WriteInt(record.minutes);
            file.WriteInt(record.seconds);
            file.WriteInt(record.hundredths);
        }
    }
}

bool ReadScoreTables(const void* data, std::size_t size, CPScoreTables& tables) {
    // Every table is reset and sized up front, so indexing by a checked table number stays in
    // range.
    tables.assign(SCORE_TABLE_COUNT, {});
    CByteCursor cursor(data, size);
    std::int32_t lastTable = 0;
    while (!cursor.AtEnd()) {
        std::size_t entryStart = cursor.GetPosition();
        std::int32_t table = 0;
        std::int32_t nameLength = 0;
        CPScoreRecord record;
        bool isWhole = cursor.ReadInt(table) && cursor.ReadInt(nameLength) && cursor.ReadBytes(nameLength, record.name) &&
                       cursor.ReadInt(record.minutes) && cursor.ReadInt(record.seconds) &&
                       cursor.ReadInt(record.hundredths);
        if (!isWhole) {
            LogWarning("Level", "scores: entry at byte %zu cut short", entryStart);
            return false;
        }
        // lastTable starts at 0, so a negative index fails too; indices 0, 0, 2, 1 fail at the 1.
        if (table < lastTable || table >= SCORE_TABLE_COUNT) {
            LogWarning("Level", "scores: entry at byte %zu names table %d out of order", entryStart, table);
            return false;
        }
        lastTable = table;
        tables[static_cast<std::size_t>(table)].push_back(record);
    }
    return true;
}
