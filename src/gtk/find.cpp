// Find: the search bar under the header bar, as the browser viewer's find works. The text a
// reader sees is searched (markup codes are not text), case-blind unless "Учитывать регистр" is
// ticked, from the top line: the first Enter finds the first match from the top line's start,
// a match already on the screen included; Enter goes on to the next match, Shift+Enter back to
// the one before, round the document's end with a word that it went round. Every match on the
// screen is marked over the view while the bar shows, the current one apart.
#include "gtk/gtk_texts.h"
#include "gtk/gtk_viewer.h"
#include "page/view_model.h"
#include "render/line_renderer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct Found {
    bool any;
    DocumentMatch match;
};

// The match with its cells: a walk's matches carry none.
DocumentMatch with_cells(FindState& state, const LineList& document, const DocumentMatch& match) {
    state.matches.clear();
    line_matches(&state.find, line_at(&document, match.line), match.line, true, &state.matches);
    for (const DocumentMatch& each : state.matches)
        if (each.start == match.start) return each;
    return match;
}

// The first match after character after of line (-1: from the line's start) to the end.
Found forward_from(GtkViewer& viewer, int32_t line, int64_t after) {
    FindState& state = viewer.find;
    FindWalk walk{line_at(&viewer.document, line), line};
    if (!walk.node) return Found{false, {}};
    state.matches.clear();
    line_matches(&state.find, walk.node, line, false, &state.matches);
    for (const DocumentMatch& match : state.matches)
        if (static_cast<int64_t>(match.start) > after) return Found{true, match};
    walk = FindWalk{walk.node->next, line + 1};
    Found found{false, {}};
    walk_matches(
        &state.find, &walk, viewer.line_count,
        [](void* context, const std::vector<DocumentMatch>& matches) {
            *static_cast<Found*>(context) = Found{true, matches.front()};
            return false;
        },
        &found);
    return found;
}

// The last match before character before of line, from the document's start.
Found backward_from(GtkViewer& viewer, int32_t line, int64_t before) {
    FindState& state = viewer.find;
    FindWalk walk{viewer.document.head, 0};
    Found found{false, {}};
    walk_matches(
        &state.find, &walk, line,
        [](void* context, const std::vector<DocumentMatch>& matches) {
            *static_cast<Found*>(context) = Found{true, matches.back()};
            return true;
        },
        &found);
    if (walk.node && walk.line == line) {
        state.matches.clear();
        line_matches(&state.find, walk.node, line, false, &state.matches);
        for (const DocumentMatch& match : state.matches)
            if (static_cast<int64_t>(match.start) < before) found = Found{true, match};
    }
    return found;
}

// Lines a slice of the count looks through before the window has its turn again.
constexpr int32_t COUNT_SLICE_LINES = 65536;

void show_status(GtkViewer& viewer, const std::string& text) {
    gtk_label_set_text(GTK_LABEL(viewer.find_status), text.c_str());
    gtk_widget_set_visible(viewer.find_status, !text.empty());
}

// The current match's place among them all once counted, and whether the step went round.
void show_place(GtkViewer& viewer) {
    const FindState& state = viewer.find;
    std::string text = state.total > 0 ? find_count_text(state.index, state.total) : "";
    const char* round = state.wrapped > 0   ? WRAPPED_TO_START_TEXT
                        : state.wrapped < 0 ? WRAPPED_TO_END_TEXT
                                            : "";
    if (round[0]) text += (text.empty() ? "" : " · ") + std::string(round);
    show_status(viewer, text);
}

void stop_count(FindState& state) {
    if (state.count_source) g_source_remove(state.count_source);
    state.count_source = 0;
    state.total = -1;
}

gboolean on_count_slice(gpointer) {
    GtkViewer& viewer = gtk_viewer();
    FindState& state = viewer.find;
    if (!viewer.window) { // closed meanwhile
        state.count_source = 0;
        return G_SOURCE_REMOVE;
    }
    walk_matches(
        &state.find, &state.count_walk, COUNT_SLICE_LINES,
        [](void* context, const std::vector<DocumentMatch>& matches) {
            FindState& counting = *static_cast<FindState*>(context);
            counting.counted += static_cast<int32_t>(matches.size());
            for (const DocumentMatch& match : matches)
                if (match.line < counting.count_mark.line ||
                    (match.line == counting.count_mark.line &&
                     match.start < counting.count_mark.start))
                    ++counting.before_mark;
            return true;
        },
        &state);
    if (state.count_walk.node) return G_SOURCE_CONTINUE;
    state.count_source = 0;
    state.total = state.counted;
    if (state.total > 0) {
        const int32_t place = (state.before_mark + state.steps) % state.total;
        state.index = (place + state.total) % state.total + 1;
    }
    show_place(viewer);
    return G_SOURCE_REMOVE;
}

