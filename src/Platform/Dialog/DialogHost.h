#pragma once
#include <memory>

#include "Platform/Dialog/DialogTypes.h"

struct SDialogRecord;
struct SControlRecord;
class CWebBrowser;

// What shows dialogs: makes the windows of a dialog record, runs its modal loop and mirrors the
// record's state into them. The dialog functions keep each dialog's state (texts, checks, list
// items, positions) in its record and tell the host what changed; the host reports the user's
// actions through the DialogUser functions of Platform/Dialog/DialogBox.h.
class CDialogHost {
public:
    virtual ~CDialogHost() = default;

    // Makes the dialog's windows, hidden; false when it cannot (no display).
    virtual bool Create(SDialogRecord& dialog) = 0;
    // Shows the dialog and handles events until dialog.hasEnded is set.
    virtual void RunModal(SDialogRecord& dialog) = 0;
    // Destroys the windows and handles what the window system still has pending for them.
    virtual void Destroy(SDialogRecord& dialog) = 0;
    // The dialog's title or position changed.
    virtual void UpdateDialog(SDialogRecord& dialog) = 0;
    // A control's state changed.
    virtual void UpdateControl(SControlRecord& control) = 0;
    // The primary display's size; false when there is no display.
    virtual bool GetScreenSize(int* width, int* height) = 0;
    // A web view inside the control; null when none can be made.
    virtual std::unique_ptr<CWebBrowser> CreateBrowser(SControlRecord& control) = 0;
};

// The host that shows dialogs from now on; null restores the GTK host. The caller keeps
// ownership and must restore the previous host before destroying its own.
void SetDialogHost(CDialogHost* host);
CDialogHost* GetDialogHost();
