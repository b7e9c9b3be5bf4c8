/*
 * Base task state: Start and Stop set the running and stop-request flags that the kernel's walk
 * reads each frame.
 */
#include "Core/Base/PTask.h"

bool CPTask::Start() {
    if (m_isRunning)
        return false;
    m_isRunning = true;
    m_isStopRequested = false;
    return true;
}

void CPTask::Suspend() {}

void CPTask::Resume() {}

void CPTask::Stop() {
    m_isStopRequested = true;
    m_isRunning = false;
}

CPRef<CPTask> CPTask::Clone() {
    return nullptr;
}
