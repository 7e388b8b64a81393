// Platform queries and the wall clock.
#pragma once

#include <chrono>
#include <filesystem>

namespace engine {

class Platform {
public:
    Platform(bool device, std::filesystem::path dataDir, bool ios = false)
        : _device(device), _ios(device && ios), _dataDir(std::move(dataDir)) {}

    // A desktop run is a development build (keyboard on), unless it emulates a phone.
    bool IsDevelopmentBuild() const { return !_device; }
    bool IsDevice() const { return _device; }
    // Only an emulated iOS phone answers yes: the desktop is never iOS.
    bool IsIOS() const { return _ios; }
    const std::filesystem::path& DataDir() const { return _dataDir; }
    // Wall-clock time.
    std::chrono::system_clock::time_point Now() const { return std::chrono::system_clock::now(); }

    // The data folder from XDG_DATA_HOME or HOME; the current folder as a last resort.
    static std::filesystem::path DefaultDataDir();

private:
    bool _device;
    bool _ios;
    std::filesystem::path _dataDir;
};

}  // namespace engine
