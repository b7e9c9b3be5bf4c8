#pragma once
#include <sys/types.h>

// How StartChildProcess starts a program.
struct SChildProcessStart {
    const char* folder = nullptr;   // working folder; this process's when null or empty
    int input = -1;                 // becomes the child's standard input; -1 shares ours
    int output = -1;                // becomes the child's standard output; -1 shares ours
    bool closesOtherFiles = false;  // no other descriptor of ours above the standard three reaches the child
};

// Starts program (looked up in PATH when it holds no '/') with arguments (arguments[0] its name,
// null-terminated), through no shell, with no blocked signals and the default handling of those
// a game may ignore or catch, whatever this process set up. Safe in a process with threads: no
// copy of this process runs any code of ours. Returns 0 with *child, or the errno value of the
// failure (ENOENT: no such program). The caller waits for the child.
int StartChildProcess(const char* program, char* const arguments[], const SChildProcessStart& start, pid_t* child);
