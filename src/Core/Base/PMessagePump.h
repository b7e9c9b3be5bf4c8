#pragma once

// The main loop's view of the window system's message queue. The main window implements it;
// tests give a scripted queue. All calls come from CPTaskKernel::Execute on the main thread, at
// most one message per loop iteration: Peek, then (when it is true) Get and TranslateAndDispatch.
class CPMessagePump {
public:
    virtual ~CPMessagePump() = default;
    // True when a message is waiting for any window of the thread; it is not removed.
    virtual bool Peek() = 0;
    // Removes the waiting message. False when it is the quit message.
    virtual bool Get() = 0;
    // Translates and dispatches the message Get removed; called after every Get, the quit
    // message included, for which it must do nothing. Window-procedure work (suspending the
    // frame timer, KillAllTasks, g_appActive) happens here.
    virtual void TranslateAndDispatch() = 0;
};
