// Page setup and printing through GTK's dialogs: the paper from the page setup, the four
// margins in a tab of the print dialog, each page drawn at screen scale and stretched onto the
// paper inside the margins, pixel by pixel. The settings are kept between runs.
#include "gtk/gtk_texts.h"
#include "gtk/gtk_viewer.h"
#include "page/virtual_printer.h"
#include "page/print_layout.h"
#include "page/print_page.h"

#include <cmath>
#include <string>

namespace {

// The margins as the print settings keep them, in hundredths of a millimetre.
const char* const MARGIN_KEYS[4] = {"pisarel-margin-left", "pisarel-margin-top",
                                    "pisarel-margin-right", "pisarel-margin-bottom"};
// The order must match MARGIN_KEYS and the fields of PageMargins: left, top, right, bottom. The
// loops below pair them by index alone.
const char* const MARGIN_LABELS[4] = {MARGIN_LEFT, MARGIN_TOP, MARGIN_RIGHT, MARGIN_BOTTOM};

// One print run's state, a local of on_print shared with the signal handlers by address. on_print
// sets the viewer and margins, on_apply_margins_tab replaces the margins with the tab's,
// on_begin_print works out the rest, and on_draw_page only reads it.
struct PrintJob {
    GtkViewer* viewer;
    PageMargins margins;
    PrintLayout layout;
    // 0 for an empty document or a layout that is not printable; it is raised to 1 where GTK or
    // the page drawing needs a count.
    int32_t total;
    int32_t dpi;
    // Borrowed pointers: the grid owns the spin buttons, so they are good only while the dialog's
    // tab exists.
    GtkWidget* spins[4];
};

std::string settings_path() {
    gchar* path = g_build_filename(g_get_user_config_dir(), "pisarel-viewer", "print.ini", nullptr);
    std::string result = path;
    g_free(path);
    return result;
}

// Settings and page setup share one key file, each in its own default group. Errors are not
// reported, so a failed write only means the choices are not there at the next start.
void save_print_settings(const GtkViewer& viewer) {
    GKeyFile* file = g_key_file_new();
    gtk_print_settings_to_key_file(viewer.print_settings, file, nullptr);
    gtk_page_setup_to_key_file(viewer.page_setup, file, nullptr);
    const std::string path = settings_path();
    gchar* folder = g_path_get_dirname(path.c_str());
    // Saving a key file does not create folders, so on a first run the write would fail without
    // this.
    g_mkdir_with_parents(folder, 0700);
    g_free(folder);
    g_key_file_save_to_file(file, path.c_str(), nullptr);
    g_key_file_free(file);
}

int32_t margin_of(GtkPrintSettings* settings, int k) {
    // A missing key is told apart from a small value: the first gives the default, the second is
    // raised to the least margin.
    if (!gtk_print_settings_has_key(settings, MARGIN_KEYS[k])) return DEFAULT_MARGIN;
    int32_t value = gtk_print_settings_get_int(settings, MARGIN_KEYS[k]);
    return value < LEAST_MARGIN ? LEAST_MARGIN : value;
}

PageMargins margins_of(GtkPrintSettings* settings) {
    return PageMargins{margin_of(settings, 0), margin_of(settings, 1), margin_of(settings, 2),
                       margin_of(settings, 3)};
}

// The resolution the page is laid out for: the print settings' (a printer's own, or the one
// chosen for a file), the converter's where they name none. GTK's drawing is in points on
// every printer; the dots are what the page bitmap is scaled for.
int32_t resolution_of(GtkPrintSettings* settings) {
    int dpi = settings ? gtk_print_settings_get_resolution_x(settings) : 0;
    // The result is above zero even for null settings, which on_draw_page relies on when it
    // divides by the dpi.
    return dpi > 0 ? dpi : CONVERT_DPI;
}

// The sheet's size in hundredths of a millimetre: the whole sheet is the device, the margins
// keep the picture off its edges.
int32_t hundredths_of(double points) {
    // 72 points and 2540 hundredths of a millimetre both make an inch. An A4 width of 595.276
    // points gives 21000, that is 210 mm.
    return static_cast<int32_t>(std::lround(points / 72.0 * 2540.0));
}

// Runs once the dialog is accepted and before any page is drawn, when the paper and resolution are
// known. The one layout made here serves all pages.
void on_begin_print(GtkPrintOperation* operation, GtkPrintContext* context, gpointer data) {
    PrintJob& job = *static_cast<PrintJob*>(data);
    GtkPrintSettings* settings = gtk_print_operation_get_print_settings(operation);
    job.dpi = resolution_of(settings);
    const PrinterMetrics printer =
        paper_printer(PaperSize{hundredths_of(gtk_print_context_get_width(context)),
                                hundredths_of(gtk_print_context_get_height(context))},
                      job.dpi);
    job.layout = compute_print_layout(printer, job.margins, SCREEN_PPMM, SCREEN_PPMM);
    // lines_per_page is used only when the layout is printable.
    job.total =
        job.layout.printable ? page_count(job.viewer->line_count, job.layout.lines_per_page) : 0;
    // An empty document prints one page with its footer, as the converter makes it.
    gtk_print_operation_set_n_pages(operation, job.total > 0 ? job.total : 1);
}

void on_draw_page(GtkPrintOperation*, GtkPrintContext* context, int page, gpointer data) {
    PrintJob& job = *static_cast<PrintJob*>(data);
    const PrintLayout& layout = job.layout;
    // The page GTK was promised still comes out, but blank.
    if (!layout.printable) return;
    const GtkViewer& viewer = *job.viewer;
    CanvasPixels pixels{};
    reset_canvas_pixels(pixels, layout.width, layout.height, 1, COLOUR_WHITE);
    const LineNode* first = line_at(&viewer.document, page_first_line(page, layout.lines_per_page));
    // GTK counts pages from 0, the printed page from 1.
    draw_print_page(canvas_target(pixels), viewer.glyphs, first, layout.width, layout.height,
                    layout.lines_per_page, page + 1, job.total > 0 ? job.total : 1);

    cairo_t* cr = gtk_print_context_get_cairo_context(context);
    // The surface borrows the pixel buffer instead of copying it, so it has to be released before
    // pixels goes out of scope. RGB24 takes four bytes a pixel, hence the stride.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.pixels.data()), CAIRO_FORMAT_RGB24, layout.width,
        layout.height, layout.width * 4);
    // Printer pixels to points; the page bitmap stretched onto the destination area.
    const double px = 72.0 / job.dpi, py = px;
    cairo_save(cr);
    // Moving comes before scaling, so the offset stays in points; the other way round it would be
    // stretched too. At 300 dpi a dest.x of 300 dots moves the origin 72 points.
    cairo_translate(cr, layout.dest.x * px, layout.dest.y * py);
    // For example, a destination 4800 dots wide at 600 dpi is 576 points, so a bitmap 960 pixels
    // wide is drawn at 0.6 points a pixel.
    cairo_scale(cr, layout.dest.width * px / layout.width, layout.dest.height * py / layout.height);
    cairo_set_source_surface(cr, surface, 0, 0);
    // The filter belongs to the source pattern, so it has to be set after the source. Nearest
    // keeps pixel edges hard where smoothing would blur the letters.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, layout.width, layout.height);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

GObject* on_create_margins_tab(GtkPrintOperation*, gpointer data) {
    PrintJob& job = *static_cast<PrintJob*>(data);
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_widget_set_margin_start(grid, 12);
    gtk_widget_set_margin_top(grid, 12);
    const int32_t values[4] = {job.margins.left, job.margins.top, job.margins.right,
                               job.margins.bottom};
    for (int k = 0; k < 4; ++k) {
        GtkWidget* label = gtk_label_new(MARGIN_LABELS[k]);
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        // The tab works in millimetres while the margins are in hundredths: 1250 shows as 12.5.
        job.spins[k] = gtk_spin_button_new_with_range(LEAST_MARGIN / 100.0, 200, 0.5);
        gtk_spin_button_set_digits(GTK_SPIN_BUTTON(job.spins[k]), 1);
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(job.spins[k]), values[k] / 100.0);
        gtk_grid_attach(GTK_GRID(grid), label, 0, k, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), job.spins[k], 1, k, 1, 1);
    }
    // Integer division, because the note's %d takes an int.
    char* note_text = g_strdup_printf(MARGINS_NOTE, LEAST_MARGIN / 100);
    GtkWidget* note = gtk_label_new(note_text);
    g_free(note_text);
    gtk_label_set_xalign(GTK_LABEL(note), 0);
    gtk_grid_attach(GTK_GRID(grid), note, 0, 4, 2, 1);
    return G_OBJECT(grid);
}