void start_count(GtkViewer& viewer) {
    FindState& state = viewer.find;
    stop_count(state);
    state.count_walk = FindWalk{viewer.document.head, 0};
    state.count_mark = state.current;
    state.counted = 0;
    state.before_mark = 0;
    state.steps = 0;
    state.count_source = g_idle_add(on_count_slice, nullptr);
}

// The match's line stays where it is when it shows above the status, else goes to the top.
void show_match(GtkViewer& viewer, const DocumentMatch& match) {
    const int32_t shown = std::max(1, visible_lines(picture_height(viewer)) - 1);
    if (match.line >= viewer.top && match.line < viewer.top + shown) {
        redraw_view(viewer);
        return;
    }
    set_top(viewer, match.line);
    redraw_view(viewer);
}

void on_search_activate(GtkSearchEntry*, gpointer) {
    find_step(gtk_viewer(), 1);
}

void on_previous_match(GtkSearchEntry*, gpointer) {
    find_step(gtk_viewer(), -1);
}

gboolean on_entry_key(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                      gpointer) {
    if ((keyval != GDK_KEY_Return && keyval != GDK_KEY_KP_Enter) || !(state & GDK_SHIFT_MASK))
        return FALSE;
    find_step(gtk_viewer(), -1);
    return TRUE;
}

bool match_case_ticked(const GtkViewer& viewer) {
    return gtk_check_button_get_active(GTK_CHECK_BUTTON(viewer.find_case));
}

// A new text or case is a new find, from the top line again. The entry says its text changed
// a moment after the typing, so a find already made for that text stays.
void on_find_changed(GtkWidget*, gpointer) {
    GtkViewer& viewer = gtk_viewer();
    const FindState& state = viewer.find;
    if (state.ready && state.text == gtk_editable_get_text(GTK_EDITABLE(viewer.search_entry)) &&
        state.match_case == match_case_ticked(viewer))
        return;
    reset_find(viewer);
    redraw_view(viewer);
}

void on_search_mode(GObject* bar, GParamSpec*, gpointer) {
    GtkViewer& viewer = gtk_viewer();
    viewer.find.open = gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar));
    // The view takes the keys again once the bar is closed, and shows no marks.
    if (!viewer.find.open) gtk_widget_grab_focus(viewer.view);
    redraw_view(viewer);
}

GtkWidget* icon_button(const char* icon, const char* tip, GCallback clicked) {
    GtkWidget* button = gtk_button_new_from_icon_name(icon);
    gtk_widget_set_tooltip_text(button, tip);
    gtk_widget_set_focus_on_click(button, FALSE);
    g_signal_connect_swapped(button, "clicked", clicked, nullptr);
    return button;
}

void fill_cells(cairo_t* cr, const DocumentMatch& match, int32_t row, int32_t zoom) {
    const double cell = double(CELL_WIDTH) * zoom, line = double(LINE_HEIGHT) * zoom;
    const int32_t cells = std::max(1, match.end_column - match.column);
    cairo_rectangle(cr, match.column * cell, row * line, cells * cell, line);
    cairo_fill(cr);
}

} // namespace

