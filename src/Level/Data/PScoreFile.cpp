/*
 * Writes the record tables as a flat run of entries, each tagged with its table index, and reads
 * such a run back into six tables. The writer emits tables in index order, so the reader accepts
 * only indices that never decrease. A table can hold many entries, and an empty table writes
 * nothing.
 */
#include "Level/Data/PScoreFile.h"

#include <cstdint>
#include <string>

#include "Core/Base/PByteCursor.h"
#include "Core/Base/PLog.h"
#include "Core/Base/POutputFile.h"

void WriteScoreTables(CPOutputFile& file, const CPScoreTables& tables) {
    for (std::size_t t = 0; t < tables.size(); ++t) {
        for (const CPScoreRecord& record : tables[t]) {
            // The index repeats for every record; it is the only mark of where one table ends and
            // the next begins.
            file.WriteInt(static_cast<std::int32_t>(t));
            file.WriteString(record.name);
            file.WriteInt(record.minutes);
            file.WriteInt(record.seconds);
            file.WriteInt(record.hundredths);
        }
    }
}

bool ReadScoreTables(const void* data, std::size_t size, CPScoreTables& tables) {
    // Starts from six empty tables, so a fault leaves only what was read before it, and empty
    // input returns true with all six empty.
    tables.assign(SCORE_TABLE_COUNT, {});
    CPByteCursor cursor(data, size);
    std::int32_t lastTable = 0;
    while (cursor.GetLeft() > 0) {
        const std::size_t entryStart = cursor.GetPosition();
        CPScoreRecord record;
        const std::int32_t table = cursor.Int("table");
        record.name = cursor.Bytes("name");
        record.minutes = cursor.Int("minutes");
        record.seconds = cursor.Int("seconds");
        record.hundredths = cursor.Int("hundredths");
        // Checked once after all five fields are read; an entry cut short is not added.
        if (!cursor.IsOk()) {
            LogWarning("Level", "scores: entry at byte %zu cut short (%s)", entryStart, cursor.GetError().c_str());
            return false;
        }
        // lastTable starts at 0, so a negative index fails; indices 0, 0, 2 pass, while 2 followed
        // by 1 fails.
        if (table < lastTable || table >= SCORE_TABLE_COUNT) {
            LogWarning("Level", "scores: entry at byte %zu names table %d out of order", entryStart, table);
            return false;
        }
        lastTable = table;
        tables[static_cast<std::size_t>(table)].push_back(record);
    }
    return true;
}
