/*
 * Emulates the Win32 modal dialog calls over in-memory records. DialogBoxIndirectParamA builds an
 * SDialogRecord and its SControlRecords from a template, registers it in the open-dialog list, and
 * wraps the host's Create, RunModal and Destroy around the procedure's WM_INITDIALOG. Window
 * handles are resolved back to records by scanning that list, so these calls work only while their
 * dialog is open. Control messages change the record and then ask the host to redraw through
 * UpdateControl. The DialogUser* functions stand for user input: they refuse ended, disabled or
 * wrong-kind targets and report changes to the procedure as WM_COMMAND.
 */
#include "Platform/Dialog/DialogBox.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Platform/Dialog/DialogHost.h"
#include "Platform/Dialog/DialogRecords.h"

namespace {

// Open dialogs, innermost last.
std::vector<SDialogRecord*>& OpenDialogs() {
    // Only DialogBoxIndirectParamA adds and removes entries; every handle lookup scans this list,
    // so handles of closed dialogs and their controls resolve to nothing.
    static std::vector<SDialogRecord*> dialogs;
    return dialogs;
}

// Win32's MulDiv: value * numerator / denominator rounded half away from zero.
LONG MulDiv(LONG value, LONG numerator, LONG denominator) {
    // The 64-bit product keeps value * numerator from overflowing LONG. Example: 5*6/4 is (30+2)/4
    // = 8, so 7.5 rounds up; -5 gives (-30-2)/4 = -8.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<LONG>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// Redraws through the host only when the control belongs to a dialog that has one.
void UpdateControl(SControlRecord& control) {
    if (control.dialog && control.dialog->host)
        control.dialog->host->UpdateControl(control);
}

// Needs rangeMin <= rangeMax, which TBM_SETRANGE keeps.
int Clamp(const SControlRecord& control, LPARAM position) {
    return static_cast<int>(std::clamp<LPARAM>(position, control.rangeMin, control.rangeMax));
}

// WPARAM is unsigned, so an index of -1 wraps to the largest value and fails as well.
bool IsValidItem(const SControlRecord& control, WPARAM index) {
    return index < control.items.size();
}

LRESULT ListMessage(SControlRecord& control, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case CB_ADDSTRING:
        // Appends without sorting; a null string becomes an empty item with data 0, and the new
        // index is returned.
        control.items.push_back({lParam ? reinterpret_cast<const char*>(lParam) : "", 0});
        UpdateControl(control);
        return static_cast<LRESULT>(control.items.size() - 1);
    case CB_GETCOUNT:
        return static_cast<LRESULT>(control.items.size());
    case CB_GETCURSEL:
        return control.selection < 0 ? CB_ERR : control.selection;
    case CB_SETCURSEL:
        // An index past the end, or -1, clears the selection.
        control.selection = IsValidItem(control, wParam) ? static_cast<int>(wParam) : -1;
        UpdateControl(control);
        return control.selection < 0 ? CB_ERR : control.selection;
    case CB_GETITEMDATA:
        return IsValidItem(control, wParam) ? control.items[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
        if (!IsValidItem(control, wParam))
            return CB_ERR;
        control.items[wParam].data = lParam;
        return TRUE;
    case CB_GETLBTEXTLEN:
        return IsValidItem(control, wParam) ? static_cast<LRESULT>(control.items[wParam].text.size()) : CB_ERR;
    case CB_GETLBTEXT: {
        if (!IsValidItem(control, wParam) || !lParam)
            return CB_ERR;
        const std::string& text = control.items[wParam].text;
        // Copies the text with its terminator, so the caller's buffer must hold CB_GETLBTEXTLEN
        // plus one bytes.
        std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    case CB_RESETCONTENT:
        control.items.clear();
        control.selection = -1;
        UpdateControl(control);
        return 0;
    default:
        return 0;
    }
}

LRESULT TrackbarMessage(SControlRecord& control, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case TBM_GETPOS:
        return control.position;
    case TBM_GETRANGEMIN:
        return control.rangeMin;
    case TBM_GETRANGEMAX:
        return control.rangeMax;
    case TBM_SETPOS:
        control.position = Clamp(control, lParam);
        UpdateControl(control);
        return 0;
    case TBM_SETRANGE: {
        // The low word is the minimum and the high word the maximum, each read as signed 16-bit.
        // Example: low word 10 and high word 5 give the range 10..10, since a maximum below the
        // minimum is raised to it.
        const int low = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        const int high = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
        control.rangeMin = low;
        control.rangeMax = std::max(low, high);
        control.position = Clamp(control, control.position);
        UpdateControl(control);
        return 0;
    }
    case TBM_SETTICFREQ:
        control.ticFrequency = std::max(1, static_cast<int>(wParam));
        UpdateControl(control);
        return 0;
    case TBM_SETPAGESIZE:
        return std::exchange(control.pageSize, static_cast<int>(lParam));
    case TBM_GETPAGESIZE:
        return control.pageSize;
    case TBM_SETLINESIZE:
        return std::exchange(control.lineSize, static_cast<int>(lParam));
    case TBM_GETLINESIZE:
        return control.lineSize;
    default:
        return 0;
    }
}

// Only check boxes keep a check state; push buttons answer 0 to every message.
LRESULT ButtonMessage(SControlRecord& control, UINT message, WPARAM wParam) {
    if (control.kind != EDialogControl::CHECK_BOX)
        return 0;
    if (message == BM_GETCHECK)
        return control.check;
    if (message == BM_SETCHECK) {
        // Any value other than BST_CHECKED clears the check.
        control.check = wParam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
        UpdateControl(control);
    }
    return 0;
}

// The dialog a user action may reach: open and still running its loop.
SDialogRecord* FindLiveDialog(HWND dialog) {
    // A dialog disabled because a nested modal dialog runs over it, or one that has called
    // EndDialog, takes no user input.
    SDialogRecord* record = FindDialogRecord(dialog);
    return record && !record->hasEnded && record->isEnabled ? record : nullptr;
}

// Also requires the control to be enabled and of the expected kind, so a slide aimed at a list is
// refused.
SControlRecord* FindUsableControl(HWND dialog, int id, EDialogControl kind) {
    SDialogRecord* record = FindLiveDialog(dialog);
    SControlRecord* control = record ? FindControlRecord(*record, id) : nullptr;
    if (!control || !control->isEnabled || control->kind != kind)
        return nullptr;
    return control;
}

// The command carries the id in the low word and the notification code in the high word; lParam is
// the control's handle, or 0 when no control has that id, as for IDCANCEL with no Cancel button.
LRESULT SendCommand(SDialogRecord& dialog, int id, WORD code) {
    SControlRecord* control = FindControlRecord(dialog, id);
    const LPARAM handle = control ? reinterpret_cast<LPARAM>(ToControlHandle(control)) : 0;
    return dialog.procedure(ToDialogHandle(&dialog), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code), handle);
}

}

