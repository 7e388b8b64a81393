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

// Whether any step of `relative` below `folder` is a symbolic link.
bool PassesThroughALink(const fs::path& folder, const fs::path& relative) {
    fs::path at = folder;
    for (const fs::path& step : relative) {
        at /= step;
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(at, ec))) return true;
        if (ec) return false;  // not there: nothing further down to follow
    }
    return false;
}

thread_local int tlsLoadsHeld = 0;

}  // namespace

Assets::LoadHeld::LoadHeld() {
    ++tlsLoadsHeld;
}

Assets::LoadHeld::~LoadHeld() {
    --tlsLoadsHeld;
}

int Assets::LoadsHeldByThisThread() {
    return tlsLoadsHeld;
}

Assets::Assets(fs::path contentDir, std::vector<fs::path> shared)
    : _contentDir(std::move(contentDir)) {
    _searchPath.push_back(_contentDir);
    _realSearchPath.push_back(RealFolder(_contentDir));
    for (fs::path& folder : shared) {
        if (folder.empty()) continue;
        fs::path real = RealFolder(folder);
        if (std::find(_realSearchPath.begin(), _realSearchPath.end(), real) !=
            _realSearchPath.end())
            continue;
        _searchPath.push_back(std::move(folder));
        _realSearchPath.push_back(std::move(real));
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
        // A symbolic link inside a content folder must not lead out of it
        // either. Only a path that passes through a link needs resolving: a
        // look at each step below the folder costs less than resolving every
        // step of the whole path for each of the hundreds of assets a level names.
        if (!PassesThroughALink(folder, normal)) return file;
        const fs::path& base = _realSearchPath[i];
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
