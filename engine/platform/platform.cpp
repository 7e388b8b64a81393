/*
 * Picks a data folder path from the environment and leaves creating the folder to the caller.
 */
#include "engine/platform/platform.h"

#include <cstdlib>

namespace engine {

std::filesystem::path Platform::DefaultDataDir() {
    // An empty variable counts as unset; joined, it would give a relative path.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "tidyrow";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "tidyrow";
    return std::filesystem::current_path() / "tidyrow-data";
}

}  // namespace engine
