// Bringing in a fresh block's pages ahead of the loader. On Windows committed memory gets its
// pages one fault at a time as it is first touched: 4 KiB each, so a 100 MB document costs some
// 30,000 faults, which on a virtual machine cost more than reading and cutting the whole file.
// A browser gives a module's memory the same way. Helper threads touch the pages of the next
// blocks while the loader reads the file, so most of that cost is paid on other processors. A
// helper writes a zero into the first byte of each page of a block no one has used (fresh
// memory reads as zeros, so nothing changes), and it leaves a block as soon as the loader takes
// it: the loader waits only for the helper's current piece, after which the block is its own,
// and brings in what the helper did not reach itself.
//
// That last step matters more than it seems. Under Wine, ReadFile touches each page of its
// buffer before the read, reading before it writes; on a page not yet there the read maps the
// shared zero page and the write then replaces it, which must flush the old mapping from every
// processor the process runs on. Alone that is one more fault; with helpers running it is an
// interrupt to each of their processors for every such page, and left to ReadFile the load measured
// slower with one helper than with none.
#include "document/block_readying.h"

#include "document/line_blocks.h"

#if defined(_WIN32)
#include <windows.h>

#include <atomic>
#elif defined(__EMSCRIPTEN_PTHREADS__)
#include <emscripten/threading.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>

#include <atomic>
#endif

#if defined(_WIN32) || defined(__EMSCRIPTEN_PTHREADS__)

