#pragma once
#include <string>

// Where the input task's output goes: commands to the scripts and the broadcasts to the
// interface screens. The task calls the installed receiver, or the default one, which sends the
// commands through the script manager's routes and hands the broadcasts to the screens.
//
// The interface screens live above this subsystem, so they reach the broadcasts through this
// seam: until a derived receiver is installed the broadcasts to screens do nothing, except that
// BroadcastMouseMove still sends "mouse_move" ("%.2f,%.2f": x over screenWidth, y over
// screenHeight) to the category "interface", the command every mouse move gives before any
// screen handles it. A receiver that overrides BroadcastMouseMove takes that command over.
//
// Positions are screen pixels as floats; buttons are numbered 0 left, 1 right, 2 middle.
class CNInputReceiver {
public:
    virtual ~CNInputReceiver() = default;

    // Through g_scriptManager; nothing when there is none.
    virtual void SendCommandByCategory(const std::string& category, const std::string& command,
                                       const std::string& params);
    virtual void SendCommandByName(const std::string& name, const std::string& command,
                                   const std::string& params);

    virtual void BroadcastMouseDown(int button, float x, float y);
    virtual void BroadcastMouseUp(int button, float x, float y);
    virtual void BroadcastMouseMove(float x, float y);
    virtual void BroadcastPressFocused();
    virtual void BroadcastReleaseFocused();
    virtual void BroadcastMenuUp();
    virtual void BroadcastMenuDown();
    virtual void BroadcastMenuLeft();
    virtual void BroadcastMenuRight();
};

// Installs the receiver (not owned; it must outlive its installation); null restores the
// default. Process-wide, main thread only.
void SetInputReceiver(CNInputReceiver* receiver);
// The installed receiver, or the default one; never null.
CNInputReceiver* GetInputReceiver();
