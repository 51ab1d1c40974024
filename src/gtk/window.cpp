// The main window: its header bar, the commands and their keys, the title, the message line,
// and closing.
#include "gtk/gtk_texts.h"
#include "gtk/gtk_viewer.h"

namespace {

using Command = void (*)(GtkViewer&);

// One row ties an action's name to its function and its shortcuts. The menu and the Open button
// refer to the same name with "win." in front, so a renamed command must be renamed there too.
struct CommandEntry {
    const char* name;
    Command run;
    const char* keys; // the shortcut triggers, "|" between them, or null
};

void zoom_in(GtkViewer& viewer) {
    step_zoom(viewer, 1);
}
void zoom_out(GtkViewer& viewer) {
    step_zoom(viewer, -1);
}
void zoom_reset(GtkViewer& viewer) {
    // The step is the distance back to 1: at zoom 4 it is -3. At zoom 1 it is 0, and step_zoom
    // returns without a redraw.
    step_zoom(viewer, 1 - viewer.zoom);
}

// The addresses of these entries are handed to the signal handlers, so the table must outlive the
// actions; at namespace scope it does.
const CommandEntry COMMANDS[] = {
    {"open", on_open_command, "<Control>o"},
    {"reload", reload_document, "<Control>r|F5"},
    {"whole-lines", toggle_whole_lines, "<Control><Shift>l"},
    {"find", on_find_command, "<Control>f"},
    {"print", on_print, "<Control>p"},
    {"page-setup", on_page_setup, nullptr},
    {"copy", copy_selection, "<Control>c|<Control>Insert"},
    {"select-all", select_all, "<Control>a"},
    {"zoom-in", zoom_in, "<Control>plus|<Control>equal|<Control>KP_Add"},
    {"zoom-out", zoom_out, "<Control>minus|<Control>KP_Subtract"},
    {"zoom-reset", zoom_reset, "<Control>0|<Control>KP_0"},
    {"close", close_viewer, "<Control>w|<Control>q"},
};

// The one handler behind all the commands: data is the table entry given when the signal was
// connected. Menu, button and shortcut all activate the action, so the check for a running load
// covers the three of them.
void on_action(GSimpleAction* action, GVariant*, gpointer data) {
    GtkViewer& viewer = gtk_viewer();
    // While a document loads the list is half built: only closing is taken.
    Command run = reinterpret_cast<const CommandEntry*>(data)->run;
    if (viewer.loading && run != close_viewer) return;
    (void)action;
    run(viewer);
}

// Needs viewer.window to exist. Makes an action for each entry, and a shortcut for those with
// keys, which activates the action by name instead of calling the function.
void add_commands(GtkViewer& viewer) {
    GSimpleActionGroup* group = g_simple_action_group_new();
    GtkEventController* shortcuts = gtk_shortcut_controller_new();
    for (const CommandEntry& entry : COMMANDS) {
        GSimpleAction* action = g_simple_action_new(entry.name, nullptr);
        // The cast is only there because the signal's data pointer is not const; on_action reads
        // the entry as const again.
        g_signal_connect(action, "activate", G_CALLBACK(on_action),
                         const_cast<CommandEntry*>(&entry));
        g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(action));
        // The group holds its own reference, so the local one is dropped.
        g_object_unref(action);
        // A command without keys still has its action by now, so the menu can reach it.
        if (!entry.keys) continue;
        gchar* name = g_strconcat("win.", entry.name, nullptr);
        // The controller takes over the shortcut, which takes over its trigger and action. The
        // action keeps its own copy of the name, so the string can be freed below.
        gtk_shortcut_controller_add_shortcut(
            GTK_SHORTCUT_CONTROLLER(shortcuts),
            gtk_shortcut_new(gtk_shortcut_trigger_parse_string(entry.keys),
                             gtk_named_action_new(name)));
        g_free(name);
    }
    // The prefix given here is what makes "win.open" and the other names resolve from widgets
    // inside the window.
    gtk_widget_insert_action_group(viewer.window, "win", G_ACTION_GROUP(group));
    g_object_unref(group);
    // Over the whole window, after the focused widget has had the key: Ctrl+A and Ctrl+C in the
    // find field stay the field's.
    gtk_event_controller_set_propagation_phase(shortcuts, GTK_PHASE_BUBBLE);
    gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(shortcuts), GTK_SHORTCUT_SCOPE_LOCAL);
    // The window takes ownership of the controller, so it is not released here, unlike the group
    // above.
    gtk_widget_add_controller(viewer.window, shortcuts);
}

