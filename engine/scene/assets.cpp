/*
 * Turns a content path into a file path under the content folder, or gives the reason in `whyNot`
 * when the path is empty, absolute or leads outside, judged first by its text and then by where
 * its links end.
 */
#include "engine/scene/assets.h"

#include <algorithm>
#include <system_error>

namespace engine {

std::optional<std::filesystem::path> Assets::Resolve(std::string_view contentPath,
                                                     std::string& whyNot) const {
    if (contentPath.empty()) {
        whyNot = "empty asset path";
        return std::nullopt;
    }
    const std::filesystem::path relative(contentPath);
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
        whyNot = "asset path must be inside content/, not absolute: " + std::string(contentPath);
        return std::nullopt;
    }
    // Folds the dots by text alone: ui/../../a.png becomes ../a.png and is refused, while
    // ui/../a.png becomes a.png.
    const std::filesystem::path normal = relative.lexically_normal();
    if (normal.empty() || *normal.begin() == "..") {
        whyNot = "asset path leaves content/: " + std::string(contentPath);
        return std::nullopt;
    }
    // A symbolic link inside content/ must not lead out of it either.
    std::error_code ec;
    std::filesystem::path base = std::filesystem::weakly_canonical(_contentDir, ec);
    // A trailing slash leaves an empty last element, which would never match the real path.
    if (base.filename().empty()) base = base.parent_path();
    const std::filesystem::path file = _contentDir / normal;
    const std::filesystem::path real = ec ? file : std::filesystem::weakly_canonical(file, ec);
    if (!ec) {
        // Compares whole path elements, so /game/content2 does not count as inside /game/content.
        auto [b, r] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
        if (b != base.end()) {
            whyNot = "asset path leaves content/ through a symbolic link: " + std::string(contentPath);
            return std::nullopt;
        }
    }
    return file;
}

}  // namespace engine
