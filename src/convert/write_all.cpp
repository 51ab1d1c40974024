// The write loop of the converter's pipes and files.
#include "convert/write_all.h"

#include <cerrno>
#include <unistd.h>

// Repeats write from where the last one ended until all bytes are out or one fails, so a size of
// zero makes no call.
size_t write_all(int descriptor, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t written = write(descriptor, bytes + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        // Stopping at zero too keeps a write that makes no progress from looping forever.
        if (written <= 0) break;
        done += static_cast<size_t>(written);
    }
    return done;
}
