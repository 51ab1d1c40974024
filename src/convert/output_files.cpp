// Output files written without a name or spooled, and their final names.
#include "convert/output_files.h"

#include "convert/convert_format.h"
#include "convert/quoted_name.h"
#include "convert/temporary_files.h"
#include "convert/test_knobs.h"
#include "convert/write_all.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <cstdlib>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string system_message(const std::string& path) {
    return quoted_name(path) + ": " + std::strerror(errno);
}

mode_t file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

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

bool copy_part(const OutputSpool& spool, const SpooledPart& part, int descriptor,
               std::vector<unsigned char>* buffer) {
    buffer->resize(part.size);
    size_t done = 0;
    while (done < part.size) {
        ssize_t got = pread(spool.descriptor, buffer->data() + done, part.size - done,
                            static_cast<off_t>(part.offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return write_all(descriptor, buffer->data(), part.size) == part.size;
}

// A part file that took its name, and where the file it replaced waits ("" for none).
struct NamedPart {
    std::string path;
    std::string replaced;
    TemporaryRecord* record; // the replaced file's hidden name, removed on SIGINT and SIGTERM
};

// The part's bytes in a new file beside path: where the file system has files without a name,
// one left open on *unnamed; else one closed under the hidden name *temporary, recorded in
// *record so that Ctrl+C or SIGTERM removes it.
bool make_part_file(const OutputSpool& spool, const SpooledPart& part, const std::string& path,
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
    bool written = copy_part(spool, part, descriptor, buffer);
    if (*unnamed >= 0) return written;
    int failure = errno;
    if (close(descriptor) != 0 && written) {
        written = false;
        failure = errno;
    }
    errno = failure;
    return written;
}

// Unforced: the part's file linked under path, so that an existing file is never replaced.
bool link_part(int unnamed, const std::string& temporary, const std::string& path,
               std::string* error) {
    bool linked = temporary.empty() ? linkat(AT_FDCWD, unnamed_link_source(unnamed).c_str(),
                                             AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0
                                    : link(temporary.c_str(), path.c_str()) == 0;
    if (!linked)
        *error = errno == EEXIST ? exists_message(path)
                                 : quoted_name(path) + ": " + std::strerror(errno);
    return linked;
}

// Forced: the part's file renamed from its hidden name over path, which may hold only a regular
// file or nothing. An old file first gets a hidden name of its own (*replaced), where it waits
// to be put back should a later part fail.
bool replace_part(const std::string& temporary, bool keep_replaced, NamedPart* part,
                  std::string* error) {
    const std::string& path = part->path;
    if (!replaceable(path, error)) return false;
    bool kept = !keep_replaced || !path_taken(path) || link_beside(path, 0, path, &part->replaced);
    if (!part->replaced.empty()) part->record = record_temporary(part->replaced.c_str());
    if (kept && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    *error = quoted_name(path) + ": " + std::strerror(errno);
    if (!part->replaced.empty()) unlink(part->replaced.c_str());
    part->replaced.clear();
    forget_temporary(part->record);
    part->record = nullptr;
    return false;
}

// Gives a part's file its final name path, unforced or forced, and records it in *named once
// it has it; with keep_replaced (more parts to come or given) a file it replaces is kept to be
// put back. The file is the one without a name open on unnamed, or (unnamed -1) the one under
// the hidden name temporary, recorded in record, which is removed and forgotten whatever the end.
bool place_part(int unnamed, std::string temporary, TemporaryRecord* record,
                const std::string& path, bool force, bool keep_replaced,
                std::vector<NamedPart>* named, std::string* error) {
    bool made = true;
    // Renaming needs a name to rename from.
    if (force && unnamed >= 0) {
        made = link_beside(unnamed_link_source(unnamed), AT_SYMLINK_FOLLOW, path, &temporary);
        if (made)
            record = record_temporary(temporary.c_str());
        else
            *error = quoted_name(path) + ": " + std::strerror(errno ? errno : EIO);
    }
    NamedPart part{path, "", nullptr};
    bool placed = made && (force ? replace_part(temporary, keep_replaced, &part, error)
                                 : link_part(unnamed, temporary, path, error));
    if (placed && force) temporary.clear(); // it is the part's own name now
    if (!temporary.empty()) unlink(temporary.c_str());
    forget_temporary(record);
    if (placed) named->push_back(std::move(part)); // room was made: moving allocates nothing
    return placed;
}

// Spooled part index's file under path, made from the spool and placed.
bool name_spooled_part(const OutputSpool& spool, int32_t index, const std::string& path, bool force,
                       bool keep_replaced, std::vector<unsigned char>* buffer,
                       std::vector<NamedPart>* named, std::string* error) {
    int unnamed = -1;
    std::string temporary;
    TemporaryRecord* record = nullptr;
    bool made = make_part_file(spool, spool.parts[static_cast<size_t>(index)], path, buffer,
                               &unnamed, &temporary, &record);
    bool placed = false;
    if (made) {
        placed = place_part(unnamed, temporary, record, path, force, keep_replaced, named, error);
    } else {
        *error = quoted_name(path) + ": " + std::strerror(errno ? errno : EIO);
        if (!temporary.empty()) unlink(temporary.c_str());
        forget_temporary(record);
    }
    if (unnamed >= 0) close(unnamed);
    return placed;
}

// The parts named so far: on success the files forced parts replaced are removed, otherwise
// the names are taken back and what they replaced is put back.
void settle_named(const std::vector<NamedPart>& named, bool succeeded) {
    for (auto part = named.rbegin(); part != named.rend(); ++part) {
        if (succeeded) {
            if (!part->replaced.empty()) unlink(part->replaced.c_str());
        } else if (part->replaced.empty()) {
            unlink(part->path.c_str());
        } else {
            std::rename(part->replaced.c_str(), part->path.c_str());
        }
        forget_temporary(part->record);
    }
}

// The spool's parts as the output files 0, 1, ..., each recorded in *named once it has its
// name; false, with the reason in *failure, at the first that cannot be made or named.
bool name_spooled_parts(const OutputFiles& outputs, bool force, bool keep_replaced,
                        std::vector<NamedPart>* named, Failure* failure) {
    const OutputSpool& spool = *outputs.spool;
    try {
        named->reserve(named->size() + spool.parts.size());
        std::vector<unsigned char> buffer;
        std::string error;
        // The first file is named last: where it is, the others are (--skip-existing counts a
        // set of pages done by it), also after a run killed while it named them.
        const size_t count = spool.parts.size();
        for (size_t k = 1; k <= count; ++k) {
            int32_t index = static_cast<int32_t>(k % count);
            if (stop_deferred()) return false;
            if (!name_spooled_part(spool, index, output_path(outputs, index), force, keep_replaced,
                                   &buffer, named, &error)) {
                *failure = failed_at_path(error);
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        *failure = failed_for_memory();
        return false;
    }
    return true;
}

} // namespace

// It is named later by linking its /proc/self/fd entry, so without /proc it is not made.
int open_unnamed(const std::string& folder) {
#if defined(O_TMPFILE)
    if (named_temporaries_only() || access("/proc/self/fd", X_OK) != 0) return -1;
    return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    (void)folder;
    return -1;
#endif
}

std::string unnamed_link_source(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

bool make_folders(const std::string& folder, std::string* error) {
    if (folder.empty()) return true;
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) *error = quoted_name(folder) + ": " + code.message();
    return !code;
}

namespace {

// The folders on the way from root down to folder, or none when folder is not below root.
fs::path folders_below(const std::string& root, const std::string& folder) {
    if (root.empty()) return {};
    fs::path below = fs::path(folder).lexically_relative(root);
    if (below.empty() || *below.begin() == "..") return {};
    return below;
}

} // namespace

std::string linked_folder_message(const std::string& link) {
    return quoted_name(link) +
           ": a symbolic link; no output is written through a link below the output folder";
}

std::string linked_folder(const std::string& root, const std::string& folder) {
    fs::path reached(root);
    for (const fs::path& name : folders_below(root, folder)) {
        if (name.empty() || name == ".") continue;
        reached /= name;
        struct stat info;
        if (lstat(reached.c_str(), &info) != 0) return "";
        if (S_ISLNK(info.st_mode)) return reached.string();
    }
    return "";
}

bool make_output_folders(const std::string& root, const std::string& folder, std::string* error) {
    fs::path below = folders_below(root, folder);
    if (below.empty()) return make_folders(folder, error);
    if (!make_folders(root, error)) return false;
    int at = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) {
        *error = system_message(root);
        return false;
    }
    fs::path reached(root);
    bool made = true;
    for (const fs::path& name : below) {
        if (name.empty() || name == ".") continue;
        reached /= name;
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = openat(at, name.c_str(), flags);
        if (next < 0 && errno == ENOENT &&
            (mkdirat(at, name.c_str(), 0777) == 0 || errno == EEXIST))
            next = openat(at, name.c_str(), flags);
        if (next < 0) {
            struct stat info;
            int failure = errno;
            if (fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(info.st_mode)) {
                *error = linked_folder_message(reached.string());
            } else {
                errno = failure;
                *error = system_message(reached.string());
            }
            made = false;
            break;
        }
        close(at);
        at = next;
    }
    close(at);
    return made;
}

std::string exists_message(const std::string& path) {
    return quoted_name(path) + ": exists (--force overwrites it)";
}

bool replaceable(const std::string& path, std::string* error) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return true;
    *error = quoted_name(path) + ": not a regular file (an output replaces only a regular file)";
    return false;
}

std::string page_path(const std::string& output, int32_t index) {
    fs::path path(output);
    char number[16];
    std::snprintf(number, sizeof number, "-%04d", static_cast<int>(index + 1));
    return (path.parent_path() / (path.stem().string() + number + path.extension().string()))
        .string();
}

std::string output_path(const OutputFiles& outputs, int32_t index) {
    return outputs.file_per_page ? page_path(outputs.output, index) : outputs.output;
}

bool named_temporaries_only() {
    static const bool only = [] {
        const char* value = std::getenv("PISAREL_TEST_NAMED_TEMPORARIES");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return only;
}

bool path_taken(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

FILE* open_output(OutputFiles* outputs, int32_t index, std::string* error) {
    OutputPart part{output_path(*outputs, index), "", nullptr, false};
    if (part.final_path == "-") {
        part.file = stdout;
        outputs->parts.push_back(part);
        return stdout;
    }
    // An existing output was refused, skipped or allowed before the conversion began; one that
    // appears meanwhile is refused when the output is named.
    if (!replaceable(part.final_path, error)) return nullptr;
    fs::path final_path(part.final_path);
    if (!make_output_folders(outputs->root, final_path.parent_path().string(), error))
        return nullptr;
    // Beside the final file, so that taking the final name stays within one file system.
    std::string folder = final_path.parent_path().empty() ? "." : final_path.parent_path().string();
    int unnamed = open_unnamed(folder);
    if (unnamed >= 0) {
        part.unnamed = true;
        part.file = fdopen(unnamed, "wb");
        if (!part.file) {
            *error = system_message(part.final_path);
            close(unnamed);
            return nullptr;
        }
        outputs->parts.push_back(part);
        return part.file;
    }
    std::string pattern =
        (final_path.parent_path() / ("." + final_path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        *error = system_message(part.final_path);
        return nullptr;
    }
    part.record = record_temporary(name.data());
    // mkstemp makes the file private; the output gets the mode any new file would.
    fchmod(descriptor, file_mode());
    part.temporary = name.data();
    part.file = fdopen(descriptor, "wb");
    if (!part.file) {
        *error = system_message(part.final_path);
        close(descriptor);
        unlink(part.temporary.c_str());
        forget_temporary(part.record);
        return nullptr;
    }
    outputs->parts.push_back(part);
    return part.file;
}

OutputSpool* open_spool(OutputFiles* outputs, int32_t count, std::string* error) {
    std::string folder = fs::path(output_path(*outputs, 0)).parent_path().string();
    if (!make_output_folders(outputs->root, folder, error)) return nullptr;
    outputs->spool.reset(new OutputSpool);
    OutputSpool* spool = outputs->spool.get();
    spool->descriptor = -1;
    spool->end = 0;
    spool->parts.assign(static_cast<size_t>(count), SpooledPart{0, 0});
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
    if (spool->descriptor >= 0) return spool;
    *error = quoted_name(at) + ": " + std::strerror(errno);
    outputs->spool.reset();
    return nullptr;
}

Failure finish_outputs(OutputFiles* outputs, bool succeeded, bool force) {
    std::string error;
    // An unnamed file must be named while it is open: its data goes to the file first, then it
    // is named, then closed. A named temporary is closed first and then renamed.
    auto fail = [&](const OutputPart& part) {
        if (succeeded) error = system_message(part.final_path);
        succeeded = false;
    };
    for (OutputPart& part : outputs->parts) {
        if (!part.file) continue;
        if (part.temporary.empty()) {
            if (std::fflush(part.file) != 0) fail(part);
            if (part.unnamed) continue;
        } else if (std::fclose(part.file) != 0) {
            fail(part);
        }
        part.file = nullptr;
    }
    // Every part is named in turn, all or none: a name that cannot be given takes back those
    // given before it.
    // A replaced file is kept until the end only where a later name could fail.
    size_t count = outputs->spool ? outputs->spool->parts.size() : 0;
    for (const OutputPart& part : outputs->parts)
        count += part.unnamed || !part.temporary.empty();
    const bool keep_replaced = count > 1;
    std::vector<NamedPart> named;
    Failure failure;
    begin_naming();
    try {
        named.reserve(outputs->parts.size());
    } catch (const std::bad_alloc&) {
        if (succeeded) failure = failed_for_memory();
        succeeded = false;
    }
    for (OutputPart& part : outputs->parts) {
        bool own_file = part.unnamed || !part.temporary.empty(); // not standard output
        if (stop_deferred()) succeeded = false;
        if (own_file && succeeded &&
            !place_part(part.unnamed ? fileno(part.file) : -1, part.temporary, part.record,
                        part.final_path, force, keep_replaced, &named, &error)) {
            succeeded = false;
        } else if (!part.temporary.empty() && !succeeded) {
            unlink(part.temporary.c_str());
            forget_temporary(part.record);
        }
        part.record = nullptr;
        if (part.unnamed) {
            if (std::fclose(part.file) != 0) fail(part);
            part.file = nullptr;
        }
    }
    if (!succeeded && failure.kind == NOT_FAILED && !error.empty()) failure = failed_at_path(error);
    if (outputs->spool) {
        if (succeeded)
            succeeded = name_spooled_parts(*outputs, force, keep_replaced, &named, &failure);
        close(outputs->spool->descriptor);
        outputs->spool.reset();
    }
    settle_named(named, succeeded);
    end_naming();
    return failure;
}
