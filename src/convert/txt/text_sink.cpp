// txt: the text sink: writes past stdio, blocks allocated ahead of the writes.
#include "convert/txt/text_sink.h"

#include "convert/write_all.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr off_t ALLOCATE_AHEAD = off_t(16) << 20;

// Gives back the blocks allocated past the end of the text.
bool finish_sink(TextSink* sink) {
    if (sink->allocated <= sink->at) return true;
    sink->allocated = sink->at;
    return ftruncate(sink->descriptor, sink->at) == 0;
}

} // namespace

TextSink start_sink(FILE* out) {
    TextSink sink{out, fileno(out), false, 0, 0};
    struct stat info;
    if (sink.descriptor >= 0 && fstat(sink.descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
        !(fcntl(sink.descriptor, F_GETFL) & O_APPEND) &&
        lseek(sink.descriptor, 0, SEEK_CUR) == info.st_size) {
        sink.allocating = true;
        sink.at = sink.allocated = info.st_size;
    }
    return sink;
}

bool put_text(TextSink* sink, const unsigned char* bytes, size_t size) {
    if (sink->descriptor < 0) return std::fwrite(bytes, 1, size, sink->out) == size;
    off_t end = sink->at + static_cast<off_t>(size);
    if (sink->allocating && end > sink->allocated) {
        off_t length = std::max(ALLOCATE_AHEAD, end - sink->allocated);
        // Where the file system cannot (or the disk has no room for all of it), the writes
        // allocate as they go and say themselves when there is no room.
        if (fallocate(sink->descriptor, FALLOC_FL_KEEP_SIZE, sink->allocated, length) == 0)
            sink->allocated += length;
        else
            sink->allocating = false;
    }
    size_t written = write_all(sink->descriptor, bytes, size);
    sink->at += static_cast<off_t>(written);
    return written == size;
}

bool finish_text(TextSink* sink, bool ok) {
    int error = errno;
    if (!finish_sink(sink) && ok) return false;
    if (!ok) {
        errno = error;
        return false;
    }
    return std::fflush(sink->out) == 0;
}
