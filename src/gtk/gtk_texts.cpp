// The window's texts.
#include "gtk/gtk_texts.h"

#include <cerrno>
#include <glib.h>

// Words what the window says in Russian, along with the English usage text and title. Fixed labels
// are constant arrays, and sentences that carry a file name, a count or a percentage are built by
// small functions. The functions keep no state and return a new string, so they may be called in
// any order. The header's extern declarations give the arrays external linkage, which a const at
// namespace scope lacks without them.
const char PROGRAM_TITLE[] = "Pisarel Viewer";
const char USAGE_TEXT[] =
    "usage: pisarel-viewer [DOCUMENT]\n"
    "Shows, searches and prints Pisarel documents (*.psr) and MS-DOS text files.\n";

std::string document_title(const std::string& display_name) {
    return display_name + " — " + PROGRAM_TITLE;
}

std::string not_opened_text(const std::string& name, int error) {
    const std::string quoted = "«" + name + "»";
    // The codes come from why_not_openable in open.cpp, which makes up EISDIR and ENODEV itself
    // for folders and for devices, FIFOs and sockets.
    switch (error) {
    case ENOENT: return "Файл " + quoted + " не найден.";
    case EACCES:
    case EPERM: return "Файл " + quoted + " не открылся: нет доступа.";
    case EISDIR: return quoted + " — это папка, а не документ.";
    case ENODEV: return quoted + " — не файл на диске (устройство или канал): не открывается.";
    }
    // Codes without a case end here, such as the EIO finish_load passes when the loader refuses
    // the file. g_strerror answers in UTF-8 and in the user's locale, so the tail may be in
    // another language.
    return "Файл " + quoted + " не открылся: " + g_strerror(error) + ".";
}

std::string out_of_memory_text(int32_t lines) {
    return "Не хватило памяти, чтобы загрузить документ целиком. Показаны только его первые "
           "строки: " +
           std::to_string(lines) + ".";
}

std::string lines_not_shown_text(int64_t count) {
    // With the number after a colon the Russian noun need not agree with it: 1, 2 and 5 all fit.
    return "Не показано строк файла: " + std::to_string(count);
}

std::string lines_not_shown_why(const DroppedLines& dropped) {
    std::string why;
    // The separator goes in only before a second or later cause. An unterminated last line and 2
    // long lines give two causes joined by one "; ", while no cause at all gives an empty string.
    auto add = [&why](const std::string& cause) { why += (why.empty() ? "" : "; ") + cause; };
    if (dropped.unterminated) add("последняя строка без перевода строки");
    if (dropped.long_lines)
        add("длиннее 510 байт: " + std::to_string(dropped.long_lines) + " (видны только их концы)");
    if (dropped.nul_lines) add("с байтом NUL: " + std::to_string(dropped.nul_lines));
    return why;
}

const char WHOLE_LINES_SHOWN_TEXT[] = "Строки файла показаны целиком";
const char SHOW_WHOLE_LINES_LABEL[] = "Показать строки целиком";
// The button names the reading a click leads to, not the one shown, so this label goes with
// WHOLE_LINES_SHOWN_TEXT.
const char SHOW_VIEWER_LINES_LABEL[] = "Показать как обычно";

std::string not_text_text(const std::string& name, int32_t control_percent) {
    return "Файл «" + name + "» не похож на текстовый документ (" +
           std::to_string(control_percent) + " % управляющих байтов); показан как есть.";
}

std::string utf8_text(const std::string& name) {
    return "Файл «" + name +
           "» похож на текст в UTF-8, а не в CP866: русские буквы показаны "
           "неверно.";
}

const char NOT_FOUND_TEXT[] = "Не найдено";
const char FIND_HINT_TEXT[] = "Найти в документе";
const char MATCH_CASE_LABEL[] = "Учитывать регистр";
const char FIND_NEXT_LABEL[] = "Следующее (Enter)";
const char FIND_PREVIOUS_LABEL[] = "Предыдущее (Shift+Enter)";
const char WRAPPED_TO_START_TEXT[] = "продолжен с начала";
const char WRAPPED_TO_END_TEXT[] = "продолжен с конца";

std::string find_count_text(int32_t index, int32_t total) {
    // Both numbers are printed as given. FindState keeps total at -1 until the count ends, so a
    // caller has to wait for it.
    return std::to_string(index) + " из " + std::to_string(total);
}

// The pattern in brackets is only shown. The suffix that really filters is passed separately in
// on_open_command, so change both together.
const char FILTER_PSR[] = "Документы ПИСАРЕЛЬ (*.PSR)";
const char FILTER_TXT[] = "Текстовые документы MS-DOS (*.TXT)";
const char FILTER_ALL[] = "Все файлы (*.*)";

const char OPEN_LABEL[] = "Открыть…";
const char FIND_LABEL[] = "Найти";
const char MENU_LABEL[] = "Меню";
const char RELOAD_LABEL[] = "Обновить";
const char PAGE_SETUP_LABEL[] = "Параметры страницы…";
const char PRINT_LABEL[] = "Печать…";
const char COPY_LABEL[] = "Копировать";
const char SELECT_ALL_LABEL[] = "Выделить всё";
const char ZOOM_IN_LABEL[] = "Крупнее";
const char ZOOM_OUT_LABEL[] = "Мельче";
const char ZOOM_RESET_LABEL[] = "Исходный размер";
const char CLOSE_LABEL[] = "Закрыть";
const char OPEN_TITLE[] = "Открыть документ";
const char CANCEL_LABEL[] = "Отмена";

const char MARGINS_TAB[] = "Поля";
const char MARGIN_LEFT[] = "Левое, мм:";
const char MARGIN_TOP[] = "Верхнее, мм:";
const char MARGIN_RIGHT[] = "Правое, мм:";
const char MARGIN_BOTTOM[] = "Нижнее, мм:";
// The least margin in millimetres fills %d.
const char MARGINS_NOTE[] = "Поля не меньше %d мм.";
