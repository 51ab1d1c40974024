// What the first bytes of a file say of it: a text document, something else read as one (a
// program, a picture), or UTF-8 text that the CP866 glyphs would show as box drawing.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes judged: the file's first 64 KiB, which every front end has at hand when a load
// begins.
constexpr size_t TEXT_KIND_SAMPLE = 65536;

// A control byte is one below 0x20 that no text uses: every one but TAB, LF, FF (a DOS
// printout's page break), CR and Ctrl+Z (the text's end). ESC, used by printer codes, counts:
// text has a few, a program or a picture's data about one byte in ten.
constexpr int32_t NOT_TEXT_PERCENT = 5; // from this share of control bytes on, not text

struct TextKind {
    int32_t control_percent; // of the bytes judged, rounded to the nearest whole percent
    bool not_text;           // control_percent reaches NOT_TEXT_PERCENT
    bool utf8_cyrillic;      // valid UTF-8 (a sequence cut at the sample's end aside) with
                             // Cyrillic letters in it, which CP866 text never is
};

// Judges size bytes at bytes (the file's first TEXT_KIND_SAMPLE or all of a shorter file).
// An empty file is text.
TextKind judge_text(const char* bytes, size_t size);

// The judgement of the file at path by its first TEXT_KIND_SAMPLE bytes; a file that cannot be
// read now (not a regular disk file, gone) is judged by what it gives, which is none: text.
TextKind judge_file(const char* path);
