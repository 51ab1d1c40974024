// Selecting cells with the mouse, and copying them as Unicode text.
#include "gtk/gtk_viewer.h"
#include "render/line_markup.h"
#include "render/line_renderer.h"
#include "web/cell_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Views the node's text as unsigned bytes, the type the line walk and the copy take. Nothing is
// copied, so the pointer is good only as long as the node's text is.
const unsigned char* bytes_of(const LineNode* node) {
    return reinterpret_cast<const unsigned char*>(node->text);
}

// The column after a line's last cell.
int32_t end_column(const LineNode* node) {
    LineWalk walk = start_line_walk(bytes_of(node), std::strlen(node->text));
    LineRun run;
    // Stays 0 when the walk yields no run, so a line without cells ends at column 0.
    int32_t end = 0;
    while (next_line_run(&walk, &run))
        end = run.end_column;
    return end;
}

// The place between cells nearest to a point of the view, in the widget's pixels.
CellPlace place_at(const GtkViewer& viewer, double x, double y) {
    const double zoom = viewer.zoom;
    // The line is floored because the pointer lies inside a row, and a drag above the view must
    // give a negative offset: half a line up is -1, where a plain cast would give 0. The column is
    // rounded because places lie between cells: 1.4 cells across gives 1, 1.6 gives 2.
    int64_t line = viewer.top + static_cast<int64_t>(std::floor(y / zoom / LINE_HEIGHT));
    int64_t column = std::llround(x / zoom / CELL_WIDTH);
    // The inner max keeps the range valid when there are no lines. The column is not held to the
    // line's end, so a place may lie to the right of the text.
    line = std::clamp<int64_t>(line, 0, std::max(viewer.line_count - 1, 0));
    column = std::clamp<int64_t>(column, 0, INT32_MAX);
    return CellPlace{static_cast<int32_t>(line), static_cast<int32_t>(column)};
}

bool before(const CellPlace& a, const CellPlace& b) {
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// The selection in reading order: from first up to before last.
void ordered(const GtkViewer& viewer, CellPlace* first, CellPlace* last) {
    *first = viewer.anchor;
    *last = viewer.focus;
    // Only the copies are swapped; the viewer's anchor stays where the drag began, even when the
    // drag goes backward.
    if (before(*last, *first)) std::swap(*first, *last);
}

void on_drag_begin(GtkGestureDrag*, double x, double y, gpointer) {
    GtkViewer& viewer = gtk_viewer();
    gtk_widget_grab_focus(viewer.view);
    if (viewer.loading || viewer.line_count == 0) return;
    viewer.selecting = true;
    viewer.anchor = viewer.focus = place_at(viewer, x, y);
    // A press alone selects nothing: the old selection goes now, and a new one exists only once an
    // update moves focus off the anchor.
    viewer.has_selection = false;
    redraw_view(viewer);
}

void on_drag_update(GtkGestureDrag* gesture, double dx, double dy, gpointer) {
    GtkViewer& viewer = gtk_viewer();
    if (!viewer.selecting || viewer.loading) return;
    double x = 0, y = 0;
    gtk_gesture_drag_get_start_point(gesture, &x, &y);
    // The gesture reports offsets from its start point, so the two are added. The anchor is kept
    // as a document line, so it stays with its text if the view scrolls during the drag.
    viewer.focus = place_at(viewer, x + dx, y + dy);
    viewer.has_selection =
        viewer.focus.line != viewer.anchor.line || viewer.focus.column != viewer.anchor.column;
    redraw_view(viewer);
}

void on_drag_end(GtkGestureDrag*, double, double, gpointer) {
    // Only the drag ends here; anchor, focus and has_selection stay for drawing and copying.
    gtk_viewer().selecting = false;
}

// Inverts the device pixels of columns [from, to) of the picture's row of cells row.
void invert_cells(CanvasPixels& picture, int32_t scale, int32_t row, int32_t from, int32_t to) {
    const int32_t width = picture.width * scale;
    const int32_t left = std::min(from * CELL_WIDTH * scale, width);
    // Multiplied in 64 bits, as a column can be as large as INT32_MAX, then cut at the picture's
    // edge so that no pixel of the next row is touched.
    const int32_t right = static_cast<int32_t>(
        std::min(static_cast<int64_t>(to) * CELL_WIDTH * scale, static_cast<int64_t>(width)));
    const int32_t top = row * LINE_HEIGHT * scale;
    const int32_t bottom = std::min((row + 1) * LINE_HEIGHT * scale, picture.height * scale);
    for (int32_t y = top; y < bottom; ++y) {
        uint32_t* pixels = picture.pixels.data() + static_cast<ptrdiff_t>(y) * width;
        for (int32_t x = left; x < right; ++x)
            pixels[x] ^= 0x00FFFFFFu; // black and white change places
    }
}

} // namespace

