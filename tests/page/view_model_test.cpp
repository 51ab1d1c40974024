// The view model: the moves of the shared table, the thumb, drags, and where a find goes.
#include "page/view_model.h"

#include "support/scroll_cases.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// The table's moves as the model makes them: a key is a scroll move, a wheel notch one line.
int32_t model_move(const ScrollCase& c) {
    // The members stand in the order top, lowest top, highest top, lines visible. The highest top
    // is the line count itself, one past the last line's index, so the view can be scrolled to an
    // empty page.
    ViewModel view{c.top, 0, c.lines, visible_lines(c.height)};
    static const std::map<std::string, ScrollMove> keys = {
        {"line_up", SCROLL_LINE_UP}, {"line_down", SCROLL_LINE_DOWN},
        {"page_up", SCROLL_PAGE_UP}, {"page_down", SCROLL_PAGE_DOWN},
        {"top", SCROLL_TOP},         {"bottom", SCROLL_BOTTOM},
    };
    auto key = keys.find(c.move);
    if (key != keys.end()) return scroll_target(view, key->second);
    // The sum is made in 64 bits and clamped afterwards, so a top near the 32-bit limit cannot
    // overflow. Turn 120 gives -1: from top 5 to 4, and from top 0 to -1, which the clamp brings
    // back to 0.
    if (c.move == "wheel_up") return clamp_top(view, int64_t{c.top} + wheel_notch_lines(120));
    if (c.move == "wheel_down") return clamp_top(view, int64_t{c.top} + wheel_notch_lines(-120));
    ADD_FAILURE() << "no such move: " << c.move;
    // ADD_FAILURE records the failure but does not leave the function, so a value is still needed;
    // -1 lies below the range's lower end of 0.
    return -1;
}

TEST(ViewModel, MovesAsTheSharedTableSays) {
    std::vector<ScrollCase> cases = read_scroll_cases();
    // With an empty table the loop below would check nothing and the test would pass.
    ASSERT_GE(cases.size(), 10u);
    for (const ScrollCase& c : cases)
        EXPECT_EQ(model_move(c), c.expected)
            << c.height << " px, " << c.lines << " lines, top " << c.top << ", " << c.move;
}

TEST(ViewModel, APageIsOneLineLessThanAScreenful) {
    struct Case {
        int32_t height, visible, step;
    } cases[] = {
        {0, 0, -1}, {-5, 0, -1}, {18, 0, -1}, {19, 1, 0}, {190, 10, 9}, {400, 21, 20},
    };
    // Heights are divided by 19 rounding down, and the step is one less: 400 / 19 = 21 and 21 - 1
    // = 20. Less than a line gives 0 visible and a step of -1, which is not raised to 0.
    for (const Case& c : cases) {
        EXPECT_EQ(visible_lines(c.height), c.visible) << c.height;
        EXPECT_EQ(page_step(visible_lines(c.height)), c.step) << c.height;
    }
    // Under a line's height Page Down moves one line up and Page Up one line down.
    ViewModel low{50, 0, 100, visible_lines(10)};
    EXPECT_EQ(scroll_target(low, SCROLL_PAGE_DOWN), 49);
    EXPECT_EQ(scroll_target(low, SCROLL_PAGE_UP), 51);
}

TEST(ViewModel, ClampKeepsTheTopInItsRange) {
    ViewModel view{0, 0, 100, 21};
    EXPECT_EQ(clamp_top(view, -1), 0);
    EXPECT_EQ(clamp_top(view, 101), 100);
    // 2^40 has 32 zero low bits: narrowed before the clamp it would become 0 and not 100.
    EXPECT_EQ(clamp_top(view, int64_t{1} << 40), 100);
    // The Windows scroll bar's range before any document: whatever it has.
    ViewModel unset{5, 3, 7, 21};
    EXPECT_EQ(scroll_target(unset, SCROLL_TOP), 3);
    EXPECT_EQ(scroll_target(unset, SCROLL_BOTTOM), 7);
    // 5 + (21 - 1) = 25, held at the upper end, 7.
    EXPECT_EQ(scroll_target(unset, SCROLL_PAGE_DOWN), 7);
}

TEST(ViewModel, WheelNotchIsOneLineWhateverTheTurn) {
    EXPECT_EQ(wheel_notch_lines(120), -1);
    EXPECT_EQ(wheel_notch_lines(1), -1);
    EXPECT_EQ(wheel_notch_lines(960), -1);
    // A turn of 0 falls in with the negative ones; just a turn above 0 moves up.
    EXPECT_EQ(wheel_notch_lines(0), 1);
    EXPECT_EQ(wheel_notch_lines(-120), 1);
}

TEST(ViewModel, DragMovesALineForEachLineHeightAsShown) {
    struct Case {
        int32_t scale;
        double ratio, gathered;
        int32_t lines;
    } cases[] = {
        {1, 1, 18.9, 0}, {1, 1, 19, 1},     {1, 1, 57, 3},   {1, 1, -19, -1},
        {1, 1, -37, -1}, {2, 1, 37, 0},     {2, 1, 38, 1},   {2, 2, 19, 1},
        {1, 2, 9.5, 1},  {3, 1.5, 37.9, 0}, {3, 1.5, 38, 1},
    };
    // A line is shown 19 * scale / ratio pixels high: 19 * 3 / 1.5 = 38, so 37.9 gathered pixels
    // are no line yet. The quotient is cut toward zero, so -37 / 19 = -1.9 gives -1, and a drag
    // behaves alike both ways.
    for (const Case& c : cases)
        EXPECT_EQ(drag_lines(c.gathered, shown_line_pixels(c.scale, c.ratio)), c.lines)
            << c.gathered << " px at scale " << c.scale << ", ratio " << c.ratio;
    // A line height of 0 gives no move instead of a division by zero.
    EXPECT_EQ(drag_lines(100, 0), 0);
}

