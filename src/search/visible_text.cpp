// The visible text of a line, from the one markup walk the renderer and the converter use.
#include "search/visible_text.h"

#include "render/cp866_unicode.h"
#include "render/line_markup.h"

#include <cstring>

// The three arrays grow in step, one entry per visible character, and offsets and columns then get
// a closing entry, so that a match ending on the last character still has an end to look up.
void visible_text(const unsigned char* line, size_t length, VisibleText* out) {
    out->chars.clear();
    out->offsets.clear();
    out->columns.clear();
    out->chars.reserve(length);
    out->offsets.reserve(length + 1);
    out->columns.reserve(length + 1);
    LineWalk walk = start_line_walk(line, length);
    LineRun run;
    int32_t end_column = 0;
    while (next_line_run(&walk, &run)) {
        if (!run.glyphs) {
            out->chars.push_back('\t');
            // A tab run carries no glyph pointer, so its byte comes from the walk, which already
            // stands just past it: for a tab at byte 4, walk.at is line + 5, and the offset is 4.
            out->offsets.push_back(static_cast<uint32_t>(walk.at - 1 - line));
            out->columns.push_back(run.column);
        } else {
            // A doubled escape's run is its second byte; the character is where the pair starts.
            uint32_t first = static_cast<uint32_t>(run.glyphs - line);
            // With the pair at bytes 6 and 7, glyphs points at 7 and the offset recorded is 6.
            if (run.count == 1 && *run.glyphs == MARKUP_ESCAPE) --first;
            out->chars.append(reinterpret_cast<const char*>(run.glyphs), run.count);
            for (size_t k = 0; k < run.count; ++k) {
                out->offsets.push_back(first + static_cast<uint32_t>(k));
                out->columns.push_back(run.column + static_cast<int32_t>(k));
            }
        }
        // Taken from the run because a tab's end is not its start plus one; it stays 0 for a line
        // with no runs.
        end_column = run.end_column;
    }
    out->offsets.push_back(static_cast<uint32_t>(length));
    out->columns.push_back(end_column);
}

void append_visible_chars(const unsigned char* line, size_t length, std::string* out) {
    LineWalk walk = start_line_walk(line, length);
    LineRun run;
    while (next_line_run(&walk, &run)) {
        if (run.glyphs)
            out->append(reinterpret_cast<const char*>(run.glyphs), run.count);
        else
            out->push_back('\t');
    }
}

bool has_markup(const unsigned char* line, size_t length) {
    return std::memchr(line, MARKUP_ESCAPE, length) != nullptr;
}

void visible_utf8(const VisibleText& text, std::string* utf8, std::vector<uint32_t>* starts) {
    utf8->clear();
    starts->clear();
    utf8->reserve(text.chars.size() * 2);
    starts->reserve(text.chars.size() + 1);
    unsigned char form[3];
    for (char c : text.chars) {
        // Noted before the character is appended, so character k lies between starts[k] and
        // starts[k + 1]: one-byte "a" followed by a two-byte letter gives 0, 1, 3.
        starts->push_back(static_cast<uint32_t>(utf8->size()));
        size_t n = utf8_encode(CP866_UNICODE[static_cast<unsigned char>(c)], form);
        utf8->append(reinterpret_cast<const char*>(form), n);
    }
    starts->push_back(static_cast<uint32_t>(utf8->size()));
}

void cp866_to_utf8(const char* chars, size_t count, std::string* utf8) {
    utf8->clear();
    utf8->reserve(count * 2);
    // Three bytes are the most UTF-8 takes for a code point below 0x10000, so the table must hold
    // none above that.
    unsigned char form[3];
    for (size_t k = 0; k < count; ++k) {
        size_t n = utf8_encode(CP866_UNICODE[static_cast<unsigned char>(chars[k])], form);
        utf8->append(reinterpret_cast<const char*>(form), n);
    }
}
