#pragma once
// Private to the dialog layer: the state of each open dialog and its controls, which the dialog
// functions keep and the hosts mirror into windows, and the handle conversion. A dialog's handle
// is its record's address; a control's handle is its record's address.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Dialog/DialogTypes.h"

class CDialogHost;
struct SDialogRecord;

struct SControlRecord {
    SDialogRecord* dialog = nullptr;
    int id = -1;
    EDialogControl kind = EDialogControl::STATIC_TEXT;
    DWORD style = 0;
    std::string text;
    RECT rect{};   // pixels within the dialog's client area
    bool isEnabled = true;
    UINT check = BST_UNCHECKED;

    struct SItem {
        std::string text;
        LPARAM data = 0;
    };
    std::vector<SItem> items;
    int selection = -1;   // -1: none

    // A trackbar's range and steps start as the system's do.
    int rangeMin = 0;
    int rangeMax = 100;
    int position = 0;
    int pageSize = 20;
    int lineSize = 1;
    int ticFrequency = 1;

    void* view = nullptr;   // the host's window for the control
};

struct SDialogRecord {
    const SDialogTemplate* dialogTemplate = nullptr;
    HWND parent = nullptr;
    DLGPROC procedure = nullptr;
    CDialogHost* host = nullptr;
    std::string title;
    RECT rect{};   // outer rectangle on the screen, pixels
    bool isEnabled = true;
    std::vector<std::unique_ptr<SControlRecord>> controls;
    bool hasEnded = false;
    INT_PTR result = 0;
    void* view = nullptr;   // the host's window for the dialog
};

inline HWND ToDialogHandle(SDialogRecord* dialog) { return reinterpret_cast<HWND>(dialog); }
inline HWND ToControlHandle(SControlRecord* control) { return reinterpret_cast<HWND>(control); }

// Null unless the handle names an open dialog, or a control of one.
SDialogRecord* FindDialogRecord(HWND dialog);
SControlRecord* FindControlRecord(HWND control);
SControlRecord* FindControlRecord(SDialogRecord& dialog, int id);
