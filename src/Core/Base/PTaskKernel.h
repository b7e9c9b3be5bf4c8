#pragma once
#include <functional>
#include <list>
#include <vector>

#include "Core/Base/PRef.h"
#include "Core/Base/PTask.h"

class CPMessagePump;

// The main window's active flag, 1 at start; the window procedure clears it while the
// application is minimised or deactivated and sets it again on restore. While it is clear the
// main loop runs no task and holds the frame delta at 0.
extern bool g_appActive;

// The task lists and the main loop. A plain singleton: the constructor stores it in
// g_taskKernel, the destructor clears it; its owner (the application) deletes it.
class CPTaskKernel {
public:
    CPTaskKernel();
    // Releases every task of both lists without calling Stop.
    virtual ~CPTaskKernel();
    CPTaskKernel(const CPTaskKernel&) = delete;
    CPTaskKernel& operator=(const CPTaskKernel&) = delete;

    // Calls the task's Start and, when it succeeds, inserts it behind every active task of equal
    // or lower priority. False for null or when Start refuses (already running or suspended).
    // A task whose Stop has run but which the walk has not yet unlinked is started again and
    // keeps its one entry: it is never listed twice. The entry stays where it stands while the
    // list is still in priority order with it there (the priority unchanged, or changed within
    // its neighbours' range); otherwise it moves to where a new task of that priority goes.
    bool AddTask(const CPRef<CPTask>& task);
    // Active task: calls Suspend, removes every entry of it, appends it to the suspended list.
    // Any other task: nothing.
    void SuspendTask(const CPRef<CPTask>& task);
    // Suspended task: calls Resume and inserts it as AddTask does (behind equal priorities)
    // without calling Start. Any other task: nothing.
    void ResumeTask(const CPRef<CPTask>& task);
    // Flags every active task for stopping; suspended tasks are left alone.
    void KillAllTasks();

    // The main loop; returns 0. Each iteration: leave when no task is left and the quit message
    // has been seen; unless quit has been seen, pump at most one message; while g_appActive,
    // leave if no task is left, else walk the active list (flagged tasks get Stop and are
    // unlinked, the others Update); while inactive, hold g_deltaTime at 0 and, once quit has
    // been seen, only stop and unlink the flagged tasks; then CollectGarbage. After the loop the
    // after-loop hooks run in the order they were added, then CPSettings::ReleaseHolders.
    int Execute();

    // Not owned; null means no window messages (the loop then only runs tasks).
    void SetMessagePump(CPMessagePump* pump) { m_pump = pump; }
    // Work for the end of Execute that belongs to subsystems above Core: the application adds
    // CPMaterialLibrary::ClearAllRenderables here, which must run before the settings' holders
    // are released.
    void AddAfterLoopHook(std::function<void()> hook);

    // Opaque handles of the main window and the program instance, set by the application.
    void SetMainWindow(void* window) { m_mainWindow = window; }
    void* GetMainWindow() const { return m_mainWindow; }
    void SetInstance(void* instance) { m_instance = instance; }
    void* GetInstance() const { return m_instance; }

    // In priority order. While the walk is inside the call of a task that suspended itself, that
    // task's entry is empty (null) until the call returns.
    const std::list<CPRef<CPTask>>& GetActiveTasks() const { return m_activeTasks; }
    const std::list<CPRef<CPTask>>& GetSuspendedTasks() const { return m_suspendedTasks; }

private:
    using TaskList = std::list<CPRef<CPTask>>;

    void InsertByPriority(const CPRef<CPTask>& task);
    // True when the entry's task has no lower priority than the listed task before it and no
    // higher one than the listed task after it.
    bool IsInPriorityOrder(std::list<CPRef<CPTask>>::const_iterator entry) const;
    void Walk(bool runUpdates);

    void* m_mainWindow = nullptr;
    void* m_instance = nullptr;
    TaskList m_activeTasks;
    TaskList m_suspendedTasks;
    CPMessagePump* m_pump = nullptr;
    std::vector<std::function<void()>> m_afterLoopHooks;
    // The entry whose task is being called by the walk; SuspendTask empties it instead of
    // erasing it, and the walk erases it after the call.
    TaskList::iterator m_walkEntry;
    bool m_isWalking = false;
};

extern CPTaskKernel* g_taskKernel;
