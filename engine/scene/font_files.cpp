/*
 * Picks one regular and one bold font path by trying an ordered list of names against an ordered
 * list of folders. Entries from fonts.json go in front and the built-in names and system folders
 * are appended behind them, so a missing or malformed list still leaves the defaults to try.
 * Problems in the list are logged and the search carries on. Both paths come back empty when no
 * candidate exists as a file.
 */
#include "engine/scene/font_files.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> SystemFontFolders() {
    std::vector<fs::path> folders = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu",
                                     "/usr/share/fonts/TTF", "/usr/share/fonts/truetype",
                                     "/usr/local/share/fonts"};
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        folders.push_back(fs::path(xdg) / "fonts");
    if (const char* home = std::getenv("HOME"); home && *home) {
        folders.push_back(fs::path(home) / ".local/share/fonts");
        folders.push_back(fs::path(home) / ".fonts");
    }
    folders.push_back("/Library/Fonts");
    folders.push_back("/System/Library/Fonts");
    return folders;
}

// The error_code overload makes a missing or unreadable path count as no file instead of throwing.
bool IsFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// A plain file name in the folders (and one level below /usr/share/fonts, where
// distributions keep a folder per family).
fs::path FindInFolders(const std::string& name, const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders)
        if (IsFile(folder / name)) return folder / name;
    // A root that is missing or can't be opened sets ec and its loop is skipped; constructing the
    // next iterator clears ec again.
    std::error_code ec;
    for (const char* root : {"/usr/share/fonts/truetype", "/usr/share/fonts"}) {
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec) && IsFile(it->path() / name)) return it->path() / name;
    }
    return {};
}

// Name order outranks folder order: with names A.ttf, B.ttf, an A.ttf in the last folder beats a
// B.ttf in the first. Returns an empty path if no name matches.
fs::path FindFont(const std::vector<std::string>& names, const std::vector<fs::path>& folders,
                  Assets& assets, Log& log) {
    for (const std::string& name : names) {
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
            // A path inside content/; never outside it.
            std::string whyNot;
            const auto file = assets.Resolve(name, whyNot);
            if (!file) {
                log.Error("fonts.json: font {}: {}", name, whyNot);
                continue;
            }
            if (IsFile(*file)) return *file;
            // A path that resolves but has no file there is passed over without a log entry.
            continue;
        }
        if (name.empty() || name == "." || name == "..") continue;
        if (fs::path found = FindInFolders(name, folders); !found.empty()) return found;
    }
    return {};
}

std::vector<std::string> ReadNames(const nlohmann::json& json, const char* key, Log& log) {
    std::vector<std::string> names;
    // Must come before the lookup below: operator[] on a const JSON object requires the key to
    // exist.
    if (!json.contains(key)) return names;
    const auto& list = json[key];
    if (!list.is_array()) {
        log.Error("fonts.json: /{}: expected a list of font file names", key);
        return names;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].is_string()) {
            names.push_back(list[i].get<std::string>());
        } else {
            // Only the bad entry is dropped; the names around it keep their order.
            log.Error("fonts.json: /{}/{}: expected a font file name", key, i);
        }
    }
    return names;
}

}  // namespace

FontFiles FindFontFiles(Assets& assets, Log& log) {
    std::vector<std::string> regular, bold;
    std::vector<fs::path> folders;
    std::string noList;
    const fs::path listFile =
        assets.Resolve("fonts.json", noList).value_or(assets.ContentDir() / "fonts.json");
    if (IsFile(listFile)) {
        std::ifstream in(listFile);
        // With exceptions turned off, a syntax error yields a discarded value, which the next
        // check catches.
        const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
        if (json.is_discarded() || !json.is_object()) {
            log.Error("fonts.json: (file): not a JSON object; using the default fonts");
        } else {
            regular = ReadNames(json, "regular", log);
            bold = ReadNames(json, "bold", log);
            for (const std::string& folder : ReadNames(json, "folders", log)) {
                if (fs::path(folder).is_absolute()) {
                    folders.emplace_back(folder);
                    continue;
                }
                std::string whyNot;
                if (auto inside = assets.Resolve(folder, whyNot)) {
                    folders.push_back(*inside);
                } else {
                    log.Error("fonts.json: folder {}: {}", folder, whyNot);
                }
            }
        }
    }
    // Appended last, so names from fonts.json are preferred and these are the fallback.
    regular.push_back("DejaVuSans.ttf");
    bold.push_back("DejaVuSans-Bold.ttf");
    for (fs::path& f : SystemFontFolders()) folders.push_back(std::move(f));

    FontFiles files;
    files.regular = FindFont(regular, folders, assets, log);
    files.bold = FindFont(bold, folders, assets, log);
    // Without a bold file, bold text uses the regular one; the reverse is not done, so regular can
    // be empty while bold is set.
    if (files.bold.empty()) files.bold = files.regular;
    return files;
}

}  // namespace engine