// GTK emits this just before begin-print, so the new margins are in place when the layout is
// computed.
void on_apply_margins_tab(GtkPrintOperation*, GtkWidget*, gpointer data) {
    PrintJob& job = *static_cast<PrintJob*>(data);
    int32_t values[4];
    for (int k = 0; k < 4; ++k) {
        double mm = gtk_spin_button_get_value(GTK_SPIN_BUTTON(job.spins[k]));
        // Rounding matters, since 8.2 * 100 comes out slightly below 820 in a double and a plain
        // cast would give 819.
        values[k] = static_cast<int32_t>(std::lround(mm * 100));
        if (values[k] < LEAST_MARGIN) values[k] = LEAST_MARGIN;
    }
    job.margins = PageMargins{values[0], values[1], values[2], values[3]};
}

} // namespace

void load_print_settings(GtkViewer& viewer) {
    GKeyFile* file = g_key_file_new();
    bool read = g_key_file_load_from_file(file, settings_path().c_str(), G_KEY_FILE_NONE, nullptr);
    viewer.print_settings =
        read ? gtk_print_settings_new_from_key_file(file, nullptr, nullptr) : nullptr;
    viewer.page_setup = read ? gtk_page_setup_new_from_key_file(file, nullptr, nullptr) : nullptr;
    g_key_file_free(file);
    // On a first run, or when a part of the file cannot be read, an empty object stands in. Both
    // pointers are therefore set for on_print and on_page_setup, which do not check them.
    if (!viewer.print_settings) viewer.print_settings = gtk_print_settings_new();
    if (!viewer.page_setup) viewer.page_setup = gtk_page_setup_new();
}

