// A data folder of the run's own, made fresh and removed at the end: headless
// runs, `check` and `bake` must never play on (or write over) the player's
// progress.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace app {

class TemporaryDataDir {
public:
    TemporaryDataDir() = default;
    TemporaryDataDir(const TemporaryDataDir&) = delete;
    TemporaryDataDir& operator=(const TemporaryDataDir&) = delete;
    ~TemporaryDataDir();

    // Makes `tidyrow-<purpose>-XXXXXX` in the system's temporary folder; false
    // with `error` saying why (and what to give instead) when it cannot.
    bool Make(std::string_view purpose, std::string& error);
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

}  // namespace app
