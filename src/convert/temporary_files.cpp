// The record of the named temporaries: a list that only grows, whose entries are reused, so a
// signal handler can walk it at any moment without a lock and without freed memory under it.
#include "convert/temporary_files.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

enum RecordState { RECORD_FREE, RECORD_WRITING, RECORD_LIVE };

} // namespace

struct TemporaryRecord {
    std::atomic<int> state;
    TemporaryRecord* next; // set before the record is published, never changed after
    size_t capacity;
    char* path;
};

namespace {

std::atomic<TemporaryRecord*> records{nullptr};

// A free record with room for size bytes, taken for writing; null when there is none.
TemporaryRecord* take_free_record(size_t size) {
    for (TemporaryRecord* r = records.load(); r; r = r->next) {
        int free_state = RECORD_FREE;
        if (r->capacity >= size && r->state.compare_exchange_strong(free_state, RECORD_WRITING))
            return r;
    }
    return nullptr;
}

TemporaryRecord* new_record(size_t size) {
    auto* record = new (std::nothrow) TemporaryRecord;
    if (!record) return nullptr;
    record->path = static_cast<char*>(std::malloc(size));
    if (!record->path) {
        delete record;
        return nullptr;
    }
    record->capacity = size;
    record->state.store(RECORD_WRITING);
    record->next = records.load();
    while (!records.compare_exchange_weak(record->next, record)) {
    }
    return record;
}

} // namespace

TemporaryRecord* record_temporary(const char* path) {
    size_t size = std::strlen(path) + 1;
    TemporaryRecord* record = take_free_record(size);
    if (!record) record = new_record(size);
    if (!record) return nullptr;
    std::memcpy(record->path, path, size);
    record->state.store(RECORD_LIVE);
    return record;
}

void forget_temporary(TemporaryRecord* record) {
    if (record) record->state.store(RECORD_FREE);
}

void remove_recorded_temporaries() {
    for (TemporaryRecord* r = records.load(); r; r = r->next)
        if (r->state.load() == RECORD_LIVE) unlink(r->path);
}
