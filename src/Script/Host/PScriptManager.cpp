/*
 * Reads the script list into two maps of shared references, one by name and one by category, and
 * routes commands through them to the scripts that are running. The constructor publishes the
 * manager in g_scriptManager, LoadList fills both maps, and every send route splits the parameter
 * text once and hands that one message to Deliver for each receiver. The destructor gives each
 * script its last slice while the maps and the global are still in place, and only then empties
 * the maps and gives back the objects the scripts held.
 */
#include "Script/Host/PScriptManager.h"

#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PStringHelpers.h"
#include "Core/Base/PTextReader.h"
#include "Core/Base/PTokenizer.h"
#include "Script/Host/PScriptFunctions.h"

CPScriptManager* g_scriptManager = nullptr;

namespace {

// Only a reserve size for both maps: more entries than this just rehash.
constexpr std::size_t MAP_BUCKET_HINT = 100;

// An empty type, a misspelt one or one in other case gives 0, and the script still receives that 0
// as its category.
int CategoryOfType(const std::string& type) {
    // Exact comparison: "T_System" is not a known type.
    if (type == "t_system")
        return TASK_CATEGORY_SYSTEM;
    if (type == "t_level")
        return TASK_CATEGORY_LEVEL;
    if (type == "t_interface")
        return TASK_CATEGORY_INTERFACE;
    return 0;
}

}

CPScriptManager::CPScriptManager() {
    m_scripts.reserve(MAP_BUCKET_HINT);
    m_categories.reserve(MAP_BUCKET_HINT);
    g_scriptManager = this;
}

CPScriptManager::~CPScriptManager() {
    // The last slices may send commands or ask for scripts: the maps stay intact until every
    // script has had its slice, and the visit runs over a copy so that nothing a script does
    // can disturb it.
    std::vector<CPRef<CPLuaScript>> scripts;
    scripts.reserve(m_scripts.size());
    for (const auto& entry : m_scripts)
        scripts.push_back(entry.second);
    for (const CPRef<CPLuaScript>& script : scripts)
        script->ReleaseAll();
    // The copy lets go first, so the maps below hold the manager's last references to the scripts.
    scripts.clear();

    m_categories.clear();
    m_scripts.clear();
    // After "release_all" no script can give back what it still holds.
    ScriptGiveBackAllReferences();
    // Cleared last, so that Send from a script's last slice still reaches this manager.
    g_scriptManager = nullptr;
}

CPScriptManager* CPScriptManager::GetInstance() {
    return g_scriptManager;
}

bool CPScriptManager::LoadList() {
    CPInputFile file("Data\\Scripts\\list.dat", false);
    if (FAILED(file.Load())) {
        LogWarning("Script", "Data\\Scripts\\list.dat cannot be read: no scripts");
        return false;
    }

    CPTextReader reader(file.GetData(), file.GetSize());
    std::string line;
    while (reader.ReadLine(line)) {
        CPTokenizer tokenizer(line, " ", true);
        std::string name;
        std::string type;
        // A line with fewer fields leaves name or type empty, and the loop below then finds no
        // category.
        tokenizer.NextToken(name);
        tokenizer.NextToken(type);
        std::vector<std::string> categories;
        std::string category;
        while (tokenizer.NextToken(category)) {
            TrimString(category);
            categories.push_back(StringToLower(category));
        }
        TrimString(name);
        StringToLower(name);

        CPRef<CPLuaScript> script(new CPLuaScript);
        script->SetCategory(CategoryOfType(type));
        if (script->Load(name) < 0) {
            // The script object goes to the collector with the reference.
            LogWarning("Script", "%s cannot be read: script list ends here",
                       QuoteForLog("Data\\Scripts\\" + name + ".lua").c_str());
            return false;
        }
        // A name listed twice replaces the earlier script here, while the earlier one stays in
        // each category list it joined.
        m_scripts[name] = script;
        for (const std::string& each : categories)
            m_categories[each].push_back(script);
    }
    return true;
}

CPRef<CPLuaScript> CPScriptManager::GetScript(const std::string& name) const {
    const auto found = m_scripts.find(name);
    // A miss gives an empty reference, which reads as null.
    return found == m_scripts.end() ? CPRef<CPLuaScript>() : found->second;
}

std::vector<std::string> CPScriptManager::SplitParams(const std::string& params) {
    return CPTokenizer::Split(params, ",", true);
}

void CPScriptManager::Deliver(CPLuaScript* script, const CPScriptMessage& message) {
    // Only running scripts receive: nothing is kept for a script that starts later.
    if (script && script->IsRunning())
        script->PushMessage(message);
}

void CPScriptManager::SendCommandByName(const std::string& name, const std::string& command,
                                        const std::string& params) {
    const CPScriptMessage message{command, SplitParams(params)};
    const auto found = m_scripts.find(name);
    if (found != m_scripts.end())
        Deliver(found->second.Get(), message);
}

void CPScriptManager::Send(const std::string& name, const std::string& command, const std::string& params) {
    if (g_scriptManager)
        g_scriptManager->SendCommandByName(name, command, params);
}

void CPScriptManager::SendCommandByCategory(const std::string& category,
                                            const std::string& command,
                                            const std::string& params) {
    const CPScriptMessage message{command, SplitParams(params)};
    const auto found = m_categories.find(category);
    if (found == m_categories.end())
        return;
    for (const CPRef<CPLuaScript>& script : found->second)
        Deliver(script.Get(), message);
}

void CPScriptManager::SendCommandByObject(CPRef<CPLuaScript> script, const std::string& command,
                                          const std::string& params) {
    Deliver(script.Get(), CPScriptMessage{command, SplitParams(params)});
}
