// A preloaded allocation counter: every malloc, calloc, realloc and aligned
// allocation of the process (operator new included, which comes down to
// malloc) is counted with the call stack that made it, so a frame that should
// allocate nothing can be taken apart from outside the program, without a
// debugger and without building it differently. tools/alloc_trace/alloc-trace
// runs a program under it and prints the stacks with their function names.
//
// Environment:
//   ALLOC_TRACE_OUT      the report's file (raw addresses; default: stderr)
//   ALLOC_TRACE_WINDOWS  1: count only inside the windows the program opens
//                        with alloc_trace_window(1) and closes with (0); a
//                        benchmark opens one around each timed step
//   ALLOC_TRACE_DEPTH    stack frames kept per allocation (default 24, at most 48)
//
// The hooks never allocate: stacks go into a table mapped once at start-up.
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

constexpr int kMaxDepth = 48;
constexpr size_t kTableSize = 1 << 15;  // distinct stacks kept; more are counted as lost
// The hook's own frames and the allocation function's, left off each stack.
constexpr int kSkippedFrames = 2;

struct Stack {
    uint64_t hash;
    uint64_t count;
    uint64_t bytes;
    bool mainThread;
    int depth;
    void* frames[kMaxDepth];
};

Stack* gTable = nullptr;
std::atomic_flag gLock = ATOMIC_FLAG_INIT;
std::atomic<bool> gReady{false};
std::atomic<bool> gWindowOpen{true};
std::atomic<uint64_t> gMainCount{0};
std::atomic<uint64_t> gOtherCount{0};
std::atomic<uint64_t> gLost{0};
int gDepth = 24;
pid_t gMainThread = 0;
// Set while a hook runs on this thread: what backtrace() itself allocates
// (its unwinder is loaded at the first call) is not counted.
__thread bool tInHook = false;

uint64_t Hash(void* const* frames, int depth, bool mainThread) {
    uint64_t h = 1469598103934665603ull ^ static_cast<uint64_t>(mainThread);
    for (int i = 0; i < depth; ++i) {
        h ^= reinterpret_cast<uintptr_t>(frames[i]);
        h *= 1099511628211ull;
    }
    return h | 1;  // 0 marks a free slot
}

__attribute__((noinline)) void Record(size_t bytes) {
    if (!gReady.load(std::memory_order_acquire) || tInHook ||
        !gWindowOpen.load(std::memory_order_relaxed))
        return;
    tInHook = true;
    void* frames[kMaxDepth + kSkippedFrames];
    const int got = backtrace(frames, gDepth + kSkippedFrames);
    const int depth = std::max(0, got - kSkippedFrames);
    const bool mainThread = gettid() == gMainThread;
    (mainThread ? gMainCount : gOtherCount).fetch_add(1, std::memory_order_relaxed);
    const uint64_t h = Hash(frames + kSkippedFrames, depth, mainThread);
    while (gLock.test_and_set(std::memory_order_acquire)) {
    }
    bool kept = false;
    for (size_t probe = 0; probe < 64; ++probe) {
        Stack& s = gTable[(h + probe) & (kTableSize - 1)];
        if (s.hash == 0) {
            s.hash = h;
            s.mainThread = mainThread;
            s.depth = depth;
            std::memcpy(s.frames, frames + kSkippedFrames, sizeof(void*) * depth);
        }
        if (s.hash == h) {
            ++s.count;
            s.bytes += bytes;
            kept = true;
            break;
        }
    }
    gLock.clear(std::memory_order_release);
    if (!kept) gLost.fetch_add(1, std::memory_order_relaxed);
    tInHook = false;
}

__attribute__((constructor)) void Start() {
    if (const char* d = std::getenv("ALLOC_TRACE_DEPTH"))
        gDepth = std::clamp(std::atoi(d), 1, kMaxDepth);
    if (const char* w = std::getenv("ALLOC_TRACE_WINDOWS"); w && std::strcmp(w, "1") == 0)
        gWindowOpen.store(false);
    void* table = mmap(nullptr, sizeof(Stack) * kTableSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (table == MAP_FAILED) return;
    gTable = static_cast<Stack*>(table);
    gMainThread = getpid();
    // The unwinder is loaded now, not inside the first counted allocation.
    tInHook = true;
    void* warm[4];
    backtrace(warm, 4);
    tInHook = false;
    gReady.store(true, std::memory_order_release);
}

// One line per frame: the module's path and the offset into it, which
// addr2line turns into a function name.
void WriteFrame(std::FILE* out, void* pc) {
    Dl_info info{};
    // A return address points past its call: step back into the call itself.
    void* in = static_cast<char*>(pc) - 1;
    if (dladdr(in, &info) && info.dli_fname) {
        std::fprintf(
            out, "  @ %s 0x%zx\n", info.dli_fname,
            static_cast<size_t>(static_cast<char*>(in) - static_cast<char*>(info.dli_fbase)));
    } else {
        std::fprintf(out, "  @ ? %p\n", in);
    }
}

__attribute__((destructor)) void Report() {
    if (!gTable) return;
    gReady.store(false);
    tInHook = true;
    std::FILE* out = stderr;
    const char* path = std::getenv("ALLOC_TRACE_OUT");
    if (path && *path) {
        if (std::FILE* f = std::fopen(path, "w")) out = f;
    }
    std::sort(gTable, gTable + kTableSize,
              [](const Stack& a, const Stack& b) { return a.count > b.count; });
    std::fprintf(out, "alloc-trace: main_thread=%llu other_threads=%llu stacks_lost=%llu\n",
                 static_cast<unsigned long long>(gMainCount.load()),
                 static_cast<unsigned long long>(gOtherCount.load()),
                 static_cast<unsigned long long>(gLost.load()));
    for (size_t i = 0; i < kTableSize && gTable[i].count; ++i) {
        const Stack& s = gTable[i];
        std::fprintf(out, "== %llu allocations, %llu bytes, %s\n",
                     static_cast<unsigned long long>(s.count),
                     static_cast<unsigned long long>(s.bytes),
                     s.mainThread ? "main thread" : "other thread");
        for (int f = 0; f < s.depth; ++f) WriteFrame(out, s.frames[f]);
    }
    if (out != stderr) std::fclose(out);
}

}  // namespace

extern "C" {

// Opens (1) or closes (0) a counting window; only matters with ALLOC_TRACE_WINDOWS=1.
__attribute__((visibility("default"))) void alloc_trace_window(int open) {
    gWindowOpen.store(open != 0, std::memory_order_relaxed);
}

__attribute__((visibility("default"))) void* malloc(size_t size) {
    Record(size);
    return __libc_malloc(size);
}

__attribute__((visibility("default"))) void* calloc(size_t n, size_t size) {
    Record(n * size);
    return __libc_calloc(n, size);
}

__attribute__((visibility("default"))) void* realloc(void* p, size_t size) {
    Record(size);
    return __libc_realloc(p, size);
}

__attribute__((visibility("default"))) void free(void* p) {
    __libc_free(p);
}

__attribute__((visibility("default"))) void* memalign(size_t align, size_t size) {
    Record(size);
    return __libc_memalign(align, size);
}

__attribute__((visibility("default"))) void* aligned_alloc(size_t align, size_t size) {
    Record(size);
    return __libc_memalign(align, size);
}

__attribute__((visibility("default"))) int posix_memalign(void** out, size_t align, size_t size) {
    Record(size);
    void* p = __libc_memalign(align, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

}  // extern "C"
