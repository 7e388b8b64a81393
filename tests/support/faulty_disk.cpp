/*
 * Registers a SQLite file layer that passes calls to the default one but can act as a full disk or
 * one without power. Before a write or truncate changes a file, the bytes and size about to be
 * lost are saved in the unsynced map; a sync just drops that file's entries. LosePower replays
 * what is left backwards over the real files, giving what a crash would leave. All connections
 * share one FaultyDisk guarded by its mutex, while syncs and sleeps are counted per thread. Name
 * or Get has to be called before a connection can open through the layer.
 */
#include "support/faulty_disk.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace testing_support {

namespace {

// [SECTION] The file methods: forward to the default layer, remembering what a sync has not made
// durable

struct File {
    // Must stay the first member: SQLite knows only this base, and Of casts its address back to
    // the whole struct.
    sqlite3_file base;
    std::string path;
    sqlite3_file* real;  // the default layer's file, allocated right after this struct
};

// Thread-local, so a test sees only the waits of the thread that asks, and no lock is needed.
thread_local int64_t t_syncs = 0;
thread_local int64_t t_sleeps = 0;

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

FaultyDisk& Disk() {
    return FaultyDisk::Get();
}
File* Of(sqlite3_file* f) {
    return reinterpret_cast<File*>(f);
}

int64_t SizeOf(sqlite3_file* real) {
    sqlite3_int64 size = 0;
    real->pMethods->xFileSize(real, &size);
    return size;
}

// SQLite owns the raw memory of the file, so the path's destructor is called by hand. Undo entries
// stay behind under the path, and a power cut after closing can still take the writes back.
int Close(sqlite3_file* f) {
    File* file = Of(f);
    const int rc = file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
    file->path.~basic_string();
    return rc;
}

int Read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    if (Disk().PowerIsOff()) return SQLITE_IOERR_READ;
    return Of(f)->real->pMethods->xRead(Of(f)->real, out, amount, offset);
}

// Saves what the write will cover, then forwards it. A write refused because the disk is full
// returns before CountOperation and so does not bring a planned power cut nearer.
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    File* file = Of(f);
    FaultyDisk& disk = Disk();
    {
        // The scope ends before CountOperation, which takes the same non-recursive mutex and would
        // otherwise deadlock.
        std::lock_guard lock(disk.mutex);
        if (disk.full) return SQLITE_FULL;
    }
    if (!disk.CountOperation()) return SQLITE_IOERR_WRITE;
    FaultyDisk::Undo undo{offset, {}, SizeOf(file->real)};
    // Only bytes that already exist need saving. In a file of 6000 bytes, a write of 4096 at
    // offset 4096 keeps min(8192, 6000) - 4096 = 1904; the rest is new and goes when the old size
    // is restored. A write wholly past the end keeps 0.
    const int64_t keep =
        std::max<int64_t>(0, std::min<int64_t>(offset + amount, undo.oldSize) - offset);
    if (keep > 0) {
        undo.oldBytes.resize(static_cast<size_t>(keep));
        file->real->pMethods->xRead(file->real, undo.oldBytes.data(), static_cast<int>(keep),
                                    offset);
    }
    const int rc = file->real->pMethods->xWrite(file->real, data, amount, offset);
    // Recorded only once the real write succeeded, so the list matches what reached the file, in
    // order.
    if (rc == SQLITE_OK) {
        std::lock_guard lock(disk.mutex);
        disk.unsynced[file->path].push_back(std::move(undo));
    }
    return rc;
}

int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    File* file = Of(f);
    if (!Disk().CountOperation()) return SQLITE_IOERR_TRUNCATE;
    const int64_t oldSize = SizeOf(file->real);
    FaultyDisk::Undo undo{size, {}, oldSize};
    // Shrinking from 8192 to 4096 saves the 4096 bytes cut off. When the file does not shrink, the
    // old size alone is enough to undo it.
    if (oldSize > size) {
        undo.oldBytes.resize(static_cast<size_t>(oldSize - size));
        file->real->pMethods->xRead(file->real, undo.oldBytes.data(),
                                    static_cast<int>(oldSize - size), size);
    }
    const int rc = file->real->pMethods->xTruncate(file->real, size);
    if (rc == SQLITE_OK) {
        std::lock_guard lock(Disk().mutex);
        Disk().unsynced[file->path].push_back(std::move(undo));
    }
    return rc;
}

// The real file is never synced. Forgetting the undo entries is what makes the writes durable
// here, and the thread's count rises even when the power is off.
int Sync(sqlite3_file* f, int) {
    ++t_syncs;
    if (!Disk().CountOperation()) return SQLITE_IOERR_FSYNC;
    std::lock_guard lock(Disk().mutex);
    Disk().unsynced.erase(Of(f)->path);
    return SQLITE_OK;
}

