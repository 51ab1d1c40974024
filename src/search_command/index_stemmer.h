// The stemmer of the index and of its queries, so that a word's forms meet in one term:
// "договора", "договоров" and "договор" are all "договор".
#pragma once

#include <xapian.h>

// Snowball's Russian stemmer for a word with a Cyrillic letter in it, its English one for any
// other. Each stemmer remembers the stems it made: running text repeats its words, and the
// Russian algorithm costs more than the rest of cutting a word. Not to be shared by threads.
Xapian::Stem russian_english_stemmer();
