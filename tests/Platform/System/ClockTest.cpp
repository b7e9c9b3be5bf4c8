#include "Platform/System/Clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// The system's record of the local time: the year in full, the month from 1, Sunday as day 0.
TEST(Clock, LocalTimeIsTheSystemsRecord) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        SYSTEMTIME now;
        GetLocalTime(&now);
        if (std::time(nullptr) != before)
            continue;   // the second turned while reading; read again
        std::tm local{};
        localtime_r(&before, &local);
        EXPECT_EQ(now.wYear, local.tm_year + 1900);
        EXPECT_EQ(now.wMonth, local.tm_mon + 1);
        EXPECT_EQ(now.wDayOfWeek, local.tm_wday);
        EXPECT_EQ(now.wDay, local.tm_mday);
        EXPECT_EQ(now.wHour, local.tm_hour);
        EXPECT_EQ(now.wMinute, local.tm_min);
        EXPECT_EQ(now.wSecond, local.tm_sec);
        EXPECT_LT(now.wMilliseconds, 1000);
        return;
    }
    FAIL() << "the second kept turning";
}

}
