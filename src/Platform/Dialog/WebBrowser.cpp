/*
 * Makes the web view for a window: only a black-frame dialog control found by FindControlRecord
 * qualifies, and that control's dialog host builds the view.
 */
#include "Platform/Dialog/WebBrowser.h"

#include "Platform/Dialog/DialogHost.h"
#include "Platform/Dialog/DialogRecords.h"

std::unique_ptr<CWebBrowser> CWebBrowser::Create(HWND host) {
    SControlRecord* control = FindControlRecord(host);
    if (!control || control->kind != EDialogControl::BLACK_FRAME)
        return nullptr;
    return control->dialog->host->CreateBrowser(*control);
}