// Returns a new reference that the caller must drop. The items carry only action names, so they
// work once the window has its action group. Each group of items is an unlabelled section.
GMenuModel* make_menu() {
    GMenu* menu = g_menu_new();
    GMenu* file = g_menu_new();
    g_menu_append(file, RELOAD_LABEL, "win.reload");
    g_menu_append(file, PAGE_SETUP_LABEL, "win.page-setup");
    g_menu_append(file, PRINT_LABEL, "win.print");
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(file));
    GMenu* edit = g_menu_new();
    g_menu_append(edit, COPY_LABEL, "win.copy");
    g_menu_append(edit, SELECT_ALL_LABEL, "win.select-all");
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(edit));
    GMenu* zoom = g_menu_new();
    g_menu_append(zoom, ZOOM_IN_LABEL, "win.zoom-in");
    g_menu_append(zoom, ZOOM_OUT_LABEL, "win.zoom-out");
    g_menu_append(zoom, ZOOM_RESET_LABEL, "win.zoom-reset");
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(zoom));
    GMenu* end = g_menu_new();
    g_menu_append(end, CLOSE_LABEL, "win.close");
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(end));
    // The menu keeps its own references to the sections, so these can go.
    for (GMenu* section : {file, edit, zoom, end})
        g_object_unref(section);
    return G_MENU_MODEL(menu);
}

GtkWidget* make_header_bar(GtkViewer& viewer) {
    GtkWidget* bar = gtk_header_bar_new();
    GtkWidget* open = gtk_button_new_with_label(OPEN_LABEL);
    // No click handler is needed: the name is looked up through the parent widgets when the bar is
    // in the window, so the button may be made before add_commands runs.
    gtk_actionable_set_action_name(GTK_ACTIONABLE(open), "win.open");
    gtk_widget_set_tooltip_text(open, "Ctrl+O");
    gtk_header_bar_pack_start(GTK_HEADER_BAR(bar), open);

    GtkWidget* menu = gtk_menu_button_new();
    gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(menu), "open-menu-symbolic");
    gtk_widget_set_tooltip_text(menu, MENU_LABEL);
    GMenuModel* model = make_menu();
    gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(menu), model);
    g_object_unref(model);
    gtk_header_bar_pack_end(GTK_HEADER_BAR(bar), menu);

    viewer.find_button = gtk_toggle_button_new();
    gtk_button_set_icon_name(GTK_BUTTON(viewer.find_button), "edit-find-symbolic");
    gtk_widget_set_tooltip_text(viewer.find_button, FIND_LABEL);
    // Widgets packed at the end are placed from the edge inward, so the menu button, packed first,
    // stays outermost with the find button beside it.
    gtk_header_bar_pack_end(GTK_HEADER_BAR(bar), viewer.find_button);
    // The buttons never keep the focus: keys go on scrolling the view after a click.
    for (GtkWidget* button : {open, menu, viewer.find_button})
        gtk_widget_set_focus_on_click(button, FALSE);
    return bar;
}

// Sends the window manager's close through the same path as the close command. The default
// handling would destroy the window at once, even while a load is still using the list.
gboolean on_close_request(GtkWindow*, gpointer) {
    close_viewer(gtk_viewer());
    return TRUE; // the window goes when close_viewer lets it
}

} // namespace