SDialogRecord* FindDialogRecord(HWND dialog) {
    for (SDialogRecord* record : OpenDialogs())
        if (dialog && ToDialogHandle(record) == dialog)
            return record;
    return nullptr;
}

SControlRecord* FindControlRecord(HWND control) {
    if (!control)
        return nullptr;
    // Searches the controls of every open dialog, not just the innermost.
    for (SDialogRecord* record : OpenDialogs())
        for (const std::unique_ptr<SControlRecord>& item : record->controls)
            if (ToControlHandle(item.get()) == control)
                return item.get();
    return nullptr;
}

SControlRecord* FindControlRecord(SDialogRecord& dialog, int id) {
    // Id -1 never matches, so items sharing it can be reached only by handle; with duplicate ids
    // the first in template order wins.
    for (const std::unique_ptr<SControlRecord>& control : dialog.controls)
        if (control->id == id && id != -1)
            return control.get();
    return nullptr;
}

void MapDialogRect(RECT* rect) {
    if (!rect)
        return;
    // Dialog units to pixels with fixed factors of 6/4 across and 13/8 down. Example: a 200×100
    // template becomes 300×163 (162.5 rounded up).
    rect->left = MulDiv(rect->left, 6, 4);
    rect->right = MulDiv(rect->right, 6, 4);
    rect->top = MulDiv(rect->top, 13, 8);
    rect->bottom = MulDiv(rect->bottom, 13, 8);
}

