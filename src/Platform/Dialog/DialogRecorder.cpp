/*
 * Plays the test's queued steps as the user of each modal dialog and records what was shown.
 * RunModal takes steps from the front of the queue and runs each on the dialog's handle until the
 * dialog ends, so a step that opens a nested dialog lets that dialog's loop take the following
 * steps. Each web view writes into its own record in the m_browsers deque. The host's window calls
 * do nothing.
 */
#include "Platform/Dialog/DialogRecorder.h"

#include "Platform/Dialog/DialogBox.h"
#include "Platform/Dialog/DialogRecords.h"
#include "Platform/Dialog/WebBrowser.h"

namespace {

class CRecordedBrowser final : public CWebBrowser {
public:
    explicit CRecordedBrowser(CDialogRecorder::SBrowser& record) : m_record(record) {}

    void SetBounds(int left, int top, int width, int height) override {
        // Stored as edges: SetBounds(10, 20, 300, 200) records {10, 20, 310, 220}.
        m_record.bounds = {left, top, left + width, top + height};
    }
    void Navigate(const std::string& address) override { m_record.addresses.push_back(address); }
    void Close() override { m_record.isClosed = true; }

private:
    CDialogRecorder::SBrowser& m_record;
};

}

// Takes the current host before installing itself so the destructor can put it back; recorders
// must therefore end in reverse order of construction.
CDialogRecorder::CDialogRecorder() : m_previous(GetDialogHost()) { SetDialogHost(this); }

CDialogRecorder::~CDialogRecorder() { SetDialogHost(m_previous); }

void CDialogRecorder::AddStep(Step step) { m_steps.push_back(std::move(step)); }

void CDialogRecorder::Click(int id) {
    AddStep([id](HWND dialog) { DialogUserClick(dialog, id); });
}

void CDialogRecorder::Choose(int id, int index) {
    AddStep([id, index](HWND dialog) { DialogUserChoose(dialog, id, index); });
}

void CDialogRecorder::Slide(int id, int position) {
    AddStep([id, position](HWND dialog) { DialogUserSlide(dialog, id, position); });
}

void CDialogRecorder::Close() {
    AddStep([](HWND dialog) { DialogUserClose(dialog); });
}

void CDialogRecorder::SetScreenSize(int width, int height) {
    m_screenWidth = width;
    m_screenHeight = height;
}

bool CDialogRecorder::Create(SDialogRecord&) { return m_canShow; }

void CDialogRecorder::RunModal(SDialogRecord& dialog) {
    m_shown.push_back({dialog.title, dialog.rect});
    HWND handle = ToDialogHandle(&dialog);
    while (!dialog.hasEnded) {
        // With the queue empty, the dialog is closed as by its close box; if the procedure keeps
        // it open, -1 ends it so the loop stops.
        if (m_steps.empty()) {
            m_hasRunOut = true;
            DialogUserClose(handle);
            if (!dialog.hasEnded)
                EndDialog(handle, -1);
            break;
        }
        // Removed before it runs, so a nested dialog opened by this step sees only the later
        // steps.
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        step(handle);
    }
}

void CDialogRecorder::Destroy(SDialogRecord&) {}

void CDialogRecorder::UpdateDialog(SDialogRecord&) {}

void CDialogRecorder::UpdateControl(SControlRecord&) {}

bool CDialogRecorder::GetScreenSize(int* width, int* height) {
    if (!m_canShow)
        return false;
    *width = m_screenWidth;
    *height = m_screenHeight;
    return true;
}

std::unique_ptr<CWebBrowser> CDialogRecorder::CreateBrowser(SControlRecord& control) {
    if (!m_canMakeBrowsers)
        return nullptr;
    // Adding to the end of a deque leaves earlier elements in place, so the records that earlier
    // views write to keep their addresses.
    SBrowser& record = m_browsers.emplace_back();
    GetWindowRect(ToControlHandle(&control), &record.hostRect);
    return std::make_unique<CRecordedBrowser>(record);
}
