#include "engine/prefs/sqlite_memory.h"

#include <cstring>
#include <new>

#include <sqlite3.h>

#include "engine/core/free_blocks.h"

namespace engine::sqlite {

namespace {

// A block's 16-byte header keeps its size class, since SQLite frees by pointer alone.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kLargest = 64 * 1024;
// Above the kept sizes: the block's size itself is in the header.
constexpr std::size_t kUnkept = ~std::size_t{0};

struct Tier {
    std::size_t upTo;
    std::size_t step;
};
constexpr Tier kTiers[] = {{1024, 16}, {8 * 1024, 256}, {kLargest, 4 * 1024}};
constexpr std::size_t kClasses = 1024 / 16 + (8 * 1024 - 1024) / 256 + (kLargest - 8 * 1024) / 4096;

// Made ahead at install (about 220 KiB in all).
constexpr std::size_t kSmallBlocksAhead = 4;
constexpr std::size_t kPagesAhead = 12;
constexpr std::size_t kPageBytes = 4096;  // the files' page size (SQLite's default)

// The prefs' and the sender's threads have connections of their own.
FreeBlocks<kClasses> gFree;

// The class of a request, and the bytes a block of that class holds.
std::size_t ClassOf(std::size_t size) {
    std::size_t first = 0, from = 0;
    for (const Tier& tier : kTiers) {
        if (size <= tier.upTo) return first + (size - from + tier.step - 1) / tier.step - 1;
        first += (tier.upTo - from) / tier.step;
        from = tier.upTo;
    }
    return kUnkept;
}

std::size_t BytesOf(std::size_t kind) {
    std::size_t first = 0, from = 0;
    for (const Tier& tier : kTiers) {
        const std::size_t classes = (tier.upTo - from) / tier.step;
        if (kind < first + classes) return from + (kind - first + 1) * tier.step;
        first += classes;
        from = tier.upTo;
    }
    return 0;
}

std::size_t* HeaderOf(void* p) {
    return reinterpret_cast<std::size_t*>(static_cast<char*>(p) - kHeader);
}

void* Fresh(std::size_t kind, std::size_t bytes) {
    auto* header = static_cast<std::size_t*>(::operator new(kHeader + bytes, std::nothrow));
    if (!header) return nullptr;
    header[0] = kind;
    header[1] = bytes;
    return reinterpret_cast<char*>(header) + kHeader;
}

void* Allocate(int requested) {
    const std::size_t size = requested > 0 ? static_cast<std::size_t>(requested) : 1;
    const std::size_t kind = ClassOf(size);
    if (kind == kUnkept) return Fresh(kUnkept, size);
    if (void* block = gFree.Take(kind)) return block;
    return Fresh(kind, BytesOf(kind));
}

void Release(void* p) {
    if (!p) return;
    const std::size_t kind = HeaderOf(p)[0];
    if (kind != kUnkept && gFree.Give(kind, p)) return;
    ::operator delete(HeaderOf(p));
}

int SizeOf(void* p) {
    return p ? static_cast<int>(HeaderOf(p)[1]) : 0;
}

void* Resize(void* p, int requested) {
    const std::size_t size = requested > 0 ? static_cast<std::size_t>(requested) : 1;
    if (size <= HeaderOf(p)[1]) return p;
    void* grown = Allocate(requested);
    if (!grown) return nullptr;
    std::memcpy(grown, p, HeaderOf(p)[1]);
    Release(p);
    return grown;
}

int Roundup(int requested) {
    const std::size_t kind = ClassOf(requested > 0 ? static_cast<std::size_t>(requested) : 1);
    return kind == kUnkept ? requested : static_cast<int>(BytesOf(kind));
}

int Init(void*) {
    return SQLITE_OK;
}

void Shutdown(void*) {}

}  // namespace

bool InstallRecycledMemory() {
    static const bool installed = [] {
        static const sqlite3_mem_methods methods = {Allocate, Release, Resize,   SizeOf,
                                                    Roundup,  Init,    Shutdown, nullptr};
        if (sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK) return false;
        // What a save in the middle of play may ask for that the opening did
        // not leave free: a few small blocks of each size, and the pages (with
        // their headers) a file's growth adds to a connection's cache.
        for (std::size_t size = 16; size <= 1024; size += 16)
            ReserveRecycledMemory(size, kSmallBlocksAhead);
        for (std::size_t size = kPageBytes; size <= kPageBytes + 512; size += 256)
            ReserveRecycledMemory(size, kPagesAhead);
        return true;
    }();
    return installed;
}

void ReserveRecycledMemory(std::size_t size, std::size_t count) {
    const std::size_t kind = ClassOf(size);
    if (!gFree.kRecycle || kind == kUnkept) return;
    for (std::size_t i = 0; i < count; ++i) {
        void* block = Fresh(kind, BytesOf(kind));
        if (!block) return;
        gFree.Give(kind, block);
    }
}

}  // namespace engine::sqlite
