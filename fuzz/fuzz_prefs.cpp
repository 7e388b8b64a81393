// The prefs file: whatever bytes are on disk, opening, reading and saving must
// neither crash nor hang (a damaged file is moved aside and play goes on).
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/prefs/prefs.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = [] {
        fs::path d =
            fs::temp_directory_path() / ("tidyrow-fuzz-prefs-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
    const fs::path file = dir / "prefs.sqlite";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    engine::Time time;
    engine::Trace trace(time);
    engine::Log log(trace, {}, /*toStderr=*/false);
    {
        engine::Prefs prefs(log, trace, file);
        const int money = prefs.GetInt("Money", 0);
        prefs.GetFloat("PlayerSpeed", 5.0f);
        prefs.SetInt("Money", money + 1);
        prefs.SetFloat("PlayerSpeed", 6.0f);
    }
    return 0;
}
