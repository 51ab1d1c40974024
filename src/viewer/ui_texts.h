// The program's own texts that are not in the resources: the Open dialog's filter list and the
// message box texts (ANSI code page 1251), and the status, progress and footer formats (CP866,
// drawn with the bitmap fonts).
#pragma once

extern const char OPEN_FILTER[]; // label/pattern pairs, each NUL-terminated, then a NUL
// For the tests, which compare the list byte for byte: its size with the final NUL.
extern const unsigned OPEN_FILTER_SIZE;
extern const char STATUS_FORMAT[];      // "Строка: %u"
extern const char FOOTER_FORMAT[];      // "%d из %d"
extern const char LOAD_STATUS_FORMAT[]; // "Загрузка: %u %%", the share of the file read

extern const char MESSAGE_CAPTION[]; // "Pisarel Viewer"
// "Не хватило памяти, чтобы загрузить документ целиком.\nПоказаны только его первые строки: %u."
extern const char OUT_OF_MEMORY_FORMAT[];
