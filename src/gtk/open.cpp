// Opening documents: the file chooser, drops from a file manager, reload, and the load itself,
// which runs on a thread of its own while the window shows its progress and takes Esc.
#include "gtk/gtk_texts.h"
#include "gtk/gtk_viewer.h"
#include "page/view_model.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often a load in progress is looked at: its end, and the share the band shows.
constexpr guint CHECK_INTERVAL_MS = 50;

// 0 when path names a regular file that opens for reading, else why not (an errno value;
// ENODEV for a device, a FIFO or a socket, which the loader refuses). Only a look: the loader
// opens the file again and decides.
int why_not_openable(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return errno;
    if (S_ISDIR(status.st_mode)) return EISDIR;
    if (!S_ISREG(status.st_mode)) return ENODEV;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    close(fd);
    return 0;
}

std::string display_name(const std::string& path) {
    gchar* shown = g_filename_display_name(path.c_str());
    std::string name = shown;
    g_free(shown);
    return name;
}

// For the tests, which watch the band and stop a load: a pause after each read, so that a
// document of a few megabytes loads for seconds.
unsigned test_read_pause_ms = 0;

bool on_load_progress(void* context, uint64_t bytes_read, uint64_t file_size) {
    LoadState& load = *static_cast<LoadState*>(context);
    if (test_read_pause_ms) g_usleep(gulong{test_read_pause_ms} * 1000);
    load.bytes_read.store(bytes_read, std::memory_order_relaxed);
    load.file_size.store(file_size, std::memory_order_relaxed);
    return !load.stop.load(std::memory_order_relaxed);
}

// Documents given to the recent list and not yet in its file: the manager writes the file a
// quarter of a second after a change, when it says "changed".
int recent_unwritten = 0;

void on_recent_changed(GtkRecentManager*, gpointer) {
    recent_unwritten = 0;
}

// Added once the window has had its turn to paint the document: the recent list's file is
// read and written on the way.
gboolean add_recent(gpointer uri) {
    static bool watching = false;
    GtkRecentManager* manager = gtk_recent_manager_get_default();
    if (!watching) g_signal_connect(manager, "changed", G_CALLBACK(on_recent_changed), nullptr);
    watching = true;
    gtk_recent_manager_add_item(manager, static_cast<gchar*>(uri));
    g_free(uri);
    return G_SOURCE_REMOVE;
}

void remember_recent(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) return;
    ++recent_unwritten;
    g_idle_add_full(G_PRIORITY_LOW, add_recent, uri, nullptr);
}

void finish_load(GtkViewer& viewer) {
    LoadState& load = viewer.load;
    load.thread.join();
    if (load.timer) g_source_remove(load.timer);
    load.timer = 0;
    viewer.loading = false;
    load.shown_share = -1;
    viewer.line_count = count_lines(&viewer.document);
    if (viewer.close_requested) {
        close_viewer(viewer);
        return;
    }
    // The position is kept, clamped into the new range, so a reload keeps the reader's place.
    viewer.top = clamp_top(view_model_of(viewer), load.keep_top);
    sync_scroll_bar(viewer);
    redraw_view(viewer);
    switch (load.result) {
    case LOAD_NOT_OPENED:
        show_message(viewer, not_opened_text(display_name(viewer.file_name), EIO));
        return;
    case LOAD_OUT_OF_MEMORY: show_message(viewer, out_of_memory_text(viewer.line_count)); break;
    default: show_load_report(viewer); break; // a stop by Esc needs no word of its own
    }
    remember_recent(viewer.file_name);
}

// Called on the main loop by the loader's thread as it ends.
gboolean on_load_done(gpointer) {
    GtkViewer& viewer = gtk_viewer();
    if (viewer.loading && viewer.load.done.load()) finish_load(viewer);
    return G_SOURCE_REMOVE;
}

gboolean on_load_tick(gpointer) {
    GtkViewer& viewer = gtk_viewer();
    LoadState& load = viewer.load;
    if (load.done.load()) return G_SOURCE_CONTINUE; // finish_load comes next and ends the timer
    if (g_get_monotonic_time() - load.start_us >= gint64{viewer.progress_delay_ms} * 1000) {
        int32_t share =
            static_cast<int32_t>(load_share(load.bytes_read.load(std::memory_order_relaxed),
                                            load.file_size.load(std::memory_order_relaxed)));
        if (share != load.shown_share) {
            load.shown_share = share;
            redraw_view(viewer);
        }
    }
    return G_SOURCE_CONTINUE;
}

