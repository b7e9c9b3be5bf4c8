#pragma once
#include "Core/Base/PObject.h"
#include "Core/Base/PRef.h"

// What GetCategory returns; nothing in the engine asks for it.
constexpr int TASK_CATEGORY_LEVEL = 1;
constexpr int TASK_CATEGORY_INTERFACE = 2;
constexpr int TASK_CATEGORY_SYSTEM = 3;

constexpr int DEFAULT_TASK_PRIORITY = 5000;

// A shared object that does one frame of work per main-loop iteration once CPTaskKernel::AddTask
// has accepted it. Lower priorities run earlier in a frame.
class CPTask : public CPObject {
public:
    CPTask() = default;
    explicit CPTask(int priority) : m_priority(priority) {}

    // False when the task is already running; otherwise marks it running, clears a pending stop
    // request and returns true. Overrides call this base and must return its result.
    virtual bool Start();
    // Hooks for CPTaskKernel::SuspendTask and ResumeTask. Base: nothing.
    virtual void Suspend();
    // One frame of work.
    virtual void Update() = 0;
    virtual void Resume();
    // Requests the kernel to unlink the task and clears the running flag. Called once by whoever
    // ends the task and once more by the main loop when it unlinks it: overrides must accept a
    // second call.
    virtual void Stop();
    virtual int GetCategory() const = 0;
    // A new task copied from this one; base: null.
    virtual CPRef<CPTask> Clone();

    bool IsRunning() const { return m_isRunning; }
    bool IsStopRequested() const { return m_isStopRequested; }
    // Sets the stop request without calling Stop (CPTaskKernel::KillAllTasks).
    void RequestStop() { m_isStopRequested = true; }
    int GetPriority() const { return m_priority; }
    // Takes effect at the next AddTask or ResumeTask; the active list is not re-sorted.
    void SetPriority(int priority) { m_priority = priority; }

protected:
    bool m_isRunning = false;
    bool m_isStopRequested = false;
    int m_priority = DEFAULT_TASK_PRIORITY;
};
