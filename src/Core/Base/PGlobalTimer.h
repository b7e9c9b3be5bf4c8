#pragma once
#include <cstdint>

#include "Core/Base/PTask.h"
#include "Platform/System/WinTypes.h"

// The frame clock every subsystem reads.
extern float g_deltaTime;         // seconds of the current frame, already scaled by g_timeScale;
                                  // as the timer gives it, finite, 0 to MAX_FRAME_SECONDS
extern double g_totalTime;        // sum of every g_deltaTime since the timer's first start
extern int g_frameCount;          // frames since the timer's first start
extern int g_frameEffectCount;    // effect particles spawned this frame; spawners stop at 40
extern float g_timeScale;         // factor on every frame delta, 1.0 at start; 0 pauses

// Where the timer reads time. The system clock is the default; tests inject a stepped one.
class CPClockSource {
public:
    virtual ~CPClockSource() = default;
    // Counts per second of the high-resolution counter; false when there is none.
    virtual bool QueryFrequency(std::int64_t* countsPerSecond) = 0;
    virtual std::int64_t QueryCounter() = 0;
    // Milliseconds, wrapping at 2^32.
    virtual DWORD QueryMilliseconds() = 0;
};

// The process's real clocks (Platform/System/Clock.h).
CPClockSource* GetSystemClockSource();

// The frame-timer task (priority 10, so it runs first in every frame). Suspended while the
// application is minimised; Resume takes a fresh reading so the suspended time never enters a
// delta. Stopping and adding it again keeps g_frameCount and g_totalTime.
class CPGlobalTimer : public CPTask {
public:
    // The longest frame the timer gives. A real frame lasts a fraction of a second, a stall a
    // few seconds; only a time scale far beyond any sensible one reaches an hour. The limit
    // keeps the clocks the frame feeds counting afterwards: one frame at a scale of 1e30 would
    // put g_totalTime at 1.6e28, where no later frame changes it, and the heavy gun's barrel
    // angle (10.5 a second) where no turn does; after an hour's frame the angle is 37,800,
    // where a float still resolves a sixtieth of a second's turn.
    static constexpr float MAX_FRAME_SECONDS = 3600.0f;

    // The clock is not owned and must outlive the timer; null means the system clock.
    explicit CPGlobalTimer(CPClockSource* clock = nullptr);
    ~CPGlobalTimer() override;

    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPGlobalTimer"; }
    // The first start zeroes the frame count, effect count and total time. Every call re-reads
    // the clock and zeroes g_deltaTime, even when it then fails because the timer is running.
    bool Start() override;
    // Measures the frame: g_deltaTime = elapsed seconds x g_timeScale, added to g_totalTime.
    // Time never runs backwards and never stops being a number: a clock that went back, a
    // scale below 0 or not a number, and an infinite scale on a clock that did not move all
    // give a frame of 0; a product beyond MAX_FRAME_SECONDS (an infinite scale included) gives
    // MAX_FRAME_SECONDS. g_timeScale itself is left as it is.
    void Update() override;
    void Resume() override;
    int GetCategory() const override { return TASK_CATEGORY_SYSTEM; }

private:
    // The current reading: counter ticks, or milliseconds without a counter.
    std::int64_t ReadClock();
    float ElapsedSeconds(std::int64_t reading) const;

    CPClockSource* m_clock;
    bool m_hasCounter = true;
    std::int64_t m_frequency = 0;
    std::int64_t m_lastReading = 0;
    bool m_hasStarted = false;
};

extern CPGlobalTimer* g_globalTimer;
