#pragma once
#include <string>

class CPLuaScript;

// Where the interface screens' commands go. The default sends them through the script
// manager's routes (nothing without a script manager), which queue them only to scripts that
// are running; tests install a recording sink. The parameters are one comma-separated text.
class CPInterfaceCommandSink {
public:
    virtual ~CPInterfaceCommandSink() = default;

    // To every running script filed under the category ("interface" for the hover events and
    // "mouse_move").
    virtual void SendCommandByCategory(const std::string& category, const std::string& command,
                                       const std::string& params);
    // To a screen's own script; null (a screen without a script) drops the command.
    virtual void SendCommandByObject(CPLuaScript* script, const std::string& command, const std::string& params);
};

// Installs the sink (not owned; it must outlive its installation); null restores the default.
// Process-wide, main thread only.
void SetInterfaceCommandSink(CPInterfaceCommandSink* sink);
// The installed sink, or the default one; never null.
CPInterfaceCommandSink* GetInterfaceCommandSink();
