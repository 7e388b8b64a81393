// A SQLite file-system layer for tests that stands for a disk with faults:
// it can refuse writes as a full disk does, and it keeps, for every file, what
// was written since the file's last sync, so a power cut can take those
// writes back, wholly or sector by sector as a real disk may leave them.
// Syncs cost nothing here (nothing is forced to the real disk); each thread's
// syncs and lock waits are counted, to show which thread waits for the disk.
// The shared memory index of a write-ahead log is not modelled beyond a full
// disk refusing to make it: SQLite rebuilds it from the log when the first
// connection opens after a crash.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

class FaultyDisk {
public:
    // The layer's name for sqlite3_open_v2 (and Prefs' `vfs`); registered on first use.
    static const char* Name();
    static FaultyDisk& Get();

    // Forgets every file's unsynced writes and clears every fault.
    void Reset();
    // Writes fail with SQLITE_FULL while set.
    void SetFull(bool full);
    // The power goes after `operations` more writes, truncates and syncs: from
    // then on every call fails (SQLITE_IOERR), as for a machine that is off.
    void CutPowerAfter(int64_t operations);
    bool PowerIsOff() const;
    // Writes, truncates and syncs done since Reset (to plan where to cut).
    int64_t Operations() const;
    // Syncs, and sleeps of a connection waiting for a lock, made by the calling
    // thread since it last asked to forget them.
    static int64_t SyncsOnThisThread();
    static int64_t SleepsOnThisThread();
    static void ForgetThisThreadsCounts();
    // What the disk holds after the cut: every write since its file's last sync
    // is taken back; with `tornSeed` non-zero each touched 512-byte sector keeps
    // its new or its old bytes at random instead, and the file its new or old length.
    void LosePower(uint32_t tornSeed = 0);

    // [internal] used by the layer's file methods.
    struct Undo {
        int64_t offset;
        std::string oldBytes;
        int64_t oldSize;
    };
    std::mutex mutex;
    std::map<std::string, std::vector<Undo>> unsynced;  // by path
    bool full = false;
    int64_t operations = 0;
    int64_t cutAt = -1;     // operation count at which the power goes; -1 never
    bool CountOperation();  // false once the power is off
};

}  // namespace testing_support
