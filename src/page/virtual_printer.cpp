// The virtual printer's table.
#include "page/virtual_printer.h"

// Finds a sheet by name and turns its size and a resolution into the metrics compute_print_layout
// takes from a printer.
const Paper PAPERS[] = {
    {"a4", "A4", {21000, 29700}},
    {"letter", "Letter", {21590, 27940}},
};
const size_t PAPER_COUNT = sizeof PAPERS / sizeof PAPERS[0];

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    // The loop ends with the shorter name, so this holds only if both ended together: "a" does not
    // match "a4".
    return *a == *b;
}

// Hundredths of a millimetre to whole units of per_inch an inch, rounded to the nearest.
int32_t rounded_units(int32_t hundredths, int64_t per_inch) {
    // An inch is 2540 hundredths and 1270 is half of that: 21000 at 300 gives 6301270 / 2540, or
    // 2480.
    return static_cast<int32_t>((int64_t{hundredths} * per_inch + 1270) / 2540);
}

} // namespace

const Paper* find_paper(const char* name) {
    for (size_t i = 0; i < PAPER_COUNT; ++i)
        if (same_name(PAPERS[i].name, name)) return &PAPERS[i];
    return nullptr;
}

PrinterMetrics paper_printer(PaperSize paper, int32_t dpi) {
    return PrinterMetrics{(paper.width + 50) / 100, (paper.height + 50) / 100,
                          rounded_units(paper.width, dpi), rounded_units(paper.height, dpi)};
}
