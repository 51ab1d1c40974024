// The record of the named temporaries: a list that only grows, whose entries are reused, so a
// signal handler can walk it at any moment without a lock and without freed memory under it;
// and the naming window's state, one word the handler and the naming thread both change.
#include "convert/temporary_files.h"

#include <atomic>
#include <csignal>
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

// NOT_NAMING, NAMING, or the signal put off while naming. One word, changed only by exchanges,
// so a signal is either put off and raised by end_naming or, once the naming ended, acted on.
constexpr int NOT_NAMING = 0;
constexpr int NAMING = -1;
std::atomic<int> naming_state{NOT_NAMING};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler changes it");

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

void begin_naming() {
    naming_state.store(NAMING);
}

bool defer_stop(int signal_number) {
    int expected = NAMING;
    if (naming_state.compare_exchange_strong(expected, signal_number)) return true;
    return expected > 0; // a stop already put off
}

bool stop_deferred() {
    return naming_state.load() > 0;
}

void end_naming() {
    int signal_number = naming_state.exchange(NOT_NAMING);
    if (signal_number > 0) raise(signal_number);
}