GtkWidget* make_search_bar(GtkViewer& viewer) {
    viewer.search_bar = gtk_search_bar_new();
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    viewer.search_entry = gtk_search_entry_new();
    gtk_widget_set_size_request(viewer.search_entry, 320, -1);
    g_object_set(viewer.search_entry, "placeholder-text", FIND_HINT_TEXT, nullptr);
    GtkWidget* steps = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(steps, "linked");
    gtk_box_append(GTK_BOX(steps), icon_button("go-up-symbolic", FIND_PREVIOUS_LABEL,
                                               G_CALLBACK(on_previous_match)));
    gtk_box_append(GTK_BOX(steps), icon_button("go-down-symbolic", FIND_NEXT_LABEL,
                                               G_CALLBACK(on_search_activate)));
    viewer.find_case = gtk_check_button_new_with_label(MATCH_CASE_LABEL);
    gtk_widget_set_focus_on_click(viewer.find_case, FALSE);
    viewer.find_status = gtk_label_new("");
    // However long its word, the bar never widens the window.
    gtk_label_set_ellipsize(GTK_LABEL(viewer.find_status), PANGO_ELLIPSIZE_END);
    gtk_label_set_xalign(GTK_LABEL(viewer.find_status), 0);
    gtk_widget_set_hexpand(viewer.find_status, TRUE);
    gtk_widget_set_visible(viewer.find_status, FALSE);
    for (GtkWidget* part : {viewer.search_entry, steps, viewer.find_case, viewer.find_status})
        gtk_box_append(GTK_BOX(row), part);
    gtk_search_bar_set_child(GTK_SEARCH_BAR(viewer.search_bar), row);
    gtk_search_bar_connect_entry(GTK_SEARCH_BAR(viewer.search_bar),
                                 GTK_EDITABLE(viewer.search_entry));
    gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(viewer.search_bar), TRUE);
    g_signal_connect(viewer.search_entry, "activate", G_CALLBACK(on_search_activate), nullptr);
    g_signal_connect(viewer.search_entry, "next-match", G_CALLBACK(on_search_activate), nullptr);
    g_signal_connect(viewer.search_entry, "previous-match", G_CALLBACK(on_previous_match), nullptr);
    g_signal_connect(viewer.search_entry, "search-changed", G_CALLBACK(on_find_changed), nullptr);
    g_signal_connect(viewer.find_case, "toggled", G_CALLBACK(on_find_changed), nullptr);
    // Shift+Enter before the entry takes Enter as its activation.
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(on_entry_key), nullptr);
    gtk_widget_add_controller(viewer.search_entry, keys);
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

void reset_find(GtkViewer& viewer) {
    viewer.find.ready = false;
    viewer.find.has_current = false;
    // The count walks the document's lines: it stops before they change.
    stop_count(viewer.find);
    if (viewer.find_status) show_status(viewer, "");
}

void find_step(GtkViewer& viewer, int direction) {
    if (viewer.loading) return;
    FindState& state = viewer.find;
    const char* text = gtk_editable_get_text(GTK_EDITABLE(viewer.search_entry));
    if (!state.ready || state.text != text || state.match_case != match_case_ticked(viewer)) {
        stop_count(state);
        state.text = text;
        state.match_case = match_case_ticked(viewer);
        set_document_find(&state.find, text, std::strlen(text), state.match_case);
        state.ready = true;
        state.has_current = false;
    }
    if (!text[0]) {
        show_status(viewer, "");
        return;
    }
    const DocumentMatch from =
        state.has_current ? state.current : DocumentMatch{viewer.top, 0, 0, 0, 0};
    Found found{false, {}};
    bool wrapped = false;
    if (state.find.can_match && direction > 0) {
        const int64_t after = state.has_current ? int64_t{from.start} : -1;
        found = forward_from(viewer, from.line, after);
        if (!found.any) {
            found = forward_from(viewer, 0, -1);
            wrapped = true;
        }
    } else if (state.find.can_match) {
        found = backward_from(viewer, from.line, state.has_current ? int64_t{from.start} : 0);
        if (!found.any) {
            found = backward_from(viewer, viewer.line_count, 0);
            wrapped = true;
        }
    }
    const bool first = !state.has_current;
    state.has_current = found.any;
    if (!found.any) {
        stop_count(state);
        show_status(viewer, NOT_FOUND_TEXT);
        redraw_view(viewer);
        return;
    }
    state.current = with_cells(state, viewer.document, found.match);
    state.wrapped = wrapped ? direction : 0;
    if (first) {
        start_count(viewer);
    } else {
        // A step taken before the count is done is counted from the match it began at.
        state.steps += direction;
        if (state.total > 0)
            state.index = (state.index - 1 + direction + state.total) % state.total + 1;
    }
    show_place(viewer);
    show_match(viewer, state.current);
}

void mark_matches(GtkViewer& viewer, cairo_t* cr, int32_t rows) {
    FindState& state = viewer.find;
    if (!state.open || !state.ready || !state.find.can_match || viewer.loading) return;
    const LineNode* node = line_at(&viewer.document, viewer.top);
    for (int32_t row = 0; node && row < rows; ++row, node = node->next) {
        const int32_t line = viewer.top + row;
        state.matches.clear();
        line_matches(&state.find, node, line, true, &state.matches);
        for (const DocumentMatch& match : state.matches) {
            const bool current = state.has_current && state.current.line == line &&
                                 state.current.start == match.start;
            // Over the picture, never in it: the ink shows through.
            if (current)
                cairo_set_source_rgba(cr, 1.0, 0.47, 0.0, 0.6);
            else
                cairo_set_source_rgba(cr, 1.0, 0.78, 0.0, 0.45);
            fill_cells(cr, match, row, viewer.zoom);
        }
    }
}
