/*
 * Checks how the window layer turns SDL events into Windows-style MSG records for its windows.
 * Helpers push SDL events aimed at a window through its SDL id, and the WindowFixture's Drain
 * reads the results back. PeekMessageA, DispatchMessageA and Dispatched show removal and delivery
 * to a window's procedure. The tests cover window, text and key events, a quit message that
 * overtakes everything queued, termination signals turned into one WM_DESTROY per window, and
 * events for windows that do not exist.
 */
#include "Platform/Window/MessageQueue.h"

#include <signal.h>

#include <cstring>
#include <functional>
#include <string>

#include "WindowTestSupport.h"

namespace {

using windowtest::Dispatched;
using windowtest::ToSdl;

class MessageQueue : public windowtest::WindowFixture {};

// data1 and data2 carry the width and height for the resize and size-change events.
void PushWindowEvent(HWND window, Uint8 kind, Sint32 data1 = 0, Sint32 data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(ToSdl(window));
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void PushText(HWND window, const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(ToSdl(window));
    // Copying at most one byte less than the buffer leaves its last byte at the zero from value
    // initialisation, so the text is always terminated.
    std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// A text event whose buffer is full, with no terminating zero.
void PushFullText(HWND window) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(ToSdl(window));
    // Every byte, the last included, is set, so the translation must stop at the buffer's size
    // instead of at a zero; the case expects exactly sizeof(text) characters.
    std::memset(event.text.text, 'a', sizeof(event.text.text));
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// A nonzero repeat marks a key held down; modifiers let a case press Alt with the key.
void PushKey(HWND window, SDL_Keycode key, Uint16 modifiers = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(ToSdl(window));
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void PushButton(HWND window) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.windowID = SDL_GetWindowID(ToSdl(window));
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void PushQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

std::string Describe(const std::vector<MSG>& messages) {
    std::string text;
    for (const MSG& m : messages)
        text += std::to_string(m.message) + ":" + std::to_string(m.wParam) + ":" + std::to_string(m.lParam) + " ";
    return text;
}

TEST_F(MessageQueue, TranslatesWindowSystemEvents) {
    struct SWant {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // MAKELPARAM packs the width into the low 16 bits and the height into the high 16 bits,
    // matching the size each case's window is made with.
    const LPARAM size640 = MAKELPARAM(640, 480);
    const struct {
        const char* name;
        std::function<void(HWND)> push;
        std::vector<SWant> want;
    } cases[] = {
        {"close request", [](HWND w) { PushWindowEvent(w, SDL_WINDOWEVENT_CLOSE); }, {{WM_CLOSE, 0, 0}}},
        {"program quit request", [](HWND) { PushQuit(); }, {{WM_DESTROY, 0, 0}}},
        {"minimise, hide, restore, show: one message per change",
         [](HWND w) {
             // While minimised, hiding and showing add no message of their own; the restore
             // reports the window's 640 by 480.
             PushWindowEvent(w, SDL_WINDOWEVENT_MINIMIZED);
             PushWindowEvent(w, SDL_WINDOWEVENT_HIDDEN);
             PushWindowEvent(w, SDL_WINDOWEVENT_SHOWN);
             PushWindowEvent(w, SDL_WINDOWEVENT_RESTORED);
         },
         {{WM_SIZE, SIZE_MINIMIZED, 0}, {WM_SIZE, SIZE_RESTORED, size640}}},
        {"hidden by another window", [](HWND w) { PushWindowEvent(w, SDL_WINDOWEVENT_HIDDEN); },
         {{WM_SIZE, SIZE_MAXHIDE, 0}}},
        {"resize reported once, maximise",
         [](HWND w) {
             // The resize and the size change that follows it make one WM_SIZE; maximise then
             // carries 640 by 480, the size the window was made with, not the pushed 800 by 600.
             PushWindowEvent(w, SDL_WINDOWEVENT_RESIZED, 800, 600);
             PushWindowEvent(w, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
             PushWindowEvent(w, SDL_WINDOWEVENT_MAXIMIZED);
         },
         {{WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)}, {WM_SIZE, SIZE_MAXIMIZED, size640}}},
        {"a size change while minimised waits for the restore",
         [](HWND w) {
             PushWindowEvent(w, SDL_WINDOWEVENT_MINIMIZED);
             // No message comes yet: only the minimise is expected from this pair.
             PushWindowEvent(w, SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768);
         },
         {{WM_SIZE, SIZE_MINIMIZED, 0}}},
        {"plain activation and deactivation",
         [](HWND w) {
             PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED);
             PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST);
         },
         {{WM_ACTIVATE, WA_ACTIVE, 0}, {WM_ACTIVATE, WA_INACTIVE, 0}}},
        {"activation by a click",
         [](HWND w) {
             PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED);
             // A button press right after focus gain turns the activation into WA_CLICKACTIVE and
             // makes no message of its own.
             PushButton(w);
         },
         {{WM_ACTIVATE, WA_CLICKACTIVE, 0}}},
        {"activation while minimised",
         [](HWND w) {
             PushWindowEvent(w, SDL_WINDOWEVENT_MINIMIZED);
             // MAKEWPARAM puts 1 in the high word, the flag telling that the activated window is
             // minimised.
             PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED);
         },
         {{WM_SIZE, SIZE_MINIMIZED, 0}, {WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0}}},
        {"pointer enters", [](HWND w) { PushWindowEvent(w, SDL_WINDOWEVENT_ENTER); },
         {{WM_SETCURSOR, 0, 0}}},
        {"text: ASCII and Latin-1 kept, other characters and broken bytes dropped",
         [](HWND w) { PushText(w, "a\xC3\xA9\xE2\x82\xAC\xFFZ"); },
         {{WM_CHAR, 'a', 1}, {WM_CHAR, 0xE9, 1}, {WM_CHAR, 'Z', 1}}},
        {"text filling the whole buffer", [](HWND w) { PushFullText(w); },
         std::vector<SWant>(sizeof(SDL_TextInputEvent::text), SWant{WM_CHAR, 'a', 1})},
        {"control keys, also repeated",
         [](HWND w) {
             // Backspace, tab, return and keypad enter become characters 8, 9, 13 and 13; the
             // repeated escape still gives 27.
             PushKey(w, SDLK_BACKSPACE);
             PushKey(w, SDLK_TAB);
             PushKey(w, SDLK_RETURN);
             PushKey(w, SDLK_KP_ENTER);
             PushKey(w, SDLK_ESCAPE, KMOD_NONE, 1);
         },
         {{WM_CHAR, 8, 1}, {WM_CHAR, 9, 1}, {WM_CHAR, 13, 1}, {WM_CHAR, 13, 1}, {WM_CHAR, 27, 1}}},
        {"other keys and Alt combinations make no character",
         [](HWND w) {
             // A letter key gives no character from its key event, and Alt with return gives none
             // either.
             PushKey(w, SDLK_a);
             PushKey(w, SDLK_RETURN, KMOD_LALT);
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = MakeWindow(640, 480);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        // Clears what creating the window queued, so only the pushed events are compared.
        Drain();
        c.push(window);
        const std::vector<MSG> got = Drain();
        ASSERT_EQ(got.size(), c.want.size()) << Describe(got);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].hwnd, window);
            EXPECT_EQ(got[i].message, c.want[i].message) << i;
            if (got[i].message != WM_SETCURSOR) {   // its wParam is the window system's handle
                EXPECT_EQ(got[i].wParam, c.want[i].wParam) << i;
            }
            EXPECT_EQ(got[i].lParam, c.want[i].lParam) << i;
        }
        // The window is destroyed here and dropped from the fixture's list, so every case starts
        // with only its own window.
        DestroySysWindow(window);
        m_windows.clear();
    }
}

