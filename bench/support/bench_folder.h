// A data folder of its own for each benchmark runtime, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace bench {

class BenchFolder {
public:
    explicit BenchFolder(const std::string& name) {
        // The process id keeps benchmarks running at the same time apart; `name` separates folders
        // within one process.
        _path = std::filesystem::temp_directory_path() /
                ("tidyrow-bench-" + std::to_string(::getpid()) + "-" + name);
        // Clears what a killed run with the same id may have left.
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~BenchFolder() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    // A copy's destructor would delete the folder under the original.
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

}  // namespace bench
