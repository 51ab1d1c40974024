// The open document: a singly linked list of NUL-terminated byte lines, and its loader.
#pragma once

#include <cstddef>
#include <cstdint>

struct LineNode {
    char* text;     // the line's bytes, NUL-terminated, without its line feed
    LineNode* next; // null for the last line
};

// Null head: the empty document.
struct LineList {
    LineNode* head;
};

// Fills an empty list with the lines of the file at path. A file that cannot be opened leaves
// the list empty; a read error or exhausted memory ends the loading with the lines read so far.
void load_document(LineList* list, const char* path);

int32_t count_lines(const LineList* list);

// Releases every node and its text, advancing the head, so the head is null at the end.
void free_lines(LineList* list);

// The node of line index, or null when the list is shorter.
LineNode* line_at(const LineList* list, int32_t index);

// The index of the first line at or after first whose bytes contain the m bytes of needle
// (m > 0, no NUL among them), or -1. Gives exactly what a byte-by-byte comparison at every
// offset of every such line would give.
int32_t find_line(const LineList* list, int32_t first, const char* needle, size_t m);

// For tests of exhausted memory: after this many more successful storage allocations, every
// further one fails. A negative limit removes the limit.
void set_document_allocation_limit(int32_t blocks);

// For tests of releasing: the storage blocks that loaded lists hold and free_lines has not yet
// released.
int32_t document_blocks_in_use();
