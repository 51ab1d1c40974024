// The heap watch: counting replacements for the runtime's allocation functions, put into the
// exe's import table. They run inside every allocation, so they allocate nothing themselves.
#include "heap_watch.h"

#include <windows.h>

#include <cstring>

namespace {

using MallocFunction = void*(__cdecl*)(size_t);
using CallocFunction = void*(__cdecl*)(size_t, size_t);
using ReallocFunction = void*(__cdecl*)(void*, size_t);
using StrdupFunction = char*(__cdecl*)(const char*);
using FreeFunction = void(__cdecl*)(void*);
using AlignedMallocFunction = void*(__cdecl*)(size_t, size_t);

// Counts the blocks the exe takes and releases through msvcrt.dll by putting the watched_
// functions into its import table. Each of them calls the runtime through the pointers saved in
// runtime and reports the block to note_allocation or note_release. Blocks allocated during a
// recording gather in recorded; end_recording_blocks moves them to watched, where release_count
// reads their counts. start_heap_watch must run first, or nothing is noted.
struct Runtime {
    MallocFunction malloc;
    CallocFunction calloc;
    ReallocFunction realloc;
    StrdupFunction strdup;
    FreeFunction free;
    AlignedMallocFunction aligned_malloc;
    FreeFunction aligned_free;
};
// A pointer stays null when the exe does not import that function by name; its replacement is then
// not installed either.
Runtime runtime;

constexpr int MAX_BLOCKS = 4096;

struct WatchedBlock {
    const void* block;
    int releases;
    bool reused; // handed out again after its release: no longer ours to count
};

bool recording = false;
const void* recorded[MAX_BLOCKS];
int recorded_count = 0;
WatchedBlock watched[MAX_BLOCKS];
int watched_count = 0;

void note_allocation(const void* block) {
    if (!block) return;
    // An address that comes back after its release has a new owner, whose own free must neither be
    // counted nor held back.
    for (int i = 0; i < watched_count; ++i)
        if (watched[i].block == block && watched[i].releases > 0) watched[i].reused = true;
    // With 4096 blocks recorded, further ones are left out until a release makes room.
    if (recording && recorded_count < MAX_BLOCKS) recorded[recorded_count++] = block;
}

// False when the release must not reach the runtime: the block was released already.
bool note_release(const void* block) {
    // Releasing null is legal, and realloc of null is a plain allocation, so both pass through.
    if (!block) return true;
    for (int i = 0; i < recorded_count; ++i) {
        if (recorded[i] == block) {
            // The last entry fills the gap, so the recorded blocks need not stay in allocation
            // order.
            recorded[i] = recorded[--recorded_count];
            break;
        }
    }
    for (int i = 0; i < watched_count; ++i) {
        // The first release gives 1 and passes; a second gives 2 and is held back. Reused entries
        // are skipped so that a later entry for the same address can match.
        if (watched[i].block == block && !watched[i].reused) return ++watched[i].releases == 1;
    }
    return true;
}

void* __cdecl watched_malloc(size_t size) {
    void* block = runtime.malloc(size);
    note_allocation(block);
    return block;
}

void* __cdecl watched_calloc(size_t count, size_t size) {
    void* block = runtime.calloc(count, size);
    note_allocation(block);
    return block;
}

void* __cdecl watched_realloc(void* block, size_t size) {
    // The release is noted before the runtime runs, so a block resized in place counts as released
    // once and is then marked reused by note_allocation. A held-back release answers null, as a
    // failed realloc does.
    if (!note_release(block)) return nullptr;
    void* moved = runtime.realloc(block, size);
    note_allocation(moved);
    return moved;
}

char* __cdecl watched_strdup(const char* text) {
    char* copy = runtime.strdup(text);
    note_allocation(copy);
    return copy;
}

void __cdecl watched_free(void* block) {
    if (note_release(block)) runtime.free(block);
}

void* __cdecl watched_aligned_malloc(size_t size, size_t alignment) {
    void* block = runtime.aligned_malloc(size, alignment);
    note_allocation(block);
    return block;
}

void __cdecl watched_aligned_free(void* block) {
    // Aligned blocks have their own pair because they must go back through _aligned_free, not
    // free.
    if (note_release(block)) runtime.aligned_free(block);
}

// Points every import of name from msvcrt.dll at replacement; the runtime's own function is
// kept in original.
template <typename Function>
void replace_import(const char* name, Function replacement, Function* original) {
    // The table's fields are offsets from the address the exe is loaded at, so each is added to
    // base.
    auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* headers = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
    // A descriptor with no name ends the list.
    for (; library->Name; ++library) {
        if (lstrcmpiA(reinterpret_cast<char*>(base + library->Name), "msvcrt.dll") != 0) continue;
        DWORD names_at =
            library->OriginalFirstThunk ? library->OriginalFirstThunk : library->FirstThunk;
        // The two arrays run in parallel: names says which function an entry imports, slots holds
        // the address calls go through.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + names_at);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* entry = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<char*>(entry->Name), name) != 0) continue;
            DWORD protection = 0;
            // The slot may lie in a read-only page, so it is made writable for the change and its
            // protection is put back afterwards.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                           &protection);
            *original = reinterpret_cast<Function>(slots->u1.Function);
            // Calls reach the replacement from here on, and it calls through original, which
            // therefore had to be filled first.
            slots->u1.Function = reinterpret_cast<DWORD_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
        }
    }
}

} // namespace

void start_heap_watch() {
    static bool started = false;
    // A second pass would save the replacements as the runtime's own functions, and each would
    // then call itself without end.
    if (started) return;
    started = true;
    replace_import("malloc", watched_malloc, &runtime.malloc);
    replace_import("calloc", watched_calloc, &runtime.calloc);
    replace_import("realloc", watched_realloc, &runtime.realloc);
    replace_import("_strdup", watched_strdup, &runtime.strdup);
    replace_import("free", watched_free, &runtime.free);
    replace_import("_aligned_malloc", watched_aligned_malloc, &runtime.aligned_malloc);
    replace_import("_aligned_free", watched_aligned_free, &runtime.aligned_free);
}

void begin_recording_blocks() {
    recorded_count = 0;
    recording = true;
}

std::vector<void*> end_recording_blocks() {
    recording = false;
    // Copied out before the vector allocates, which would otherwise be recorded as well.
    int count = recorded_count;
    static const void* blocks[MAX_BLOCKS];
    std::memcpy(blocks, recorded, sizeof(void*) * count);
    recorded_count = 0;
    // Entries from earlier recordings stay; once the table is full, further blocks are returned
    // but not watched.
    for (int i = 0; i < count && watched_count < MAX_BLOCKS; ++i)
        watched[watched_count++] = {blocks[i], 0, false};
    std::vector<void*> result;
    for (int i = 0; i < count; ++i)
        result.push_back(const_cast<void*>(blocks[i]));
    return result;
}

int release_count(const void* block) {
    // Newest first, since an address can be watched by several recordings: a block released once,
    // handed out again and recorded anew answers 0, not the old 1.
    for (int i = watched_count - 1; i >= 0; --i)
        if (watched[i].block == block) return watched[i].releases;
    return -1;
}
