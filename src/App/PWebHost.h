#pragma once
#include <memory>
#include <string>

#include "App/PComObject.h"

class CWebBrowser;

// The page the launcher's web view shows: a local page the game ships, as a data path, unless
// set to another path or a URI (tests point it at a page of their own). The start-up assigns it
// while reading the links file.
extern const char* const DEFAULT_WEB_VIEW_URL;
extern std::string g_webViewUrl;

// Hosts the launcher's web view in a dialog control: the view fills the control's client area
// and shows g_webViewUrl. Lives until its own count drops to 0 (see CPComObject).
class CPWebHost : public CPComObject {
public:
    CPWebHost();
    ~CPWebHost() override;

    // Makes the web view in the window (the launcher's frame), sized to the window's client area
    // with its top-left corner at the window's origin, and starts loading g_webViewUrl. A view
    // made before is closed first. With no window, or where no view can be made, nothing is
    // shown; nothing is reported.
    void Embed(HWND window);

    // 2: closes the view as CloseBrowser does and posts the quit message; 1: Embed with no window
    // (the view goes); both give 1. Any other code gives 0. The further arguments are ignored.
    LRESULT OnCommand(int code, WPARAM first, LPARAM second) override;

    // Closes the view without saving anything and drops it; nothing when there is none.
    void CloseBrowser();
    bool HasBrowser() const { return m_browser != nullptr; }

private:
    HWND m_window = nullptr;
    std::unique_ptr<CWebBrowser> m_browser;
};

// The launcher's host, from the launcher's start until the start-up releases it.
extern CPWebHost* g_webHost;
