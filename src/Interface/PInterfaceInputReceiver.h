#pragma once
#include "Input/NInputReceiver.h"

// The input task's receiver once the interface exists: the task's broadcasts go to the
// interface screens (Interface/PInterface.h, newest screen first), and BroadcastMouseMove takes
// over the "mouse_move" command, which the screens' own broadcast sends once before any screen
// handles the move. The task's commands go through the script manager as by default.
class CPInterfaceInputReceiver : public CNInputReceiver {
public:
    void BroadcastMouseDown(int button, float x, float y) override;
    void BroadcastMouseUp(int button, float x, float y) override;
    void BroadcastMouseMove(float x, float y) override;
    void BroadcastPressFocused() override;
    void BroadcastReleaseFocused() override;
    void BroadcastMenuUp() override;
    void BroadcastMenuDown() override;
    void BroadcastMenuLeft() override;
    void BroadcastMenuRight() override;
};

// Installs the process's one interface receiver with SetInputReceiver. The application calls
// it once at start-up, before the input task's first frame; calling it again changes nothing.
void InstallInterfaceInputReceiver();
// Puts the default receiver back if the interface receiver is installed (at shut-down, after
// the input task has stopped).
void UninstallInterfaceInputReceiver();
