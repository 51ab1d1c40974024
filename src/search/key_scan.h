// The search of raw document bytes for a pattern's key text, compared through a table: the
// fast path of the scan, on lines that are their own visible text.
#pragma once

#include <cstddef>
#include <string>

// The key and its three rarest places, with every byte each of those places may hold (the
// bytes the table folds to the key's byte there: up to four, е Е ё Ё).
struct KeyScan {
    const unsigned char* key;
    size_t length;
    const unsigned char* fold;
    size_t places[3];
    unsigned char variants[3][4];
    int counts[3];
    int simd; // the vector scan find_key takes
};

// key must outlive the scan (it is not copied).
KeyScan prepare_key_scan(const std::string& key, const unsigned char* fold);

// The first place in [from, end) where the key's length bytes fold to the key, or end.
const unsigned char* find_key(const KeyScan& scan, const unsigned char* from,
                              const unsigned char* end);

// Whether any of the length bytes at bytes is one the key's rarest place may hold: a line
// without one holds no match of it in any visible text.
bool holds_rarest_key_byte(const KeyScan& scan, const unsigned char* bytes, size_t length);

// Which scan the keys prepared after it take, at most (0 plain, 1 SSE2; a test knob).
void set_key_scan_vector_limit(int widest);
