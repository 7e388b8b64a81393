/*
 * Loads a whole regular file into a string under a byte cap, with one implementation for Windows
 * and one for POSIX systems. Both empty the output, check what kind of file the path names, then
 * read in 64 KiB chunks, testing the running total before each append so that the string never
 * grows past the cap. A failure leaves the output empty and sets the reason; success leaves the
 * reason untouched.
 */
#include "engine/core/read_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#if defined(_WIN32)
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace engine {

namespace {

std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

}  // namespace

// A larger unit is used only when it divides the count exactly, so the message never rounds:
// 1572864 gives "1536 KiB" and 1500 gives "1500 bytes".
std::string DescribeByteCount(size_t bytes) {
    constexpr size_t kKiB = 1024;
    constexpr size_t kMiB = 1024 * kKiB;
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

#if defined(_WIN32)

// No FIFOs to fear here; the type is checked before opening and the cap while reading.
ReadFileStatus ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& out,
                               std::string& whyNot) {
    out.clear();
    std::error_code ec;
    // The overload taking an error code reports a failed query through the returned status instead
    // of throwing.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        whyNot = "no such file";
        return ReadFileStatus::Missing;
    }
    if (!std::filesystem::is_regular_file(status)) {
        whyNot = std::filesystem::is_directory(status) ? "not a regular file (a folder)"
                                                       : "not a regular file";
        return ReadFileStatus::NotRegular;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        whyNot = "cannot be opened";
        return ReadFileStatus::Unreadable;
    }
    char buffer[64 * 1024];
    // A short last chunk makes `read` fail although bytes arrived, so `gcount` is tested too. A
    // file of 100000 bytes gives 65536, then 34464, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (out.size() + static_cast<size_t>(in.gcount()) > maxBytes) {
            out.clear();
            whyNot = "larger than " + DescribeByteCount(maxBytes);
            return ReadFileStatus::TooLarge;
        }
        out.append(buffer, static_cast<size_t>(in.gcount()));
    }
    // Reaching the end sets the eof and fail bits but not the bad bit, so this catches real read
    // errors only.
    if (in.bad()) {
        out.clear();
        whyNot = "cannot be read";
        return ReadFileStatus::Unreadable;
    }
    return ReadFileStatus::Ok;
}

#else

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

// Closes the descriptor however the read ends.
struct Descriptor {
    // -1 means nothing was opened, and the destructor then closes nothing.
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

ReadFileStatus ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& out,
                               std::string& whyNot) {
    out.clear();
    // Non-blocking, so that opening a FIFO without a writer returns at once;
    // it changes nothing for a regular file.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0) {
        // Copied at once, because later library calls, even building a string, may change `errno`.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            whyNot = "no such file";
            return ReadFileStatus::Missing;
        }
        if (error == ENXIO) {  // a device or socket with nothing behind it
            whyNot = "not a regular file";
            return ReadFileStatus::NotRegular;
        }
        whyNot = "cannot be opened: " + ErrnoText(error);
        return ReadFileStatus::Unreadable;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        whyNot = "cannot be read: " + ErrnoText(errno);
        return ReadFileStatus::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        whyNot = std::string("not a regular file (") + KindOf(info.st_mode) + ")";
        return ReadFileStatus::NotRegular;
    }
    const std::string tooLarge = "larger than " + DescribeByteCount(maxBytes);
    // Refuses by the reported size before any memory is reserved; a file of exactly `maxBytes`
    // passes.
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        whyNot = tooLarge;
        return ReadFileStatus::TooLarge;
    }

    out.reserve(static_cast<size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        // The end is found by an empty read, not by the size seen earlier, so a file that shrank
        // still ends cleanly.
        if (got == 0) break;
        if (got < 0) {
            // A signal interrupted the call before any byte was read, so the same read is tried
            // again.
            if (errno == EINTR) continue;
            const int error = errno;
            out.clear();
            whyNot = "cannot be read: " + ErrnoText(error);
            return ReadFileStatus::Unreadable;
        }
        // The file may grow while it is read: the cap holds for what is read.
        if (out.size() + static_cast<size_t>(got) > maxBytes) {
            out.clear();
            // `clear` keeps the capacity, so this asks for the memory to be given back as well.
            out.shrink_to_fit();
            whyNot = tooLarge;
            return ReadFileStatus::TooLarge;
        }
        out.append(buffer, static_cast<size_t>(got));
    }
    return ReadFileStatus::Ok;
}

#endif

}  // namespace engine
