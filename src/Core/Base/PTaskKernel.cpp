#include "Core/Base/PTaskKernel.h"

#include <algorithm>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PMessagePump.h"
#include "Core/Base/PSettings.h"

bool g_appActive = true;
CPTaskKernel* g_taskKernel = nullptr;

CPTaskKernel::CPTaskKernel() {
    g_taskKernel = this;
}

CPTaskKernel::~CPTaskKernel() {
    g_taskKernel = nullptr;
}

bool CPTaskKernel::AddTask(const CPRef<CPTask>& task) {
    if (!task || !task->Start())
        return false;
    // A task stopped earlier in this frame still has its entry until the walk unlinks it. Start
    // has just cleared its stop request, so that entry carries on; a second one would make the
    // task update twice in every frame. Added again at another priority, the entry moves.
    auto listed = std::find(m_activeTasks.begin(), m_activeTasks.end(), task);
    if (listed == m_activeTasks.end()) {
        InsertByPriority(task);
    } else if (!IsInPriorityOrder(listed)) {
        CPRef<CPTask> held = task;   // the entry may hold the only reference
        if (m_isWalking && listed == m_walkEntry)
            *listed = nullptr;   // the walk is inside this task's call and erases the entry after it
        else
            m_activeTasks.erase(listed);
        InsertByPriority(held);
    }
    return true;
}

bool CPTaskKernel::IsInPriorityOrder(TaskList::const_iterator entry) const {
    const int priority = (*entry)->GetPriority();
    // Empty entries (the walk's current one after a SuspendTask) have no priority to compare.
    for (auto it = entry; it != m_activeTasks.begin();) {
        --it;
        if (*it) {
            if ((*it)->GetPriority() > priority)
                return false;
            break;
        }
    }
    for (auto it = std::next(entry); it != m_activeTasks.end(); ++it) {
        if (*it)
            return (*it)->GetPriority() >= priority;
    }
    return true;
}

void CPTaskKernel::InsertByPriority(const CPRef<CPTask>& task) {
    auto it = m_activeTasks.begin();
    // An empty entry is the walk's current one after a SuspendTask; it is skipped over.
    while (it != m_activeTasks.end() && (!*it || (*it)->GetPriority() <= task->GetPriority()))
        ++it;
    m_activeTasks.insert(it, task);
}

void CPTaskKernel::SuspendTask(const CPRef<CPTask>& task) {
    if (!task)
        return;
    bool isActive = false;
    for (const CPRef<CPTask>& entry : m_activeTasks)
        isActive = isActive || entry == task;
    if (!isActive)
        return;
    CPRef<CPTask> held = task;   // the list entries may hold the only references
    held->Suspend();
    for (auto it = m_activeTasks.begin(); it != m_activeTasks.end();) {
        if (*it != held) {
            ++it;
        } else if (m_isWalking && it == m_walkEntry) {
            // The walk is inside this task's call and steps on from this entry afterwards.
            *it = nullptr;
            ++it;
        } else {
            it = m_activeTasks.erase(it);
        }
    }
    m_suspendedTasks.push_back(held);
}

void CPTaskKernel::ResumeTask(const CPRef<CPTask>& task) {
    if (!task)
        return;
    for (auto it = m_suspendedTasks.begin(); it != m_suspendedTasks.end(); ++it) {
        if (*it != task)
            continue;
        CPRef<CPTask> held = task;
        held->Resume();
        m_suspendedTasks.erase(it);
        InsertByPriority(held);
        return;
    }
}

void CPTaskKernel::KillAllTasks() {
    for (const CPRef<CPTask>& entry : m_activeTasks)
        if (entry)
            entry->RequestStop();
}

void CPTaskKernel::AddAfterLoopHook(std::function<void()> hook) {
    m_afterLoopHooks.push_back(std::move(hook));
}

void CPTaskKernel::Walk(bool runUpdates) {
    m_isWalking = true;
    for (auto it = m_activeTasks.begin(); it != m_activeTasks.end();) {
        m_walkEntry = it;
        // Released tasks stay valid until the collection at the end of the iteration.
        CPTask* task = it->Get();
        bool unlink = false;
        if (!task) {
            unlink = true;
        } else if (task->IsStopRequested()) {
            task->Stop();
            unlink = true;
        } else if (runUpdates) {
            task->Update();
        }
        // The successor is read after the call: a task inserted behind this one during the
        // call runs in this same walk.
        auto next = std::next(it);
        if (unlink || !*it)
            m_activeTasks.erase(it);
        it = next;
    }
    m_isWalking = false;
}

int CPTaskKernel::Execute() {
    bool hasSeenQuit = false;
    for (;;) {
        if (m_activeTasks.empty() && hasSeenQuit)
            break;
        if (!hasSeenQuit && m_pump && m_pump->Peek()) {
            if (!m_pump->Get())
                hasSeenQuit = true;
            m_pump->TranslateAndDispatch();
        }
        if (g_appActive) {
            if (m_activeTasks.empty())
                break;
            Walk(true);
        } else {
            g_deltaTime = 0.0f;
            // After a quit the flagged tasks still leave, so the loop can end while minimised.
            if (hasSeenQuit)
                Walk(false);
        }
        CollectGarbage();
    }
    for (const std::function<void()>& hook : m_afterLoopHooks)
        hook();
    CPSettings::ReleaseHolders();
    return 0;
}