// The order matters: the window, view and scroll adjustment must be made before the attach calls
// that connect to them, and attach_view also asks for the view's parent, so the view must already
// be in its row.
void build_window(GtkViewer& viewer) {
    viewer.window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(viewer.window), 800, 600);
    gtk_window_set_icon_name(GTK_WINDOW(viewer.window), "pisarel-viewer");
    gtk_window_set_titlebar(GTK_WINDOW(viewer.window), make_header_bar(viewer));

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    viewer.message = gtk_label_new("");
    gtk_label_set_wrap(GTK_LABEL(viewer.message), TRUE);
    gtk_label_set_xalign(GTK_LABEL(viewer.message), 0);
    gtk_widget_set_margin_start(viewer.message, 8);
    gtk_widget_set_margin_end(viewer.message, 8);
    gtk_widget_set_margin_top(viewer.message, 4);
    gtk_widget_set_margin_bottom(viewer.message, 4);
    // Hidden while empty so that it takes no height; show_message keeps the two in step.
    gtk_widget_set_visible(viewer.message, FALSE);
    gtk_box_append(GTK_BOX(column), viewer.message);
    gtk_box_append(GTK_BOX(column), make_notice(viewer));
    gtk_box_append(GTK_BOX(column), make_search_bar(viewer));

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    viewer.view = gtk_drawing_area_new();
    // Only the view asks for spare room, so it gets what the lines above and the scroll bar leave.
    gtk_widget_set_hexpand(viewer.view, TRUE);
    gtk_widget_set_vexpand(viewer.view, TRUE);
    // A drawing area does not take the focus by default, and both the call at the end of this
    // function and a press in the view give it the focus.
    gtk_widget_set_focusable(viewer.view, TRUE);
    gtk_widget_set_name(viewer.view, "view");
    gtk_box_append(GTK_BOX(row), viewer.view);
    // Placeholder range; sync_scroll_bar sets the real one when the view gets its size.
    viewer.scroll = gtk_adjustment_new(0, 0, 1, 1, 1, 1);
    viewer.scrollbar = gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, viewer.scroll);
    gtk_box_append(GTK_BOX(row), viewer.scrollbar);
    gtk_box_append(GTK_BOX(column), row);
    gtk_window_set_child(GTK_WINDOW(viewer.window), column);

    add_commands(viewer);
    attach_view(viewer);
    attach_selection(viewer);
    attach_drop(viewer);
    g_signal_connect(viewer.window, "close-request", G_CALLBACK(on_close_request), nullptr);
    update_title(viewer);
    gtk_widget_grab_focus(viewer.view);
}

void update_title(GtkViewer& viewer) {
    if (viewer.file_name.empty()) {
        gtk_window_set_title(GTK_WINDOW(viewer.window), PROGRAM_TITLE);
        return;
    }
    gchar* base = g_path_get_basename(viewer.file_name.c_str());
    // A file name need not be valid UTF-8, which the title has to be, so it is converted for
    // display. Both strings are newly allocated and freed below.
    gchar* shown = g_filename_display_name(base);
    gtk_window_set_title(GTK_WINDOW(viewer.window), document_title(shown).c_str());
    g_free(shown);
    g_free(base);
}

void show_message(GtkViewer& viewer, const std::string& text) {
    // The same line again changes nothing (and lays nothing out again).
    if (text == gtk_label_get_text(GTK_LABEL(viewer.message))) return;
    gtk_label_set_text(GTK_LABEL(viewer.message), text.c_str());
    // Empty text hides the line, so passing an empty string is how a message is taken away.
    gtk_widget_set_visible(viewer.message, !text.empty());
}

void close_viewer(GtkViewer& viewer) {
    // The pointer doubles as the mark that the window is already gone, so a second close does
    // nothing.
    if (!viewer.window) return;
    // A load is stopped first; the window goes once the loader has let go of the list.
    if (viewer.loading) {
        viewer.close_requested = true;
        stop_load(viewer);
        return;
    }
    GtkWidget* window = viewer.window;
    // Cleared before the destruction, so that a handler run during it which calls back here
    // returns at once.
    viewer.window = nullptr;
    gtk_window_destroy(GTK_WINDOW(window));
}
