// How often each byte value occurs in the text of CP866 documents, for the search to look for a
// needle's rarest bytes first.
#pragma once

#include <cstdint>

// Occurrences per million bytes of typical text: Russian prose with some Latin words, figures,
// punctuation, pseudographic tables and markup codes. An estimate, never 0, that only orders
// bytes by how rare they are.
uint32_t cp866_text_frequency(unsigned char byte);
