// pdf: the printed pages as a searchable vector PDF.
#pragma once

#include "convert/convert_format.h"

FormatResult convert_pdf(const ConvertSource& source, const ConvertOptions& options,
                         OutputFiles* outputs);

// Loads the PDF writer, once, so that the batch's workers share it.
void prepare_pdf();
