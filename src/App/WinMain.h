#pragma once

// The program's entry point, called by main: runs the application (CPApplication::Run), deletes
// it, marks the program as exiting (g_exiting) and performs the exit launches, unless the game
// was asked to quit by a signal (SIGINT, SIGTERM) while its window was open. The command line
// is not read. Returns 0.
int WinMain(void* instance, void* previousInstance, char* commandLine, int showCommand);

// The exit launches, in this order: "play.url" opened when it can be read; a wait of 100 ms
// whatever happened; "fscommand\tovrix.exe" started in the folder "fscommand" when it can be
// read; the exit address (g_exitUrl) opened, always. Names are found in any letter case.
void PerformExitLaunches();
