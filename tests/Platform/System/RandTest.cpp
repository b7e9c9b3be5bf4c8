#include "Platform/System/Rand.h"

#include <gtest/gtest.h>

TEST(Rand, MatchesTheMsvcSequence) {
    // The first values the MSVC runtime gives without a seed and after srand(42).
    QrSrand(1);
    const int unseeded[] = {41, 18467, 6334, 26500, 19169};
    for (int want : unseeded)
        EXPECT_EQ(QrRand(), want);
    QrSrand(42);
    const int seeded[] = {175, 400, 17869, 30056, 16083};
    for (int want : seeded)
        EXPECT_EQ(QrRand(), want);
}
