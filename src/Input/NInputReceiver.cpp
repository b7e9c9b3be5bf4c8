/*
 * Routes the input task's output: commands go to the script manager when there is one, the mouse
 * move becomes an "interface" command in screen fractions, and the other broadcasts do nothing
 * until a derived receiver is installed through SetInputReceiver.
 */
#include "Input/NInputReceiver.h"

#include <cstdio>

#include "Core/Base/PSettings.h"
#include "Script/Host/PScriptManager.h"

namespace {

CNInputReceiver s_defaultReceiver;
// Null selects the default receiver above, which lives for the whole process, so GetInputReceiver
// always has one to return.
CNInputReceiver* s_receiver = nullptr;

}

void CNInputReceiver::SendCommandByCategory(const std::string& category, const std::string& command,
                                            const std::string& params) {
    if (g_scriptManager)
        g_scriptManager->SendCommandByCategory(category, command, params);
}

void CNInputReceiver::SendCommandByName(const std::string& name, const std::string& command,
                                        const std::string& params) {
    if (g_scriptManager)
        g_scriptManager->SendCommandByName(name, command, params);
}

void CNInputReceiver::BroadcastMouseDown(int, float, float) {}
void CNInputReceiver::BroadcastMouseUp(int, float, float) {}

void CNInputReceiver::BroadcastMouseMove(float x, float y) {
    // The process keeps the C numeric locale, so the decimals are points.
    char params[64];
    // Fractions of the screen with two decimals: on an 800 by 600 screen, (400, 150) gives
    // "0.50,0.25".
    std::snprintf(params, sizeof(params), "%.2f,%.2f", static_cast<double>(x / static_cast<float>(g_screenWidth)),
                  static_cast<double>(y / static_cast<float>(g_screenHeight)));
    SendCommandByCategory("interface", "mouse_move", params);
}

void CNInputReceiver::BroadcastPressFocused() {}
void CNInputReceiver::BroadcastReleaseFocused() {}
void CNInputReceiver::BroadcastMenuUp() {}
void CNInputReceiver::BroadcastMenuDown() {}
void CNInputReceiver::BroadcastMenuLeft() {}
void CNInputReceiver::BroadcastMenuRight() {}

void SetInputReceiver(CNInputReceiver* receiver) {
    s_receiver = receiver;
}

CNInputReceiver* GetInputReceiver() {
    return s_receiver ? s_receiver : &s_defaultReceiver;
}
