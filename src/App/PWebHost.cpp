/*
 * Holds the launcher's web view: Embed replaces any earlier view with one that fills the window
 * and loads g_webViewUrl, and OnCommand closes the view and posts quit on code 2, or re-embeds
 * with no window on code 1.
 */
#include "App/PWebHost.h"

#include "Platform/Dialog/DialogBox.h"
#include "Platform/Dialog/WebBrowser.h"
#include "Platform/Window/MessageQueue.h"

const char* const DEFAULT_WEB_VIEW_URL = "Data\\Launcher\\index.html";
std::string g_webViewUrl = DEFAULT_WEB_VIEW_URL;
CPWebHost* g_webHost = nullptr;

CPWebHost::CPWebHost() = default;

CPWebHost::~CPWebHost() { CloseBrowser(); }

void CPWebHost::Embed(HWND window) {
    m_window = window;
    // Closed before a new one is made, so two views never share the window.
    CloseBrowser();
    m_browser = CWebBrowser::Create(window);
    if (!m_browser)
        return;
    RECT client{};
    GetClientRect(window, &client);
    m_browser->SetBounds(0, 0, client.right, client.bottom);
    m_browser->Navigate(g_webViewUrl);
}

LRESULT CPWebHost::OnCommand(int code, WPARAM, LPARAM) {
    switch (code) {
    case 2:
        CloseBrowser();
        PostQuitMessage(0);
        return 1;
    case 1:
        Embed(nullptr);
        return 1;
    default:
        return 0;
    }
}

void CPWebHost::CloseBrowser() {
    if (!m_browser)
        return;
    m_browser->Close();
    m_browser.reset();
}
