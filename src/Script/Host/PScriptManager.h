#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Base/PRef.h"
#include "Script/Host/PLuaScript.h"

// Owns every script of the game and carries commands from the game to them.
//
// LoadList reads the script list "Data\Scripts\list.dat": one script per line, fields separated
// by single spaces (double quotes group): the name (lower-cased; also names the file
// "Data\Scripts\<name>.lua"), the type ("t_system", "t_level" or "t_interface", compared with its
// exact case), then any number of categories (lower-cased). Nothing is started here: a script
// runs once its owner adds it to the task kernel.
//
// A command is a name and a parameter text. Each route splits the text at commas (double quotes
// group a field, spaces around fields go) and queues a copy of the message to every receiver
// that is running at that moment; the others drop it. No route reports anything.
//
// A plain singleton: the constructor stores it in g_scriptManager, the destructor clears it. The
// application creates it after the task kernel and deletes it after the main loop.
class CPScriptManager {
public:
    CPScriptManager();
    // Every script of the name map gets "release_all" and one more slice, then the maps are
    // emptied. Managers deleted before this one must already be null in their globals.
    virtual ~CPScriptManager();
    CPScriptManager(const CPScriptManager&) = delete;
    CPScriptManager& operator=(const CPScriptManager&) = delete;

    static CPScriptManager* GetInstance();

    // Reads and compiles the listed scripts. False when the list cannot be read, or when a
    // listed script file cannot be read: the list ends at that line, the scripts before it stay.
    // A script that does not compile stays listed (its first slice ends it). Call once.
    bool LoadList();

    // The script of exactly that name (no case folding), or null.
    CPRef<CPLuaScript> GetScript(const std::string& name) const;

    void SendCommandByName(const std::string& name, const std::string& command,
                           const std::string& params);
    // SendCommandByName on the manager when one exists; nothing otherwise. For the game code
    // that talks to the scripts from tasks that also run without them (tools, tests).
    static void Send(const std::string& name, const std::string& command, const std::string& params);
    // To every script filed under the category, in list order.
    void SendCommandByCategory(const std::string& category, const std::string& command,
                               const std::string& params);
    // To the given script; null drops the command.
    void SendCommandByObject(CPRef<CPLuaScript> script, const std::string& command,
                             const std::string& params);

    // The parameter text split as every route splits it: trimmed, fields at commas outside
    // double quotes, each field trimmed; "" gives no field, a trailing comma no extra one.
    static std::vector<std::string> SplitParams(const std::string& params);

private:
    void Deliver(CPLuaScript* script, const CPScriptMessage& message);

    std::unordered_map<std::string, CPRef<CPLuaScript>> m_scripts;
    std::unordered_map<std::string, std::vector<CPRef<CPLuaScript>>> m_categories;
};

extern CPScriptManager* g_scriptManager;
