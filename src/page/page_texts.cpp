// The status, progress and footer formats, as the CP866 bytes the pages draw.
#include "page/page_texts.h"

const char STATUS_FORMAT[] = "\x91\xE2\xE0\xAE\xAA\xA0: %u";                 // Строка: %u
const char FOOTER_FORMAT[] = "%d \xA8\xA7 %d";                               // %d из %d
const char LOAD_STATUS_FORMAT[] = "\x87\xA0\xA3\xE0\xE3\xA7\xAA\xA0: %u %%"; // Загрузка: %u %%