void on_page_setup(GtkViewer& viewer) {
    GtkPageSetup* chosen = gtk_print_run_page_setup_dialog(
        GTK_WINDOW(viewer.window), viewer.page_setup, viewer.print_settings);
    // The dialog gives the old setup back when it is cancelled.
    if (chosen == viewer.page_setup) {
        // The dialog call returns a reference of its own even to the old object; only that extra
        // one is dropped, and the viewer's stays.
        g_object_unref(chosen);
        return;
    }
    g_object_unref(viewer.page_setup);
    // The returned reference passes to the viewer, so no further one is taken.
    viewer.page_setup = chosen;
    save_print_settings(viewer);
}

void on_print(GtkViewer& viewer) {
    PrintJob job{};
    job.viewer = &viewer;
    job.margins = margins_of(viewer.print_settings);
    GtkPrintOperation* operation = gtk_print_operation_new();
    gtk_print_operation_set_print_settings(operation, viewer.print_settings);
    gtk_print_operation_set_default_page_setup(operation, viewer.page_setup);
    // Makes the context's size and origin those of the whole sheet. The margins come from the
    // layout, and the printer's own would otherwise be added to them.
    gtk_print_operation_set_use_full_page(operation, TRUE);
    // on_draw_page and hundredths_of both reckon in points and depend on this unit.
    gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
    gtk_print_operation_set_embed_page_setup(operation, TRUE);
    gtk_print_operation_set_custom_tab_label(operation, MARGINS_TAB);
    if (!viewer.file_name.empty()) {
        gchar* base = g_path_get_basename(viewer.file_name.c_str());
        gchar* shown = g_filename_display_name(base);
        gtk_print_operation_set_job_name(operation, shown);
        g_free(shown);
        g_free(base);
    }
    // Handing out the address of a local works because the run below is not asynchronous: it
    // returns only when the pages have been drawn.
    g_signal_connect(operation, "begin-print", G_CALLBACK(on_begin_print), &job);
    g_signal_connect(operation, "draw-page", G_CALLBACK(on_draw_page), &job);
    g_signal_connect(operation, "create-custom-widget", G_CALLBACK(on_create_margins_tab), &job);
    g_signal_connect(operation, "custom-widget-apply", G_CALLBACK(on_apply_margins_tab), &job);

    GError* error = nullptr;
    GtkPrintOperationResult result = gtk_print_operation_run(
        operation, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, GTK_WINDOW(viewer.window), &error);
    // Only an accepted dialog changes and saves the viewer's settings; a cancelled one leaves them
    // as they were, margins included.
    if (result == GTK_PRINT_OPERATION_RESULT_APPLY) {
        GtkPrintSettings* settings = gtk_print_operation_get_print_settings(operation);
        if (settings) {
            // The getter lends its object, so a reference is taken first. It may be the very
            // object the viewer holds, and releasing before that could destroy it.
            g_object_ref(settings);
            g_object_unref(viewer.print_settings);
            viewer.print_settings = settings;
        }
        // The margins are written after the settings are swapped; put in earlier, they would go
        // into the object just replaced and not be saved.
        for (int k = 0; k < 4; ++k) {
            const int32_t values[4] = {job.margins.left, job.margins.top, job.margins.right,
                                       job.margins.bottom};
            gtk_print_settings_set_int(viewer.print_settings, MARGIN_KEYS[k], values[k]);
        }
        // With the page setup embedded, the paper can be changed in the print dialog itself, so it
        // is read back here.
        GtkPageSetup* setup = gtk_print_operation_get_default_page_setup(operation);
        if (setup && setup != viewer.page_setup) {
            g_object_ref(setup);
            g_object_unref(viewer.page_setup);
            viewer.page_setup = setup;
        }
        save_print_settings(viewer);
    } else if (result == GTK_PRINT_OPERATION_RESULT_ERROR && error) {
        show_message(viewer, error->message);
    }
    if (error) g_error_free(error);
    g_object_unref(operation);
}
