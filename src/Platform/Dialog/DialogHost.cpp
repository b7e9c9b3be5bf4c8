#include "Platform/Dialog/DialogHost.h"

#include "Platform/Dialog/GtkDialogHost.h"

namespace {

CDialogHost* s_host = nullptr;

}

void SetDialogHost(CDialogHost* host) { s_host = host; }

CDialogHost* GetDialogHost() {
    if (s_host)
        return s_host;
    // Made on first use and kept to the end of the process, as GTK itself is.
    static CGtkDialogHost gtkHost;
    return &gtkHost;
}
