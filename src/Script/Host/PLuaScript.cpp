#include "Script/Host/PLuaScript.h"

#include <string_view>
#include <utility>

#include <lua.hpp>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Script/Host/PScriptFiles.h"
#include "Script/Host/PScriptFunctions.h"

namespace {

// The value "Update" yields; any other yield finishes the script.
constexpr int UPDATE_YIELD_MARK = 7;

struct StateSetUp {
    CPLuaScript* script;
    lua_State* coroutine;
};

// Runs under lua_cpcall, so that a memory error while the state is built is caught instead of
// reaching the panic handler (whose return would end the process).
int SetUpState(lua_State* state) {
    auto* setUp = static_cast<StateSetUp*>(lua_touserdata(state, 1));

    // The libraries the scripts were written against, in this order. Lua 5.0's io library
    // brought os with it; the debug library and dynamic loading (package) stay out.
    const lua_CFunction libraries[] = {luaopen_base, luaopen_io, luaopen_os,
                                       luaopen_string, luaopen_math, luaopen_table};
    for (lua_CFunction open : libraries) {
        lua_pushcfunction(state, open);
        lua_call(state, 0, 0);
    }
    // A script's own files are outside data like the game's: a fifo must not hold the frame.
    InstallScriptFileOpens(state);

    lua_pushstring(state, "Update");
    lua_pushcclosure(state, CPLuaScript::ScriptYield, 0);
    lua_settable(state, LUA_GLOBALSINDEX);

    RegisterScriptFunctions(state);

    lua_pushlightuserdata(state, setUp->script);
    lua_setfield(state, LUA_GLOBALSINDEX, "globalObject");

    // The coroutine shares the main state's globals. A thread is collectable like any value:
    // the registry reference keeps it alive for the lifetime of the state.
    setUp->coroutine = lua_newthread(state);
    luaL_ref(state, LUA_REGISTRYINDEX);
    return 0;
}

// The first value of a successful resume tells a slice given back through "Update" (the number
// 7, truncated toward zero) from a return or any other yield.
bool IsUpdateYield(lua_State* coroutine) {
    if (lua_gettop(coroutine) < 1 || lua_type(coroutine, 1) != LUA_TNUMBER)
        return false;
    const lua_Number value = lua_tonumber(coroutine, 1);
    return value >= UPDATE_YIELD_MARK && value < UPDATE_YIELD_MARK + 1;
}

}

CPLuaScript::CPLuaScript() = default;

CPLuaScript::~CPLuaScript() {
    CloseState();
}

int CPLuaScript::Load(const std::string& name) {
    m_name = name;
    CPInputFile file("Data\\Scripts\\" + name + ".lua", false);
    const HRESULT result = file.Load();
    if (FAILED(result))
        return result;
    m_text.assign(file.GetText(), file.GetSize());

    CloseState();
    m_isCompiled = false;
    m_hasEnded = false;
    if (!CreateState())
        return 0;

    // Scripts are compiled from their text only. Lua 5.1 would also take a precompiled chunk,
    // whose bytecode it does not verify: a crafted file could then corrupt memory when run.
    if (!m_text.empty() && m_text[0] == LUA_SIGNATURE[0]) {
        LogWarning("Script", "%s: does not compile: precompiled chunks are not loaded", QuoteForLog(m_name).c_str());
        return 0;
    }
    // The compiled chunk is left on the coroutine's stack, ready for the first resume.
    if (luaL_loadbuffer(m_coroutine, m_text.data(), m_text.size(), m_name.c_str()) != 0) {
        const char* message = lua_tostring(m_coroutine, -1);
        LogWarning("Script", "%s: does not compile: %s", QuoteForLog(m_name).c_str(),
                   QuoteForLog(message ? message : "?").c_str());
        lua_settop(m_coroutine, 0);
        return 0;
    }
    m_isCompiled = true;
    return 0;
}

