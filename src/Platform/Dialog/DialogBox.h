#pragma once
#include "Platform/Dialog/DialogTypes.h"

// Modal dialogs from templates, shaped like the Win32 dialog calls. A dialog is made by the
// current dialog host (Platform/Dialog/DialogHost.h): GTK windows by default, or a recording
// host in tests. Main thread only.

// Makes the dialog and its controls, calls the procedure with WM_INITDIALOG (lParam the
// initialisation value), shows the dialog and runs its modal loop: the procedure gets WM_COMMAND
// for clicks and list choices and WM_CLOSE for the close request, until it calls EndDialog.
// A parent dialog takes no input meanwhile. When the loop ends the dialog's windows are
// destroyed and the window system's pending events are handled before this returns. The result
// given to EndDialog; -1 (the procedure never called) when the dialog cannot be made, such as
// when there is no display.
INT_PTR DialogBoxIndirectParamA(const SDialogTemplate* dialogTemplate, HWND parent, DLGPROC procedure,
                                LPARAM initParam);

// Ends the dialog's modal loop with the result once the procedure returns. FALSE for an unknown
// dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);

// The control with the id; null when the dialog has none.
HWND GetDlgItem(HWND dialog, int id);

// A message to a control (the BM_, CB_ and TBM_ messages above) or to a dialog (its procedure).
// 0 for unknown windows and for messages the control does not take (CB_ERR from lists).
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

// A disabled control takes no clicks or choices. EnableWindow returns TRUE when the window was
// disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);

// A dialog's title or a control's label.
BOOL SetWindowTextA(HWND window, const char* text);
// Copies at most size - 1 characters and a terminating zero; the number copied.
int GetWindowTextA(HWND window, char* text, int size);

// A dialog's outer rectangle in screen pixels, or a control's in screen pixels (relative to
// the dialog's top-left corner plus the dialog's position).
BOOL GetWindowRect(HWND window, RECT* rect);
// The client area: left and top 0, right and bottom the width and height in pixels.
BOOL GetClientRect(HWND window, RECT* rect);
// Moves a dialog to a screen position with an outer size; the size of a dialog made from a
// template is kept when width or height is not positive.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);

// SM_CXSCREEN, SM_CYSCREEN: the primary display's size in pixels, as the dialog host knows it;
// 0 when there is no display.
int GetSystemMetrics(int index);

// Dialog units to pixels (see SDialogItem), applied to each edge.
void MapDialogRect(RECT* rect);

// What the user does to an open dialog, as the dialog host reports it; tests drive dialogs with
// these. Each is ignored (false) for an unknown dialog or control and for a disabled control.
// A click on a push button or check box (a check box first toggles): WM_COMMAND (BN_CLICKED, id).
bool DialogUserClick(HWND dialog, int id);
// Choosing an item of a drop-down list: the selection, then WM_COMMAND (CBN_SELCHANGE, id).
bool DialogUserChoose(HWND dialog, int id, int index);
// Dragging a trackbar: its position, clamped to the range; the procedure reads it when it wants.
bool DialogUserSlide(HWND dialog, int id, int position);
// The close box: WM_CLOSE; when the procedure leaves it unhandled, WM_COMMAND (IDCANCEL), as
// the system's default dialog handling does.
bool DialogUserClose(HWND dialog);
// The Escape key: WM_COMMAND (IDCANCEL).
bool DialogUserCancel(HWND dialog);
