// A content folder of the loading scene and a number of levels, and a fresh
// runtime (a first start of the game) reading it: what the scene-flow and
// level-end tests play through.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/scene_manager.h"
#include "game/level_end/scene_loader.h"
#include "support/test_runtime.h"

namespace scene_flow {

inline constexpr const char* kLoading = R"({"objects": [
    {"name": "Bar", "id": "bar", "components": [{"type": "ProgressBar", "maxValue": 100}]},
    {"name": "Percent", "id": "percent", "components": [{"type": "Text"}]},
    {"name": "Circle", "id": "circle", "components": [{"type": "Image"}]},
    {"name": "Loader", "components": [{"type": "Loader", "loadingImage": "bar", "loadingText": "percent",
                                       "loadingCircle": "circle"}]}]})";

// Level i's scene file.
using LevelText = std::function<std::string(int)>;

class Flow {
public:
    Flow(const LevelText& level, int levels, bool loadingOnly = false) {
        std::string list = R"({"scenes": ["scenes/loading.json")";
        Write("scenes/loading.json", kLoading);
        for (int i = 1; i <= levels && !loadingOnly; ++i) {
            list += R"(, "scenes/level)" + std::to_string(i) + R"(.json")";
            Write("scenes/level" + std::to_string(i) + ".json", level(i));
        }
        Write("build.json", list + "]}");
        auto options = testing_support::TestOptions({});
        options.contentDir = _content.Path();
        // As the headless game runs: a load switches in the frame that asked, not when the worker
        // gets to it.
        options.reproducibleLoads = true;
        _rt = std::make_unique<testing_support::TestRuntime>(options);
        engine::Problems problems;
        EXPECT_TRUE(Scenes().LoadBuildList(problems));
    }
    void Write(const std::string& contentPath, const std::string& text) {
        const auto file = _content.Path() / contentPath;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    testing_support::TestRuntime& Rt() { return *_rt; }
    engine::SceneManager& Scenes() { return Rt()->Scenes(); }
    engine::Prefs& Prefs() { return Rt()->GetPrefs(); }
    void Open(int index) {
        engine::Problems problems;
        ASSERT_TRUE(Scenes().LoadSceneNow(index, problems))
            << (problems.empty() ? "" : problems[0].ToString());
    }
    engine::SceneObject& Obj(const std::string& id) {
        engine::SceneObject* o = Rt().Scene().FindById(id);
        if (!o) ADD_FAILURE() << "no object with id " << id;
        return o ? *o : *Rt().Scene().Roots().front();
    }
    template <class T>
    T& Get(const std::string& id) {
        T* c = Obj(id).GetComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + id);
        return *c;
    }
    int Saved(const char* key) { return Prefs().HasKey(key) ? Prefs().GetInt(key, 0) : -99; }
    Tidyrow::Scripts::Scenes::SceneLoader& LevelLoader() {
        return *Obj("level").GetComponent<Tidyrow::Scripts::Scenes::SceneLoader>();
    }
    int ActiveIndex() { return Scenes().ActiveSceneBuildIndex(); }
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (const auto& l : Rt()->GetTrace().Of("log"))
            if (l["level"] == "error") out.push_back(l["message"]);
        return out;
    }
    // Runs frames until the loading screen has switched to a level (or gives up).
    void RunLoader() {
        for (int i = 0; i < 600 && ActiveIndex() == 0; ++i) Rt().Frames(1);
    }
    const std::filesystem::path& ContentDir() const { return _content.Path(); }

private:
    testing_support::TempDir _content;
    std::unique_ptr<testing_support::TestRuntime> _rt;
};

}  // namespace scene_flow
