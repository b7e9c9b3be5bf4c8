#pragma once
#include <deque>
#include <string>

#include "Core/Base/PTask.h"
#include "Script/Host/PScriptMessage.h"

struct lua_State;

// One game script: a Lua state of its own (own globals), a coroutine running the script's main
// chunk, and a first-in first-out queue of commands from the game.
//
// As a task, each Update resumes the coroutine once; the script gives the frame back by calling
// the global "Update". A script that returns from its chunk, yields any other way, or fails is
// finished: it is never resumed again, though its task stays listed until something stops it
// (a failure with a message requests the stop itself). A stopped script added to the kernel
// again continues where it last called "Update", with whatever is left in its queue.
//
// The scripts were written for Lua 5.0 and run on 5.1: the differences that matter here (a
// yield reported as its own status, the error message at the top of the stack) are absorbed in
// Update.
//
// Globals of every state besides the libraries (base with coroutine, io, os, string, math,
// table) and the installed function tables (Script/PScriptFunctions.h): "Update", and
// "globalObject", a light userdata holding this script's address.
class CPLuaScript : public CPTask {
public:
    CPLuaScript();
    // Closes the state, and with it the coroutine.
    ~CPLuaScript() override;
    CPLuaScript(const CPLuaScript&) = delete;
    CPLuaScript& operator=(const CPLuaScript&) = delete;

    // Reads "Data\Scripts\<name>.lua" (loose file, then packs) and compiles it into a fresh
    // state, the name serving as chunk name. Negative when the file cannot be read (nothing
    // else changes then). 0 otherwise, also when the text does not compile (a precompiled
    // chunk counts as such): such a script stays usable as an object, and its first resume ends it. Called once by the list reader, never
    // while the script runs.
    int Load(const std::string& name);

    // Clears the finished flag as well; false when already running.
    bool Start() override;
    // One frame slice: resumes the coroutine once unless the script is finished.
    void Update() override;
    int GetSize() const override;
    // "CPLuaScript-" followed by the name.
    std::string GetClassName() const override;
    int GetCategory() const override { return m_category; }
    // TASK_CATEGORY_*; a script of an unknown type keeps 0.
    void SetCategory(int category) { m_category = category; }

    const std::string& GetName() const { return m_name; }
    // True when the last Load compiled the text: such a script can run (until it fails).
    bool IsCompiled() const { return m_isCompiled; }
    // True when Update will not resume the coroutine: before the first Start, and after the
    // chunk returned, failed or yielded other than through "Update".
    bool IsFinished() const { return m_isFinished; }

    // Queues "release_all" (no parameters) whether or not the script runs, then gives it one
    // more slice, which does nothing for a finished script. For the shut-down of the scripts.
    void ReleaseAll();

    // Puts a message at the front of the queue; the oldest one is at the back. References to
    // queued messages, the current one included, stay valid while others are added.
    void PushMessage(CPScriptMessage message);
    // Advances the queue: drops the current message (the back one), then makes the new back one
    // current. True when a current message is available; with an empty queue, false and
    // nothing changes.
    bool SetNextCommand();
    // The message made current by the last SetNextCommand, or null.
    const CPScriptMessage* GetCurrentMessage() const { return m_currentMessage; }
    std::size_t GetQueueSize() const { return m_queue.size(); }

    // The C function registered as the global "Update": yields the coroutine with the number 7,
    // the mark of a slice given back on purpose.
    static int ScriptYield(lua_State* state);
    // The state's panic handler: logs "\nScript Error!\n%s\n" with the error message.
    static int ScriptPanic(lua_State* state);

private:
    // Builds the state with its libraries, globals and the anchored coroutine; null on failure.
    lua_State* CreateState();
    void CloseState();
    // A resume that cannot take place counts as a failed one.
    void FailSlice(const char* message);

    std::string m_name;
    int m_category = 0;
    std::string m_text;                 // the file as read; kept for the script's lifetime
    lua_State* m_state = nullptr;
    lua_State* m_coroutine = nullptr;   // anchored in the state's registry
    bool m_isFinished = true;
    bool m_isCompiled = false;          // the chunk lies on the coroutine, ready for a first resume
    bool m_hasEnded = false;            // the chunk returned or failed: the coroutine is dead
    bool m_isInSlice = false;           // guards against resuming the running coroutine
    std::deque<CPScriptMessage> m_queue;    // front: newest; back: oldest
    CPScriptMessage* m_currentMessage = nullptr;
};
