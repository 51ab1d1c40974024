// Find: the search bar under the header bar and the window's downward search, from the line
// below the top line, of the text's CP866 bytes.
#include "gtk/gtk_texts.h"
#include "gtk/gtk_viewer.h"
#include "page/view_model.h"
#include "render/cp866_unicode.h"

#include <string>

namespace {

GtkWidget* not_found_label = nullptr;

// The CP866 bytes of UTF-8 text, by the fonts' own table; false when a character has no byte
// (no line can hold it).
bool cp866_bytes(const char* text, std::string* bytes) {
    bytes->clear();
    for (const char* p = text; *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        int found = -1;
        for (int b = 1; b < 256 && found < 0; ++b)
            if (CP866_UNICODE[b] == c) found = b;
        if (found < 0) return false;
        *bytes += static_cast<char>(found);
    }
    return true;
}

void on_search_activate(GtkSearchEntry*, gpointer) {
    find_next(gtk_viewer());
}

void on_search_changed(GtkSearchEntry*, gpointer) {
    gtk_widget_set_visible(not_found_label, FALSE);
}

void on_search_mode(GObject* bar, GParamSpec*, gpointer) {
    GtkViewer& viewer = gtk_viewer();
    // The view takes the keys again once the bar is closed.
    if (!gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar))) gtk_widget_grab_focus(viewer.view);
}

} // namespace

GtkWidget* make_search_bar(GtkViewer& viewer) {
    viewer.search_bar = gtk_search_bar_new();
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    viewer.search_entry = gtk_search_entry_new();
    gtk_widget_set_size_request(viewer.search_entry, 320, -1);
    g_object_set(viewer.search_entry, "placeholder-text", FIND_HINT_TEXT, nullptr);
    not_found_label = gtk_label_new(NOT_FOUND_TEXT);
    gtk_widget_set_visible(not_found_label, FALSE);
    gtk_box_append(GTK_BOX(row), viewer.search_entry);
    gtk_box_append(GTK_BOX(row), not_found_label);
    gtk_search_bar_set_child(GTK_SEARCH_BAR(viewer.search_bar), row);
    gtk_search_bar_connect_entry(GTK_SEARCH_BAR(viewer.search_bar),
                                 GTK_EDITABLE(viewer.search_entry));
    gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(viewer.search_bar), TRUE);
    g_signal_connect(viewer.search_entry, "activate", G_CALLBACK(on_search_activate), nullptr);
    g_signal_connect(viewer.search_entry, "next-match", G_CALLBACK(on_search_activate), nullptr);
    g_signal_connect(viewer.search_entry, "search-changed", G_CALLBACK(on_search_changed), nullptr);
    g_signal_connect(viewer.search_bar, "notify::search-mode-enabled", G_CALLBACK(on_search_mode),
                     nullptr);
    // The header bar's find button shows and hides the bar.
    g_object_bind_property(viewer.find_button, "active", viewer.search_bar, "search-mode-enabled",
                           GBindingFlags(G_BINDING_BIDIRECTIONAL | G_BINDING_SYNC_CREATE));
    return viewer.search_bar;
}

void on_find_command(GtkViewer& viewer) {
    gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(viewer.search_bar), TRUE);
    gtk_widget_grab_focus(viewer.search_entry);
}

void find_next(GtkViewer& viewer) {
    if (viewer.loading) return;
    std::string needle;
    const char* text = gtk_editable_get_text(GTK_EDITABLE(viewer.search_entry));
    // A character no CP866 byte stands for is in no line.
    int32_t found = -1;
    if (cp866_bytes(text, &needle))
        found = find_next_top(&viewer.document, viewer.top, needle.data(), needle.size());
    gtk_widget_set_visible(not_found_label, found < 0);
    if (found >= 0) set_top(viewer, found);
}
