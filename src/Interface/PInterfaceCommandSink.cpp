/*
 * Process-wide routing of interface commands: a statically built default sink forwards each
 * command to the global script manager, and a non-owning pointer, once set, replaces it.
 * GetInterfaceCommandSink chooses between the two, so every caller sees whichever sink is
 * currently installed.
 */
#include "Interface/PInterfaceCommandSink.h"

#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptManager.h"

namespace {

CPInterfaceCommandSink s_defaultSink;
CPInterfaceCommandSink* s_sink = nullptr;

}  // namespace

void CPInterfaceCommandSink::SendCommandByCategory(const std::string& category, const std::string& command,
                                                   const std::string& params) {
    if (g_scriptManager)
        g_scriptManager->SendCommandByCategory(category, command, params);
}

void CPInterfaceCommandSink::SendCommandByObject(CPLuaScript* script, const std::string& command,
                                                 const std::string& params) {
    // The script is checked here as well, so the default sink never hands the manager a null
    // target.
    if (g_scriptManager && script)
        g_scriptManager->SendCommandByObject(script, command, params);
}

void SetInterfaceCommandSink(CPInterfaceCommandSink* sink) { s_sink = sink; }

CPInterfaceCommandSink* GetInterfaceCommandSink() { return s_sink ? s_sink : &s_defaultSink; }