// A quit posted by the procedure comes before anything still waiting, so no later input (a
// restore after a close, say) is dispatched once the game has asked to end.
TEST_F(MessageQueue, QuitComesFirstAndOnlyOnce) {
    HWND window = MakeWindow(64, 64);
    ASSERT_NE(window, nullptr);
    Drain();
    // These are queued in this order: a posted character, an SDL restore, then the quit with exit
    // code 3.
    ASSERT_TRUE(PostMessageA(window, WM_CHAR, 'q', 1));
    PushWindowEvent(window, SDL_WINDOWEVENT_RESTORED);
    PostQuitMessage(3);

    MSG message{};
    // A peek without removal already sees WM_QUIT, though it was posted last.
    ASSERT_TRUE(PeekMessageA(&message, false));
    EXPECT_EQ(message.message, WM_QUIT);
    ASSERT_TRUE(PeekMessageA(&message, true));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    // Dispatching the quit reaches no procedure and returns 0, as the empty Dispatched list
    // confirms below.
    EXPECT_EQ(DispatchMessageA(&message), 0);

    // The rest keep their order, and no second WM_QUIT follows.
    const std::vector<MSG> rest = Drain();
    ASSERT_EQ(rest.size(), 2u) << Describe(rest);
    EXPECT_EQ(rest[0].message, WM_CHAR);
    EXPECT_EQ(rest[1].message, WM_SIZE);
    EXPECT_TRUE(Dispatched().empty());
}

