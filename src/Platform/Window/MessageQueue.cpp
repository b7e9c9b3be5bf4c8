#include "Platform/Window/MessageQueue.h"

#include <signal.h>

#include <csignal>
#include <deque>
#include <iterator>

#include "Platform/Window/SdlWindowRecords.h"
#include "Platform/Window/SystemWindowEvents.h"

namespace {

struct SQueueState {
    std::deque<MSG> messages;
    bool isQuitPosted = false;
    int exitCode = 0;
};

SQueueState& Queue() {
    static SQueueState state;
    return state;
}

// The termination signals, handled while a window is open: the program is asked to quit as by
// the window system, and shuts down in order instead of dying half-way.
constexpr int QUIT_SIGNALS[] = {SIGINT, SIGTERM};
volatile std::sig_atomic_t s_quitSignal = 0;
bool s_isQuitSignalReported = false;
struct sigaction s_previousActions[std::size(QUIT_SIGNALS)];
bool s_isWatchingSignals = false;

extern "C" void OnQuitSignal(int signal) {
    s_quitSignal = signal;
}

void Push(std::deque<MSG>& out, SWindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
    out.push_back(MSG{ToWindowHandle(record.window), message, wParam, lParam});
}

// Makes a WM_SIZE unless it would repeat the last one reported for the window. A hidden or
// minimised window does not report size changes; its next restore carries the size.
void ReportSize(std::deque<MSG>& out, SWindowRecord& record, WPARAM sizeType, int width, int height) {
    const bool isHidden = sizeType == SIZE_MINIMIZED || sizeType == SIZE_MAXHIDE;
    const bool wasHidden = record.hasReportedSize && (record.reportedSizeType == SIZE_MINIMIZED ||
                                                      record.reportedSizeType == SIZE_MAXHIDE);
    if (record.hasReportedSize) {
        if (isHidden && wasHidden)
            return;
        if (!isHidden && !wasHidden && record.reportedSizeType == sizeType &&
            record.reportedWidth == width && record.reportedHeight == height)
            return;
    }
    record.hasReportedSize = true;
    record.reportedSizeType = sizeType;
    if (!isHidden) {
        record.reportedWidth = width;
        record.reportedHeight = height;
    }
    const LPARAM size = isHidden ? 0 : MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height));
    Push(out, record, WM_SIZE, sizeType, size);
}

bool IsReportedMinimised(const SWindowRecord& record) {
    return record.hasReportedSize && record.reportedSizeType == SIZE_MINIMIZED;
}

// A focus gain counts as a click activation when a button is held now or a press for the window
// is already waiting in SDL's queue (the click that raised it).
bool IsClickActivation(SWindowRecord& record) {
    if (SDL_GetGlobalMouseState(nullptr, nullptr) != 0)
        return true;
    SDL_Event waiting[16];
    const int count = SDL_PeepEvents(waiting, 16, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONDOWN);
    for (int i = 0; i < count; ++i)
        if (waiting[i].button.windowID == SDL_GetWindowID(record.window))
            return true;
    return false;
}

void TranslateWindowEvent(const SDL_WindowEvent& event, std::deque<MSG>& out) {
    SWindowRecord* record = FindWindowRecordById(event.windowID);
    if (!record)
        return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(record->window, &width, &height);
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        Push(out, *record, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        ReportSize(out, *record, SIZE_MINIMIZED, 0, 0);
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        ReportSize(out, *record, SIZE_MAXHIDE, 0, 0);
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
        ReportSize(out, *record, SIZE_RESTORED, width, height);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        ReportSize(out, *record, SIZE_MAXIMIZED, width, height);
        break;
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        const bool isHidden = record->hasReportedSize && (record->reportedSizeType == SIZE_MINIMIZED ||
                                                          record->reportedSizeType == SIZE_MAXHIDE);
        if (isHidden) {
            record->reportedWidth = event.data1;
            record->reportedHeight = event.data2;
        } else {
            const WPARAM sizeType = record->hasReportedSize ? record->reportedSizeType : SIZE_RESTORED;
            ReportSize(out, *record, sizeType, event.data1, event.data2);
        }
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
        const WORD state = IsClickActivation(*record) ? WA_CLICKACTIVE : WA_ACTIVE;
        Push(out, *record, WM_ACTIVATE, MAKEWPARAM(state, IsReportedMinimised(*record) ? 1 : 0), 0);
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Push(out, *record, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsReportedMinimised(*record) ? 1 : 0), 0);
        break;
    case SDL_WINDOWEVENT_ENTER:
        Push(out, *record, WM_SETCURSOR, reinterpret_cast<WPARAM>(record->window), 0);
        break;
    default:
        break;
    }
}