int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    if (Disk().PowerIsOff()) return SQLITE_IOERR_FSTAT;
    return Of(f)->real->pMethods->xFileSize(Of(f)->real, size);
}

int Lock(sqlite3_file* f, int level) {
    if (Disk().PowerIsOff()) return SQLITE_IOERR_LOCK;
    return Of(f)->real->pMethods->xLock(Of(f)->real, level);
}
// Still forwarded without power, so a connection can release its locks and close after the cut.
int Unlock(sqlite3_file* f, int level) {
    return Of(f)->real->pMethods->xUnlock(Of(f)->real, level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Of(f)->real->pMethods->xCheckReservedLock(Of(f)->real, out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Of(f)->real->pMethods->xFileControl(Of(f)->real, op, arg);
}
int SectorSize(sqlite3_file* f) {
    return Of(f)->real->pMethods->xSectorSize(Of(f)->real);
}
int DeviceCharacteristics(sqlite3_file* f) {
    return Of(f)->real->pMethods->xDeviceCharacteristics(Of(f)->real);
}
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    if (Disk().PowerIsOff()) return SQLITE_IOERR_SHMMAP;
    if (extend) {
        // A full disk cannot grow the index, as the default layer reports it.
        std::lock_guard lock(Disk().mutex);
        if (Disk().full) {
            errno = ENOSPC;
            return SQLITE_IOERR_SHMSIZE;
        }
    }
    return Of(f)->real->pMethods->xShmMap(Of(f)->real, page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    // Without power, taking a lock fails but releasing one goes through.
    if (Disk().PowerIsOff() && (flags & SQLITE_SHM_LOCK)) return SQLITE_IOERR_SHMLOCK;
    return Of(f)->real->pMethods->xShmLock(Of(f)->real, offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    Of(f)->real->pMethods->xShmBarrier(Of(f)->real);
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Of(f)->real->pMethods->xShmUnmap(Of(f)->real, deleteFlag);
}

// [SECTION] The layer: opens through the default one

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = Of(f);
    // SQLite calls xClose only when this is set, so it stays null until the open has succeeded.
    file->base.pMethods = nullptr;
    if (Disk().PowerIsOff()) return SQLITE_CANTOPEN;
    // SQLite hands over raw memory, so the string is constructed in place; Close or the failure
    // branch below destroys it.
    new (&file->path) std::string(name ? name : "");
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        file->path.~basic_string();
        return rc;
    }
    file->base.pMethods = &g_methods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    if (Disk().PowerIsOff()) return SQLITE_IOERR_DELETE;
    {
        // Drops the undo entries too, since LosePower would otherwise write the deleted file back
        // into being.
        std::lock_guard lock(Disk().mutex);
        Disk().unsynced.erase(name);
    }
    return g_real->xDelete(g_real, name, syncDir);
}

int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    if (Disk().PowerIsOff()) return SQLITE_IOERR_ACCESS;
    return g_real->xAccess(g_real, name, flags, out);
}

