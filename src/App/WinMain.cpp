#include "App/WinMain.h"

#include <chrono>
#include <thread>

#include "App/MainWindow.h"
#include "App/PApplication.h"
#include "Platform/System/DataFile.h"
#include "Platform/System/PathResolver.h"
#include "Platform/System/ShellOpener.h"
#include "Platform/Window/MessageQueue.h"
#include "Platform/Window/WindowTypes.h"

namespace {

// A file (not a folder) that opens for reading.
bool CanRead(const char* path) {
    return CanOpenDataFile("App", ResolveReadPath(path));
}

}

int WinMain(void* instance, void*, char*, int showCommand) {
    CPApplication* application = new CPApplication;
    application->Run(instance, showCommand);
    delete application;
    g_exiting = true;
    // A game asked to end by a signal (a kill, the system shutting down) was not left by the
    // player: it shuts down in order, but opens no page and starts no program behind it.
    if (GetQuitSignal() == 0)
        PerformExitLaunches();
    return 0;
}

void PerformExitLaunches() {
    if (CanRead("play.url"))
        ShellExecuteA(nullptr, "open", "play.url", "", "", SW_SHOWNORMAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (CanRead("fscommand\\tovrix.exe"))
        ShellExecuteA(nullptr, "open", "tovrix.exe", nullptr, ".\\fscommand", SW_SHOWNORMAL);
    ShellExecuteA(nullptr, "open", g_exitUrl.c_str(), "", "", SW_SHOWNORMAL);
}
