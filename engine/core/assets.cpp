#include "engine/core/assets.h"

#include <algorithm>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

// The folder as the file system sees it, compared without a trailing '/'.
fs::path RealFolder(const fs::path& folder) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(folder, ec);
    if (ec) real = folder.lexically_normal();
    if (real.filename().empty()) real = real.parent_path();
    return real;
}

bool SameFolder(const fs::path& a, const fs::path& b) {
    return RealFolder(a) == RealFolder(b);
}

}  // namespace

Assets::Assets(fs::path contentDir, std::vector<fs::path> shared)
    : _contentDir(std::move(contentDir)) {
    _searchPath.push_back(_contentDir);
    for (fs::path& folder : shared) {
        if (folder.empty()) continue;
        const bool seen = std::any_of(_searchPath.begin(), _searchPath.end(),
                                      [&](const fs::path& f) { return SameFolder(f, folder); });
        if (!seen) _searchPath.push_back(std::move(folder));
    }
}

std::optional<fs::path> Assets::Resolve(std::string_view contentPath, std::string& whyNot) const {
    if (contentPath.empty()) {
        whyNot = "empty asset path";
        return std::nullopt;
    }
    const fs::path relative(contentPath);
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
        whyNot = "asset path must be inside content/, not absolute: " + std::string(contentPath);
        return std::nullopt;
    }
    const fs::path normal = relative.lexically_normal();
    if (normal.empty() || *normal.begin() == "..") {
        whyNot = "asset path leaves content/: " + std::string(contentPath);
        return std::nullopt;
    }
    for (size_t i = 0; i < _searchPath.size(); ++i) {
        const fs::path& folder = _searchPath[i];
        const fs::path file = folder / normal;
        std::error_code ec;
        const bool there = fs::exists(fs::symlink_status(file, ec));
        // Not in this folder: try the next one; a path nobody has stays the
        // content folder's own, so its loader reports the file as missing.
        if (!there && i + 1 < _searchPath.size()) continue;
        if (!there) return _contentDir / normal;
        // A symbolic link inside a content folder must not lead out of it either.
        const fs::path base = RealFolder(folder);
        const fs::path real = fs::weakly_canonical(file, ec);
        if (!ec) {
            auto [b, r] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
            if (b != base.end()) {
                whyNot = "asset path leaves content/ through a symbolic link: " +
                         std::string(contentPath);
                return std::nullopt;
            }
        }
        return file;
    }
    return _contentDir / normal;
}

}  // namespace engine