int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return g_real->xFullPathname(g_real, name, size, out);
}
int Randomness(sqlite3_vfs*, int n, char* out) {
    return g_real->xRandomness(g_real, n, out);
}
int Sleep(sqlite3_vfs*, int micro) {
    // SQLite sleeps through this call while its busy handler waits for a lock, which makes the
    // count a measure of lock waits.
    ++t_sleeps;
    return g_real->xSleep(g_real, micro);
}
int CurrentTime(sqlite3_vfs*, double* out) {
    return g_real->xCurrentTime(g_real, out);
}
int GetLastError(sqlite3_vfs*, int n, char* out) {
    return g_real->xGetLastError(g_real, n, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_real->xCurrentTimeInt64(g_real, out);
}

void Register() {
    g_real = sqlite3_vfs_find(nullptr);
    g_methods = {};
    // Version 2 has the shared-memory calls but not the memory-mapped fetches of version 3, so
    // page reads go through Read.
    g_methods.iVersion = 2;
    g_methods.xClose = Close;
    g_methods.xRead = Read;
    g_methods.xWrite = Write;
    g_methods.xTruncate = Truncate;
    g_methods.xSync = Sync;
    g_methods.xFileSize = FileSize;
    g_methods.xLock = Lock;
    g_methods.xUnlock = Unlock;
    g_methods.xCheckReservedLock = CheckReservedLock;
    g_methods.xFileControl = FileControl;
    g_methods.xSectorSize = SectorSize;
    g_methods.xDeviceCharacteristics = DeviceCharacteristics;
    g_methods.xShmMap = ShmMap;
    g_methods.xShmLock = ShmLock;
    g_methods.xShmBarrier = ShmBarrier;
    g_methods.xShmUnmap = ShmUnmap;

    g_vfs = {};
    g_vfs.iVersion = 2;
    // Room for this struct and, right behind it, the default layer's file, which is where Open
    // places it.
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "tidyrow-faulty-disk";
    g_vfs.xOpen = Open;
    g_vfs.xDelete = Delete;
    g_vfs.xAccess = Access;
    g_vfs.xFullPathname = FullPathname;
    g_vfs.xDlOpen = nullptr;
    g_vfs.xRandomness = Randomness;
    g_vfs.xSleep = Sleep;
    g_vfs.xCurrentTime = CurrentTime;
    g_vfs.xGetLastError = GetLastError;
    g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    // The 0 keeps the default layer as default: only connections that ask for this name come here.
    sqlite3_vfs_register(&g_vfs, 0);
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWhole(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

// [SECTION] Faults

const char* FaultyDisk::Name() {
    // Get runs first because the name is null until the layer is registered.
    Get();
    return g_vfs.zName;
}

FaultyDisk& FaultyDisk::Get() {
    static FaultyDisk disk;
    // A local static is initialised once even when several threads arrive together, so the layer
    // is registered a single time.
    static const bool registered = (Register(), true);
    (void)registered;
    return disk;
}

// The per-thread counts are not touched; ForgetThisThreadsCounts clears those.
void FaultyDisk::Reset() {
    std::lock_guard lock(mutex);
    unsynced.clear();
    full = false;
    operations = 0;
    cutAt = -1;
}

void FaultyDisk::SetFull(bool isFull) {
    std::lock_guard lock(mutex);
    full = isFull;
}

void FaultyDisk::CutPowerAfter(int64_t count) {
    std::lock_guard lock(mutex);
    // Counts from now, not from the last Reset: after 10 operations a count of 3 gives 13, so
    // three more succeed and the fourth is refused. A count of 0 cuts at once.
    cutAt = operations + count;
}

bool FaultyDisk::PowerIsOff() const {
    std::lock_guard lock(const_cast<std::mutex&>(mutex));
    return cutAt >= 0 && operations >= cutAt;
}

int64_t FaultyDisk::Operations() const {
    std::lock_guard lock(const_cast<std::mutex&>(mutex));
    return operations;
}

int64_t FaultyDisk::SyncsOnThisThread() {
    return t_syncs;
}

int64_t FaultyDisk::SleepsOnThisThread() {
    return t_sleeps;
}

void FaultyDisk::ForgetThisThreadsCounts() {
    t_syncs = t_sleeps = 0;
}

// Test and increment share one lock, so two threads cannot both take the last operation before the
// cut. Refused operations are not counted.
bool FaultyDisk::CountOperation() {
    std::lock_guard lock(mutex);
    if (cutAt >= 0 && operations >= cutAt) return false;
    ++operations;
    return true;
}

void FaultyDisk::LosePower(uint32_t tornSeed) {
    std::lock_guard lock(mutex);
    // The map is walked in path order, so the same seed and the same writes give the same damage.
    std::mt19937 rng(tornSeed);
    for (auto& [path, undos] : unsynced) {
        const std::string latest = ReadWhole(path);
        // Back to what the last sync made durable: undo in reverse order.
        std::string synced = latest;
        // Say 50 bytes were appended to a file of 100, which was then cut to 120. Going backwards,
        // the cut is undone first: grow to 150 and put 30 bytes back at 120. Then the append:
        // shrink to 100. The other order would leave 150 bytes.
        for (auto it = undos.rbegin(); it != undos.rend(); ++it) {
            if (synced.size() <
                static_cast<size_t>(it->offset + static_cast<int64_t>(it->oldBytes.size())))
                synced.resize(static_cast<size_t>(it->offset) + it->oldBytes.size());
            std::memcpy(synced.data() + it->offset, it->oldBytes.data(), it->oldBytes.size());
            synced.resize(static_cast<size_t>(it->oldSize));
        }
        std::string left = synced;
        if (tornSeed != 0) {
            // Each sector that changed lands, or does not, on its own.
            constexpr size_t kSector = 512;
            // The length is drawn apart from the sectors, so a file may have grown while its new
            // part still reads as zeros.
            left.resize(rng() % 2 ? latest.size() : synced.size(), '\0');
            for (size_t at = 0; at < left.size(); at += kSector) {
                if (!(rng() % 2)) continue;
                // Stops at the shorter of the two contents, so the copy never reads past the
                // latest bytes. A sector wholly beyond them gives an end not above at and is
                // skipped.
                const size_t end = std::min(at + kSector, std::min(left.size(), latest.size()));
                if (end > at) std::memcpy(left.data() + at, latest.data() + at, end - at);
            }
        }
        WriteWhole(path, left);
    }
    unsynced.clear();
    // The power is back, so the files can be opened again. The operation count and a full disk
    // stay as they were.
    cutAt = -1;
}

}  // namespace testing_support
