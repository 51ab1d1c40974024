// txt: where the text goes, the stream's file written directly, its blocks asked for ahead.
#pragma once

#include <cstddef>
#include <cstdio>
#include <sys/types.h>

// Where the text goes: the stream's file, written past stdio's buffer (emptied first) since a
// chunk is megabytes; streams without a file (memory streams) take the text through stdio.
// Writing at the end of a regular file, the file system is asked for the blocks ahead of the
// writes, past the file's size, which the writes then move: writing into allocated blocks
// costs a third less than allocating them as the pages come (about ten milliseconds for the
// 180 MB of a large document). What is allocated past the last write is given back at the end.
struct TextSink {
    FILE* out;
    int descriptor; // -1 through stdio
    bool allocating;
    off_t at;        // the end of the file, when allocating
    off_t allocated; // blocks are asked for up to here
};

TextSink start_sink(FILE* out);
// False when writing failed (errno says why).
bool put_text(TextSink* sink, const unsigned char* bytes, size_t size);
// The end of writing the text, ok if it all went: the sink finished either way, the errno of
// the first failure kept.
bool finish_text(TextSink* sink, bool ok);
