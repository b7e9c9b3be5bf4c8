#pragma once
// Shared fixtures of the script host tests: a temporary data folder, a task kernel run for a
// counted number of frames, and a small table of script functions through which the fixture
// scripts report what they see.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "Core/Base/PObject.h"
#include "Core/Base/PTaskKernel.h"
#include "Platform/System/PathResolver.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptFunctions.h"
#include "Script/Host/PScriptManager.h"
#include "Support/TempDir.h"

namespace scripttest {

// Every line a fixture script passes to Record, in order, over all scripts.
inline std::vector<std::string>& Records() {
    static std::vector<std::string> records;
    return records;
}

// Called by DropSelf: lets a test give up its reference in the middle of a slice.
inline CPRef<CPLuaScript>& HeldScript() {
    static CPRef<CPLuaScript> held;
    return held;
}

inline int Record(lua_State* state) {
    const char* text = luaL_checkstring(state, 1);
    Records().push_back(text);
    return 0;
}

// Minimal command readers over the script's own queue, as the scripts' command functions use it.
inline int NextCommand(lua_State* state) {
    CPLuaScript* script = ScriptToObjectOf<CPLuaScript>(state, 1);
    lua_pushboolean(state, script && script->SetNextCommand());
    return 1;
}

// The current command as one text: "name" or "name:p1|p2|..."; nothing without one.
inline int CurrentCommand(lua_State* state) {
    CPLuaScript* script = ScriptToObjectOf<CPLuaScript>(state, 1);
    const CPScriptMessage* message = script ? script->GetCurrentMessage() : nullptr;
    if (!message)
        return 0;
    std::string text = message->command;
    for (std::size_t i = 0; i < message->params.size(); ++i)
        text += (i == 0 ? ":" : "|") + message->params[i];
    lua_pushstring(state, text.c_str());
    return 1;
}

inline int SendByName(lua_State* state) {
    const char* name = luaL_checkstring(state, 1);
    const char* command = luaL_checkstring(state, 2);
    const char* params = luaL_checkstring(state, 3);
    if (g_scriptManager)
        g_scriptManager->SendCommandByName(name, command, params);
    return 0;
}

// Pushes a message straight into the caller's queue, for scripts tested without a manager.
inline int SendToSelf(lua_State* state) {
    CPLuaScript* script = ScriptToObjectOf<CPLuaScript>(state, 1);
    const char* command = luaL_checkstring(state, 2);
    const char* params = luaL_checkstring(state, 3);
    if (script)
        script->PushMessage(CPScriptMessage{command, CPScriptManager::SplitParams(params)});
    return 0;
}

inline int DropSelf(lua_State* state) {
    CPLuaScript* script = ScriptToObjectOf<CPLuaScript>(state, 1);
    if (script) {
        script->Stop();
        HeldScript() = nullptr;
    }
    return 0;
}

inline const SPScriptFunction TEST_FUNCTIONS[] = {
    {"Record", Record},
    {"NextCommand", NextCommand},
    {"CurrentCommand", CurrentCommand},
    {"SendByName", SendByName},
    {"SendToSelf", SendToSelf},
    {"DropSelf", DropSelf},
    {nullptr, nullptr},
};

// The tasks that were active and not about to stop when the last RunFrames ended.
inline std::vector<const CPTask*>& SurvivingTasks() {
    static std::vector<const CPTask*> tasks;
    return tasks;
}

// Runs first in every frame and, at its (frames + 1)-th update, notes the surviving tasks and
// kills every task, so the other tasks get exactly `frames` updates and the main loop ends.
class CFrameLimit : public CPTask {
public:
    explicit CFrameLimit(int frames) : CPTask(-1000), m_framesLeft(frames) {}
    void Update() override {
        if (m_framesLeft-- > 0)
            return;
        SurvivingTasks().clear();
        for (const CPRef<CPTask>& task : g_taskKernel->GetActiveTasks())
            if (task && task.Get() != this && !task->IsStopRequested())
                SurvivingTasks().push_back(task.Get());
        g_taskKernel->KillAllTasks();
    }
    int GetCategory() const override { return TASK_CATEGORY_SYSTEM; }
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CFrameLimit"; }

private:
    int m_framesLeft;
};

// A plain task that records its name in every frame.
class CRecordingTask : public CPTask {
public:
    CRecordingTask(const std::string& name, int priority) : CPTask(priority), m_name(name) {}
    void Update() override { Records().push_back(m_name); }
    int GetCategory() const override { return TASK_CATEGORY_SYSTEM; }
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CRecordingTask"; }

private:
    std::string m_name;
};

// A fresh temporary data root with the test function table installed; removed afterwards.
class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetPathRoot(m_root);
        SetScriptFunctionTable(ScriptFunctionTable::ENGINE, TEST_FUNCTIONS);
        Records().clear();
        m_kernel = std::make_unique<CPTaskKernel>();
    }

    void TearDown() override {
        m_kernel.reset();
        HeldScript() = nullptr;
        CollectGarbage();
        SetScriptFunctionTable(ScriptFunctionTable::ENGINE, nullptr);
        SetPathRoot("");
    }

    // Writes a file below the data root; path with forward slashes.
    void WriteFile(const std::string& path, const std::string& text) {
        m_temp.Write(path, text);
    }

    void WriteScript(const std::string& name, const std::string& text) {
        WriteFile("Data/Scripts/" + name + ".lua", text);
    }

    // A loaded (not started) script.
    CPRef<CPLuaScript> LoadScript(const std::string& name) {
        CPRef<CPLuaScript> script(new CPLuaScript);
        EXPECT_EQ(script->Load(name), 0) << name;
        return script;
    }

    // Runs the main loop for the given number of frames; every task is stopped afterwards.
    void RunFrames(int frames) {
        m_kernel->AddTask(CPRef<CPTask>(new CFrameLimit(frames)));
        m_kernel->Execute();
    }

    // Whether the script was still active, with no stop pending, when the last run ended.
    static bool Survived(const CPRef<CPLuaScript>& script) {
        for (const CPTask* task : SurvivingTasks())
            if (task == script.Get())
                return true;
        return false;
    }

    CTempDir m_temp{"quellrun-script"};
    // The data root: the temporary folder's host path.
    const std::string m_root = m_temp.Path();
    std::unique_ptr<CPTaskKernel> m_kernel;
};

}
