/*
 * Creates a uniquely named folder through mkdtemp and records its path only on success, so the
 * destructor removes nothing after a failed Make.
 */
#include "app/temporary_data_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>

namespace app {

TemporaryDataDir::~TemporaryDataDir() {
    std::error_code ec;
    // With the error_code overload a failed removal is ignored, not thrown from the destructor.
    if (!_path.empty()) std::filesystem::remove_all(_path, ec);
}

bool TemporaryDataDir::Make(std::string_view purpose, std::string& error) {
    std::error_code ec;
    const std::string name = "tidyrow-" + std::string(purpose) + "-XXXXXX";
    std::string pattern = (std::filesystem::temp_directory_path(ec) / name).string();
    // mkdtemp replaces the six X's in place, so pattern then holds the real path; ec goes first,
    // so a failed lookup creates nothing.
    if (ec || !::mkdtemp(pattern.data())) {
        error = "cannot make a temporary data folder (give one with --data-dir): " +
                std::string(ec ? ec.message() : std::strerror(errno));
        return false;
    }
    _path = pattern;
    return true;
}

}  // namespace app
