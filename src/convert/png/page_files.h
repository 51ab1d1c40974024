// The pages of one PNG conversion, spooled as they are drawn into the outputs' spool (see
// convert/output_files.h), from which the page files are made and named all or none once every
// page is there.
#pragma once

#include "convert/output_files.h"

#include <cstdint>
#include <vector>

// Page index's PNG into the spool, from any thread (each index once); false with errno set
// when it could not be written.
bool spool_page(OutputSpool* spool, int32_t index, const std::vector<unsigned char>& png);
