#include "Core/Base/PGlobalTimer.h"

#include <algorithm>

#include "Platform/System/Clock.h"

float g_deltaTime = 0.0f;
double g_totalTime = 0.0;
int g_frameCount = 0;
int g_frameEffectCount = 0;
float g_timeScale = 1.0f;
CPGlobalTimer* g_globalTimer = nullptr;

namespace {

// steady_clock readings agree across processors, so the thread needs no pinning to one
// processor around a read.
class CSystemClockSource : public CPClockSource {
public:
    bool QueryFrequency(std::int64_t* countsPerSecond) override {
        *countsPerSecond = QueryPerformanceFrequency();
        return *countsPerSecond > 0;
    }
    std::int64_t QueryCounter() override { return QueryPerformanceCounter(); }
    DWORD QueryMilliseconds() override { return timeGetTime(); }
};

// The frame every part reads: a time that ran backwards or is not a number would stay in
// every timer that adds it up (an accumulator at -1e9 never steps again, one without a number
// never changes again), so only a finite time from 0 up leaves here. Each factor is taken
// from 0 up first: a clock that went back times a negative scale is not a forward frame.
float ScaledFrame(float rawSeconds, float scale) {
    const double seconds = rawSeconds > 0.0f ? rawSeconds : 0.0;
    const double factor = scale > 0.0f ? scale : 0.0;
    const double product = seconds * factor;   // 0 x infinity is not a number
    if (!(product > 0.0))
        return 0.0f;
    return static_cast<float>(std::min(product, static_cast<double>(CPGlobalTimer::MAX_FRAME_SECONDS)));
}

}

CPClockSource* GetSystemClockSource() {
    static CSystemClockSource clock;
    return &clock;
}

CPGlobalTimer::CPGlobalTimer(CPClockSource* clock)
    : CPTask(10), m_clock(clock ? clock : GetSystemClockSource()) {
    g_globalTimer = this;
}

CPGlobalTimer::~CPGlobalTimer() {
    if (g_globalTimer == this)
        g_globalTimer = nullptr;
}

bool CPGlobalTimer::Start() {
    if (!m_hasStarted) {
        g_frameCount = 0;
        g_frameEffectCount = 0;
        g_totalTime = 0.0;
        m_hasStarted = true;
    }
    std::int64_t frequency = 0;
    m_hasCounter = m_clock->QueryFrequency(&frequency) && frequency > 0;
    if (m_hasCounter)
        m_frequency = frequency;
    m_lastReading = ReadClock();
    g_deltaTime = 0.0f;
    return CPTask::Start();
}

std::int64_t CPGlobalTimer::ReadClock() {
    return m_hasCounter ? m_clock->QueryCounter() : static_cast<std::int64_t>(m_clock->QueryMilliseconds());
}

float CPGlobalTimer::ElapsedSeconds(std::int64_t reading) const {
    if (m_hasCounter)
        return static_cast<float>(static_cast<long double>(reading - m_lastReading) / m_frequency);
    // A 32-bit difference: a wrap of the millisecond clock still gives the true interval, and a
    // clock that went back gives a negative one rather than 49 days.
    const auto elapsedMs = static_cast<std::int32_t>(static_cast<DWORD>(reading) - static_cast<DWORD>(m_lastReading));
    return static_cast<float>(elapsedMs * 0.001);
}

void CPGlobalTimer::Update() {
    g_frameEffectCount = 0;
    ++g_frameCount;
    std::int64_t reading = ReadClock();
    float rawDelta = ElapsedSeconds(reading);
    m_lastReading = reading;
    g_deltaTime = ScaledFrame(rawDelta, g_timeScale);
    g_totalTime += g_deltaTime;
}

void CPGlobalTimer::Resume() {
    m_lastReading = ReadClock();
}