void start_load(GtkViewer& viewer) {
    LoadState& load = viewer.load;
    if (const char* pause = g_getenv("PISAREL_TEST_READ_PAUSE_MS"))
        test_read_pause_ms = static_cast<unsigned>(g_ascii_strtoull(pause, nullptr, 10));
    load.stop = false;
    load.done = false;
    load.bytes_read = 0;
    load.file_size = 0;
    load.shown_share = -1;
    load.start_us = g_get_monotonic_time();
    viewer.loading = true;
    load.reading = LineReading{viewer.whole_lines, {}};
    const std::string path = viewer.file_name;
    load.thread = std::thread([&viewer, path] {
        viewer.load.result = load_document(&viewer.document, path.c_str(), on_load_progress,
                                           &viewer.load, &viewer.load.reading);
        viewer.load.done = true;
        g_idle_add(on_load_done, nullptr);
    });
    load.timer = g_timeout_add(CHECK_INTERVAL_MS, on_load_tick, nullptr);
}

void on_chooser_response(GtkNativeDialog* dialog, int response, gpointer) {
    GtkViewer& viewer = gtk_viewer();
    if (response == GTK_RESPONSE_ACCEPT && viewer.window) {
        GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
        gchar* path = file ? g_file_get_path(file) : nullptr;
        if (path) open_document(viewer, path, false);
        g_free(path);
        if (file) g_object_unref(file);
    }
    g_object_unref(dialog);
}

void add_filter(GtkFileChooser* chooser, const char* name, const char* suffix) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name);
    if (suffix)
        gtk_file_filter_add_suffix(filter, suffix); // in either case, as DOS names were
    else
        gtk_file_filter_add_pattern(filter, "*");
    gtk_file_chooser_add_filter(chooser, filter);
    g_object_unref(filter);
}

gboolean on_drop(GtkDropTarget*, const GValue* value, double, double, gpointer) {
    GtkViewer& viewer = gtk_viewer();
    if (viewer.loading || !G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) return FALSE;
    // The first dropped name that is a file opens, as if chosen in the open dialog; folders and
    // names with no local path are passed over.
    GSList* files = gdk_file_list_get_files(static_cast<GdkFileList*>(g_value_get_boxed(value)));
    std::string chosen;
    for (GSList* item = files; item && chosen.empty(); item = item->next) {
        gchar* path = g_file_get_path(G_FILE(item->data));
        if (path && g_file_test(path, G_FILE_TEST_IS_REGULAR)) chosen = path;
        g_free(path);
    }
    g_slist_free(files);
    if (chosen.empty()) return FALSE;
    open_document(viewer, chosen, false);
    return TRUE;
}

} // namespace

void open_document(GtkViewer& viewer, const std::string& path, bool keep_position) {
    if (viewer.loading) return;
    viewer.load.keep_top = keep_position ? viewer.top : 0;
    // A document opened anew is read as the viewer reads it; a reload keeps the reading chosen.
    if (!keep_position) viewer.whole_lines = false;
    // The old document goes first, as in the window: a document that does not open leaves the
    // view empty, with the reason above it.
    clear_selection(viewer);
    reset_find(viewer);
    free_lines(&viewer.document);
    viewer.line_count = 0;
    viewer.top = 0;
    viewer.file_name = path;
    update_title(viewer);
    show_message(viewer, "");
    gtk_widget_set_visible(viewer.notice, FALSE);
    int why = why_not_openable(path);
    if (why != 0) {
        const std::string text = not_opened_text(display_name(path), why);
        show_message(viewer, text);
        std::fprintf(stderr, "pisarel-viewer: %s\n", text.c_str());
        sync_scroll_bar(viewer);
        redraw_view(viewer);
        return;
    }
    start_load(viewer);
}

void reload_document(GtkViewer& viewer) {
    if (!viewer.file_name.empty()) open_document(viewer, viewer.file_name, true);
}

void on_open_command(GtkViewer& viewer) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(OPEN_TITLE, GTK_WINDOW(viewer.window),
                                    GTK_FILE_CHOOSER_ACTION_OPEN, OPEN_LABEL, CANCEL_LABEL);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    add_filter(chooser, FILTER_PSR, "psr");
    add_filter(chooser, FILTER_TXT, "txt");
    add_filter(chooser, FILTER_ALL, nullptr);
    if (!viewer.file_name.empty()) {
        GFile* file = g_file_new_for_path(viewer.file_name.c_str());
        GFile* folder = g_file_get_parent(file);
        if (folder) gtk_file_chooser_set_current_folder(chooser, folder, nullptr);
        if (folder) g_object_unref(folder);
        g_object_unref(file);
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), nullptr);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void attach_drop(GtkViewer& viewer) {
    GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
    g_signal_connect(target, "drop", G_CALLBACK(on_drop), nullptr);
    gtk_widget_add_controller(viewer.window, GTK_EVENT_CONTROLLER(target));
}

void stop_load(GtkViewer& viewer) {
    if (viewer.loading) viewer.load.stop = true;
}

void flush_recent() {
    // A window closed right after its document opened: the entry still reaches the file. The
    // manager's own look at the file (its type) can fail, so the wait has an end.
    const gint64 end = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
    while (recent_unwritten > 0 && g_get_monotonic_time() < end) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10000);
    }
}

int32_t band_share(const GtkViewer& viewer) {
    return viewer.loading ? viewer.load.shown_share : -1;
}
