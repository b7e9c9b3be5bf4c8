/*
 * Centres a dialog on the primary display without resizing it.
 */
#include "App/DialogPlacement.h"

#include "Platform/Dialog/DialogBox.h"

void CenterDialogOnScreen(HWND dialog) {
    RECT rect{};
    // When the rectangle cannot be read, the dialog stays where it is.
    if (!GetWindowRect(dialog, &rect))
        return;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    MoveWindow(dialog, left, top, width, height, TRUE);
}
