/*
 * Shows dialog records as GTK windows. Create starts GTK once and builds a hidden top-level window
 * holding a fixed container, with one widget per control placed at the record's pixel rectangle.
 * RunModal shows the window and runs GTK's main loop until the record's hasEnded is set. Widget
 * signals become DialogUser calls, after which the record is applied back to the widget.
 * UpdateControl and UpdateDialog copy record state into widgets under CApplyingScope, so the
 * signals GTK raises for those changes are dropped. Destroy removes the windows and then handles
 * GTK's pending events.
 */
#include "Platform/Dialog/GtkDialogHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtk/gtk.h>

#include "Platform/Dialog/DialogBox.h"
#include "Platform/Dialog/DialogRecords.h"
#include "Platform/Dialog/GtkWebBrowser.h"

namespace {

// Set while the host mirrors a record into its widgets: GTK reports those changes with the same
// signals as the user's, and they must not reach the dialog procedure.
bool s_isApplying = false;

// Saves the previous flag and restores it rather than clearing it, so scopes can nest, as Create's
// scope does around UpdateControl's own.
class CApplyingScope {
public:
    CApplyingScope() : m_was(s_isApplying) { s_isApplying = true; }
    ~CApplyingScope() { s_isApplying = m_was; }

private:
    bool m_was;
};

const char* BLACK_FRAME_CLASS = "quellrun-black-frame";
const char* DIALOG_CLASS = "quellrun-dialog";

// Templates are laid out for an 8-point font: a larger one would spill texts out of their
// controls. Buttons keep only a thin margin around their labels for the same reason.
const char* DIALOG_CSS =
    ".quellrun-dialog { font-size: 8pt; }"
    ".quellrun-dialog button { padding: 1px 3px; min-height: 0; min-width: 0; }"
    ".quellrun-black-frame { background-color: #000000; }";

// Starts GTK and loads the style sheet at most once. A failed start is tried again on the next
// call, but the locale is disabled only once, since that call must come before initialisation.
bool StartGtk() {
    static bool isStarted = false;
    static bool hasKeptLocale = false;
    if (isStarted)
        return true;
    if (!hasKeptLocale) {
        // GTK would otherwise take the user's locale, and numbers would be printed and read
        // with a decimal comma in some languages; the game's files always use a point.
        gtk_disable_setlocale();
        hasKeptLocale = true;
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "Dialog: no display, dialogs cannot be shown\n");
        return false;
    }
    // The screen holds its own reference to the provider, so this one is released straight after.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, DIALOG_CSS, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    isStarted = true;
    return true;
}

void HandlePendingEvents() {
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

GtkWidget* View(void* view) { return static_cast<GtkWidget*>(view); }

HWND DialogOf(const SControlRecord* control) { return ToDialogHandle(control->dialog); }

// After a user action the widget shows what the record holds, also when the action was refused.
void Resync(SControlRecord* control) {
    if (control->dialog && control->dialog->host)
        control->dialog->host->UpdateControl(*control);
}

void OnClicked(GtkButton*, gpointer data) {
    if (s_isApplying)
        return;
    auto* control = static_cast<SControlRecord*>(data);
    // The DialogUser call may refuse the action, for example on a disabled control; Resync then
    // restores the widget, so a check box that GTK already toggled shows the record's check again.
    DialogUserClick(DialogOf(control), control->id);
    Resync(control);
}

void OnComboChanged(GtkComboBox* combo, gpointer data) {
    if (s_isApplying)
        return;
    auto* control = static_cast<SControlRecord*>(data);
    DialogUserChoose(DialogOf(control), control->id, gtk_combo_box_get_active(combo));
    Resync(control);
}

void OnValueChanged(GtkRange* range, gpointer data) {
    if (s_isApplying)
        return;
    auto* control = static_cast<SControlRecord*>(data);
    // GTK's value is a double and is rounded to the nearest whole position (42.6 becomes 43)
    // before DialogUserSlide clamps it.
    DialogUserSlide(DialogOf(control), control->id, static_cast<int>(std::lround(gtk_range_get_value(range))));
    Resync(control);
}

gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
    DialogUserClose(ToDialogHandle(static_cast<SDialogRecord*>(data)));
    return TRUE;   // the dialog's procedure decides; the window stays until the loop ends
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    // Only Escape is taken; other keys return FALSE so GTK handles them, Enter included for the
    // default button.
    if (event->keyval != GDK_KEY_Escape)
        return FALSE;
    DialogUserCancel(ToDialogHandle(static_cast<SDialogRecord*>(data)));
    return TRUE;
}

