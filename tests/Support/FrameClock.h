#pragma once
// The frame timer as the parts' tests run it: on a clock that moves only when told, with a time
// scale as a script could once leave it (SetTemp stored any number). A row that runs a bad frame
// through it holds for whatever time the timer gives the parts, not for one the test picked.
#include <cstdint>
#include <limits>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PRef.h"

namespace frameclock {

struct SBadScale {
    const char* name;
    float scale;
};

// Time scales that are no time: not a number, backwards a little and hugely, and both
// infinities.
inline const SBadScale BAD_SCALES[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN()},
    {"-1", -1.0f},
    {"-1e9", -1.0e9f},
    {"-inf", -std::numeric_limits<float>::infinity()},
    {"+inf", std::numeric_limits<float>::infinity()},
};

// A high-resolution counter in microseconds that moves only when told.
class CSteppedClock : public CPClockSource {
public:
    bool QueryFrequency(std::int64_t* countsPerSecond) override {
        *countsPerSecond = 1000000;
        return true;
    }
    std::int64_t QueryCounter() override { return m_counter; }
    DWORD QueryMilliseconds() override { return static_cast<DWORD>(m_counter / 1000); }
    void Advance(double seconds) { m_counter += static_cast<std::int64_t>(seconds * 1.0e6 + 0.5); }

private:
    std::int64_t m_counter = 1000000;
};

// A started frame timer on a stepped clock. Starting it leaves the frame count and the total
// time as the test had them.
class CFrameClock {
public:
    CFrameClock() : m_timer(new CPGlobalTimer(&m_clock)) {
        const int frames = g_frameCount;
        const double total = g_totalTime;
        m_timer->Start();
        g_frameCount = frames;
        g_totalTime = total;
    }
    CFrameClock(const CFrameClock&) = delete;
    CFrameClock& operator=(const CFrameClock&) = delete;

    // One frame of the given real length measured at the scale, which holds for this frame only
    // (the script that set it sets 1 again); g_deltaTime is what the timer made of it.
    float Frame(double seconds, float scale = 1.0f) {
        const float kept = g_timeScale;
        g_timeScale = scale;
        m_clock.Advance(seconds);
        m_timer->Update();
        g_timeScale = kept;
        return g_deltaTime;
    }

private:
    CSteppedClock m_clock;
    CPRef<CPGlobalTimer> m_timer;
};

}  // namespace frameclock
