// Bringing in the pages of fresh storage blocks before the loader writes into them: on this
// thread, or on helper threads while the loader reads (on Windows, and in a browser page whose
// module shares its memory with workers; natively a block that will be filled is one huge page,
// and none of this runs).
#pragma once

#include <cstdint>

// The most helper threads a load may start (0 for none; natively there are none): the
// default, which tests and the benchmarks change and the browser's page sets to the workers it
// has ready.
constexpr int32_t DEFAULT_READYING_HELPERS = 3;
void set_block_readying_helpers(int32_t helpers);

// Brings in all the pages of a block at once, on the calling thread.
void bring_in_block(void* block);

// Starts up to helpers helper threads for one load; false when none runs (natively, on one
// processor, or when no thread could be started). The helpers do nothing but bring in the
// pages of the blocks handed to them, oldest first, skipping any the loader has taken meanwhile.
bool start_readying_blocks(int32_t helpers);

// Hands a fresh block to the helpers. At most READYING_RING blocks may be handed and not taken.
constexpr int32_t READYING_RING = 64;
void hand_block_for_readying(void* block);

// The oldest block handed and not yet taken, with all its pages in (those no helper had
// touched brought in here), or null.
void* take_readied_block();

// Joins the helpers and puts the blocks handed and not taken into left (room for
// READYING_RING), for the caller to give back; returns how many.
int32_t stop_readying_blocks(void** left);