// Makes an empty widget for the control's kind and connects its user signal with the record as
// data. Texts, states and sizes come later from UpdateControl. The record must stay at the same
// address while the widget lives.
GtkWidget* MakeWidget(SControlRecord& control) {
    GtkWidget* widget = nullptr;
    switch (control.kind) {
    case EDialogControl::STATIC_TEXT:
        widget = gtk_label_new(nullptr);
        gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
        gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
        // A text wider than its box goes on to a second line, as a static control's does.
        gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
        break;
    case EDialogControl::BLACK_FRAME:
        widget = gtk_event_box_new();
        gtk_style_context_add_class(gtk_widget_get_style_context(widget), BLACK_FRAME_CLASS);
        break;
    case EDialogControl::GROUP_BOX:
        widget = gtk_frame_new(nullptr);
        break;
    case EDialogControl::PUSH_BUTTON:
    case EDialogControl::DEFAULT_BUTTON:
        widget = gtk_button_new();
        if (control.style & DCS_FLAT)
            gtk_button_set_relief(GTK_BUTTON(widget), GTK_RELIEF_NONE);
        if (control.kind == EDialogControl::DEFAULT_BUTTON)
            gtk_widget_set_can_default(widget, TRUE);
        g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), &control);
        break;
    case EDialogControl::CHECK_BOX:
        widget = gtk_check_button_new();
        g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), &control);
        break;
    case EDialogControl::DROP_DOWN_LIST:
        widget = gtk_combo_box_text_new();
        g_signal_connect(widget, "changed", G_CALLBACK(OnComboChanged), &control);
        break;
    case EDialogControl::TRACKBAR:
        // The 0 to 100 range and step of 1 are placeholders; ApplyTrackbar replaces them with the
        // record's values.
        widget = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
        gtk_scale_set_draw_value(GTK_SCALE(widget), FALSE);
        // With no round digits, GTK keeps a dragged value on whole numbers.
        gtk_range_set_round_digits(GTK_RANGE(widget), 0);
        g_signal_connect(widget, "value-changed", G_CALLBACK(OnValueChanged), &control);
        break;
    }
    return widget;
}

// Rebuilds the items from the record each time; a selection of -1 leaves no item active.
void ApplyList(GtkWidget* widget, const SControlRecord& control) {
    GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(widget);
    gtk_combo_box_text_remove_all(combo);
    for (const SControlRecord::SItem& item : control.items)
        gtk_combo_box_text_append_text(combo, item.text.c_str());
    gtk_combo_box_set_active(GTK_COMBO_BOX(widget), control.selection);
}

void ApplyTrackbar(GtkWidget* widget, const SControlRecord& control) {
    GtkRange* range = GTK_RANGE(widget);
    // GTK wants a range of some width; a one-position trackbar still shows its slider.
    gtk_range_set_range(range, control.rangeMin, std::max(control.rangeMax, control.rangeMin + 1));
    // Line and page steps below 1 are raised to 1.
    gtk_range_set_increments(range, std::max(1, control.lineSize), std::max(1, control.pageSize));
    gtk_range_set_value(range, control.position);
    GtkScale* scale = GTK_SCALE(widget);
    gtk_scale_clear_marks(scale);
    if (control.style & DCS_AUTO_TICKS) {
        const GtkPositionType side = (control.style & DCS_TICKS_TOP) ? GTK_POS_TOP : GTK_POS_BOTTOM;
        // Marks start at min and repeat every ticFrequency positions up to max, so 0 to 100 by 25
        // gives marks at 0, 25, 50, 75 and 100.
        for (int tick = control.rangeMin; tick <= control.rangeMax; tick += control.ticFrequency)
            gtk_scale_add_mark(scale, tick, side, nullptr);
    }
}

}

bool CGtkDialogHost::Create(SDialogRecord& dialog) {
    if (!StartGtk())
        return false;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_style_context_add_class(gtk_widget_get_style_context(window), DIALOG_CLASS);
    gtk_window_set_title(GTK_WINDOW(window), dialog.title.c_str());
    // Without DS_TITLE_BAR the window has no decoration and therefore no close box.
    gtk_window_set_decorated(GTK_WINDOW(window), (dialog.dialogTemplate->style & DS_TITLE_BAR) != 0);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    // Kept above the parent dialog's window; a parent that is not an open dialog, or that has no
    // window, is ignored.
    if (SDialogRecord* parent = FindDialogRecord(dialog.parent); parent && parent->view)
        gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(View(parent->view)));
    g_signal_connect(window, "delete-event", G_CALLBACK(OnDeleteEvent), &dialog);
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), &dialog);

    GtkWidget* fixed = gtk_fixed_new();
    // The fixed container is given the width and height of the record's rectangle.
    gtk_widget_set_size_request(fixed, dialog.rect.right - dialog.rect.left, dialog.rect.bottom - dialog.rect.top);
    gtk_container_add(GTK_CONTAINER(window), fixed);
    dialog.view = window;

    // Filling new widgets raises GTK's changed signals; the scope keeps them from the dialog
    // procedure.
    CApplyingScope applying;
    for (const std::unique_ptr<SControlRecord>& control : dialog.controls) {
        GtkWidget* widget = MakeWidget(*control);
        gtk_fixed_put(GTK_FIXED(fixed), widget, control->rect.left, control->rect.top);
        control->view = widget;
        UpdateControl(*control);
    }
    // Sets the title and moves the window to the rectangle's top-left corner.
    UpdateDialog(dialog);
    return true;
}

