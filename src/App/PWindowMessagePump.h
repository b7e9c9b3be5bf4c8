#pragma once
#include "Core/Base/PMessagePump.h"
#include "Platform/Window/WindowTypes.h"

// The main loop's message seam over the window layer's message queue: the application hands one
// to CPTaskKernel::SetMessagePump once the main window exists. Messages go to the procedure of
// their window (MainWndProc for the main window).
class CPWindowMessagePump : public CPMessagePump {
public:
    bool Peek() override;
    bool Get() override;
    void TranslateAndDispatch() override;

private:
    // The message the last Get removed; a Get with nothing waiting leaves an empty one, which
    // dispatches nowhere.
    MSG m_message{};
};
