// What the harnesses that need a runtime share: a scratch folder of their own
// (one per fuzzing process) and a runtime that writes nothing anywhere else.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/runtime/runtime.h"

namespace fuzz {

// An empty folder for this process: `name` tells the harnesses apart.
inline std::filesystem::path ScratchFolder(const std::string& name) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("tidyrow-fuzz-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "content" / "scenes");
    return root;
}

// A quiet, reproducible runtime on `root`/content with its data in `root`/data.
inline engine::RuntimeOptions ScratchOptions(const std::filesystem::path& root) {
    engine::RuntimeOptions options;
    options.contentDir = root / "content";
    options.dataDir = root / "data";
    options.seed = 1;
    options.logToFile = false;
    options.logToStderr = false;
    options.reproducibleLoads = true;
    return options;
}

}  // namespace fuzz
