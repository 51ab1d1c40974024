// txt: the pipeline that converts a large document's chunks of lines on several threads
// while one thread writes them in order, and the cutting of the document into chunks.
#pragma once

#include "convert/txt/text_buffer.h"
#include "convert/txt/text_sink.h"
#include "document/line_list.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

struct TextChunk {
    const LineNode* first;
    size_t count;
};

// The chunks of a large document are converted by several threads, each chunk into one of a
// ring of buffers, while one thread writes the converted ones in order: writing the text into
// the file, which alone costs about what converting it does, overlaps the conversion. Chunks
// may be added while the threads run, as the document loads. Each side is woken only for what
// it waits for, one thread a chunk: waking every thread for every chunk cost the loading
// thread, which adds them, more than it saved.
struct TextPipeline {
    std::mutex lock;
    std::condition_variable work;          // the conversion threads: a chunk added, a buffer free
    std::condition_variable converted_one; // the writer
    std::condition_variable written_one;   // the loading thread, when it is far ahead
    std::vector<TextChunk> chunks;
    bool all_chunks; // no more will be added
    std::vector<TextBuffer> ring;
    std::vector<bool> converted; // per chunk
    size_t next;                 // the next chunk a thread takes
    size_t written;              // the chunks written so far
    bool stopped;                // writing failed, or storage ran out: the threads stop
    int write_error;             // its errno (ENOMEM when storage ran out), for the report
    bool crlf, expand_tabs;
};

// Writes the converted chunks in order until the last; false when writing failed.
bool write_chunks(TextPipeline* pipeline, TextSink* sink);

// Adds chunks to the pipeline; the last may be the final, shorter one. Returns false when
// writing has failed or storage ran out.
bool add_chunks(TextPipeline* pipeline, const std::vector<TextChunk>& chunks, bool last);

// The threads a pipeline converts on: one a core, at most eight.
size_t conversion_threads();

// Starts the conversion threads of a pipeline whose text options are set; false when not even
// one could be started (the pipeline is then stopped).
bool start_pipeline(TextPipeline* pipeline, std::vector<std::thread>* helpers);

// Stops every thread of the pipeline, for the reason error (an errno) unless one is known.
void stop_pipeline(TextPipeline* pipeline, int error);

// The document's lines cut into chunks, from after the line last (or from the head).
struct ChunkCutter {
    const LineNode* last;  // the last line put into a chunk
    const LineNode* first; // the first line of the chunk being gathered, or null
    size_t count;          // its lines so far
};

void cut_chunks(ChunkCutter* cutter, const LineList* document, std::vector<TextChunk>* chunks);
// The lines gathered since the last whole chunk, as a last, shorter one.
void cut_last_chunk(ChunkCutter* cutter, std::vector<TextChunk>* chunks);
