// Calls the page's script makes into the module (web_face.cpp): those the native build of the
// same calls uses (the fuzz target that makes them in sequence), declared here so that their
// definitions are checked against them.
#pragma once

#include <cstdint>

// Why web_text gave null.
enum WebTextFailure {
    WEB_TEXT_MADE,      // it did not: the text is there
    WEB_TEXT_TOO_LARGE, // past the most one call makes (64 MiB of UTF-8)
    WEB_TEXT_NO_MEMORY, // memory for it could not be had
};

extern "C" {
void web_start();
void web_set_load_helpers(int helpers);
int web_load_start(double size, int keep, int whole_lines = 0);
char* web_load_next();
int web_load_room();
void web_load_took(int got);
int web_load_finish(int stopped);
void web_load_keep(int use_new);
const int32_t* web_load_report();
int web_line_count();
const unsigned char* web_draw_view(int top, int left, int width, int height, int scale);
int web_load_share(double bytes_read, double file_size);
const unsigned char* web_draw_load_band(int share, int width, int scale);
char* web_needle(int length);
int web_find_next(int top);
const char* web_text(int first_line, int first_column, int last_line, int end_column);
int web_text_length();
int web_text_failure();
int web_print_layout(int paper, int left, int top, int right, int bottom, int landscape,
                     int fit_width);
const int32_t* web_print_layout_numbers();
const unsigned char* web_draw_print_page(int page);
const uint32_t* web_cp866_table();
const char* web_build_id();
int web_test_hold_memory(int mebibytes);
void web_test_release_memory();
}
