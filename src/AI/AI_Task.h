#pragma once
#include <string>

#include "Core/PTask.h"

// The task that drives the computer cars. The application creates it at start-up and holds it
// without adding it; the level's start adds it at priority 100, the level's stop stops it.
//
// So far it drives nothing: its frame has no cars to advance. The cars and their driving come
// with the opponents themselves.
//
// A singleton: the constructor stores it for GetInstance, the destructor clears it.
class AI_Task : public CPTask {
public:
    AI_Task();
    ~AI_Task() override;
    AI_Task(const AI_Task&) = delete;
    AI_Task& operator=(const AI_Task&) = delete;

    static AI_Task* GetInstance();

    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "AI_Task"; }
    int GetCategory() const override { return TASK_CATEGORY_LEVEL; }
    void Update() override {}
};

extern AI_Task* g_aiTask;
