/*
 * Starts a program, looked up through the search path, as a child process with the start settings'
 * folder, redirected standard input and output, and optional closing of other descriptors; the
 * child blocks no signal and handles the listed signals by default. Returns posix_spawnp's error
 * number, zero on success.
 */
#include "Platform/System/ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <initializer_list>

int StartChildProcess(const char* program, char* const arguments[], const SChildProcessStart& start, pid_t* child) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (start.folder && *start.folder)
        posix_spawn_file_actions_addchdir_np(&actions, start.folder);
    if (start.input >= 0)
        posix_spawn_file_actions_adddup2(&actions, start.input, STDIN_FILENO);
    if (start.output >= 0)
        posix_spawn_file_actions_adddup2(&actions, start.output, STDOUT_FILENO);
    if (start.closesOtherFiles)
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // The mask is taken now while the set is still empty, so the child blocks nothing; the same
    // set is then filled for the default dispositions.
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD})
        sigaddset(&signals, signal);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int result = posix_spawnp(child, program, &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}
