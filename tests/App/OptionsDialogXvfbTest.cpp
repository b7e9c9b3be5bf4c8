// The options dialog as GTK lays it out, on an X server of its own (Xvfb): where each control
// really shows, not where its template puts it (a text may need more room than its box). Skipped
// where Xvfb is missing. GTK is set up once per process, so this test has a program of its own.
#include "App/OptionsDialog.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "App/DisplayModes.h"
#include "App/XvfbTestSupport.h"
#include "Platform/Dialog/DialogBox.h"
#include "Platform/Dialog/DialogRecords.h"

namespace {

// A control as shown: its kind, its text and the rectangle GTK gave it.
struct SShown {
    EDialogControl kind;
    std::string text;
    GdkRectangle area;
};

std::vector<SShown> s_shown;
bool s_wasShown = false;
int s_ticks = 0;
// Polls every 20 ms; a dialog that has not shown within 30 s is given up.
constexpr int TICK_MS = 20;
constexpr int TICK_LIMIT = 1500;

// Once the dialog's window is on the screen: what each control was given, then Cancel.
gboolean Inspect(gpointer data) {
    const HWND dialog = static_cast<HWND>(data);
    SDialogRecord* record = FindDialogRecord(dialog);
    if (!record)
        return G_SOURCE_REMOVE;
    if (!gtk_widget_get_mapped(static_cast<GtkWidget*>(record->view)) && ++s_ticks < TICK_LIMIT)
        return G_SOURCE_CONTINUE;
    s_wasShown = gtk_widget_get_mapped(static_cast<GtkWidget*>(record->view));
    for (const std::unique_ptr<SControlRecord>& control : record->controls) {
        GtkAllocation area;
        gtk_widget_get_allocation(static_cast<GtkWidget*>(control->view), &area);
        s_shown.push_back({control->kind, control->text, area});
    }
    EndDialog(dialog, IDCANCEL);
    return G_SOURCE_REMOVE;
}

INT_PTR InspectedOptions(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG)
        g_timeout_add(TICK_MS, Inspect, dialog);
    return OptionsDlgProc(dialog, message, wParam, lParam);
}

bool Overlap(const GdkRectangle& a, const GdkRectangle& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Contains(const GdkRectangle& outer, const GdkRectangle& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

}

// Each text lies clear of every frame it does not belong to: "Screen Resolution", which GTK
// writes on two lines, ends above the "Special Effects" frame and its caption.
TEST(OptionsDialogXvfb, NoTextRunsIntoAFrameItIsNotIn) {
    if (!xvfbtest::IsOnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    xvfbtest::CXvfb server;
    ASSERT_TRUE(server.Start());
    setenv("DISPLAY", server.Display().c_str(), 1);
    g_displayModes = {{768, 1024, 32}, {1080, 1920, 32}};
    EXPECT_EQ(DialogBoxIndirectParamA(&GetOptionsTemplate(), nullptr, InspectedOptions, 0), IDCANCEL);
    unsetenv("DISPLAY");
    ASSERT_TRUE(s_wasShown);

    std::vector<SShown> texts;
    std::vector<SShown> frames;
    for (const SShown& control : s_shown) {
        if (control.kind == EDialogControl::STATIC_TEXT)
            texts.push_back(control);
        else if (control.kind == EDialogControl::GROUP_BOX)
            frames.push_back(control);
    }
    ASSERT_EQ(texts.size(), 4u);
    ASSERT_EQ(frames.size(), 2u);
    for (const SShown& text : texts) {
        for (const SShown& frame : frames) {
            if (Contains(frame.area, text.area))
                continue;
            EXPECT_FALSE(Overlap(text.area, frame.area))
                << "\"" << text.text << "\" at " << text.area.x << "," << text.area.y << " " << text.area.width << " x "
                << text.area.height << " runs into the frame \"" << frame.text << "\" at " << frame.area.x << ","
                << frame.area.y << " " << frame.area.width << " x " << frame.area.height;
        }
    }
}
