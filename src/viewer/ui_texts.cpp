// The filter list and the message texts, as the CP1251 bytes the window uses.
#include "viewer/ui_texts.h"

// CP1251.
const char OPEN_FILTER[] = "\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xFB "
                           "\xCF\xC8\xD1\xC0\xD0\xC5\xCB\xDC(*.PSR)\0" // Документы ПИСАРЕЛЬ(*.PSR)
                           "*.PSR\0"
                           "\xD2\xE5\xEA\xF1\xF2\xEE\xE2\xFB\xE5 "
                           "\xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xFB MS-DOS(*.TXT)\0" // Текстовые
                                                                                  // документы
                                                                                  // MS-DOS(*.TXT)
                           "*.TXT\0"
                           "\xC2\xF1\xE5 \xF4\xE0\xE9\xEB\xFB(*.*)\0" // Все файлы(*.*)
                           "*.*\0";
const unsigned OPEN_FILTER_SIZE = sizeof OPEN_FILTER;

const char MESSAGE_CAPTION[] = "Pisarel Viewer";
const char OUT_OF_MEMORY_FORMAT[] =
    // Не хватило памяти, чтобы загрузить документ целиком.
    "\xCD\xE5 \xF5\xE2\xE0\xF2\xE8\xEB\xEE \xEF\xE0\xEC\xFF\xF2\xE8, \xF7\xF2\xEE\xE1\xFB "
    "\xE7\xE0\xE3\xF0\xF3\xE7\xE8\xF2\xFC \xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2 "
    "\xF6\xE5\xEB\xE8\xEA\xEE\xEC.\n"
    // Показаны только его первые строки: %u.
    "\xCF\xEE\xEA\xE0\xE7\xE0\xED\xFB \xF2\xEE\xEB\xFC\xEA\xEE \xE5\xE3\xEE "
    "\xEF\xE5\xF0\xE2\xFB\xE5 \xF1\xF2\xF0\xEE\xEA\xE8: %u.";
