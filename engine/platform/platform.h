// Platform queries and the wall clock.
#pragma once

#include <chrono>
#include <filesystem>

namespace engine {

class Platform {
public:
    Platform(bool device, std::filesystem::path dataDir)
        : _device(device), _dataDir(std::move(dataDir)) {}

    // A desktop run is a development build (keyboard on), unless it emulates a phone.
    bool IsDevelopmentBuild() const { return !_device; }
    bool IsDevice() const { return _device; }
    bool IsIOS() const { return false; }
    const std::filesystem::path& DataDir() const { return _dataDir; }
    // Wall-clock time.
    std::chrono::system_clock::time_point Now() const { return std::chrono::system_clock::now(); }

    // The data folder from XDG_DATA_HOME or HOME; the current folder as a last resort.
    static std::filesystem::path DefaultDataDir();

private:
    bool _device;
    std::filesystem::path _dataDir;
};

}  // namespace engine
