// The native Linux window: the process-wide record and the handlers of each concern. The window
// is GTK 4's, the pictures are the core's, drawn by the canvas target into the window's own
// pixels.
#pragma once

#include "document/document_loader.h"
#include "document/line_list.h"
#include "page/view_model.h"
#include "render/font_set.h"
#include "render/glyph_surfaces.h"
#include "web/canvas_target.h"
#include "web/document_find.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// A cell of the document: a line and a column of the cell grid.
struct CellPlace {
    int32_t line;
    int32_t column;
};

// The load in progress: the loader runs on a thread of its own, the window stays live and
// shows the share read once the load has run PROGRESS_DELAY_MS.
struct LoadState {
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<uint64_t> bytes_read{0};
    std::atomic<uint64_t> file_size{0};
    LoadResult result = LOAD_COMPLETE;
    gint64 start_us = 0;
    guint timer = 0;
    int32_t shown_share = -1; // -1 until the band first shows
    int32_t keep_top = 0;     // the top line to go back to once loaded
    LineReading reading{};    // the lines read, and those the viewer's reading leaves out
};

// The find: the search core's matching over the text a reader sees, the match shown and
// whether the last step went round the document's end.
struct FindState {
    DocumentFind find;
    bool ready;       // prepared for text and match_case
    std::string text; // the bar's, when the find was prepared
    bool match_case;
    bool open; // the search bar shows, and with it the matches on the screen
    bool has_current;
    DocumentMatch current;
    int wrapped;                        // 1 or -1 when the last step went round the end
    std::vector<DocumentMatch> matches; // a line's, as the last look found them

    // The count of every match, and of those before the first one shown, made in slices on
    // the main loop; steps taken meanwhile move the place on from that first match.
    guint count_source; // 0 when no count runs
    FindWalk count_walk;
    DocumentMatch count_mark;
    int32_t counted;
    int32_t before_mark;
    int32_t steps;
    int32_t total; // -1 until counted
    int32_t index; // of the current match, 1 ... total
};

struct GtkViewer {
    GtkWidget* window;
    GtkWidget* view; // the drawing area
    GtkAdjustment* scroll;
    GtkWidget* scrollbar;
    GtkWidget* message; // a line of text above the view: what went wrong, or is found
    GtkWidget* notice;  // the lines the viewer's reading leaves out, with the other reading
    GtkWidget* notice_text;
    GtkWidget* notice_choice;
    bool whole_lines; // the file's own lines shown rather than the viewer's
    GtkWidget* search_bar;
    GtkWidget* search_entry;
    GtkWidget* find_case;   // "Учитывать регистр"
    GtkWidget* find_status; // "Не найдено", or that the search went round
    GtkWidget* find_button;

    FontSet fonts;
    GlyphSurfaces glyphs;
    LineList document;
    int32_t line_count;
    std::string file_name; // the document's path, empty before the first

    int32_t top;
    int32_t zoom;      // every picture pixel zoom x zoom of the window's own pixels
    double wheel_rest; // a touchpad's stroke not yet a whole line

    CanvasPixels picture; // the last picture drawn, in device pixels
    bool picture_valid;

    bool selecting; // the mouse button is down over the view
    bool has_selection;
    CellPlace anchor; // where the selection began
    CellPlace focus;  // where it ends now

    bool loading;
    bool close_requested;
    LoadState load;
    unsigned progress_delay_ms;

    FindState find;

    GtkPrintSettings* print_settings;
    GtkPageSetup* page_setup;
};

GtkViewer& gtk_viewer();

// The program from its arguments to its exit code.
int run_gtk_viewer(int argc, char** argv);

// The window and its commands.
void build_window(GtkViewer& viewer);
void update_title(GtkViewer& viewer);
void show_message(GtkViewer& viewer, const std::string& text);
void close_viewer(GtkViewer& viewer);

// The notice of what a load found of its file (notice.cpp): the lines the viewer's reading
// leaves out, with the choice of the file's own lines, and in the message line a file that does
// not look like text or looks like UTF-8.
GtkWidget* make_notice(GtkViewer& viewer);
void show_load_report(GtkViewer& viewer);
void toggle_whole_lines(GtkViewer& viewer);

// The view: its picture, the scroll bar, keys and the wheel.
void attach_view(GtkViewer& viewer);
void set_top(GtkViewer& viewer, int64_t top);
void sync_scroll_bar(GtkViewer& viewer);
void redraw_view(GtkViewer& viewer);
// Paints the view, width x height of the widget's pixels at widget_scale device pixels each,
// onto cr: the picture of the top line at the zoom, or while a document loads the last picture
// with the band.
void paint_view(GtkViewer& viewer, cairo_t* cr, int width, int height, int widget_scale);
// The picture's size in its own pixels: the widget's logical size over the zoom.
int32_t picture_width(const GtkViewer& viewer);
int32_t picture_height(const GtkViewer& viewer);
bool on_view_key(GtkViewer& viewer, guint keyval, GdkModifierType state);
void step_zoom(GtkViewer& viewer, int step);
// The view as the shared view model has it: the top line in 0 ... line count.
ViewModel view_model_of(const GtkViewer& viewer);

// Opening: the file chooser, drops, reload, and the load with its band.
void open_document(GtkViewer& viewer, const std::string& path, bool keep_position);
void reload_document(GtkViewer& viewer);
void on_open_command(GtkViewer& viewer);
void attach_drop(GtkViewer& viewer);
void stop_load(GtkViewer& viewer);
// Before the program ends: the documents opened are in the recent list's file.
void flush_recent();
// The band's share while loading, or -1 when the band is not shown.
int32_t band_share(const GtkViewer& viewer);

// Find: the search bar, its steps to the next and the previous match, and the matches on the
// screen marked over the view (widget pixels, the zoom's) while the bar shows.
GtkWidget* make_search_bar(GtkViewer& viewer);
void on_find_command(GtkViewer& viewer);
void find_step(GtkViewer& viewer, int direction);
void mark_matches(GtkViewer& viewer, cairo_t* cr, int32_t rows);
// A new document or text: the find starts again from the top line.
void reset_find(GtkViewer& viewer);

// Selection and copying.
void attach_selection(GtkViewer& viewer);
void mark_selection(const GtkViewer& viewer, CanvasPixels& picture, int32_t scale);
void copy_selection(GtkViewer& viewer);
void select_all(GtkViewer& viewer);
void clear_selection(GtkViewer& viewer);

// Page setup and printing.
void on_page_setup(GtkViewer& viewer);
void on_print(GtkViewer& viewer);
void load_print_settings(GtkViewer& viewer);
