#include "engine/scene/assets.h"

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
    const std::filesystem::path normal = relative.lexically_normal();
    if (normal.empty() || *normal.begin() == "..") {
        whyNot = "asset path leaves content/: " + std::string(contentPath);
        return std::nullopt;
    }
    return _contentDir / normal;
}

}  // namespace engine