// SIGTERM or SIGINT while a window is open asks every window to quit, once, instead of ending the
// process; the queue tells the signal. With the last window the program's own handling is back.
TEST_F(MessageQueue, ATerminationSignalAsksEveryWindowToQuitOnce) {
    struct sigaction before = {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &before), 0);
    // Requiring the default handler first lets the last check show that the default came back once
    // the windows were gone.
    ASSERT_EQ(before.sa_handler, SIG_DFL);
    HWND first = MakeWindow(64, 64);
    HWND second = MakeWindow(32, 32);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Drain();
    EXPECT_EQ(GetQuitSignal(), 0);

    // raise runs the handler before returning, so the requests are already queued for the next
    // Drain, windows in order of creation.
    ASSERT_EQ(raise(SIGTERM), 0);
    const std::vector<MSG> messages = Drain();
    ASSERT_EQ(messages.size(), 2u) << Describe(messages);
    EXPECT_EQ(messages[0].hwnd, first);
    EXPECT_EQ(messages[1].hwnd, second);
    for (const MSG& message : messages)
        EXPECT_EQ(message.message, WM_DESTROY);
    EXPECT_EQ(GetQuitSignal(), SIGTERM);
    // A second drain is empty: one signal asks each window once.
    EXPECT_TRUE(Drain().empty());

    // Destroying every window, the last included, gives SIGTERM its earlier handling back.
    for (HWND window : m_windows)
        DestroySysWindow(window);
    m_windows.clear();
    struct sigaction after = {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
}

TEST_F(MessageQueue, DispatchReachesTheWindowsProcedure) {
    HWND window = MakeWindow(64, 64);
    ASSERT_NE(window, nullptr);
    Drain();
    PushText(window, "k");
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, false));
    ASSERT_TRUE(PeekMessageA(&message, true)) << "a peek without removal leaves the message";
    // Dispatch runs the window's procedure, which is recorded in Dispatched.
    DispatchMessageA(&message);
    ASSERT_EQ(Dispatched().size(), 1u);
    EXPECT_EQ(Dispatched()[0].hwnd, window);
    EXPECT_EQ(Dispatched()[0].message, WM_CHAR);
    EXPECT_EQ(Dispatched()[0].wParam, static_cast<WPARAM>('k'));
    // The second peek removed the message, so nothing is left.
    EXPECT_FALSE(PeekMessageA(&message, true));
}

TEST_F(MessageQueue, EventsOfUnknownWindowsMakeNoMessage) {
    HWND window = MakeWindow(64, 64);
    ASSERT_NE(window, nullptr);
    Drain();
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    // An id 1000 past this window's belongs to no window, and the text event below names window 0;
    // neither makes a message.
    event.window.windowID = SDL_GetWindowID(ToSdl(window)) + 1000;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    event = SDL_Event{};
    event.type = SDL_TEXTINPUT;
    std::strcpy(event.text.text, "x");
    event.text.windowID = 0;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    EXPECT_TRUE(Drain().empty());
    // Posting to a null window is refused.
    EXPECT_FALSE(PostMessageA(nullptr, WM_CHAR, 'x', 1));
}

}
