// The spool of a PNG conversion's pages, and the page files named from it all or none.
#include "convert/png/page_files.h"

#include "convert/output_files.h"
#include "convert/quoted_name.h"
#include "convert/temporary_files.h"
#include "convert/test_knobs.h"
#include "convert/write_all.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <stdlib.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// A hidden name beside path that this process may take: .name.PID.attempt.
std::string hidden_name(const std::string& path, int attempt) {
    fs::path at(path);
    return (at.parent_path() / ("." + at.filename().string() + "." + std::to_string(getpid()) +
                                "." + std::to_string(attempt)))
        .string();
}

// A new file under a free hidden name beside path, with the mode any new file gets; its
// descriptor, or -1 (and *name empty).
int create_beside(const std::string& path, std::string* name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = hidden_name(path, attempt);
        int descriptor = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) return descriptor;
        if (errno != EEXIST) break;
    }
    name->clear();
    return -1;
}

// A second name for source, free and hidden beside path; false (and *name empty) when none was
// made. flags as linkat takes them.
bool link_beside(const std::string& source, int flags, const std::string& path, std::string* name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = hidden_name(path, attempt);
        if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name->c_str(), flags) == 0) return true;
        if (errno != EEXIST) break;
    }
    name->clear();
    return false;
}

bool copy_page(const PageSpool& spool, const SpooledPage& page, int descriptor,
               std::vector<unsigned char>* buffer) {
    buffer->resize(page.size);
    size_t done = 0;
    while (done < page.size) {
        ssize_t got = pread(spool.descriptor, buffer->data() + done, page.size - done,
                            static_cast<off_t>(page.offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return write_all(descriptor, buffer->data(), page.size) == page.size;
}

// A page file that took its name, and where the file it replaced waits ("" for none).
struct NamedPage {
    std::string path;
    std::string replaced;
};

// The page's bytes in a new file beside path: where the file system has files without a name,
// one left open on *unnamed; else one closed under the hidden name *temporary, recorded in
// *record so that Ctrl+C or SIGTERM removes it.
bool make_page_file(const PageSpool& spool, const SpooledPage& page, const std::string& path,
                    std::vector<unsigned char>* buffer, int* unnamed, std::string* temporary,
                    TemporaryRecord** record) {
    std::string folder = fs::path(path).parent_path().string();
    *unnamed = open_unnamed(folder.empty() ? "." : folder);
    int descriptor = *unnamed;
    if (descriptor < 0) {
        descriptor = create_beside(path, temporary);
        if (descriptor < 0) return false;
        *record = record_temporary(temporary->c_str());
    }
    bool written = copy_page(spool, page, descriptor, buffer);
    if (*unnamed >= 0) return written;
    int failure = errno;
    if (close(descriptor) != 0 && written) {
        written = false;
        failure = errno;
    }
    errno = failure;
    return written;
}

// Unforced: the page's file linked under path, so that an existing file is never replaced.
bool link_page(int unnamed, const std::string& temporary, const std::string& path,
               std::string* error) {
    bool linked = temporary.empty() ? linkat(AT_FDCWD, unnamed_link_source(unnamed).c_str(),
                                             AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0
                                    : link(temporary.c_str(), path.c_str()) == 0;
    if (!linked)
        *error = errno == EEXIST ? exists_message(path)
                                 : quoted_name(path) + ": " + std::strerror(errno);
    return linked;
}

// Forced: the page's file renamed from its hidden name over path, which may hold only a regular
// file or nothing. An old file first gets a hidden name of its own (*replaced), where it waits
// to be put back should a later page fail.
bool replace_page(const std::string& temporary, const std::string& path, std::string* replaced,
                  std::string* error) {
    if (!replaceable(path, error)) return false;
    if ((!path_taken(path) || link_beside(path, 0, path, replaced)) &&
        std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    *error = quoted_name(path) + ": " + std::strerror(errno);
    if (!replaced->empty()) unlink(replaced->c_str());
    replaced->clear();
    return false;
}

// Page index's file under path, unforced or forced; recorded in *named once it has its name.
bool name_page(const PageSpool& spool, int32_t index, const std::string& path, bool force,
               std::vector<unsigned char>* buffer, std::vector<NamedPage>* named,
               std::string* error) {
    int unnamed = -1;
    std::string temporary;
    TemporaryRecord* record = nullptr;
    bool made = make_page_file(spool, spool.pages[static_cast<size_t>(index)], path, buffer,
                               &unnamed, &temporary, &record);
    // Renaming needs a name to rename from.
    if (made && force && unnamed >= 0) {
        made = link_beside(unnamed_link_source(unnamed), AT_SYMLINK_FOLLOW, path, &temporary);
        if (made) record = record_temporary(temporary.c_str());
    }
    if (!made) *error = quoted_name(path) + ": " + std::strerror(errno ? errno : EIO);
    NamedPage page{path, ""};
    bool placed = made && (force ? replace_page(temporary, path, &page.replaced, error)
                                 : link_page(unnamed, temporary, path, error));
    if (placed && force) temporary.clear(); // it is the page's own name now
    if (!temporary.empty()) unlink(temporary.c_str());
    forget_temporary(record);
    if (unnamed >= 0) close(unnamed);
    if (placed) named->push_back(std::move(page)); // room was made: moving allocates nothing
    return placed;
}

} // namespace

bool open_spool(PageSpool* spool, const std::string& folder, int32_t page_count,
                std::string* error) {
    spool->descriptor = -1;
    spool->end = 0;
    spool->pages.assign(static_cast<size_t>(page_count), SpooledPage{0, 0});
    std::string at = folder.empty() ? "." : folder;
#if defined(O_TMPFILE)
    if (!named_temporaries_only())
        spool->descriptor = open(at.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (spool->descriptor < 0) {
        // Without files that have no name: a named one, its name removed at once.
        std::string pattern = (fs::path(at) / ".pisarel-convert.XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        spool->descriptor = mkstemp(name.data());
        if (spool->descriptor >= 0) unlink(name.data());
    }
    if (spool->descriptor < 0) *error = quoted_name(at) + ": " + std::strerror(errno);
    return spool->descriptor >= 0;
}

void close_spool(PageSpool* spool) {
    if (spool->descriptor >= 0) close(spool->descriptor);
    spool->descriptor = -1;
}

bool spool_page(PageSpool* spool, int32_t index, const std::vector<unsigned char>& png) {
    uint64_t offset = spool->end.fetch_add(png.size());
    size_t done = 0;
    while (done < png.size()) {
        ssize_t written = pwrite(spool->descriptor, png.data() + done, png.size() - done,
                                 static_cast<off_t>(offset + done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    spool->pages[static_cast<size_t>(index)] = SpooledPage{offset, png.size()};
    return true;
}

Failure name_pages(const PageSpool& spool, const std::string& output, bool force) {
    std::vector<NamedPage> named;
    bool succeeded = true;
    Failure failure;
    std::string path_error;
    std::string* error = &path_error;
    try {
        named.reserve(spool.pages.size());
        std::vector<unsigned char> buffer;
        for (size_t i = 0; i < spool.pages.size() && succeeded; ++i) {
            int32_t index = static_cast<int32_t>(i);
            succeeded =
                name_page(spool, index, page_path(output, index), force, &buffer, &named, error);
        }
        if (!succeeded) failure = failed_at_path(path_error);
    } catch (const std::bad_alloc&) {
        failure = failed_for_memory();
        succeeded = false;
    }
    for (auto page = named.rbegin(); page != named.rend(); ++page) {
        if (succeeded) {
            if (!page->replaced.empty()) unlink(page->replaced.c_str());
        } else if (page->replaced.empty()) {
            unlink(page->path.c_str());
        } else {
            std::rename(page->replaced.c_str(), page->path.c_str());
        }
    }
    return failure;
}
