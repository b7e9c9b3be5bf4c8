#pragma once
// Counts the program's calls of the global operator new (AllocationCount.cpp replaces it), so a
// benchmark can report the allocations of the work it times.
#include <cstdint>

// Calls of operator new since the program started.
std::uint64_t NewCount();
