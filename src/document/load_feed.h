// The document loader fed by its caller, a read at a time.
#pragma once

#include "document/document_loader.h"

#include <cstddef>
#include <cstdint>

// The loading of document_loader.h fed by its caller, for a front end that cannot read while
// the loader waits (a browser reads a file only asynchronously): load_feed_room says where the
// next read goes and how much it may bring (up to LOAD_READ_SIZE), or null once the load wants
// no more (the text ended, or memory ran out); load_feed_took says how much was written there,
// 0 at the end of the file. size is the file's size, which only guides how the storage is
// taken. finish_load_feed ends the load, stopped or not, and releases the feed; start_load_feed
// gives null when memory for the feed cannot be had. whole_lines and *dropped are those of
// LineReading (document_loader.h); dropped may be null.
struct LoadFeed;
LoadFeed* start_load_feed(LineList* list, uint64_t size, bool whole_lines = false);
char* load_feed_room(LoadFeed* feed, size_t* room);
void load_feed_took(LoadFeed* feed, size_t got);
LoadResult finish_load_feed(LoadFeed* feed, bool stopped, DroppedLines* dropped = nullptr);
