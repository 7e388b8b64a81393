// Fixtures for the scene-file tests: a few component types registered under
// "SceneTest..." names, and a content folder written by the test with a fresh
// runtime reading from it.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/template.h"
#include "support/test_runtime.h"

namespace scene_test {

enum class Gait { Walk, Run };

}  // namespace scene_test

template <>
struct engine::EnumNames<scene_test::Gait> {
    static constexpr std::pair<scene_test::Gait, const char*> kNames[] = {
        {scene_test::Gait::Walk, "Walk"}, {scene_test::Gait::Run, "Run"}};
};

namespace scene_test {

// Counts of moments across every instance, reset by the fixture.
struct Moments {
    int awakes = 0;
    int starts = 0;
    int destroys = 0;
    int routineWakes = 0;
};
inline Moments& Seen() {
    static Moments moments;
    return moments;
}

// Plain values with constructor defaults.
class Mover : public engine::Behaviour {
public:
    float height = 1.8f;
    int steps = 3;
    bool sprint = false;
    std::string label = "mover";
    engine::Vec3 offset{1.0f, 2.0f, 3.0f};
    engine::Color tint{0.5f, 0.5f, 0.5f, 1.0f};
    Gait gait = Gait::Walk;

    static void Describe(engine::Fields<Mover>& f) {
        f.Add("height", &Mover::height)
            .Add("steps", &Mover::steps)
            .Add("sprint", &Mover::sprint)
            .Add("label", &Mover::label)
            .Add("offset", &Mover::offset)
            .Add("tint", &Mover::tint)
            .Add("gait", &Mover::gait);
    }

protected:
    void Awake() override { ++Seen().awakes; }
    void Start() override { ++Seen().starts; }
    void OnDestroy() override { ++Seen().destroys; }
};

// References of every kind.
class Follower : public engine::Behaviour {
public:
    engine::SceneObject* target = nullptr;
    engine::Transform* anchor = nullptr;
    Mover* mover = nullptr;
    std::vector<engine::SceneObject*> waypoints;
    engine::TemplateRef spawn;
    bool targetSetAtAwake = false;  // references are in place before any behaviour wakes

    static void Describe(engine::Fields<Follower>& f) {
        f.Add("target", &Follower::target)
            .Add("anchor", &Follower::anchor)
            .Add("mover", &Follower::mover)
            .Add("waypoints", &Follower::waypoints)
            .Add("spawn", &Follower::spawn);
    }

protected:
    void Awake() override {
        ++Seen().awakes;
        targetSetAtAwake = target != nullptr;
    }
    void Start() override { ++Seen().starts; }
};

// A reference the file must give.
class NeedsMover : public engine::Behaviour {
public:
    Mover* mover = nullptr;
    static void Describe(engine::Fields<NeedsMover>& f) {
        f.Add("mover", &NeedsMover::mover).Required();
    }
};

// Waits a quarter of a second, then touches its own object: a routine that
// outlives its scene would write into a destroyed object.
class Ticker : public engine::Behaviour {
public:
    float waitSeconds = 0.25f;
    int ticks = 0;
    static void Describe(engine::Fields<Ticker>& f) { f.Add("waitSeconds", &Ticker::waitSeconds); }

protected:
    void OnEnable() override { StartRoutine(Tick()); }
    void OnDestroy() override { ++Seen().destroys; }

private:
    engine::Routine Tick() {
        for (;;) {
            co_await engine::WaitSeconds{waitSeconds};
            ++ticks;
            ++Seen().routineWakes;
            Object().SetName(Object().Name() + "+");
        }
    }
};

inline void RegisterTypes() {
    auto& r = engine::ComponentRegistry::Global();
    if (r.Find("SceneTestMover")) return;
    r.Register<Mover>("SceneTestMover");
    r.Register<Follower>("SceneTestFollower");
    r.Register<NeedsMover>("SceneTestNeedsMover");
    r.Register<Ticker>("SceneTestTicker");
}

// A content folder the test writes, and a runtime that reads from it.
class SceneTest : public ::testing::Test {
protected:
    SceneTest() {
        RegisterTypes();
        Seen() = {};
    }

    void Write(const std::string& contentPath, const std::string& text) {
        const auto file = _content.Path() / contentPath;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::filesystem::path ContentDir() const { return _content.Path(); }

    // The runtime is made on first use, after the test has written its files.
    testing_support::TestRuntime& Rt() {
        if (!_runtime) {
            auto options = testing_support::TestOptions({});
            options.contentDir = _content.Path();
            _runtime = std::make_unique<testing_support::TestRuntime>(options);
        }
        return *_runtime;
    }
    engine::SceneManager& Scenes() { return Rt()->Scenes(); }
    engine::Scene& Active() { return Rt()->ActiveScene(); }

    // Loads a scene file now; fails the test with the problems if it does not load.
    void Load(const std::string& contentPath) {
        engine::Problems problems;
        const bool loaded = Scenes().LoadSceneFileNow(contentPath, problems);
        std::string all;
        for (const auto& p : problems) all += p.ToString() + "\n";
        ASSERT_TRUE(loaded) << all;
        ASSERT_TRUE(problems.empty()) << all;
    }
    engine::SceneObject& Obj(const std::string& id) {
        engine::SceneObject* o = Active().FindById(id);
        if (!o) ADD_FAILURE() << "no object with id " << id;
        return o ? *o : *Active().Roots().front();
    }

private:
    testing_support::TempDir _content;
    std::unique_ptr<testing_support::TestRuntime> _runtime;
};

}  // namespace scene_test
