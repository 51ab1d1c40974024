// The view's arithmetic.
#include "page/view_model.h"

#include "document/line_find.h"
#include "render/line_renderer.h"

#include <cmath>

// Plain functions that turn a view record, pointer distances or byte counts into a new top line,
// thumb geometry or a percentage. None of them writes to the view, so the caller stores the
// result. Line and page steps, and drags of a thumb that has travel, go through clamp_top; a find
// reports -1 instead when nothing matches.
int32_t visible_lines(int32_t height) {
    return height > 0 ? height / LINE_HEIGHT : 0;
}

int32_t page_step(int32_t visible) {
    return visible - 1;
}

// Taking the top in 64 bits lets callers add a step near the 32-bit limit without overflow. The
// lower bound is applied last, so first wins if the range is inverted.
int32_t clamp_top(const ViewModel& view, int64_t top) {
    if (top > view.last) top = view.last;
    if (top < view.first) top = view.first;
    return static_cast<int32_t>(top);
}

int32_t scroll_target(const ViewModel& view, ScrollMove move) {
    int64_t top = view.top;
    switch (move) {
    case SCROLL_LINE_UP: return clamp_top(view, top - 1);
    case SCROLL_LINE_DOWN: return clamp_top(view, top + 1);
    case SCROLL_PAGE_UP: return clamp_top(view, top - page_step(view.visible));
    case SCROLL_PAGE_DOWN: return clamp_top(view, top + page_step(view.visible));
    case SCROLL_TOP: return view.first;
    case SCROLL_BOTTOM: return view.last;
    }
    return clamp_top(view, top);
}

int32_t wheel_notch_lines(int32_t delta) {
    return delta > 0 ? -1 : 1;
}

double shown_line_pixels(int32_t scale, double ratio) {
    return LINE_HEIGHT * scale / (ratio > 0 ? ratio : 1);
}

int32_t drag_lines(double gathered_pixels, double line_pixels) {
    // Written as a negation so that a NaN is refused along with zero and negatives.
    if (!(line_pixels > 0)) return 0;
    return static_cast<int32_t>(std::trunc(gathered_pixels / line_pixels));
}

ScrollThumb scroll_thumb(const ViewModel& view, int32_t track) {
    int64_t lines = view.last, shown = view.visible;
    // The top can reach last, a screen past the final line, hence the sum. With 300 lines, 30
    // visible and a track of 330, size is 30, travel 300, and top 150 gives offset 150.
    int64_t whole = lines + shown > 0 ? lines + shown : 1;
    // Rounded half up, as the thumb has always been.
    int32_t size =
        static_cast<int32_t>(std::floor(double(track) * double(shown) / double(whole) + 0.5));
    if (size < THUMB_LEAST) size = THUMB_LEAST;
    int32_t travel = track - size > 0 ? track - size : 0;
    double offset = lines > 0 ? double(travel) * double(view.top) / double(lines) : 0;
    return ScrollThumb{size, travel, offset};
}

int32_t thumb_drag_top(const ViewModel& view, double at, int32_t travel) {
    if (travel <= 0) return view.top;
    double share = at / travel;
    share = share < 0 ? 0 : share > 1 ? 1 : share;
    return clamp_top(view, static_cast<int64_t>(std::floor(share * view.last + 0.5)));
}

bool thumb_track_position(int32_t maximum, uint16_t thumb, bool has_track_position,
                          int32_t track_position, int32_t* position) {
    // Position 70000 has the low word 4464, so a message carrying 4464 yields the full 70000.
    if (has_track_position && static_cast<uint16_t>(track_position & 0xFFFF) == thumb)
        *position = track_position;
    else if (maximum > 65535)
        return false; // 16 bits cannot name a line of this document
    else if (maximum > 32767)
        *position = thumb;
    else
        *position = static_cast<int16_t>(thumb);
    return true;
}

int32_t find_start(int32_t top) {
    return top + 1;
}

int32_t find_next_top(const LineList* list, int32_t top, const char* text, size_t length) {
    int32_t first = find_start(top);
    if (length == 0) return line_at(list, first) ? first : -1;
    return find_line(list, first, text, length);
}

uint32_t load_share(uint64_t bytes_read, uint64_t file_size) {
    if (file_size == 0) return 0;
    // Leaving here first keeps the division below 100: 999 of 1000 bytes gives 99.
    if (bytes_read >= file_size) return 100;
    return static_cast<uint32_t>(bytes_read * 100 / file_size);
}
