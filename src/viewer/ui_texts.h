// The window's own texts that are not in the resources: the Open dialog's filter list and the
// message box texts, in the ANSI code page 1251. The texts the pages draw are in page/page_texts.h.
#pragma once

extern const char OPEN_FILTER[]; // label/pattern pairs, each NUL-terminated, then a NUL
// For the tests, which compare the list byte for byte: its size with the final NUL.
extern const unsigned OPEN_FILTER_SIZE;

extern const char MESSAGE_CAPTION[]; // "Pisarel Viewer"
// "Не хватило памяти, чтобы загрузить документ целиком.\nПоказаны только его первые строки: %u."
extern const char OUT_OF_MEMORY_FORMAT[];
