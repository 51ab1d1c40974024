// drag_source FILE: a window that a file can be dragged out of, as from a file manager: the
// other X client of the native viewer's drop test.
#include <gtk/gtk.h>

namespace {

GdkContentProvider* on_prepare(GtkDragSource*, double, double, gpointer file) {
    GdkFileList* files = gdk_file_list_new_from_array(reinterpret_cast<GFile**>(&file), 1);
    GdkContentProvider* provider = gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, files);
    g_boxed_free(GDK_TYPE_FILE_LIST, files);
    return provider;
}

bool running = true;

gboolean on_close(GtkWindow*, gpointer) {
    running = false;
    return FALSE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    gtk_init();
    GFile* file = g_file_new_for_commandline_arg(argv[1]);
    GtkWidget* window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 120);
    GtkWidget* label = gtk_label_new(argv[1]);
    GtkDragSource* source = gtk_drag_source_new();
    gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
    g_signal_connect(source, "prepare", G_CALLBACK(on_prepare), file);
    gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(source));
    gtk_window_set_child(GTK_WINDOW(window), label);
    g_signal_connect(window, "close-request", G_CALLBACK(on_close), nullptr);
    gtk_window_present(GTK_WINDOW(window));
    while (running)
        g_main_context_iteration(nullptr, TRUE);
    g_object_unref(file);
    return 0;
}
