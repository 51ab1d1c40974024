// txt: the document's text in UTF-8, written while the document loads.
#pragma once

#include "convert/convert_format.h"
#include "document/document_loader.h"

#include <cstdio>

// The text of every line of the document in UTF-8, each ended by LF (or CR LF): the cells the
// renderer would draw, by the fonts' table, and each tab as a tab or as the spaces to the next
// 8-column stop. False when writing failed.
bool write_text(FILE* out, const LineList* document, bool crlf, bool expand_tabs);

// The same while the document loads from path into *document: the lines each read brings are
// converted and written while the next reads go on, and a large document's lines are released
// once written, so *document keeps only its last lines (free_lines releases them). *loaded
// tells how the load ended; the text is whole only when it completed.
// reading chooses the lines and is told what was dropped.
bool write_text_while_loading(FILE* out, LineList* document, const char* path, bool crlf,
                              bool expand_tabs, LoadResult* loaded, LineReading* reading = nullptr);

// The same from a pipe or another descriptor that is not a file, read as it comes: the threads
// start at once and each read's lines are written as soon as they are converted, so the text
// of a pipe that never ends comes out as it goes in, from a few blocks of memory.
bool write_text_while_reading(FILE* out, LineList* document, int descriptor, bool crlf,
                              bool expand_tabs, LoadResult* loaded, LineReading* reading = nullptr);

// The format: the output opened first, then the document loaded and written as its lines come;
// a source at STREAMED_STANDARD_INPUT is read from standard input as it comes.
FormatResult convert_txt(const ConvertSource& source, const ConvertOptions& options,
                         OutputFiles* outputs);