namespace {

// The most helpers a load starts (set_block_readying_helpers asks for fewer).
constexpr int32_t MAX_HELPERS = 3;
constexpr size_t PAGE = 4096;
// What a helper touches between looks at whether the loader has taken its block: 16 pages, some
// tens of microseconds, the longest the loader may wait for it.
constexpr size_t PIECE = 16 * PAGE;
constexpr uint32_t NO_BLOCK = 0xFFFFFFFF;

// The threads underneath: Win32's own on Windows, which call no runtime function; POSIX threads
// in a browser, where each is a worker sharing the module's memory, taken from the pool the page
// starts beside itself (the page allows a load helpers only once every worker of the pool has
// started, so that a thread runs at once and a join never waits for the page's next turn).
#if defined(_WIN32)
using Lock = CRITICAL_SECTION;
using Count = HANDLE; // a semaphore
using Helper = HANDLE;
using HelperResult = DWORD;
#define HELPER_CALL WINAPI

void make_lock(Lock* lock) {
    InitializeCriticalSection(lock);
}
void take_lock(Lock* lock) {
    EnterCriticalSection(lock);
}
void leave_lock(Lock* lock) {
    LeaveCriticalSection(lock);
}
void end_lock(Lock* lock) {
    DeleteCriticalSection(lock);
}

bool make_count(Count* count) {
    *count = CreateSemaphoreA(nullptr, 0, 0x7FFFFFFF, nullptr);
    return *count != nullptr;
}
void add_to_count(Count* count, int32_t n) {
    ReleaseSemaphore(*count, n, nullptr);
}
void wait_for_count(Count* count) {
    WaitForSingleObject(*count, INFINITE);
}
void end_count(Count* count) {
    CloseHandle(*count);
}

// The helpers call no runtime function, so plain Win32 threads with a small stack do.
bool start_helper(Helper* helper, HelperResult(HELPER_CALL* run)(void*), void* parameter) {
    *helper =
        CreateThread(nullptr, 65536, run, parameter, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    return *helper != nullptr;
}
void join_helpers(Helper* helpers, int32_t count) {
    WaitForMultipleObjects(static_cast<DWORD>(count), helpers, TRUE, INFINITE);
    for (int32_t k = 0; k < count; ++k)
        CloseHandle(helpers[k]);
}

void pause_briefly(int spins) {
    if (spins < 1000)
        YieldProcessor();
    else
        SwitchToThread();
}

// The processors this process may run on.
int32_t usable_processors() {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
    int32_t count = 0;
    for (; process; process &= process - 1)
        ++count;
    return count;
}

// Room to lock a block when it is brought in on the loading thread: a process may lock no more
// than its minimum working set, so that is raised by two blocks once. Where it cannot be, the
// lock fails and the pages come one by one as they are touched.
void ask_room_to_lock() {
    SIZE_T minimum = 0, maximum = 0;
    HANDLE process = GetCurrentProcess();
    if (GetProcessWorkingSetSize(process, &minimum, &maximum))
        SetProcessWorkingSetSize(process, minimum + 2 * LINE_BLOCK_SIZE,
                                 maximum + 2 * LINE_BLOCK_SIZE);
}

// Locking brings all the pages of a range in with one call, and unlocking leaves them in the
// working set.
void bring_in(char* start, size_t size) {
    static bool room_asked = false;
    if (!room_asked) {
        room_asked = true;
        ask_room_to_lock();
    }
    if (size > 0 && VirtualLock(start, size)) VirtualUnlock(start, size);
}
#else
using Lock = pthread_mutex_t;
using Count = sem_t;
using Helper = pthread_t;
using HelperResult = void*;
#define HELPER_CALL

void make_lock(Lock* lock) {
    pthread_mutex_init(lock, nullptr);
}
void take_lock(Lock* lock) {
    pthread_mutex_lock(lock);
}
void leave_lock(Lock* lock) {
    pthread_mutex_unlock(lock);
}
void end_lock(Lock* lock) {
    pthread_mutex_destroy(lock);
}

bool make_count(Count* count) {
    return sem_init(count, 0, 0) == 0;
}
void add_to_count(Count* count, int32_t n) {
    for (int32_t k = 0; k < n; ++k)
        sem_post(count);
}
void wait_for_count(Count* count) {
    while (sem_wait(count) != 0) {
    }
}
void end_count(Count* count) {
    sem_destroy(count);
}

// Fails when the page's pool of workers has none free: a thread is never left waiting for a
// worker the page would have to start first.
bool start_helper(Helper* helper, HelperResult(HELPER_CALL* run)(void*), void* parameter) {
    return pthread_create(helper, nullptr, run, parameter) == 0;
}
void join_helpers(Helper* helpers, int32_t count) {
    for (int32_t k = 0; k < count; ++k)
        pthread_join(helpers[k], nullptr);
}

void pause_briefly(int spins) {
    if (spins >= 1000) sched_yield();
}

int32_t usable_processors() {
    return emscripten_num_logical_cores();
}

// A page's memory has nothing to lock: what no helper reached comes in as the loader writes it.
void bring_in(char*, size_t) {}
#endif

// The blocks handed to the helpers in one load, numbered from 0 as they were handed: block n is
// in ring[n % READYING_RING] from its handing until the loader takes it.
struct BlockReadying {
    Lock lock;          // over ring, handed and readied, and each change of taken
    Count handed_count; // a count for each block handed
    Helper helpers[MAX_HELPERS];
    int32_t helper_count;
    void* ring[READYING_RING];
    uint32_t handed;  // blocks handed
    uint32_t readied; // the next block for a helper
    std::atomic<bool> stopping;
    std::atomic<uint32_t> taken;                 // blocks the loader took
    std::atomic<uint32_t> touching[MAX_HELPERS]; // the block each helper is in, or NO_BLOCK
    std::atomic<size_t> touched[READYING_RING];  // bytes touched from the start of each block
};

BlockReadying readying;

// Takes helper's next block, the oldest one no helper has begun and the loader has not taken;
// null when there is none, or the helpers are to stop.
char* next_block_to_touch(int32_t helper, uint32_t* number) {
    take_lock(&readying.lock);
    char* block = nullptr;
    uint32_t taken = readying.taken.load();
    if (readying.readied < taken) readying.readied = taken;
    if (!readying.stopping.load() && readying.readied < readying.handed) {
        *number = readying.readied++;
        block = static_cast<char*>(readying.ring[*number % READYING_RING]);
        // Still under the lock, so a take that follows sees it.
        readying.touching[helper].store(*number);
    }
    leave_lock(&readying.lock);
    return block;
}

void touch_block(char* block, uint32_t number) {
    for (size_t piece = 0; piece < LINE_BLOCK_SIZE; piece += PIECE) {
        if (readying.taken.load() > number || readying.stopping.load()) return;
        for (size_t at = piece; at < piece + PIECE; at += PAGE)
            static_cast<volatile char*>(block)[at] = 0;
        readying.touched[number % READYING_RING].store(piece + PIECE);
    }
}

HelperResult HELPER_CALL touch_blocks(void* parameter) {
    const auto helper = static_cast<int32_t>(reinterpret_cast<intptr_t>(parameter));
    for (;;) {
        wait_for_count(&readying.handed_count);
        // A count may be left by a block the loader took before any helper came to it.
        uint32_t number = 0;
        if (char* block = next_block_to_touch(helper, &number)) {
            touch_block(block, number);
            readying.touching[helper].store(NO_BLOCK);
        } else if (readying.stopping.load()) {
            return 0;
        }
    }
}

} // namespace

void bring_in_block(void* block) {
    bring_in(static_cast<char*>(block), LINE_BLOCK_SIZE);
}

bool start_readying_blocks(int32_t helpers) {
    // The loading thread keeps a processor of its own: on one, helpers would only take turns
    // with it.
    int32_t spare = usable_processors() - 1;
    if (helpers > spare) helpers = spare;
    if (helpers > MAX_HELPERS) helpers = MAX_HELPERS;
    if (helpers <= 0) return false;
    if (!make_count(&readying.handed_count)) return false;
    make_lock(&readying.lock);
    readying.handed = readying.readied = 0;
    readying.taken.store(0);
    readying.stopping.store(false);
    readying.helper_count = 0;
    for (int32_t k = 0; k < helpers; ++k) {
        readying.touching[k].store(NO_BLOCK);
        if (start_helper(&readying.helpers[readying.helper_count], touch_blocks,
                         reinterpret_cast<void*>(intptr_t(k))))
            ++readying.helper_count;
    }
    if (readying.helper_count == 0) {
        end_lock(&readying.lock);
        end_count(&readying.handed_count);
        return false;
    }
    return true;
}

void hand_block_for_readying(void* block) {
    take_lock(&readying.lock);
    readying.touched[readying.handed % READYING_RING].store(0);
    readying.ring[readying.handed++ % READYING_RING] = block;
    leave_lock(&readying.lock);
    add_to_count(&readying.handed_count, 1);
}

void* take_readied_block() {
    take_lock(&readying.lock);
    uint32_t number = readying.taken.load();
    void* block = nullptr;
    if (number < readying.handed) {
        block = readying.ring[number % READYING_RING];
        readying.taken.store(number + 1);
    }
    leave_lock(&readying.lock);
    if (!block) return nullptr;
    // A helper in the block leaves it after the piece it is touching.
    for (int32_t k = 0; k < readying.helper_count; ++k)
        for (int spins = 0; readying.touching[k].load() == number; ++spins)
            pause_briefly(spins);
    size_t touched = readying.touched[number % READYING_RING].load();
    bring_in(static_cast<char*>(block) + touched, LINE_BLOCK_SIZE - touched);
    return block;
}

int32_t stop_readying_blocks(void** left) {
    readying.stopping.store(true);
    add_to_count(&readying.handed_count, readying.helper_count);
    join_helpers(readying.helpers, readying.helper_count);
    readying.helper_count = 0;
    end_count(&readying.handed_count);
    end_lock(&readying.lock);
    int32_t count = 0;
    for (uint32_t n = readying.taken.load(); n < readying.handed; ++n)
        left[count++] = readying.ring[n % READYING_RING];
    return count;
}

#else

// Natively a block that will be filled is one huge page: one fault brings it in, and there is
// nothing for a helper to do. A browser page's plain module has no threads.
void bring_in_block(void*) {}

bool start_readying_blocks(int32_t) {
    return false;
}

void hand_block_for_readying(void*) {}

void* take_readied_block() {
    return nullptr;
}

int32_t stop_readying_blocks(void**) {
    return 0;
}

#endif
