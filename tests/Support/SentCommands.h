#pragma once
// What the game sent a script, read off its queue the way the script's own command loop would.
#include <string>
#include <vector>

#include "Core/Base/PRef.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptManager.h"
#include "Script/Host/PScriptMessage.h"

// The commands queued for the named script since the last call, each "command param param";
// reading them empties the queue.
inline std::vector<std::string> TakeSentCommands(CPScriptManager& scripts, const std::string& script) {
    std::vector<std::string> sent;
    CPRef<CPLuaScript> target = scripts.GetScript(script);
    while (target->SetNextCommand()) {
        std::string line = target->GetCurrentMessage()->command;
        for (const std::string& param : target->GetCurrentMessage()->params)
            line.append(" ").append(param);
        sent.push_back(line);
    }
    return sent;
}
