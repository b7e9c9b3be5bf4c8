/*
 * Tests a reference-counted base object and a host that embeds a browser view in a dialog's frame
 * control. WithFrame opens a modal dialog built from a template with one black frame (id 5) and
 * runs one step inside it. The tests then check the browsers the setup's recorder listed once the
 * dialog has ended.
 */
#include "App/PWebHost.h"

#include <gtest/gtest.h>

#include "App/DialogTestSupport.h"
#include "Platform/Dialog/DialogBox.h"

namespace {

const SDialogTemplate& FrameTemplate() {
    static const SDialogTemplate dialog = {"Frame", 100, 100, 0, {{5, EDialogControl::BLACK_FRAME, nullptr, 10, 10, 40, 40, 0}}};
    return dialog;
}

// Runs one step inside an open dialog holding a frame with id 5.
void WithFrame(CDialogRecorder& recorder, void (*step)(HWND dialog)) {
    recorder.AddStep([step](HWND dialog) {
        step(dialog);
        // Ending the dialog here is what lets DialogBoxIndirectParamA return.
        EndDialog(dialog, 0);
    });
    // The dialog procedure answers TRUE to every message.
    DialogBoxIndirectParamA(&FrameTemplate(), nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return TRUE; }, 0);
}

class PWebHostTest : public ::testing::Test {
protected:
    CDialogTestSetup m_setup;
};

bool s_isDeleted = false;

class CCounted : public CPComObject {
public:
    ~CCounted() override { s_isDeleted = true; }
    LRESULT OnCommand(int, WPARAM, LPARAM) override { return 0; }
};

}

TEST(PComObject, CountStartsAtOneAndTheLastReleaseDeletes) {
    s_isDeleted = false;
    CPComObject* object = new CCounted;
    // The count starts at 1, two AddRefs take it to 3, and three Releases bring it back to 0.
    EXPECT_EQ(object->AddRef(), 1u);   // the count before
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 2u);  // the count after
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_FALSE(s_isDeleted);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_TRUE(s_isDeleted);
}

TEST_F(PWebHostTest, CommandsCloseOrDropTheView) {
    WithFrame(m_setup.m_recorder, [](HWND dialog) {
        const struct {
            int code;
            LRESULT want;
            bool wantBrowser;
        } cases[] = {{0, 0, true}, {3, 0, true}, {1, 1, false}, {2, 1, false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.code);
            auto* host = new CPWebHost;
            host->Embed(GetDlgItem(dialog, 5));
            EXPECT_EQ(host->OnCommand(c.code, 0, 0), c.want);
            EXPECT_EQ(host->HasBrowser(), c.wantBrowser);
            host->Release();
        }
    });
    // Each view made was closed: by its command or by its host's last release.
    ASSERT_EQ(m_setup.m_recorder.Browsers().size(), 4u);
    for (const CDialogRecorder::SBrowser& browser : m_setup.m_recorder.Browsers())
        EXPECT_TRUE(browser.isClosed);
}

TEST_F(PWebHostTest, EmbeddingAgainReplacesTheView) {
    WithFrame(m_setup.m_recorder, [](HWND dialog) {
        CPWebHost host;
        host.Embed(GetDlgItem(dialog, 5));
        // This is set before the second Embed, so only the second view records "second.html".
        g_webViewUrl = "second.html";
        host.Embed(GetDlgItem(dialog, 5));
        host.Embed(dialog);   // a dialog is no frame: no view
        EXPECT_FALSE(host.HasBrowser());
    });
    const auto& browsers = m_setup.m_recorder.Browsers();
    // There are only two views, because embedding into the dialog itself made none.
    ASSERT_EQ(browsers.size(), 2u);
    EXPECT_TRUE(browsers[0].isClosed);
    EXPECT_TRUE(browsers[1].isClosed);
    EXPECT_EQ(browsers[1].addresses, (std::vector<std::string>{"second.html"}));
    EXPECT_EQ(browsers[1].bounds.right, 60);   // 40 units
}
