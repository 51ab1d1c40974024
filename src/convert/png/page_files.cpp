// The pages of a PNG conversion into the outputs' spool.
#include "convert/png/page_files.h"

#include <cerrno>
#include <unistd.h>

// Writes one page into the shared spool: the atomic fetch_add reserves a byte range of its own, so
// threads can write at their offsets without a lock or a common file position.
bool spool_page(OutputSpool* spool, int32_t index, const std::vector<unsigned char>& png) {
    uint64_t offset = spool->end.fetch_add(png.size());
    size_t done = 0;
    while (done < png.size()) {
        ssize_t written = pwrite(spool->descriptor, png.data() + done, png.size() - done,
                                 static_cast<off_t>(offset + done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A zero return sets no errno, yet the caller words its failure from it.
            if (written == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    spool->parts[static_cast<size_t>(index)] = SpooledPart{offset, png.size()};
    return true;
}