TEST(ViewModel, ThumbStandsAtTheTopsShareOfItsTravelAtAnyLineCount) {
    struct Case {
        int32_t top, lines, visible, track;
        int32_t size, travel;
        double offset;
    } cases[] = {
        {0, 100, 21, 363, 63, 300, 0},     {50, 100, 21, 363, 63, 300, 150},
        {100, 100, 21, 363, 63, 300, 300}, {0, 0, 21, 363, 363, 0, 0},
        {0, 0, 0, 363, 16, 347, 0},        {500000, 1000000, 21, 363, 16, 347, 173.5},
        {1, 3, 21, 10, 16, 0, 0},          {7, 10, 0, 100, 16, 84, 58.8},
    };
    // The size is track * visible / (lines + visible), since the top can go as far as the line
    // count: 363 * 21 / 121 = 63, leaving a travel of 300, and top 50 of 100 stands at 150. The
    // size is never under 16, even on a track of 10, where the travel is held at 0. No lines and
    // none visible also gives 16.
    for (const Case& c : cases) {
        ScrollThumb thumb = scroll_thumb(ViewModel{c.top, 0, c.lines, c.visible}, c.track);
        EXPECT_EQ(thumb.size, c.size) << c.top << " of " << c.lines;
        EXPECT_EQ(thumb.travel, c.travel) << c.top << " of " << c.lines;
        EXPECT_DOUBLE_EQ(thumb.offset, c.offset) << c.top << " of " << c.lines;
    }
}

TEST(ViewModel, ThumbDraggedGivesTheNearestLineOfItsShare) {
    ViewModel view{10, 0, 1000000, 21};
    EXPECT_EQ(thumb_drag_top(view, 0, 347), 0);
    EXPECT_EQ(thumb_drag_top(view, -40, 347), 0);
    // The reverse of the thumb's offset above: 173.5 / 347 is half the travel, so half of 1000000
    // lines. Offsets outside the travel are held at its ends.
    EXPECT_EQ(thumb_drag_top(view, 173.5, 347), 500000);
    EXPECT_EQ(thumb_drag_top(view, 347, 347), 1000000);
    EXPECT_EQ(thumb_drag_top(view, 500, 347), 1000000);
    EXPECT_EQ(thumb_drag_top(ViewModel{1, 0, 3, 21}, 0.5, 1), 2); // 1.5 rounds up
    EXPECT_EQ(thumb_drag_top(view, 100, 0), 10);                  // no travel: it stays
}

// The message's thumb position has just 16 bits, so it cannot tell positions apart in a larger
// range. The 32-bit tracking position is taken when its low half matches: 200000 is 0x30D40, whose
// low half is 0x0D40. Otherwise the 16 bits serve alone if the maximum fits them, read as signed
// up to 32767, where 0xFFFF is -1, and as unsigned above, where 50000 stays 50000.
TEST(ViewModel, WindowsThumbTrackTakesTheTrackingPositionWhereItAgrees) {
    struct Case {
        const char* name;
        int32_t maximum;
        uint16_t thumb;
        bool tracked;
        int32_t track;
        bool taken;
        int32_t position;
    } cases[] = {
        {"small document", 100, 40, true, 40, true, 40},
        {"tracking position agrees", 200000, 0x0D40, true, 0x30D40, true, 0x30D40},
        {"tracking position disagrees, large", 200000, 5, true, 0x30D40, false, 0},
        {"no tracking position, large", 200000, 5, false, 0, false, 0},
        {"no tracking position, up to 65535", 60000, 50000, false, 0, true, 50000},
        {"no tracking position, up to 32767: signed", 30000, 0xFFFF, false, 0, true, -1},
        {"no tracking position, small", 30000, 1234, false, 0, true, 1234},
    };
    for (const Case& c : cases) {
        int32_t position = 0;
        EXPECT_EQ(thumb_track_position(c.maximum, c.thumb, c.tracked, c.track, &position), c.taken)
            << c.name;
        // Where no position is taken, the row's 0 is a filler and is not compared.
        if (c.taken) {
            EXPECT_EQ(position, c.position) << c.name;
        }
    }
}

// Holds a list loaded from memory and frees it when the test ends, also when an assertion leaves
// the test early.
struct Document {
    LineList list{nullptr};
    explicit Document(const std::string& text) {
        load_document_bytes(&list, text.data(), text.size(), 0);
    }
    ~Document() { free_lines(&list); }
};

TEST(ViewModel, FindStartsBelowTheTopLineAndItsMatchBecomesTheTop) {
    Document document("word\nnothing\nword here\nmore\nword\n");
    struct Case {
        int32_t top;
        const char* text;
        int32_t found;
    } cases[] = {
        {-1, "word", 0},              // a view above the first line finds it
        {0, "word", 2},               // not the top line itself
        {2, "word", 4},               // from match to match
        {4, "word", -1},              // the last match at the top: nothing
        {0, "wordy", -1}, {0, "", 1}, // an empty text: the line below the top
        {4, "", -1},      {5, "", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_next_top(&document.list, c.top, c.text, std::string(c.text).size()), c.found)
            << "from top " << c.top << ", \"" << c.text << "\"";
    EXPECT_EQ(find_start(7), 8);
}

} // namespace
