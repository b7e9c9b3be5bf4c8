#pragma once
#include <memory>
#include <string>

#include "Platform/Window/WindowTypes.h"

// A web view placed inside a dialog control (a black frame), made by the dialog host: WebKitGTK
// under the GTK host. Loading failures are not reported: the view then shows no page.
class CWebBrowser {
public:
    // The view inside the control; null when the window is not a dialog control or no view can
    // be made there.
    static std::unique_ptr<CWebBrowser> Create(HWND host);

    virtual ~CWebBrowser() = default;

    // Position and size within the host control's client area, in pixels.
    virtual void SetBounds(int left, int top, int width, int height) = 0;
    // Starts loading an address: a URI with a scheme ("file:", "http:") as it is, anything else
    // a data path of a local file (backslashes, any letter case). A file that does not exist
    // loads nothing, nor does a fifo or a device there, refused as the data files are.
    virtual void Navigate(const std::string& address) = 0;
    // Stops loading and destroys the view, without saving anything; also fine after the dialog
    // holding it has gone. Nothing else may be called afterwards.
    virtual void Close() = 0;
};
