// What the view shows and how it moves, alike in every front end: the top line and its range,
// the scroll steps, the scroll bar's thumb, the wheel and drags, where a find starts and where
// its match puts the view, and the progress band of a load. Plain arithmetic over a small
// record; each front end reads its own scroll bar, keys and timers and asks here what follows.
// Printing is in print_layout.h and virtual_printer.h.
#pragma once

#include "document/line_list.h"

#include <cstddef>
#include <cstdint>

// The view's one state, the top line, within its range: first ... last, where last is the line
// count (the last position shows no line at all). visible is what a screen holds.
struct ViewModel {
    int32_t top;
    int32_t first;
    int32_t last;
    int32_t visible;
};

// The lines a view height pixels high shows: height ÷ 19; 0 for less than a line.
int32_t visible_lines(int32_t height);

// A page step is one line less than a screenful, so the line at the bottom becomes the top
// line; under one line's height it is -1, and Page Down moves one line up.
int32_t page_step(int32_t visible);

// A top line moved into first ... last.
int32_t clamp_top(const ViewModel& view, int64_t top);

enum ScrollMove {
    SCROLL_LINE_UP,
    SCROLL_LINE_DOWN,
    SCROLL_PAGE_UP,
    SCROLL_PAGE_DOWN,
    SCROLL_TOP,
    SCROLL_BOTTOM,
};

// The top line after the move, clamped into the range.
int32_t scroll_target(const ViewModel& view, ScrollMove move);

// The lines one wheel notch moves, whatever the size of the turn: -1 (up) for a turn away
// from the user (delta > 0, as Windows counts it), 1 for any other, zero included.
int32_t wheel_notch_lines(int32_t delta);

// A drag or a touchpad stroke moves a line for each line's height the pointer travels, as the
// line is shown: line_pixels = 19 × scale ÷ device pixels per CSS pixel. The pixels gathered
// so far (those that did not make a whole line are kept for the next move) give whole lines,
// toward zero, down for positive.
double shown_line_pixels(int32_t scale, double ratio);
int32_t drag_lines(double gathered_pixels, double line_pixels);

// The scroll bar's thumb on a track of track pixels: its length is the screen's share of the
// document (at least THUMB_LEAST pixels), and it stands at top ÷ line count of its travel, so
// it works at any line count.
constexpr int32_t THUMB_LEAST = 16;
struct ScrollThumb {
    int32_t size;
    int32_t travel; // the track less the thumb
    double offset;  // from the track's top
};
ScrollThumb scroll_thumb(const ViewModel& view, int32_t track);

// The top line for a thumb dragged to at pixels below the track's top (the pointer less where
// it grabbed the thumb), in a travel of travel pixels: the share of the travel, held to
// 0 ... 1, of the line count, to the nearest line. The top stays where it is without travel.
int32_t thumb_drag_top(const ViewModel& view, double at, int32_t travel);

// The Windows scroll bar's thumb while it is dragged: the message brings 16 bits of it, the
// scroll bar's own tracking position all 32. Where the tracking position is had and its low
// word is the message's, it is the one meant, at any size of document; otherwise the 16 bits
// name a line only in a range up to 65535 (and are read as a signed number up to 32767, as
// the scroll bar has always had them, -1 and below pinned to the top). Sets *position and
// returns true, or returns false when the message must be ignored.
bool thumb_track_position(int32_t maximum, uint16_t thumb, bool has_track_position,
                          int32_t track_position, int32_t* position);

// Find starts at the line below the top line, so that a match in the top line is passed over
// and repeated finds step from match to match.
int32_t find_start(int32_t top);

// The line a find-next makes the top line: the first from find_start(top) on that holds
// length bytes of text; an empty text matches at the start of any line. -1 when there is none
// (the view stays).
int32_t find_next_top(const LineList* list, int32_t top, const char* text, size_t length);

// A load shorter than this shows no progress band.
constexpr uint32_t PROGRESS_DELAY_MS = 500;

// The share of the file read, in whole per cent: 0 ... 100, a file that grew while it was read
// held at 100, one whose size is not known (0) at 0.
uint32_t load_share(uint64_t bytes_read, uint64_t file_size);
