// Reads a whole data file (a scene, a template, an input script) into memory.
// Only regular files are read, and only up to a size cap: a FIFO or a device
// named by mistake would block the reader or never end, and a huge file would
// eat the game's memory. The file is opened first and judged by what was
// opened, so a name swapped for a FIFO in between cannot slip through.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {

enum class ReadFileStatus {
    Ok,
    Missing,     // no such file
    NotRegular,  // a folder, FIFO, device or socket
    TooLarge,    // more than the cap
    Unreadable,  // no permission, or the read failed
};

// Reads `path` into `out` (replaced) when it is a regular file of at most
// `maxBytes` bytes. Otherwise `out` is left empty and `whyNot` says why in a
// few words fit for a message after the file name ("not a regular file (a FIFO)").
ReadFileStatus ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& out,
                               std::string& whyNot);

// "16 MiB", "512 KiB", "300 bytes": a size cap for messages.
std::string DescribeByteCount(size_t bytes);

}  // namespace engine
