/*
 * Tests CPGlobalTimer, a task that measures each frame on a clock source and publishes the results
 * in globals: g_deltaTime, g_totalTime and g_frameCount, plus g_frameEffectCount, which it clears
 * each frame. The real frame time is multiplied by g_timeScale and held to a finite range from
 * zero up to MAX_FRAME_SECONDS. CSteppedClock moves only when a test advances it, so each frame's
 * length is exact. The read counters show that the timer uses the high-resolution counter when the
 * source reports a frequency, and the millisecond clock otherwise.
 */
#include "Core/Base/PGlobalTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/Base/PRef.h"
#include "Core/Base/PTaskKernel.h"

namespace {

// A clock that moves only when told to; the counter ticks in microseconds.
class CSteppedClock : public CPClockSource {
public:
    explicit CSteppedClock(bool hasCounter, DWORD startMs = 5000) : m_hasCounter(hasCounter), m_ms(startMs) {}
    // Reporting a frequency of 0 and returning false makes the timer read QueryMilliseconds
    // instead.
    bool QueryFrequency(std::int64_t* countsPerSecond) override {
        *countsPerSecond = m_hasCounter ? 1000000 : 0;
        return m_hasCounter;
    }
    std::int64_t QueryCounter() override {
        ++m_counterReads;
        return m_counter;
    }
    DWORD QueryMilliseconds() override {
        ++m_msReads;
        return m_ms;
    }
    // A negative step moves the clock back.
    void Advance(int ms) {
        // Both clocks move together: 1 ms is 1000 counts at the 1 MHz frequency reported above.
        m_counter += static_cast<std::int64_t>(ms) * 1000;
        m_ms += static_cast<DWORD>(ms);   // wraps like the real millisecond clock
    }