INT_PTR DialogBoxIndirectParamA(const SDialogTemplate* dialogTemplate, HWND parent, DLGPROC procedure,
                                LPARAM initParam) {
    // Returns -1 for a missing template or procedure, and also when the host cannot create the
    // dialog.
    if (!dialogTemplate || !procedure)
        return -1;
    auto dialog = std::make_unique<SDialogRecord>();
    dialog->dialogTemplate = dialogTemplate;
    dialog->parent = parent;
    dialog->procedure = procedure;
    dialog->host = GetDialogHost();
    dialog->title = dialogTemplate->title ? dialogTemplate->title : "";
    dialog->rect = {0, 0, dialogTemplate->width, dialogTemplate->height};
    MapDialogRect(&dialog->rect);
    for (const SDialogItem& item : dialogTemplate->items) {
        auto control = std::make_unique<SControlRecord>();
        control->dialog = dialog.get();
        control->id = item.id;
        control->kind = item.kind;
        control->style = item.style;
        control->text = item.text ? item.text : "";
        control->rect = {item.x, item.y, item.x + item.width, item.y + item.height};
        MapDialogRect(&control->rect);
        control->isEnabled = (item.style & DCS_DISABLED) == 0;
        dialog->controls.push_back(std::move(control));
    }

    SDialogRecord* record = dialog.get();
    // Registered before host Create and WM_INITDIALOG so the handles they receive already resolve.
    OpenDialogs().push_back(record);
    // The parent takes no input while this dialog runs, as with any modal dialog.
    SDialogRecord* parentRecord = FindDialogRecord(parent);
    // Only a parent that is an open, enabled dialog is disabled, and only that one is re-enabled
    // afterwards, so a parent the caller had disabled stays disabled.
    const bool wasParentEnabled = parentRecord && parentRecord->isEnabled;
    INT_PTR result = -1;
    if (record->host->Create(*record)) {
        if (wasParentEnabled)
            parentRecord->isEnabled = false;
        procedure(ToDialogHandle(record), WM_INITDIALOG, 0, initParam);
        // A procedure that calls EndDialog during WM_INITDIALOG skips the modal loop entirely.
        if (!record->hasEnded)
            record->host->RunModal(*record);
        record->host->Destroy(*record);
        if (wasParentEnabled)
            parentRecord->isEnabled = true;
        result = record->result;
    }
    // Removed whether or not the host created the dialog; the record is freed when this function
    // returns, so its handles stop resolving.
    OpenDialogs().erase(std::find(OpenDialogs().begin(), OpenDialogs().end(), record));
    return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    SDialogRecord* record = FindDialogRecord(dialog);
    if (!record)
        return FALSE;
    // Only marks the record: the result reaches the caller when DialogBoxIndirectParamA returns.
    record->hasEnded = true;
    record->result = result;
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
    SDialogRecord* record = FindDialogRecord(dialog);
    SControlRecord* control = record ? FindControlRecord(*record, id) : nullptr;
    return control ? ToControlHandle(control) : nullptr;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A message to a dialog handle goes straight to its procedure; control messages are handled
    // here by kind, and unknown handles or messages answer 0.
    if (SDialogRecord* dialog = FindDialogRecord(window))
        return dialog->procedure(window, message, wParam, lParam);
    SControlRecord* control = FindControlRecord(window);
    if (!control)
        return 0;
    switch (control->kind) {
    case EDialogControl::DROP_DOWN_LIST:
        return ListMessage(*control, message, wParam, lParam);
    case EDialogControl::TRACKBAR:
        return TrackbarMessage(*control, message, wParam, lParam);
    case EDialogControl::CHECK_BOX:
    case EDialogControl::PUSH_BUTTON:
    case EDialogControl::DEFAULT_BUTTON:
        return ButtonMessage(*control, message, wParam);
    default:
        return 0;
    }
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return FALSE;
    SendMessageA(control, BM_SETCHECK, check, 0);
    return TRUE;
}

// Reads as 0 when there is no such control or it is not a check box.
UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL EnableWindow(HWND window, BOOL enable) {
    if (SDialogRecord* dialog = FindDialogRecord(window)) {
        // Returns whether the window was disabled before; a control's change is sent to the host,
        // a dialog's is not.
        const BOOL wasDisabled = !dialog->isEnabled;
        dialog->isEnabled = enable != FALSE;
        return wasDisabled;
    }
    SControlRecord* control = FindControlRecord(window);
    if (!control)
        return FALSE;
    const BOOL wasDisabled = !control->isEnabled;
    control->isEnabled = enable != FALSE;
    UpdateControl(*control);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
    if (SDialogRecord* dialog = FindDialogRecord(window))
        return dialog->isEnabled;
    SControlRecord* control = FindControlRecord(window);
    return control && control->isEnabled;
}

BOOL SetWindowTextA(HWND window, const char* text) {
    if (SDialogRecord* dialog = FindDialogRecord(window)) {
        dialog->title = text ? text : "";
        dialog->host->UpdateDialog(*dialog);
        return TRUE;
    }
    SControlRecord* control = FindControlRecord(window);
    if (!control)
        return FALSE;
    control->text = text ? text : "";
    UpdateControl(*control);
    return TRUE;
}

