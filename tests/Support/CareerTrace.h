#pragma once
#include <string>

// What the sample's career script ("main") says in its trace about the screen on show.
namespace careertrace {

// Whether the career screen shown last (the trace's last "main: screen <name>") takes clicks and
// keys: a screen takes none for a moment after it comes up (the second click of the double-click
// that brought it up must not act on it) and says when it does ("main: <name> takes clicks").
// True in a race begun after the screen, and before any screen showed.
inline bool IsScreenTakingInput(const std::string& trace) {
    const std::string screen = "main: screen ";
    const std::size_t shown = trace.rfind(screen);
    if (shown == std::string::npos)
        return true;
    const std::size_t from = shown + screen.size();
    const std::size_t end = trace.find('\n', from);
    if (end == std::string::npos)
        return false;
    const std::string name = trace.substr(from, end - from);
    return trace.find("main: " + name + " takes clicks", end) != std::string::npos ||
           trace.find("main: start race ", end) != std::string::npos;
}

}  // namespace careertrace
