/*
 * Checks content without playing it and turns what is found into printed lines and an exit code.
 * RunCheck checks either the whole build list or the given files, gathers the problems of all of
 * them in one list, and prints only after the runtime is gone. ToContentPath maps a command-line
 * argument to a path relative to the content folder; RunBake uses it too.
 */
#include <ostream>
#include <string>
#include <system_error>

#include "app/headless.h"
#include "app/temporary_data_dir.h"
#include "engine/core/problem.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"

namespace app {

namespace fs = std::filesystem;

// Tries the argument as a path within the content folder, then as a path on disk. An empty return
// means failure, with the reason in whyNot.
std::string ToContentPath(const std::string& argument, const fs::path& contentDir,
                          std::string& whyNot) {
    const fs::path given(argument);
    std::error_code ec;
    if (given.is_relative()) {
        const fs::path normal = given.lexically_normal();
        if (!normal.empty() && *normal.begin() != ".." &&
            fs::is_regular_file(contentDir / normal, ec))
            return normal.generic_string();
    }
    if (fs::exists(given, ec)) {
        // Both paths are made canonical so that links and dots cannot spoil the comparison. With
        // the root /c, /c/a/b.json gives a/b.json, /d/x gives ../d/x and is refused, and the root
        // itself gives a single dot and is refused too.
        const fs::path file = fs::weakly_canonical(given, ec);
        const fs::path root = fs::weakly_canonical(contentDir, ec);
        const fs::path relative = file.lexically_relative(root);
        if (!ec && !relative.empty() && *relative.begin() != ".." && relative != ".")
            return relative.generic_string();
        whyNot = "not inside the content folder " + contentDir.string();
        return "";
    }
    whyNot =
        "no such file, neither inside the content folder " + contentDir.string() + " nor on disk";
    return "";
}

int RunCheck(const engine::RuntimeOptions& given, const std::vector<std::string>& files,
             std::ostream& out) {
    engine::RuntimeOptions options = given;
    options.logToFile = false;
    options.traceFile.clear();
    TemporaryDataDir scratch;  // touches no player's data
    if (options.dataDir.empty()) {
        std::string error;
        if (!scratch.Make("check", error)) {
            out << "tidyrow check: " << error << '\n';
            return static_cast<int>(ExitCode::Problems);
        }
        options.dataDir = scratch.Path();
    }

    engine::Problems problems;
    std::string summary;
    {
        // The runtime ends with this block; problems and summary are declared outside it because
        // the report still needs them.
        engine::Runtime runtime(options);
        engine::SceneManager& scenes = runtime.Scenes();
        if (files.empty()) {
            problems = scenes.CheckBuildList();
            if (engine::ErrorCount(problems) == 0) {
                engine::Problems ignored;
                // Loaded for the scene count in the summary; the check above has already reported
                // on the list.
                scenes.LoadBuildList(ignored);
                const int count = scenes.SceneCount();
                summary = "ok: build.json and its " + std::to_string(count) +
                          (count == 1 ? " scene" : " scenes");
            }
        } else {
            for (const std::string& argument : files) {
                std::string whyNot;
                const std::string contentPath = ToContentPath(argument, options.contentDir, whyNot);
                if (contentPath.empty()) {
                    problems.push_back({argument, "", whyNot});
                    continue;
                }
                // build.json is the build list: checked as one, with the scenes it names.
                engine::Problems found = contentPath == engine::SceneManager::kBuildListFile
                                             ? scenes.CheckBuildList()
                                             : scenes.CheckFile(contentPath);
                problems.insert(problems.end(), found.begin(), found.end());
            }
            summary =
                "ok: " + std::to_string(files.size()) + (files.size() == 1 ? " file" : " files");
        }
    }

    for (const engine::Problem& p : problems) out << p.ToString() << '\n';
    const size_t errors = engine::ErrorCount(problems);
    // Whatever is not an error counts as a warning: five problems with two errors end in "2
    // problems, 3 warnings".
    const size_t warnings = problems.size() - errors;
    const std::string warned =
        warnings == 0 ? "" : std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    if (errors > 0) {
        out << errors << (errors == 1 ? " problem" : " problems")
            << (warned.empty() ? "" : ", " + warned) << '\n';
        return static_cast<int>(ExitCode::Problems);
    }
    // Warnings leave a level playable: they are shown, and the check passes.
    out << summary << (warned.empty() ? "" : " (" + warned + ")") << '\n';
    return static_cast<int>(ExitCode::Ok);
}

}  // namespace app
