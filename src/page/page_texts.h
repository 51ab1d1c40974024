// The texts the pages draw with the bitmap fonts: the status, progress and footer formats, in
// CP866 as the document's own bytes are.
#pragma once

extern const char STATUS_FORMAT[];      // "Строка: %u"
extern const char FOOTER_FORMAT[];      // "%d из %d"
extern const char LOAD_STATUS_FORMAT[]; // "Загрузка: %u %%", the share of the file read
