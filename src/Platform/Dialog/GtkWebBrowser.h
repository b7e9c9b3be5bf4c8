#pragma once
// Private to the dialog layer: the WebKitGTK web view of the GTK dialog host.
#include <memory>

#include "Platform/Dialog/WebBrowser.h"

// GTK's own declaration; GTK's headers come after ours, since GLib defines TRUE and FALSE as
// macros that would break the Win32 constants.
typedef struct _GtkWidget GtkWidget;

class CGtkWebBrowser final : public CWebBrowser {
public:
    // A new view filling the container (a GtkEventBox), shown.
    explicit CGtkWebBrowser(GtkWidget* container);
    ~CGtkWebBrowser() override;
    CGtkWebBrowser(const CGtkWebBrowser&) = delete;
    CGtkWebBrowser& operator=(const CGtkWebBrowser&) = delete;

    void SetBounds(int left, int top, int width, int height) override;
    void Navigate(const std::string& address) override;
    void Close() override;

    // The URI of an address as Navigate takes it; empty for a local file that does not exist or
    // does not open by the data-file rule (a fifo or a device there is told under "Dialog").
    static std::string ToUri(const std::string& address);

private:
    static void OnDestroy(GtkWidget* widget, void* self);

    GtkWidget* m_view = nullptr;   // one reference of ours, so the object outlives its dialog
    bool m_isDestroyed = false;    // the dialog holding the view has destroyed it
};
