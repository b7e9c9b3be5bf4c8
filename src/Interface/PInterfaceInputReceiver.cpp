#include "Interface/PInterfaceInputReceiver.h"

#include "Interface/PInterface.h"

namespace {

CPInterfaceInputReceiver s_receiver;

}  // namespace

// The screens' broadcasts are free functions of the same names as these members: the global
// scope is named so that no member calls itself.
void CPInterfaceInputReceiver::BroadcastMouseDown(int button, float x, float y) { ::BroadcastMouseDown(button, x, y); }
void CPInterfaceInputReceiver::BroadcastMouseUp(int button, float x, float y) { ::BroadcastMouseUp(button, x, y); }
void CPInterfaceInputReceiver::BroadcastMouseMove(float x, float y) { ::BroadcastMouseMove(x, y); }
void CPInterfaceInputReceiver::BroadcastPressFocused() { ::BroadcastPressFocused(); }
void CPInterfaceInputReceiver::BroadcastReleaseFocused() { ::BroadcastReleaseFocused(); }
void CPInterfaceInputReceiver::BroadcastMenuUp() { ::BroadcastMenuUp(); }
void CPInterfaceInputReceiver::BroadcastMenuDown() { ::BroadcastMenuDown(); }
void CPInterfaceInputReceiver::BroadcastMenuLeft() { ::BroadcastMenuLeft(); }
void CPInterfaceInputReceiver::BroadcastMenuRight() { ::BroadcastMenuRight(); }

void InstallInterfaceInputReceiver() { SetInputReceiver(&s_receiver); }

void UninstallInterfaceInputReceiver() {
    if (GetInputReceiver() == &s_receiver)
        SetInputReceiver(nullptr);
}