void CGtkDialogHost::RunModal(SDialogRecord& dialog) {
    GtkWidget* window = View(dialog.view);
    gtk_widget_show_all(window);
    // Enter presses the default button: it takes the focus, which a drop-down list would
    // otherwise hold and answer Enter by opening.
    for (const std::unique_ptr<SControlRecord>& control : dialog.controls) {
        if (control->kind == EDialogControl::DEFAULT_BUTTON && control->isEnabled) {
            gtk_widget_grab_default(View(control->view));
            gtk_widget_grab_focus(View(control->view));
            break;
        }
    }
    gtk_window_present(GTK_WINDOW(window));
    // Blocks in GTK until an event arrives. Handlers reach the procedure, which ends the dialog
    // and so sets hasEnded.
    while (!dialog.hasEnded)
        gtk_main_iteration_do(TRUE);
}

void CGtkDialogHost::Destroy(SDialogRecord& dialog) {
    if (!dialog.view)
        return;
    {
        // Destroying widgets can raise selection and value signals; the scope keeps them from the
        // procedure.
        CApplyingScope applying;
        gtk_widget_destroy(View(dialog.view));
    }
    // Cleared so that later updates and CreateBrowser calls on this record find no widget.
    dialog.view = nullptr;
    for (const std::unique_ptr<SControlRecord>& control : dialog.controls)
        control->view = nullptr;
    // Without this the window stays mapped on the display until GTK next runs, which may be
    // never once the game's own window takes over.
    HandlePendingEvents();
}

void CGtkDialogHost::UpdateDialog(SDialogRecord& dialog) {
    if (!dialog.view)
        return;
    GtkWindow* window = GTK_WINDOW(View(dialog.view));
    gtk_window_set_title(window, dialog.title.c_str());
    gtk_window_move(window, dialog.rect.left, dialog.rect.top);
}

void CGtkDialogHost::UpdateControl(SControlRecord& control) {
    if (!control.view)
        return;
    CApplyingScope applying;
    GtkWidget* widget = View(control.view);
    gtk_widget_set_sensitive(widget, control.isEnabled);
    // A drop-down list's height is that of its opened list; closed, it is as tall as its text.
    const int height = control.kind == EDialogControl::DROP_DOWN_LIST ? -1 : control.rect.bottom - control.rect.top;
    gtk_widget_set_size_request(widget, control.rect.right - control.rect.left, height);
    // Only a widget already inside a fixed container is moved.
    if (GtkWidget* parent = gtk_widget_get_parent(widget); parent && GTK_IS_FIXED(parent))
        gtk_fixed_move(GTK_FIXED(parent), widget, control.rect.left, control.rect.top);
    switch (control.kind) {
    case EDialogControl::STATIC_TEXT:
        gtk_label_set_text(GTK_LABEL(widget), control.text.c_str());
        break;
    case EDialogControl::GROUP_BOX:
        // An empty text gives a frame with no label at all.
        gtk_frame_set_label(GTK_FRAME(widget), control.text.empty() ? nullptr : control.text.c_str());
        break;
    case EDialogControl::PUSH_BUTTON:
    case EDialogControl::DEFAULT_BUTTON:
        gtk_button_set_label(GTK_BUTTON(widget), control.text.c_str());
        break;
    case EDialogControl::CHECK_BOX:
        gtk_button_set_label(GTK_BUTTON(widget), control.text.c_str());
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), control.check == BST_CHECKED);
        break;
    case EDialogControl::DROP_DOWN_LIST:
        ApplyList(widget, control);
        break;
    case EDialogControl::TRACKBAR:
        ApplyTrackbar(widget, control);
        break;
    case EDialogControl::BLACK_FRAME:
        break;
    }
}

bool CGtkDialogHost::GetScreenSize(int* width, int* height) {
    if (!StartGtk())
        return false;
    GdkDisplay* display = gdk_display_get_default();
    // Falls back to the first monitor when none is marked primary. The size is the monitor's full
    // geometry.
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return false;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    *width = area.width;
    *height = area.height;
    return true;
}

std::unique_ptr<CWebBrowser> CGtkDialogHost::CreateBrowser(SControlRecord& control) {
    // Only a black frame's event box can hold a web view. Other kinds of control, and controls
    // without a widget, get null.
    if (!control.view || !GTK_IS_EVENT_BOX(View(control.view)))
        return nullptr;
    return std::make_unique<CGtkWebBrowser>(View(control.view));
}