int GetWindowTextA(HWND window, char* text, int size) {
    const std::string* source = nullptr;
    if (SDialogRecord* dialog = FindDialogRecord(window))
        source = &dialog->title;
    else if (SControlRecord* control = FindControlRecord(window))
        source = &control->text;
    if (!text || size <= 0)
        return 0;
    // Copies at most size-1 characters and always terminates. Example: "Volume" with size 4 gives
    // "Vol" and returns 3; an unknown handle gives an empty string.
    const int count = source ? std::min(static_cast<int>(source->size()), size - 1) : 0;
    if (count > 0)
        std::memcpy(text, source->data(), static_cast<std::size_t>(count));
    text[count] = '\0';
    return count;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    if (!rect)
        return FALSE;
    if (SDialogRecord* dialog = FindDialogRecord(window)) {
        *rect = dialog->rect;
        return TRUE;
    }
    SControlRecord* control = FindControlRecord(window);
    if (!control)
        return FALSE;
    // Control rects are kept relative to their dialog, so the dialog's origin is added: a control
    // at (6, 13) in a dialog at (100, 50) reports (106, 63).
    const RECT& origin = control->dialog->rect;
    *rect = {origin.left + control->rect.left, origin.top + control->rect.top, origin.left + control->rect.right,
             origin.top + control->rect.bottom};
    return TRUE;
}

// The window rect's size placed at the origin; no frame is subtracted.
BOOL GetClientRect(HWND window, RECT* rect) {
    RECT outer{};
    if (!GetWindowRect(window, &outer))
        return FALSE;
    *rect = {0, 0, outer.right - outer.left, outer.bottom - outer.top};
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    if (SDialogRecord* dialog = FindDialogRecord(window)) {
        // A non-positive size moves the dialog and keeps its current size.
        if (width <= 0 || height <= 0) {
            width = dialog->rect.right - dialog->rect.left;
            height = dialog->rect.bottom - dialog->rect.top;
        }
        dialog->rect = {x, y, x + width, y + height};
        dialog->host->UpdateDialog(*dialog);
        return TRUE;
    }
    SControlRecord* control = FindControlRecord(window);
    // Controls accept a zero size but refuse a negative one; the repaint flag is ignored.
    if (!control || width < 0 || height < 0)
        return FALSE;
    control->rect = {x, y, x + width, y + height};
    UpdateControl(*control);
    return TRUE;
}

// Only the screen width and height are answered, from the host; any other index, or a host that
// cannot report, gives 0.
int GetSystemMetrics(int index) {
    int width = 0;
    int height = 0;
    if (!GetDialogHost()->GetScreenSize(&width, &height))
        return 0;
    if (index == SM_CXSCREEN)
        return width;
    if (index == SM_CYSCREEN)
        return height;
    return 0;
}

bool DialogUserClick(HWND dialog, int id) {
    SDialogRecord* record = FindLiveDialog(dialog);
    SControlRecord* control = record ? FindControlRecord(*record, id) : nullptr;
    if (!control || !control->isEnabled)
        return false;
    switch (control->kind) {
    case EDialogControl::CHECK_BOX:
        // The check flips before WM_COMMAND so the procedure reads the new state.
        control->check = control->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        UpdateControl(*control);
        break;
    case EDialogControl::PUSH_BUTTON:
    case EDialogControl::DEFAULT_BUTTON:
        break;
    default:
        return false;
    }
    SendCommand(*record, id, BN_CLICKED);
    return true;
}

bool DialogUserChoose(HWND dialog, int id, int index) {
    SControlRecord* control = FindUsableControl(dialog, id, EDialogControl::DROP_DOWN_LIST);
    if (!control || index < 0 || !IsValidItem(*control, static_cast<WPARAM>(index)))
        return false;
    control->selection = index;
    UpdateControl(*control);
    // The selection is set before CBN_SELCHANGE so the procedure's CB_GETCURSEL sees it.
    SendCommand(*control->dialog, id, CBN_SELCHANGE);
    return true;
}

bool DialogUserSlide(HWND dialog, int id, int position) {
    SControlRecord* control = FindUsableControl(dialog, id, EDialogControl::TRACKBAR);
    if (!control)
        return false;
    // Sends no notification; the procedure sees the new position only when it asks with
    // TBM_GETPOS.
    control->position = Clamp(*control, position);
    UpdateControl(*control);
    return true;
}

bool DialogUserClose(HWND dialog) {
    SDialogRecord* record = FindLiveDialog(dialog);
    if (!record)
        return false;
    // When the procedure leaves WM_CLOSE unhandled (returns 0) and has not ended, the close acts
    // as a Cancel click.
    if (!record->procedure(dialog, WM_CLOSE, 0, 0) && !record->hasEnded)
        SendCommand(*record, IDCANCEL, BN_CLICKED);
    return true;
}

bool DialogUserCancel(HWND dialog) {
    SDialogRecord* record = FindLiveDialog(dialog);
    if (!record)
        return false;
    // A disabled Cancel button refuses Escape as well.
    SControlRecord* cancel = FindControlRecord(*record, IDCANCEL);
    if (cancel && !cancel->isEnabled)
        return false;
    // Sent even when there is no Cancel control, with a null control handle.
    SendCommand(*record, IDCANCEL, BN_CLICKED);
    return true;
}
