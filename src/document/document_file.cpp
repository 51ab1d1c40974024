// Opening and reading the document's file: Win32 calls on Windows, POSIX ones elsewhere, both
// in binary (the loader translates the text mode itself) and without a runtime buffer between.
#include "document/document_file.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(_WIN32)

bool open_document_file(DocumentFile* file, const char* path) {
    // A name's attributes come without opening it: devices and FIFOs have none (under Wine)
    // or the device flag, directories theirs.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return false;
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // The name may have changed since: what counts is what was opened.
    BY_HANDLE_FILE_INFORMATION information;
    LARGE_INTEGER size;
    if (GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &information) ||
        information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE) ||
        !GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        return false;
    }
    file->handle = handle;
    file->size = static_cast<uint64_t>(size.QuadPart);
    return true;
}

size_t read_document_file(DocumentFile* file, char* into, size_t room) {
    DWORD got = 0;
    if (!ReadFile(file->handle, into, static_cast<DWORD>(room), &got, nullptr)) return 0;
    return got;
}

void close_document_file(DocumentFile* file) {
    CloseHandle(file->handle);
}

#else

bool open_document_file(DocumentFile* file, const char* path) {
    // Non-blocking, so a FIFO without a writer opens at once and is refused below.
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat information;
    if (fstat(descriptor, &information) != 0 || !S_ISREG(information.st_mode)) {
        close(descriptor);
        return false;
    }
    // A regular file reads the same either way; blocking reads are the ordinary kind.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    file->descriptor = descriptor;
    file->size = static_cast<uint64_t>(information.st_size);
    return true;
}

size_t read_document_file(DocumentFile* file, char* into, size_t room) {
    for (;;) {
        ssize_t got = read(file->descriptor, into, room);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno != EINTR) return 0;
    }
}

void close_document_file(DocumentFile* file) {
    close(file->descriptor);
}

#endif
