#pragma once
#include <cstddef>
#include <vector>

#include "Level/Data/PGameRecords.h"

class CPOutputFile;

// The records file "Data\scores.dat": the record tables one entry after the other, no header
// and no count. An entry is the table index (0 to 5), the name as a counted string, then
// minutes, seconds and hundredths, every number a little-endian int32. The file on disk is
// scrambled as a whole; these functions see the plain bytes.
//
// The game only writes the file. The reader exists for checking what was written and for tools.

constexpr int SCORE_TABLE_COUNT = 6;

using CPScoreTables = std::vector<std::vector<CPScoreRecord>>;

// Appends the entries of every table, tables in order, records in order.
void WriteScoreTables(CPOutputFile& file, const CPScoreTables& tables);

// Parses plain bytes into SCORE_TABLE_COUNT tables. False, with a diagnostic line and tables
// holding the entries read before the fault, when an entry is cut short, names a table outside
// 0 to 5, or names a lower table than the entry before it (the writer never does).
bool ReadScoreTables(const void* data, std::size_t size, CPScoreTables& tables);
