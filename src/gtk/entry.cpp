// The program's start: its arguments, the fonts it carries, the window, and the main loop until
// the window closes.
#include "document/test_knobs.h"
#include "gtk/gtk_texts.h"
#include "gtk/gtk_viewer.h"
#include "page/view_model.h"
#include "viewer/viewer_version.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Made by the build from FONTS/font0.fnt ... font9.fnt: the program carries its fonts.
extern const unsigned char BUILT_IN_FONTS[FONT_COUNT][FONT_BYTES];

GtkViewer& gtk_viewer() {
    static GtkViewer viewer{};
    return viewer;
}

namespace {

constexpr int EXIT_USAGE = 2;

void load_built_in_fonts(FontSet* fonts) {
    for (int n = 0; n < FONT_COUNT; ++n) {
        FontEntry& font = fonts->fonts[n];
        font.file_name = FONT_FILE_NAMES[n];
        font.glyphs = static_cast<unsigned char*>(std::malloc(FONT_BYTES));
        if (font.glyphs) std::memcpy(font.glyphs, BUILT_IN_FONTS[n], FONT_BYTES);
    }
}

// The document named on the command line, or "" for none; -1 after --help or --version, -2 for
// a command line that is not the program's.
int parse_arguments(int argc, char** argv, const char** document) {
    *document = nullptr;
    int k = 1;
    if (k < argc) {
        const char* first = argv[k];
        if (!std::strcmp(first, "-h") || !std::strcmp(first, "--help")) {
            std::fputs(USAGE_TEXT, stdout);
            return -1;
        }
        if (!std::strcmp(first, "--version")) {
            // The release's version, as the converter and the package give it.
            std::printf("pisarel-viewer %d.%d\n", PISAREL_VERSION_MAJOR, PISAREL_VERSION_MINOR);
            return -1;
        }
        if (!std::strcmp(first, "--")) {
            ++k;
        } else if (first[0] == '-' && first[1] != '\0') {
            std::fprintf(stderr, "pisarel-viewer: unknown option: %s\n", first);
            std::fputs(USAGE_TEXT, stderr);
            return -2;
        }
    }
    if (argc - k > 1) {
        std::fputs(USAGE_TEXT, stderr);
        return -2;
    }
    if (k < argc) *document = argv[k];
    return 0;
}

} // namespace

int run_gtk_viewer(int argc, char** argv) {
    const char* document = nullptr;
    int parsed = parse_arguments(argc, argv, &document);
    if (parsed == -1) return EXIT_SUCCESS;
    if (parsed == -2) return EXIT_USAGE;

    // The program's name is its X class and its Wayland application id, which the desktop
    // entry names.
    g_set_prgname("pisarel-viewer");
    g_set_application_name(PROGRAM_TITLE);
    if (!gtk_init_check()) {
        const bool named = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
        std::fprintf(stderr, "pisarel-viewer: no display to show the window on (%s)\n",
                     named ? "it did not open" : "neither DISPLAY nor WAYLAND_DISPLAY is set");
        std::fprintf(stderr, "pisarel-viewer: for a document as text without a display: "
                             "pisarel-convert --to txt\n");
        return EXIT_FAILURE;
    }

    GtkViewer& viewer = gtk_viewer();
    load_built_in_fonts(&viewer.fonts);
    make_glyph_surfaces(&viewer.glyphs, viewer.fonts);
    viewer.zoom = 1;
    viewer.progress_delay_ms = PROGRESS_DELAY_MS;
    // For the tests of exhausted memory: the storage blocks a load may have.
    if (const char* limit = std::getenv("PISAREL_TEST_ALLOCATION_LIMIT"))
        set_document_allocation_limit(static_cast<int32_t>(std::strtol(limit, nullptr, 10)));
    load_print_settings(viewer);
    build_window(viewer);
    gtk_window_present(GTK_WINDOW(viewer.window));
    if (document && document[0]) open_document(viewer, document, false);

    while (viewer.window)
        g_main_context_iteration(nullptr, TRUE);

    if (viewer.load.thread.joinable()) viewer.load.thread.join();
    flush_recent();
    free_lines(&viewer.document);
    release_glyph_surfaces(&viewer.glyphs);
    free_fonts(&viewer.fonts);
    return EXIT_SUCCESS;
}
