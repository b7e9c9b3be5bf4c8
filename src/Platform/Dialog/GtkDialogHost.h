#pragma once
#include "Platform/Dialog/DialogHost.h"

// The dialog host of the game: GTK 3 windows with the template's controls placed at their
// pixel positions, a WebKitGTK view for web views. GTK starts on first use, keeping the C
// numeric locale; without a display, dialogs cannot be made and the screen size is unknown.
class CGtkDialogHost : public CDialogHost {
public:
    bool Create(SDialogRecord& dialog) override;
    void RunModal(SDialogRecord& dialog) override;
    void Destroy(SDialogRecord& dialog) override;
    void UpdateDialog(SDialogRecord& dialog) override;
    void UpdateControl(SControlRecord& control) override;
    bool GetScreenSize(int* width, int* height) override;
    std::unique_ptr<CWebBrowser> CreateBrowser(SControlRecord& control) override;
};
