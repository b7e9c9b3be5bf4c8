#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Dialog/DialogHost.h"

// A dialog host without windows, for tests: dialogs run their procedures against the dialog
// functions' state as usual, and the user's part is played by steps the test queues. Each time a
// dialog's modal loop runs, it takes steps from the front of the queue and runs them on that
// dialog (the innermost one open) until the dialog ends; a step that opens another dialog runs
// its loop on the following steps. A dialog still open when the queue is empty is closed as by
// its close box, and ended with -1 if that does not end it, so no test can hang.
//
// Installs itself as the dialog host on construction and puts the previous host back when it
// goes. Main thread only.
class CDialogRecorder : public CDialogHost {
public:
    using Step = std::function<void(HWND dialog)>;

    // A dialog as its modal loop began (after WM_INITDIALOG).
    struct SShownDialog {
        std::string title;
        RECT rect;   // outer rectangle on the screen
    };

    // A web view made in a dialog control.
    struct SBrowser {
        RECT hostRect{};   // the host control's rectangle on the screen
        RECT bounds{};     // as last set, within the host control
        std::vector<std::string> addresses;   // every address navigated to, in order
        bool isClosed = false;
    };

    CDialogRecorder();
    ~CDialogRecorder() override;
    CDialogRecorder(const CDialogRecorder&) = delete;
    CDialogRecorder& operator=(const CDialogRecorder&) = delete;

    void AddStep(Step step);
    // Common steps: the DialogUser actions of Platform/Dialog/DialogBox.h.
    void Click(int id);
    void Choose(int id, int index);
    void Slide(int id, int position);
    void Close();

    // The screen the dialogs are shown on: 1920 x 1080 unless set.
    void SetScreenSize(int width, int height);
    // false: dialogs cannot be made, as with no display.
    void SetCanShowDialogs(bool canShow) { m_canShow = canShow; }
    // false: no web view can be made.
    void SetCanMakeBrowsers(bool canMake) { m_canMakeBrowsers = canMake; }

    const std::vector<SShownDialog>& ShownDialogs() const { return m_shown; }
    const std::deque<SBrowser>& Browsers() const { return m_browsers; }
    // True when some dialog was still open after the last step.
    bool HasRunOutOfSteps() const { return m_hasRunOut; }
    std::size_t StepsLeft() const { return m_steps.size(); }

    bool Create(SDialogRecord& dialog) override;
    void RunModal(SDialogRecord& dialog) override;
    void Destroy(SDialogRecord& dialog) override;
    void UpdateDialog(SDialogRecord& dialog) override;
    void UpdateControl(SControlRecord& control) override;
    bool GetScreenSize(int* width, int* height) override;
    std::unique_ptr<CWebBrowser> CreateBrowser(SControlRecord& control) override;

private:
    CDialogHost* m_previous = nullptr;
    std::deque<Step> m_steps;
    std::vector<SShownDialog> m_shown;
    std::deque<SBrowser> m_browsers;   // a deque: the views keep pointers to their records
    int m_screenWidth = 1920;
    int m_screenHeight = 1080;
    bool m_canShow = true;
    bool m_canMakeBrowsers = true;
    bool m_hasRunOut = false;
};