lua_State* CPLuaScript::CreateState() {
    m_state = luaL_newstate();
    if (!m_state) {
        LogWarning("Script", "%s: no memory for a script state", QuoteForLog(m_name).c_str());
        return nullptr;
    }
    lua_atpanic(m_state, ScriptPanic);
    StateSetUp setUp{this, nullptr};
    if (lua_cpcall(m_state, SetUpState, &setUp) != 0) {
        const char* message = lua_tostring(m_state, -1);
        LogWarning("Script", "%s: state set-up failed: %s", QuoteForLog(m_name).c_str(),
                   QuoteForLog(message ? message : "?").c_str());
        CloseState();
        return nullptr;
    }
    m_coroutine = setUp.coroutine;
    return m_coroutine;
}

void CPLuaScript::CloseState() {
    if (m_state)
        lua_close(m_state);
    m_state = nullptr;
    m_coroutine = nullptr;
}

bool CPLuaScript::Start() {
    if (!CPTask::Start())
        return false;
    m_isFinished = false;
    return true;
}

void CPLuaScript::Update() {
    // m_isInSlice: something the script called must not resume the script itself.
    if (m_isFinished || !m_coroutine || m_isInSlice)
        return;
    if (!m_isCompiled) {
        FailSlice("the script did not compile");
        return;
    }
    if (m_hasEnded) {
        FailSlice("cannot resume dead coroutine");
        return;
    }

    m_isInSlice = true;
    const int status = lua_resume(m_coroutine, 0);
    m_isInSlice = false;

    // Lua 5.0 reported a yield as success (0); 5.1 has a status of its own for it.
    if (status == 0 || status == LUA_YIELD) {
        m_isFinished = !IsUpdateYield(m_coroutine);
        if (status == 0)
            m_hasEnded = true;
        else
            lua_settop(m_coroutine, 0);   // the yielded values, as coroutine.resume takes them
        return;
    }

    // A run-time error ends the script. Its message lies at the top of the coroutine's stack;
    // only an error that carries a message (string or number) also stops the task, a script
    // failing with any other error value stays listed, finished.
    m_hasEnded = true;
    m_isFinished = true;
    if (lua_gettop(m_coroutine) >= 1 && lua_isstring(m_coroutine, -1)) {
        std::size_t length = 0;
        const char* message = lua_tolstring(m_coroutine, -1, &length);
        LogWarning("Script", "%s: %s", QuoteForLog(m_name).c_str(),
                   QuoteForLog(std::string_view(message, length)).c_str());
        RequestStop();
    }
}

void CPLuaScript::FailSlice(const char* message) {
    LogWarning("Script", "%s: %s", QuoteForLog(m_name).c_str(), message);
    m_isFinished = true;
    RequestStop();
}

int CPLuaScript::GetSize() const {
    return static_cast<int>(sizeof(*this) + m_text.size());
}

std::string CPLuaScript::GetClassName() const {
    return "CPLuaScript-" + m_name;
}

void CPLuaScript::ReleaseAll() {
    PushMessage(CPScriptMessage{"release_all", {}});
    if (m_coroutine)
        Update();
}

void CPLuaScript::PushMessage(CPScriptMessage message) {
    // push_front on a deque keeps references to the other elements valid, so the current
    // message (the back one) survives sends made while the script works on it.
    m_queue.push_front(std::move(message));
}

bool CPLuaScript::SetNextCommand() {
    if (m_queue.empty())
        return false;
    if (m_currentMessage) {
        m_queue.pop_back();
        m_currentMessage = nullptr;
    }
    if (m_queue.empty())
        return false;
    m_currentMessage = &m_queue.back();
    return true;
}

int CPLuaScript::ScriptYield(lua_State* state) {
    lua_pushnumber(state, UPDATE_YIELD_MARK);
    return lua_yield(state, 1);
}

int CPLuaScript::ScriptPanic(lua_State* state) {
    const char* message = lua_tostring(state, -1);
    GetLog()->Printf(0, "\nScript Error!\n%s\n", QuoteForLog(message ? message : "").c_str());
    return 0;
}
