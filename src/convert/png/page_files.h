// The page files of one PNG conversion. While the pages are drawn, each page's PNG goes into
// one spool, a file without a name beside the outputs; only when every page is there are the
// page files made from it and named, one after the other, and a name that cannot be given
// takes back the names given before it. So the pages appear all or none, and a conversion
// holds two descriptors whatever its number of pages.
#pragma once

#include "convert/convert_format.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct SpooledPage {
    uint64_t offset;
    uint64_t size;
};

struct PageSpool {
    int descriptor;
    std::atomic<uint64_t> end; // where the next page goes; pages are spooled from any thread
    std::vector<SpooledPage> pages;
};

// A spool for page_count pages in folder, or false with the reason in *error.
bool open_spool(PageSpool* spool, const std::string& folder, int32_t page_count,
                std::string* error);
void close_spool(PageSpool* spool);

// Page index's PNG into the spool, from any thread (each index once); false with errno set
// when it could not be written.
bool spool_page(PageSpool* spool, int32_t index, const std::vector<unsigned char>& png);

// Every spooled page as the file page_path(output, index), never over an existing file unless
// forced. On failure, which it returns, the pages named so far are removed again and a file a
// forced page replaced is put back.
Failure name_pages(const PageSpool& spool, const std::string& output, bool force);
