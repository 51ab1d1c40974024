// The virtual printer of the page formats: its metrics as a printer context would report
// them, and the print layout the viewer computes from them.
#include "convert/convert_format.h"

#include <cstdint>

namespace {

// Hundredths of a millimetre to whole units of per_inch an inch, rounded to the nearest.
int32_t rounded_units(int32_t hundredths, int64_t per_inch) {
    return static_cast<int32_t>((int64_t{hundredths} * per_inch + 1270) / 2540);
}

} // namespace

PrinterMetrics converter_printer(const ConvertOptions& options) {
    return PrinterMetrics{(options.paper_width_mm + 50) / 100, (options.paper_height_mm + 50) / 100,
                          rounded_units(options.paper_width_mm, options.dpi),
                          rounded_units(options.paper_height_mm, options.dpi)};
}

PrintLayout converter_layout(const ConvertOptions& options) {
    return compute_print_layout(converter_printer(options), options.margins, options.screen_ppmm_x,
                                options.screen_ppmm_y);
}
