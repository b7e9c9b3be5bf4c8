#pragma once
// Runs one of the data tools as data builds do, capturing what it prints.
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "TempDir.h"

struct SToolRun {
    int exitCode;
    std::string output;
    std::string errors;
};

// Runs the tool with the arguments (no quoting needed: the temporary paths hold no blanks); its
// error stream goes through a file in temp.
inline SToolRun RunToolCommand(const char* toolPath, const CTempDir& temp, const std::string& arguments) {
    const std::string command = std::string(toolPath) + " " + arguments + " 2>" + temp.Host("stderr.txt");
    SToolRun run{-1, "", ""};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, got);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = temp.Read("stderr.txt");
    return run;
}