    bool m_hasCounter;
    std::int64_t m_counter = 123456789;
    DWORD m_ms;
    // The read counts let a test show which of the two clocks the timer used.
    int m_counterReads = 0;
    int m_msReads = 0;
};

class PGlobalTimer : public ::testing::Test {
protected:
    // Restores the shared scale and collects released objects, so neither a timer nor a scale
    // carries into the next test.
    void TearDown() override {
        g_timeScale = 1.0f;
        CollectGarbage();
    }
};

TEST_F(PGlobalTimer, FrameDeltaIsScaledAndSummed) {
    // Each delta is frameMs / 1000 times the scale, so 20 ms at 0.5 gives 0.01 s. The wrap row
    // starts 16 ms before the 32-bit millisecond count rolls over. After 32 ms the clock reads 16,
    // and unsigned subtraction still yields 32.
    const struct {
        const char* name;
        bool hasCounter;
        DWORD startMs;
        float scale;
        int frameMs;
        float want;
    } cases[] = {
        {"counter, half speed", true, 5000, 0.5f, 20, 0.01f},
        {"counter, normal speed", true, 5000, 1.0f, 16, 0.016f},
        {"counter, paused", true, 5000, 0.0f, 16, 0.0f},
        {"milliseconds, half speed", false, 5000, 0.5f, 20, 0.01f},
        {"milliseconds across the wrap", false, 0xFFFFFFF0u, 1.0f, 32, 0.032f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSteppedClock clock(c.hasCounter, c.startMs);
        CPRef<CPGlobalTimer> timer(new CPGlobalTimer(&clock));
        g_frameCount = 7;
        g_frameEffectCount = 3;
        g_totalTime = 9.0;
        g_timeScale = c.scale;
        // Start zeroes the frame count and the total that were set just above.
        ASSERT_TRUE(timer->Start());
        EXPECT_EQ(g_frameCount, 0);
        EXPECT_EQ(g_totalTime, 0.0);

        for (int frame = 1; frame <= 2; ++frame) {
            // This is set before every frame, so the check below shows that Update clears it each
            // time.
            g_frameEffectCount = 40;
            clock.Advance(c.frameMs);
            timer->Update();
            EXPECT_FLOAT_EQ(g_deltaTime, c.want);
            EXPECT_EQ(g_frameCount, frame);
            EXPECT_EQ(g_frameEffectCount, 0);
        }
        EXPECT_DOUBLE_EQ(g_totalTime, 2.0 * static_cast<double>(g_deltaTime));
        // Only the clock the timer chose is read.
        EXPECT_EQ(c.hasCounter ? clock.m_msReads : clock.m_counterReads, 0);
    }
}

// Whatever the scale holds and whatever the clock did, the frame is a finite time from 0 up to
// an hour, and the total stays finite and goes on counting the next real frame.
TEST_F(PGlobalTimer, EveryFrameIsAFiniteTimeFromZeroUp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const float most = CPGlobalTimer::MAX_FRAME_SECONDS;
    // A NaN or negative scale gives 0, and an infinite or huge scale gives MAX_FRAME_SECONDS on
    // either clock. An infinite scale on a clock that did not move gives 0 rather than NaN. A
    // clock that went back gives 0 whatever the scale.
    const struct {
        const char* name;
        bool hasCounter;
        float scale;
        int frameMs;
        float want;
    } cases[] = {
        {"a scale that is not a number", true, nan, 16, 0.0f},
        {"scale -1", true, -1.0f, 16, 0.0f},
        {"scale -1e9", true, -1.0e9f, 16, 0.0f},
        {"scale -inf", true, -infinity, 16, 0.0f},
        {"scale +inf", true, infinity, 16, most},
        {"scale 1e30", true, 1.0e30f, 16, most},
        {"scale 1e30 on the millisecond clock", false, 1.0e30f, 16, most},
        {"scale +inf on a clock that did not move", true, infinity, 0, 0.0f},
        {"a counter that went back", true, 1.0f, -16, 0.0f},
        {"a counter that went back, scale -1", true, -1.0f, -16, 0.0f},
        {"milliseconds that went back", false, 1.0f, -16, 0.0f},
        {"milliseconds that went back, scale +inf", false, infinity, -16, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSteppedClock clock(c.hasCounter);
        CPRef<CPGlobalTimer> timer(new CPGlobalTimer(&clock));
        ASSERT_TRUE(timer->Start());
        g_timeScale = c.scale;
        clock.Advance(c.frameMs);
        timer->Update();
        EXPECT_EQ(g_deltaTime, c.want);
        EXPECT_EQ(g_totalTime, static_cast<double>(c.want));
        EXPECT_TRUE(std::isnan(c.scale) ? std::isnan(g_timeScale) : g_timeScale == c.scale) << "the scale is left";

        // The next ordinary frame must add its 16 ms to whatever total the odd frame left behind.
        g_timeScale = 1.0f;
        clock.Advance(16);
        timer->Update();
        EXPECT_FLOAT_EQ(g_deltaTime, 0.016f);
        EXPECT_EQ(g_totalTime, static_cast<double>(c.want) + static_cast<double>(g_deltaTime));
    }
}

TEST_F(PGlobalTimer, SuspendedTimeNeverEntersADelta) {
    CSteppedClock clock(true);
    CPTaskKernel kernel;
    CPRef<CPGlobalTimer> timer(new CPGlobalTimer(&clock));
    ASSERT_TRUE(kernel.AddTask(timer));
    EXPECT_EQ(timer->GetPriority(), 10);
    clock.Advance(10);
    timer->Update();

    // The 5000 ms spent suspended must not appear: after resuming, the next delta is only the 20
    // ms that follow.
    kernel.SuspendTask(timer);
    clock.Advance(5000);
    kernel.ResumeTask(timer);
    clock.Advance(20);
    timer->Update();
    EXPECT_FLOAT_EQ(g_deltaTime, 0.02f);
    EXPECT_DOUBLE_EQ(g_totalTime, static_cast<double>(0.01f) + static_cast<double>(0.02f));
}

TEST_F(PGlobalTimer, RestartKeepsCountsAndMeasuresFromTheNewStart) {
    CSteppedClock clock(true);
    CPRef<CPGlobalTimer> timer(new CPGlobalTimer(&clock));
    ASSERT_TRUE(timer->Start());
    for (int frame = 0; frame < 3; ++frame) {
        clock.Advance(10);
        timer->Update();
    }
    const double total = g_totalTime;

    // After Stop and 1000 ms off, Start clears the delta but keeps the frame count and the total.
    // The next frame measures only the 10 ms after the restart.
    timer->Stop();
    clock.Advance(1000);
    g_deltaTime = 0.7f;
    ASSERT_TRUE(timer->Start());
    EXPECT_EQ(g_deltaTime, 0.0f);
    EXPECT_EQ(g_frameCount, 3);
    EXPECT_EQ(g_totalTime, total);
    clock.Advance(10);
    timer->Update();
    EXPECT_FLOAT_EQ(g_deltaTime, 0.01f);
    EXPECT_EQ(g_frameCount, 4);
}

TEST_F(PGlobalTimer, StartWhileRunningRereadsTheClockAndFails) {
    CSteppedClock clock(true);
    CPRef<CPGlobalTimer> timer(new CPGlobalTimer(&clock));
    ASSERT_TRUE(timer->Start());
    clock.Advance(30);
    g_deltaTime = 0.7f;
    // Start on a running timer returns false but still rereads the clock and zeroes the delta,
    // dropping the 30 ms so far. The next Update sees only 5 ms.
    EXPECT_FALSE(timer->Start());
    EXPECT_EQ(g_deltaTime, 0.0f);
    EXPECT_TRUE(timer->IsRunning());
    clock.Advance(5);
    timer->Update();
    EXPECT_FLOAT_EQ(g_deltaTime, 0.005f);
}

TEST_F(PGlobalTimer, PublishesItselfWhileItExists) {
    CSteppedClock clock(true);
    // The constructor publishes the object in g_globalTimer. After Release and CollectGarbage the
    // global is expected to be null again.
    CPGlobalTimer* timer = new CPGlobalTimer(&clock);
    EXPECT_EQ(g_globalTimer, timer);
    EXPECT_EQ(timer->GetClassName(), "CPGlobalTimer");
    EXPECT_EQ(timer->GetCategory(), TASK_CATEGORY_SYSTEM);
    timer->Release();
    CollectGarbage();
    EXPECT_EQ(g_globalTimer, nullptr);
}

TEST_F(PGlobalTimer, SystemClockGivesSmallNonNegativeDeltas) {
    // The default constructor uses the system clock, so only loose bounds can be checked.
    CPRef<CPGlobalTimer> timer(new CPGlobalTimer);
    ASSERT_TRUE(timer->Start());
    timer->Update();
    EXPECT_GE(g_deltaTime, 0.0f);
    EXPECT_LT(g_deltaTime, 1.0f);
}

}