// One WM_CHAR per UTF-8 character of code 1 to 255; longer sequences are skipped whole, and a
// malformed byte is skipped alone.
void TranslateText(const SDL_TextInputEvent& event, std::deque<MSG>& out) {
    SWindowRecord* record = FindWindowRecordById(event.windowID);
    if (!record)
        return;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(event.text);
    // SDL ends the text with a zero byte; the bound holds even for an event made without one.
    const std::size_t size = sizeof(event.text);
    std::size_t i = 0;
    while (i < size && text[i] != 0) {
        const unsigned char lead = text[i];
        if (lead < 0x80) {
            Push(out, *record, WM_CHAR, lead, 1);
            ++i;
            continue;
        }
        std::size_t length = 0;
        if ((lead & 0xE0) == 0xC0)
            length = 2;
        else if ((lead & 0xF0) == 0xE0)
            length = 3;
        else if ((lead & 0xF8) == 0xF0)
            length = 4;
        bool isWellFormed = length != 0 && i + length <= size;
        for (std::size_t k = 1; isWellFormed && k < length; ++k)
            isWellFormed = (text[i + k] & 0xC0) == 0x80;
        if (!isWellFormed) {
            ++i;
            continue;
        }
        if (length == 2) {
            const unsigned code = ((lead & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu);
            if (code >= 0x80 && code <= 0xFF)
                Push(out, *record, WM_CHAR, code, 1);
        }
        i += length;
    }
}

void TranslateKey(const SDL_KeyboardEvent& event, std::deque<MSG>& out) {
    SWindowRecord* record = FindWindowRecordById(event.windowID);
    if (!record || (event.keysym.mod & KMOD_ALT))
        return;
    WPARAM code = 0;
    switch (event.keysym.sym) {
    case SDLK_BACKSPACE: code = 8; break;
    case SDLK_TAB: code = 9; break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: code = 13; break;
    case SDLK_ESCAPE: code = 27; break;
    default: return;
    }
    Push(out, *record, WM_CHAR, code, 1);
}

// A window destroyed by another program: SDL only reports it as hidden, and the game would
// wait, paused, for a restore that cannot come.
void TranslateSystemEvent(const SDL_SysWMEvent& event, std::deque<MSG>& out) {
    const unsigned long destroyed = GetDestroyedSystemWindow(event);
    if (destroyed == 0)
        return;
    ForEachWindowRecord([&](SWindowRecord& record) {
        if (record.systemWindow == destroyed)
            Push(out, record, WM_DESTROY, 0, 0);
    });
}

void TranslateEvent(const SDL_Event& event, std::deque<MSG>& out) {
    switch (event.type) {
    case SDL_QUIT:
        ForEachWindowRecord([&](SWindowRecord& record) { Push(out, record, WM_DESTROY, 0, 0); });
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window, out);
        break;
    case SDL_SYSWMEVENT:
        TranslateSystemEvent(event.syswm, out);
        break;
    case SDL_TEXTINPUT:
        TranslateText(event.text, out);
        break;
    case SDL_KEYDOWN:
        TranslateKey(event.key, out);
        break;
    default:
        break;
    }
}

// Reads SDL's events until one of them makes a message or none is left. SDL_PollEvent would
// answer "nothing" once at the end of each of its read cycles, even with events waiting behind
// that end; a plain pump and take reports every waiting event at once.
void FillQueue(SQueueState& queue) {
    if (s_quitSignal != 0 && !s_isQuitSignalReported) {
        s_isQuitSignalReported = true;
        ForEachWindowRecord([&](SWindowRecord& record) { Push(queue.messages, record, WM_DESTROY, 0, 0); });
        if (!queue.messages.empty())
            return;
    }
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    SDL_PumpEvents();
    SDL_Event event;
    while (queue.messages.empty() &&
           SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        TranslateEvent(event, queue.messages);
}

}

bool PeekMessageA(MSG* message, bool remove) {
    SQueueState& queue = Queue();
    if (queue.isQuitPosted) {
        *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.exitCode), 0};
        if (remove)
            queue.isQuitPosted = false;
        return true;
    }
    FillQueue(queue);
    if (queue.messages.empty())
        return false;
    *message = queue.messages.front();
    if (remove)
        queue.messages.pop_front();
    return true;
}

LRESULT DispatchMessageA(const MSG* message) {
    if (!message || message->message == WM_QUIT)
        return 0;
    SWindowRecord* record = FindWindowRecord(message->hwnd);
    if (!record)
        return 0;
    return record->procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

bool PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!FindWindowRecord(window))
        return false;
    Queue().messages.push_back(MSG{window, message, wParam, lParam});
    return true;
}

void PostQuitMessage(int exitCode) {
    SQueueState& queue = Queue();
    queue.isQuitPosted = true;
    queue.exitCode = exitCode;
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

void DropWindowMessages(HWND window) {
    std::deque<MSG>& messages = Queue().messages;
    std::erase_if(messages, [&](const MSG& message) { return message.hwnd == window; });
}

void DeliverPendingMessages(HWND window) {
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    std::deque<MSG> fresh;
    // Not SDL_PollEvent, as in FillQueue: it would stop at the end of a read cycle begun earlier
    // and leave the events of showing behind it.
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        TranslateEvent(event, fresh);
    std::deque<MSG> now;
    for (const MSG& message : fresh)
        (message.hwnd == window ? now : Queue().messages).push_back(message);
    for (const MSG& message : now)
        DispatchMessageA(&message);
}

int GetQuitSignal() {
    return s_quitSignal;
}

void WatchQuitSignals() {
    if (s_isWatchingSignals)
        return;
    s_isWatchingSignals = true;
    s_quitSignal = 0;
    s_isQuitSignalReported = false;
    for (std::size_t i = 0; i < std::size(QUIT_SIGNALS); ++i) {
        sigaction(QUIT_SIGNALS[i], nullptr, &s_previousActions[i]);
        // A signal the program was started to ignore (nohup) stays ignored.
        if (s_previousActions[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        // A second signal ends the program at once, should the shut-down hang.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        sigaction(QUIT_SIGNALS[i], &action, nullptr);
    }
}

void UnwatchQuitSignals() {
    if (!s_isWatchingSignals)
        return;
    s_isWatchingSignals = false;
    for (std::size_t i = 0; i < std::size(QUIT_SIGNALS); ++i)
        sigaction(QUIT_SIGNALS[i], &s_previousActions[i], nullptr);
}
