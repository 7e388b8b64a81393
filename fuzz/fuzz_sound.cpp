// A sound file: whatever bytes a file named as a sound holds, loading it and
// playing its samples must neither crash nor hang nor allocate without bound
// (a bad file is one problem of the load).
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/sound.h"
#include "engine/core/assets.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = [] {
        fs::path d =
            fs::temp_directory_path() / ("tidyrow-fuzz-sound-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    std::ofstream(dir / "sound", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    engine::Assets assets(dir);
    engine::Problems problems;
    if (auto sound = assets.Get<engine::Sound>("sound", problems)) {
        // What the mixer is handed: every sample the header promised.
        if (sound->Samples().size() != sound->FrameCount() * sound->Channels()) __builtin_trap();
    }
    return 0;
}
