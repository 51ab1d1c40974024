// What a load found of its file, said where the reader sees it: a row above the view with the
// count of the lines the viewer's reading leaves out (the last line without its line feed, lines
// longer than 510 bytes, lines with a NUL) and the choice of the file's own lines; and in the
// message line a file that does not look like a text document, or looks like UTF-8 text.
#include "document/text_kind.h"
#include "gtk/gtk_texts.h"
#include "gtk/gtk_viewer.h"

#include <cstdio>

namespace {

void on_choice(GtkButton*, gpointer) {
    GtkViewer& viewer = gtk_viewer();
    toggle_whole_lines(viewer);
    gtk_widget_grab_focus(viewer.view);
}

std::string base_name(const std::string& path) {
    gchar* base = g_path_get_basename(path.c_str());
    gchar* shown = g_filename_display_name(base);
    std::string name = shown;
    g_free(shown);
    g_free(base);
    return name;
}

} // namespace

GtkWidget* make_notice(GtkViewer& viewer) {
    viewer.notice = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    viewer.notice_text = gtk_label_new("");
    gtk_label_set_ellipsize(GTK_LABEL(viewer.notice_text), PANGO_ELLIPSIZE_END);
    gtk_widget_set_hexpand(viewer.notice_text, TRUE);
    gtk_label_set_xalign(GTK_LABEL(viewer.notice_text), 0);
    viewer.notice_choice = gtk_button_new_with_label(SHOW_WHOLE_LINES_LABEL);
    gtk_widget_set_tooltip_text(viewer.notice_choice, "Ctrl+Shift+L");
    gtk_widget_set_focus_on_click(viewer.notice_choice, FALSE);
    g_signal_connect(viewer.notice_choice, "clicked", G_CALLBACK(on_choice), nullptr);
    gtk_box_append(GTK_BOX(viewer.notice), viewer.notice_text);
    gtk_box_append(GTK_BOX(viewer.notice), viewer.notice_choice);
    gtk_widget_set_margin_start(viewer.notice, 8);
    gtk_widget_set_margin_end(viewer.notice, 8);
    gtk_widget_set_margin_top(viewer.notice, 2);
    gtk_widget_set_margin_bottom(viewer.notice, 2);
    gtk_widget_set_visible(viewer.notice, FALSE);
    return viewer.notice;
}

void show_load_report(GtkViewer& viewer) {
    const DroppedLines& dropped = viewer.load.reading.dropped;
    const int64_t total = dropped_total(dropped);
    std::string notice;
    if (total > 0) {
        notice = viewer.whole_lines ? WHOLE_LINES_SHOWN_TEXT : lines_not_shown_text(total);
        gtk_label_set_text(GTK_LABEL(viewer.notice_text), notice.c_str());
        gtk_widget_set_tooltip_text(viewer.notice_text, viewer.whole_lines
                                                            ? nullptr
                                                            : lines_not_shown_why(dropped).c_str());
        gtk_button_set_label(GTK_BUTTON(viewer.notice_choice),
                             viewer.whole_lines ? SHOW_VIEWER_LINES_LABEL : SHOW_WHOLE_LINES_LABEL);
    }
    gtk_widget_set_visible(viewer.notice, total > 0);
    const TextKind kind = judge_file(viewer.file_name.c_str());
    std::string message;
    if (kind.not_text)
        message = not_text_text(base_name(viewer.file_name), kind.control_percent);
    else if (kind.utf8_cyrillic)
        message = utf8_text(base_name(viewer.file_name));
    show_message(viewer, message);
    // Said on standard error as well, as a document that does not open is.
    for (const std::string& text : {notice, message})
        if (!text.empty()) std::fprintf(stderr, "pisarel-viewer: %s\n", text.c_str());
}

void toggle_whole_lines(GtkViewer& viewer) {
    if (!gtk_widget_get_visible(viewer.notice)) return;
    viewer.whole_lines = !viewer.whole_lines;
    reload_document(viewer);
}
