#include <filesystem>
#include <string>

#include "app/app_config.h"
#include "engine/core/problem.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"

namespace app {

namespace {
std::string Lines(const engine::Problems& problems) {
    std::string out;
    for (const engine::Problem& p : problems) {
        if (!out.empty()) out += '\n';
        out += p.ToString();
    }
    return out;
}
}  // namespace

std::unique_ptr<engine::Runtime> Boot(const AppConfig& config, std::string& error) {
    auto runtime = std::make_unique<engine::Runtime>(config.runtime);

    engine::Problems problems;
    if (!runtime->Scenes().LoadBuildList(problems) || !problems.empty()) {
        if (problems.empty()) problems.push_back({"build.json", "", "the build list did not load"});
        error = Lines(problems);
        return nullptr;
    }
    const int sceneCount = runtime->Scenes().SceneCount();
    if (config.startScene < 0 || config.startScene >= sceneCount) {
        error = "build.json: (file): there is no scene " + std::to_string(config.startScene) +
                " to start from (" + std::to_string(sceneCount) +
                (sceneCount == 1 ? " scene" : " scenes") + " in the build list)";
        return nullptr;
    }
    // Every scene the game may go on to must be there: a missing one would
    // only show when the game tries to open it, and leave the player on the
    // loading screen for good.
    for (int i = 0; i < sceneCount; ++i) {
        const std::string path = runtime->Scenes().ScenePath(i);
        std::string whyNot;
        const auto file = runtime->Scenes().GetAssets().Resolve(path, whyNot);
        std::error_code ec;
        if (!file) {
            problems.push_back({"build.json", "/scenes/" + std::to_string(i), whyNot});
        } else if (!std::filesystem::is_regular_file(*file, ec)) {
            problems.push_back({"build.json", "/scenes/" + std::to_string(i),
                                "scene " + std::to_string(i) + " is " + path +
                                    (std::filesystem::exists(*file, ec) ? ", which is not a file"
                                                                        : ", which is not there")});
        }
    }
    if (!problems.empty()) {
        error = Lines(problems);
        return nullptr;
    }

    // The first scene is read on the loader while the start-up hooks run (the
    // outbox and the prefs open, the sounds load); its objects are made after them.
    runtime->Scenes().PrepareAhead(config.startScene);
    // The wallet and other start-up hooks load before the first scene reads them.
    runtime->RunStartupHooks();
    if (!runtime->Scenes().LoadSceneNow(config.startScene, problems) || !problems.empty()) {
        if (problems.empty())
            problems.push_back(
                {runtime->Scenes().ScenePath(config.startScene), "", "the scene did not load"});
        error = Lines(problems);
        return nullptr;
    }
    return runtime;
}

}  // namespace app
