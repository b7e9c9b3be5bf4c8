#include "App/PWindowMessagePump.h"

#include "Platform/Window/MessageQueue.h"

bool CPWindowMessagePump::Peek() {
    MSG waiting;
    return PeekMessageA(&waiting, false);
}

bool CPWindowMessagePump::Get() {
    if (!PeekMessageA(&m_message, true))
        m_message = MSG{};
    return m_message.message != WM_QUIT;
}

void CPWindowMessagePump::TranslateAndDispatch() {
    // Characters arrive already translated (WM_CHAR), so there is nothing to translate here.
    DispatchMessageA(&m_message);
}
