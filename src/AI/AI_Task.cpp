#include "AI/AI_Task.h"

AI_Task* g_aiTask = nullptr;

AI_Task::AI_Task() {
    g_aiTask = this;
}

AI_Task::~AI_Task() {
    if (g_aiTask == this)
        g_aiTask = nullptr;
}

AI_Task* AI_Task::GetInstance() {
    return g_aiTask;
}
