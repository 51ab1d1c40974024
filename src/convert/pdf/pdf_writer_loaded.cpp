// pdf: the writer of pisarel-convert, loaded from its module the first time a PDF is written.
// The module is looked for beside the program (the build tree) and then where the package
// puts it, ../lib/pisarel-viewer beside the program's folder: only there, never on a search
// path or a path from outside, so that no other file can be loaded for it.
#include "convert/pdf/pdf_document.h"

#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// The folder the running program is in, with its trailing slash; "" when unknown.
std::string program_folder() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    std::string program(path, static_cast<size_t>(length));
    return program.substr(0, program.rfind('/') + 1);
}

struct LoadedWriter {
    PdfDocumentWriter writer;
    PdfWriterFailure failure;
};

LoadedWriter load_writer() {
    std::string folder = program_folder();
    if (folder.empty()) return {nullptr, {"the program's folder is not known", false}};
    std::string beside = folder + PDF_MODULE_NAME;
    std::string installed = folder + "../lib/pisarel-viewer/" PDF_MODULE_NAME;
    const std::string& path = access(beside.c_str(), F_OK) == 0 ? beside : installed;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        return {nullptr, {why ? why : path + ": cannot be loaded", true}};
    }
    auto* version = static_cast<const char*>(dlsym(module, PDF_MODULE_VERSION_SYMBOL));
    auto* writer =
        reinterpret_cast<PdfDocumentWriter (*)()>(dlsym(module, PDF_MODULE_WRITER_SYMBOL));
    if (!version || !writer || std::strcmp(version, PISAREL_VERSION) != 0) {
        dlclose(module);
        return {nullptr, {path + ": not the PDF writer of pisarel-convert " PISAREL_VERSION, true}};
    }
    // Kept loaded until the program ends.
    return {writer(), {}};
}

} // namespace

PdfDocumentWriter pdf_document_writer(PdfWriterFailure* failure) {
    static std::once_flag once;
    static LoadedWriter loaded;
    std::call_once(once, [] { loaded = load_writer(); });
    if (!loaded.writer) *failure = loaded.failure;
    return loaded.writer;
}