void attach_selection(GtkViewer& viewer) {
    GtkGesture* drag = gtk_gesture_drag_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(drag), GDK_BUTTON_PRIMARY);
    g_signal_connect(drag, "drag-begin", G_CALLBACK(on_drag_begin), nullptr);
    g_signal_connect(drag, "drag-update", G_CALLBACK(on_drag_update), nullptr);
    g_signal_connect(drag, "drag-end", G_CALLBACK(on_drag_end), nullptr);
    gtk_widget_add_controller(viewer.view, GTK_EVENT_CONTROLLER(drag));
}

// Must run after the lines are drawn into the same picture, since it inverts what is there.
// Inverting twice would restore the pixels, so the picture has to be drawn afresh before each
// call.
void mark_selection(const GtkViewer& viewer, CanvasPixels& picture, int32_t scale) {
    if (!viewer.has_selection) return;
    CellPlace first, last;
    ordered(viewer, &first, &last);
    // The rows of cells above the status: the status row is never part of the document.
    const int32_t rows = picture.height / LINE_HEIGHT;
    const LineNode* node = line_at(&viewer.document, viewer.top);
    for (int32_t row = 0; node && row < rows; ++row, node = node->next) {
        const int32_t line = viewer.top + row;
        if (line < first.line || line > last.line) continue;
        const int32_t from = line == first.line ? first.column : 0;
        const int32_t to = line == last.line ? last.column : end_column(node);
        // The range is empty when the selection starts past the line's end or stops at column 0.
        if (from < to) invert_cells(picture, scale, row, from, to);
    }
}

void copy_selection(GtkViewer& viewer) {
    if (!viewer.has_selection) return;
    CellPlace first, last;
    ordered(viewer, &first, &last);
    std::string text;
    const LineNode* node = line_at(&viewer.document, first.line);
    for (int32_t line = first.line; node && line <= last.line; ++line, node = node->next) {
        if (line > first.line) text += '\n';
        append_cells_text(text, bytes_of(node), std::strlen(node->text),
                          line == first.line ? first.column : 0,
                          line == last.line ? last.column : -1);
    }
    gdk_clipboard_set_text(gtk_widget_get_clipboard(viewer.window), text.c_str());
}

void select_all(GtkViewer& viewer) {
    if (viewer.line_count == 0) return;
    viewer.anchor = CellPlace{0, 0};
    const LineNode* last = line_at(&viewer.document, viewer.line_count - 1);
    // The focus goes after the last cell of the last line, the same exclusive end a drag would
    // leave.
    viewer.focus = CellPlace{viewer.line_count - 1, last ? end_column(last) : 0};
    viewer.has_selection = true;
    redraw_view(viewer);
}

// Also cuts short a drag in progress: its later updates are ignored until the next press. No
// redraw is queued here.
void clear_selection(GtkViewer& viewer) {
    viewer.has_selection = false;
    viewer.selecting = false;
}
