// The filter list and the status and footer formats, as the bytes the program uses.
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

// CP866.
const char STATUS_FORMAT[] = "\x91\xE2\xE0\xAE\xAA\xA0: %u"; // Строка: %u
const char FOOTER_FORMAT[] = "%d \xA8\xA7 %d";               // %d из %d
