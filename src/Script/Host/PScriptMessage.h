#pragma once
#include <string>
#include <vector>

// One command queued to a script: its name ("key_action") and the parameter text already split
// into fields (empty when the text was empty). Owned by the receiving script's queue.
struct CPScriptMessage {
    std::string command;
    std::vector<std::string> params;
};
