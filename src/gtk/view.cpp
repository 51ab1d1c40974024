// The view: the window's picture drawn by the core into the widget's own pixels, the scroll bar,
// the scrolling keys, the wheel and the zoom.
#include "gtk/gtk_viewer.h"
#include "page/page_drawing.h"
#include "page/view_model.h"
#include "render/line_renderer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t MAX_ZOOM = 8;

bool syncing_scroll = false; // the scroll bar is being set from the top line, not by the user

// The picture as Cairo takes it: the canvas's pixels are black and white only, whose RGBA
// words are Cairo's RGB24 words too (0xFF000000 and 0xFFFFFFFF), so the rows are copied as
// they are, into a surface Cairo owns: GTK may replay the drawing after this function has
// returned. The surface's device scale is the widget's, so one device pixel of the picture is
// one of the screen and nothing is smoothed, under any renderer.
void paint_pixels(cairo_t* cr, const CanvasPixels& pixels, int widget_scale, double y) {
    const int32_t s = pixels.scale;
    const int width = pixels.width * s, height = pixels.height * s;
    if (width <= 0 || height <= 0) return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < height; ++row)
        std::memcpy(data + static_cast<ptrdiff_t>(row) * stride,
                    pixels.pixels.data() + static_cast<ptrdiff_t>(row) * width,
                    static_cast<size_t>(width) * 4);
    cairo_surface_mark_dirty(surface);
    cairo_surface_set_device_scale(surface, widget_scale, widget_scale);
    cairo_set_source_surface(cr, surface, 0, y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, y, double(width) / widget_scale, double(height) / widget_scale);
    cairo_fill(cr);
    cairo_surface_destroy(surface);
}

void draw_view_area(GtkDrawingArea* area, cairo_t* cr, int width, int height, gpointer) {
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(area));
    paint_view(gtk_viewer(), cr, width, height, scale < 1 ? 1 : scale);
}

void on_scroll_value(GtkAdjustment* adjustment, gpointer) {
    GtkViewer& viewer = gtk_viewer();
    if (syncing_scroll || viewer.loading) return;
    // A drag of the thumb names any line of the document: the adjustment's value is a double.
    int32_t top =
        clamp_top(view_model_of(viewer), std::llround(gtk_adjustment_get_value(adjustment)));
    if (top == viewer.top) return;
    viewer.top = top;
    redraw_view(viewer);
}

void on_view_resize(GtkDrawingArea*, int, int, gpointer) {
    sync_scroll_bar(gtk_viewer());
}

// A wheel's notch is one line, as one wheel message is in the window (a wheel that turns in
// finer steps is gathered into notches); a touchpad's stroke, in pixels, is gathered until it
// makes whole lines of the picture as shown.
gboolean on_scroll(GtkEventControllerScroll* controller, double, double dy, gpointer) {
    GtkViewer& viewer = gtk_viewer();
    if (viewer.loading || dy == 0) return TRUE;
    viewer.wheel_rest += dy;
    int64_t lines = 0;
    if (gtk_event_controller_scroll_get_unit(controller) == GDK_SCROLL_UNIT_SURFACE) {
        const double line_pixels = shown_line_pixels(viewer.zoom, 1.0);
        lines = drag_lines(viewer.wheel_rest, line_pixels);
        viewer.wheel_rest -= double(lines) * line_pixels;
    } else {
        const int64_t notches = static_cast<int64_t>(std::trunc(viewer.wheel_rest));
        viewer.wheel_rest -= static_cast<double>(notches);
        // GTK counts a turn toward the user as positive, Windows the other way.
        for (int64_t k = 0; k < std::llabs(notches); ++k)
            lines += wheel_notch_lines(notches > 0 ? -120 : 120);
    }
    if (lines != 0) set_top(viewer, viewer.top + lines);
    return TRUE;
}

gboolean on_key_pressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                        gpointer) {
    return on_view_key(gtk_viewer(), keyval, state);
}

} // namespace

