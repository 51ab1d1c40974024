// pisarel-viewer [DOCUMENT]
#include "gtk/gtk_viewer.h"

// Hands the arguments to run_gtk_viewer and returns its exit code.
int main(int argc, char** argv) {
    return run_gtk_viewer(argc, argv);
}
