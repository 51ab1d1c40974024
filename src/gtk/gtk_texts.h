// The window's own words, in UTF-8 as GTK takes them. The texts the pages draw are in
// page/page_texts.h.
#pragma once

#include "document/document_loader.h"

#include <cstdint>
#include <string>

extern const char PROGRAM_TITLE[]; // "Pisarel Viewer"
extern const char USAGE_TEXT[];

// "NAME — Pisarel Viewer"
std::string document_title(const std::string& display_name);

// Why a document did not open, with its name.
std::string not_opened_text(const std::string& name, int error);
std::string out_of_memory_text(int32_t lines);
// What a load found of its file: the notice of the lines the viewer's reading leaves out (by
// cause, for its tooltip) and its choice, and the message on a file that is not text or is UTF-8.
std::string lines_not_shown_text(int64_t count);
std::string lines_not_shown_why(const DroppedLines& dropped);
extern const char WHOLE_LINES_SHOWN_TEXT[];
extern const char SHOW_WHOLE_LINES_LABEL[];
extern const char SHOW_VIEWER_LINES_LABEL[];
std::string not_text_text(const std::string& name, int32_t control_percent);
std::string utf8_text(const std::string& name);
extern const char NOT_FOUND_TEXT[];   // "Не найдено"
extern const char FIND_HINT_TEXT[];   // the search entry's placeholder
extern const char MATCH_CASE_LABEL[]; // "Учитывать регистр"
extern const char FIND_NEXT_LABEL[];  // the search bar's step buttons
extern const char FIND_PREVIOUS_LABEL[];
extern const char WRAPPED_TO_START_TEXT[]; // the search went round the document's end
extern const char WRAPPED_TO_END_TEXT[];
std::string find_count_text(int32_t index, int32_t total); // "3 из 17"

// The open dialog's filters, as the Windows program has them.
extern const char FILTER_PSR[];
extern const char FILTER_TXT[];
extern const char FILTER_ALL[];

// Buttons, menu items and tooltips.
extern const char OPEN_LABEL[];
extern const char FIND_LABEL[];
extern const char MENU_LABEL[];
extern const char RELOAD_LABEL[];
extern const char PAGE_SETUP_LABEL[];
extern const char PRINT_LABEL[];
extern const char COPY_LABEL[];
extern const char SELECT_ALL_LABEL[];
extern const char ZOOM_IN_LABEL[];
extern const char ZOOM_OUT_LABEL[];
extern const char ZOOM_RESET_LABEL[];
extern const char CLOSE_LABEL[];
extern const char OPEN_TITLE[];
extern const char CANCEL_LABEL[];

// The print dialog's margins tab.
extern const char MARGINS_TAB[];
extern const char MARGIN_LEFT[];
extern const char MARGIN_TOP[];
extern const char MARGIN_RIGHT[];
extern const char MARGIN_BOTTOM[];
extern const char MARGINS_NOTE[];