void paint_view(GtkViewer& viewer, cairo_t* cr, int width, int height, int widget_scale) {
    const int32_t device_scale = widget_scale * viewer.zoom;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const int32_t w = width / viewer.zoom, h = height / viewer.zoom;
    if (!viewer.loading) {
        reset_canvas_pixels(viewer.picture, w, h, device_scale, COLOUR_WHITE);
        draw_view(canvas_target(viewer.picture), viewer.glyphs, viewer.document, viewer.top, w, h);
        mark_selection(viewer, viewer.picture, device_scale);
        viewer.picture_valid = true;
    }
    // While a document loads the list is half built: the last picture stays, with the band
    // over its bottom row once the load has run a while.
    // Before the first picture (a document named at start), the view of no document.
    if (!viewer.picture_valid) {
        const LineList none{nullptr};
        reset_canvas_pixels(viewer.picture, w, h, device_scale, COLOUR_WHITE);
        draw_view(canvas_target(viewer.picture), viewer.glyphs, none, 0, w, h);
        viewer.picture_valid = true;
    }
    paint_pixels(cr, viewer.picture, widget_scale, 0);
    if (h > LINE_HEIGHT) {
        // The matches of the rows above the status.
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, width, double(h - LINE_HEIGHT) * viewer.zoom);
        cairo_clip(cr);
        mark_matches(viewer, cr, (h - 1) / LINE_HEIGHT);
        cairo_restore(cr);
    }
    const int32_t share = band_share(viewer);
    if (share < 0 || h < LINE_HEIGHT) return;
    CanvasPixels band{};
    reset_canvas_pixels(band, w, LINE_HEIGHT, device_scale, COLOUR_WHITE);
    draw_load_band(canvas_target(band), viewer.glyphs, static_cast<uint32_t>(share), w);
    paint_pixels(cr, band, widget_scale, double(h - LINE_HEIGHT) * viewer.zoom);
}

ViewModel view_model_of(const GtkViewer& viewer) {
    return ViewModel{viewer.top, 0, viewer.line_count, visible_lines(picture_height(viewer))};
}

int32_t picture_width(const GtkViewer& viewer) {
    return gtk_widget_get_width(viewer.view) / viewer.zoom;
}

int32_t picture_height(const GtkViewer& viewer) {
    return gtk_widget_get_height(viewer.view) / viewer.zoom;
}

void attach_view(GtkViewer& viewer) {
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(viewer.view), draw_view_area, nullptr, nullptr);
    g_signal_connect(viewer.view, "resize", G_CALLBACK(on_view_resize), nullptr);
    g_signal_connect(viewer.scroll, "value-changed", G_CALLBACK(on_scroll_value), nullptr);

    // Over the view and its scroll bar alike, before the scroll bar's own wheel steps.
    GtkEventController* wheel =
        gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
    gtk_event_controller_set_propagation_phase(wheel, GTK_PHASE_CAPTURE);
    g_signal_connect(wheel, "scroll", G_CALLBACK(on_scroll), nullptr);
    gtk_widget_add_controller(gtk_widget_get_parent(viewer.view), wheel);

    // The scrolling keys wherever the focus is, after the focused widget (the find field keeps
    // its own).
    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed", G_CALLBACK(on_key_pressed), nullptr);
    gtk_widget_add_controller(viewer.window, keys);
}

void redraw_view(GtkViewer& viewer) {
    gtk_widget_queue_draw(viewer.view);
}

void set_top(GtkViewer& viewer, int64_t top) {
    int32_t clamped = clamp_top(view_model_of(viewer), top);
    if (clamped == viewer.top) return;
    viewer.top = clamped;
    sync_scroll_bar(viewer);
    redraw_view(viewer);
}

void sync_scroll_bar(GtkViewer& viewer) {
    // The range is the window's, 0 ... line count; the thumb's length is the visible lines, so
    // the value reaches the line count with the thumb at the bottom.
    int32_t visible = visible_lines(picture_height(viewer));
    double page = visible < 1 ? 1 : visible;
    syncing_scroll = true;
    gtk_adjustment_configure(viewer.scroll, viewer.top, 0, double(viewer.line_count) + page, 1,
                             visible > 1 ? visible - 1 : 1, page);
    syncing_scroll = false;
}

bool on_view_key(GtkViewer& viewer, guint keyval, GdkModifierType state) {
    if (keyval == GDK_KEY_Escape) {
        if (viewer.loading) {
            stop_load(viewer);
            return true;
        }
        return false;
    }
    if (viewer.loading) return true; // the half-built list: no key moves the view
    if (state & (GDK_CONTROL_MASK | GDK_ALT_MASK)) return false;
    ScrollMove move;
    switch (keyval) {
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: move = SCROLL_LINE_UP; break;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: move = SCROLL_LINE_DOWN; break;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: move = SCROLL_PAGE_UP; break;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: move = SCROLL_PAGE_DOWN; break;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: move = SCROLL_TOP; break;
    case GDK_KEY_End:
    case GDK_KEY_KP_End: move = SCROLL_BOTTOM; break;
    default: return false;
    }
    set_top(viewer, scroll_target(view_model_of(viewer), move));
    return true;
}

void step_zoom(GtkViewer& viewer, int step) {
    int32_t zoom = viewer.zoom + step;
    if (zoom < 1) zoom = 1;
    if (zoom > MAX_ZOOM) zoom = MAX_ZOOM;
    if (zoom == viewer.zoom) return;
    viewer.zoom = zoom;
    viewer.wheel_rest = 0;
    sync_scroll_bar(viewer);
    redraw_view(viewer);
}
