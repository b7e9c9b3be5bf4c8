#include "Platform/Dialog/GtkWebBrowser.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "Platform/System/DataFile.h"
#include "Platform/System/PathResolver.h"

namespace {

// A scheme of two or more characters before the colon, so that a drive letter is no scheme.
bool HasScheme(const std::string& address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string::npos || colon < 2 || !g_ascii_isalpha(address[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = address[i];
        if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// No error page: a page that cannot be loaded leaves the view empty.
gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
    std::fprintf(stderr, "Dialog: web view: %s: %s\n", uri ? uri : "", error ? error->message : "load failed");
    return TRUE;
}

void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
    std::fprintf(stderr, "Dialog: web view: the web process ended (%d)\n", static_cast<int>(reason));
}

// A data path as the player's system writes it: '/' between its parts.
std::string ShownPath(std::string path) {
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

void HandlePendingEvents() {
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

}

CGtkWebBrowser::CGtkWebBrowser(GtkWidget* container) {
    m_view = webkit_web_view_new();
    g_object_ref_sink(m_view);
    g_signal_connect(m_view, "destroy", G_CALLBACK(OnDestroy), this);
    g_signal_connect(m_view, "load-failed", G_CALLBACK(OnLoadFailed), nullptr);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), nullptr);
    gtk_container_add(GTK_CONTAINER(container), m_view);
    gtk_widget_show(m_view);
}

CGtkWebBrowser::~CGtkWebBrowser() { Close(); }

void CGtkWebBrowser::OnDestroy(GtkWidget*, void* self) {
    static_cast<CGtkWebBrowser*>(self)->m_isDestroyed = true;
}

void CGtkWebBrowser::SetBounds(int left, int top, int width, int height) {
    if (!m_view || m_isDestroyed)
        return;
    gtk_widget_set_margin_start(m_view, left);
    gtk_widget_set_margin_top(m_view, top);
    gtk_widget_set_size_request(m_view, width, height);
}

void CGtkWebBrowser::Navigate(const std::string& address) {
    if (!m_view || m_isDestroyed)
        return;
    const std::string uri = ToUri(address);
    if (uri.empty()) {
        // What stands where the page should be, from a look at the path (a fifo holds nothing up).
        const NonFileKind kind = address.empty() ? NonFileKind::NONE : NonFileKindAt(ResolveReadPath(address));
        if (kind != NonFileKind::NONE)
            std::fprintf(stderr, "Dialog: web view: %s is %s, not a file\n", ShownPath(address).c_str(),
                         NonFileKindWords(kind));
        else
            std::fprintf(stderr, "Dialog: web view: %s: no such page\n", ShownPath(address).c_str());
        return;
    }
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(m_view), uri.c_str());
}

void CGtkWebBrowser::Close() {
    if (!m_view)
        return;
    g_signal_handlers_disconnect_by_data(m_view, this);
    if (!m_isDestroyed) {
        webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(m_view));
        gtk_widget_destroy(m_view);
    }
    g_object_unref(m_view);
    m_view = nullptr;
    // Lets the view's web process be told to end now rather than at the next event.
    HandlePendingEvents();
}

std::string CGtkWebBrowser::ToUri(const std::string& address) {
    if (HasScheme(address))
        return address;
    std::error_code error;
    const std::filesystem::path file = ResolveReadPath(address);
    // A local page is a data file and follows their rule: a fifo or a device there is told in one
    // line and taken as missing, as it is wherever the game reads one.
    if (address.empty() || !CanOpenDataFile("Dialog", file.string()))
        return {};
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (error)
        return {};
    gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr);
    if (!uri)
        return {};
    std::string result = uri;
    g_free(uri);
    return result;
}
