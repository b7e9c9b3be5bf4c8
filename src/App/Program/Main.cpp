// The game program: everything happens in WinMain. The program runs in its data folder (the
// current folder), where config.cfg, Actions.cfg and the "Data" folder lie.
#include "App/WinMain.h"
#include "Platform/Window/WindowTypes.h"

int main() {
    char commandLine[] = "";
    return WinMain(nullptr, nullptr, commandLine, SW_SHOWDEFAULT);
}
