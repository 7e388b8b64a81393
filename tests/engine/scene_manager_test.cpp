// The build list and scene switches: at the end of the frame, now, or read on
// the loading worker; kept-alive objects; routines ending with their scene.
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/trace.h"
#include "engine/routines/routines.h"
#include "scene_test_fixtures.h"

namespace scene_test {
namespace {

// Runs a hook in each Update and LateUpdate (added in code, not from files).
class Hooks : public engine::Behaviour {
public:
    // Either hook may stay empty. Calling an empty std::function throws std::bad_function_call, so
    // both overrides test the hook first.
    std::function<void()> onUpdate, onLateUpdate;

protected:
    void Update() override {
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override {
        if (onLateUpdate) onLateUpdate();
    }
};

class SceneManagerTest : public SceneTest {
protected:
    SceneManagerTest() {
        Write("build.json",
              R"({"scenes": ["scenes/loading.json", "scenes/plot1.json", "scenes/big.json",
                                           "scenes/broken.json"]})");
        Write("scenes/loading.json", R"({"objects": [
            {"name": "Music", "id": "music", "keepAcrossLoads": true,
             "components": [{"type": "SceneTestMover"}], "children": [{"name": "Speaker"}]},
            {"name": "Splash", "id": "splash"}]})");
        Write("scenes/plot1.json", R"({"objects": [
            {"name": "Ground", "id": "ground"},
            {"name": "Clock", "id": "clock", "components": [{"type": "SceneTestTicker"}]}]})");
        // Large enough that reading it spans frames on most machines.
        std::string big = R"({"objects": [)";
        for (int i = 0; i < 3000; ++i) {
            if (i) big += ",";
            big +=
                R"({"name": "Item", "id": "item)" + std::to_string(i) +
                R"(", "components": [{"type": "SceneTestMover", "height": 2}, {"type": "SceneTestFollower", "target": "item0"}]})";
        }
        big += "]}";
        Write("scenes/big.json", big);
        Write("scenes/broken.json", R"({"objects": [{"components": [{"type": "Nope"}]}]})");
    }

    // The object is created in the active scene, so a switch unloads it with its hooks. Don't use
    // the returned reference after that.
    Hooks& AddHooks() { return Active().CreateObject("Hooks").AddComponent<Hooks>(); }

    std::vector<nlohmann::ordered_json> SceneLoads() { return Rt()->GetTrace().Of("scene_load"); }

    // Steps frames until the load is done (at most a few seconds of real time),
    // noting its progress after each frame.
    std::vector<float> RunUntilDone(engine::AsyncLoad& load,
                                    const std::function<void()>& eachFrame = {}) {
        std::vector<float> progress;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!load.IsDone() && std::chrono::steady_clock::now() < deadline) {
            Rt().Frames(1);
            progress.push_back(load.Progress());
            if (eachFrame) eachFrame();
            if (!load.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return progress;
    }
};

// [SECTION] The build list

TEST_F(SceneManagerTest, BuildListNamesScenesByIndex) {
    EXPECT_EQ(Scenes().SceneCount(), 4);
    EXPECT_EQ(Scenes().ScenePath(1), "scenes/plot1.json");
    // One past the last index gives an empty path, not an error.
    EXPECT_EQ(Scenes().ScenePath(4), "");
    // -1 means that the active scene is not one from the build list, as here before the first
    // load.
    EXPECT_EQ(Scenes().ActiveSceneBuildIndex(), -1);

    engine::Problems problems;
    ASSERT_TRUE(Scenes().LoadSceneNow(1, problems));
    EXPECT_EQ(Scenes().ActiveSceneBuildIndex(), 1);
    // The file has no name of its own, so the scene is called after the file, without folder or
    // extension.
    EXPECT_EQ(Active().Name(), "plot1");
    // A file of the list loaded by path still knows its index.
    ASSERT_TRUE(Scenes().LoadSceneFileNow("scenes/loading.json", problems));
    EXPECT_EQ(Scenes().ActiveSceneBuildIndex(), 0);

    auto loads = SceneLoads();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0]["index"], 1);
    EXPECT_EQ(loads[0]["name"], "plot1");
    EXPECT_EQ(loads[0]["path"], "scenes/plot1.json");
    EXPECT_EQ(loads[1]["index"], 0);

    // A bad index changes nothing.
    EXPECT_FALSE(Scenes().LoadSceneNow(7, problems));
    // The same list was passed to both loads above, so a size of one also shows that they reported
    // nothing.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].file, "build.json");
    EXPECT_EQ(Scenes().ActiveSceneBuildIndex(), 0);
    EXPECT_NE(Active().FindById("splash"), nullptr);
}

TEST_F(SceneTest, BadBuildListsSayWhere) {
    struct Case {
        const char* text;  // nullptr: no build.json at all
        const char* pointer;
        const char* reason;
    };
    for (const Case& c :
         {Case{nullptr, "", "file not found"},
          Case{"{\"scenes\": [", "line 1, column 13", "JSON parse error"},
          Case{R"({"scenes": ["a.json"], "x": 1e400})", "line 1, column 33", "number overflow"},
          Case{R"({"scenes": "a.json"})", "/scenes", "a list of scene paths"},
          Case{R"({"scenes": []})", "/scenes", "names no scenes"},
          Case{R"({"scenes": ["a.json", 3]})", "/scenes/1", "expected a scene path"},
          Case{R"({"scenes": ["../a.json"]})", "/scenes/0", "leaves content/"},
          Case{R"({"scenes": ["a.json"], "extra": 1})", "/extra", "unknown key"}}) {
        std::filesystem::remove(ContentDir() / "build.json");
        if (c.text) Write("build.json", c.text);
        engine::Problems problems;
        EXPECT_FALSE(Scenes().LoadBuildList(problems)) << (c.text ? c.text : "none");
        ASSERT_EQ(problems.size(), 1u) << (c.text ? c.text : "none");
        EXPECT_EQ(problems[0].file, "build.json");
        EXPECT_EQ(problems[0].pointer, c.pointer);
        EXPECT_NE(problems[0].reason.find(c.reason), std::string::npos) << problems[0].reason;
        EXPECT_EQ(Scenes().SceneCount(), 0);
    }
}

// [SECTION] Switching at the end of the frame

TEST_F(SceneManagerTest, LoadSceneSwitchesAtTheEndOfTheFrame) {
    engine::Problems problems;
    ASSERT_TRUE(Scenes().LoadSceneNow(0, problems));
    int indexSeenInLateUpdate = -2;
    Hooks& hooks = AddHooks();
    hooks.onUpdate = [&] { Scenes().LoadScene(1); };
    hooks.onLateUpdate = [&] { indexSeenInLateUpdate = Scenes().ActiveSceneBuildIndex(); };

    Rt().Frames(1);
    EXPECT_EQ(indexSeenInLateUpdate, 0);  // the rest of the frame ran in the old scene
    EXPECT_EQ(Scenes().ActiveSceneBuildIndex(), 1);
    auto loads = SceneLoads();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1]["frame"], 1);
    EXPECT_EQ(loads[1]["index"], 1);

    // A bad index or a bad file keeps the scene, with one log line per problem.
    Scenes().LoadScene(9);
    Scenes().LoadScene(3);
    Rt().Frames(1);
    EXPECT_EQ(Scenes().ActiveSceneBuildIndex(), 1);
    EXPECT_NE(Active().FindById("clock"), nullptr);
    int problemLines = 0;
    for (const auto& line : Rt()->GetTrace().Of("log"))
        if (line["message"].get<std::string>().find(
                "scenes/broken.json: /objects/0/components/0/type") != std::string::npos)
            ++problemLines;
    EXPECT_EQ(problemLines, 1);
}

TEST_F(SceneManagerTest, KeptObjectsSurviveLoadsAndStayActive) {
    engine::Problems problems;
    ASSERT_TRUE(Scenes().LoadSceneNow(0, problems));
    engine::SceneObject* music = Rt()->KeptScene().FindById("music");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(Active().FindById("music"), nullptr);
    EXPECT_EQ(music->GetTransform().ChildCount(), 1u);  // its subtree came along
    // Loading plot1 twice unloads the loading scene first and then the first plot1, so the kept
    // object goes through two different switches.
    ASSERT_TRUE(Scenes().LoadSceneNow(1, problems));
    ASSERT_TRUE(Scenes().LoadSceneNow(1, problems));
    // Compares addresses: it must be the same object, not a fresh copy with the same id.
    EXPECT_EQ(Rt()->KeptScene().FindById("music"), music);
    EXPECT_TRUE(music->ActiveInHierarchy());
    EXPECT_TRUE(music->GetComponent<Mover>()->IsActiveAndEnabled());
    EXPECT_EQ(Seen().destroys, 1);  // the first plot's clock, not the music
}

// [SECTION] Asynchronous loads

TEST_F(SceneManagerTest, AsyncLoadReportsProgressAndSwitchesWhenReady) {
    engine::Problems problems;
    ASSERT_TRUE(Scenes().LoadSceneNow(0, problems));
    engine::SceneObject* music = Rt()->KeptScene().FindById("music");
    ASSERT_NE(music, nullptr);

    auto load = Scenes().LoadSceneAsync(2);
    EXPECT_FALSE(load->IsDone());
    EXPECT_EQ(load->Progress(), 0.0f);
    bool oldSceneUntilDone = true;
    // IsDone is tested first because the frame that finishes the load also makes the switch; only
    // before that must index 0 still be active.
    const auto progress = RunUntilDone(*load, [&] {
        if (!load->IsDone() && Scenes().ActiveSceneBuildIndex() != 0) oldSceneUntilDone = false;
    });

    ASSERT_TRUE(load->IsDone());
    EXPECT_FALSE(load->Failed());
    EXPECT_TRUE(oldSceneUntilDone);
    EXPECT_EQ(Scenes().ActiveSceneBuildIndex(), 2);
    // Music is not counted, since it lives in the kept scene.
    EXPECT_EQ(Active().ObjectCount(), 3000u);
    engine::SceneObject* last = Active().FindById("item2999");
    ASSERT_NE(last, nullptr);
    // The target must be the new scene's own item0, which shows that references are resolved in a
    // scene read on the worker too.
    EXPECT_EQ(last->GetComponent<Follower>()->target, Active().FindById("item0"));
    // Must stop the test here, as back() below is undefined on an empty vector.
    ASSERT_FALSE(progress.empty());
    for (size_t i = 0; i < progress.size(); ++i) {
        EXPECT_GE(progress[i], 0.0f);
        EXPECT_LE(progress[i], 1.0f);
        if (i > 0) {
            EXPECT_GE(progress[i], progress[i - 1]);
        }
    }
    EXPECT_EQ(progress.back(), 1.0f);

    // The kept object went through the load untouched.
    EXPECT_EQ(Rt()->KeptScene().FindById("music"), music);
    EXPECT_TRUE(music->GetComponent<Mover>()->IsActiveAndEnabled());
    EXPECT_EQ(SceneLoads().back()["index"], 2);
}

TEST_F(SceneManagerTest, FailedOrSupersededAsyncLoadsKeepTheScene) {
    engine::Problems problems;
    ASSERT_TRUE(Scenes().LoadSceneNow(1, problems));

    auto broken = Scenes().LoadSceneAsync(3);
    RunUntilDone(*broken);
    ASSERT_TRUE(broken->IsDone());
    EXPECT_TRUE(broken->Failed());
    ASSERT_EQ(broken->GetProblems().size(), 1u);
    EXPECT_EQ(broken->GetProblems()[0].pointer, "/objects/0/components/0/type");
    EXPECT_EQ(Scenes().ActiveSceneBuildIndex(), 1);

    auto badIndex = Scenes().LoadSceneAsync(-1);
    // No frame has been run: a bad index is settled inside the call.
    EXPECT_TRUE(badIndex->IsDone());
    EXPECT_TRUE(badIndex->Failed());

    // The latest request wins: a LoadScene after an async load replaces it.
    auto overtaken = Scenes().LoadSceneAsync(2);
    Scenes().LoadScene(0);
    Rt().Frames(1);
    EXPECT_EQ(Scenes().ActiveSceneBuildIndex(), 0);
    EXPECT_TRUE(overtaken->IsDone());
    EXPECT_TRUE(overtaken->Failed());
    // Gives the worker time to get on with the big file, and the frames after it give a late
    // result the chance to be applied. Index 0 must still stand.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Rt().Frames(3);
    EXPECT_EQ(Scenes().ActiveSceneBuildIndex(), 0);
}

// A start reads its first scene ahead while it does the rest of its work: the
// load that follows is the same as one that read the file itself, problems
// included, and a read ahead of another scene is not used.
TEST_F(SceneManagerTest, ASceneReadAheadLoadsAsItWouldHaveLoadedAnyway) {
    engine::Problems problems;
    Scenes().PrepareAhead(2);
    ASSERT_TRUE(Scenes().LoadSceneNow(2, problems)) << testing::PrintToString(problems);
    EXPECT_EQ(Active().Name(), "big");
    EXPECT_NE(Active().FindById("item2999"), nullptr);

    Scenes().PrepareAhead(3);
    EXPECT_FALSE(Scenes().LoadSceneNow(3, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].pointer, "/objects/0/components/0/type");
    EXPECT_EQ(Active().Name(), "big") << "a bad file read ahead changes nothing either";

    problems.clear();
    Scenes().PrepareAhead(1);
    ASSERT_TRUE(Scenes().LoadSceneNow(0, problems));
    EXPECT_EQ(Active().Name(), "loading");
    ASSERT_TRUE(Scenes().LoadSceneNow(1, problems)) << "the read ahead of 1 was dropped, not kept";
    EXPECT_EQ(Active().Name(), "plot1");
}

TEST_F(SceneManagerTest, AnAsyncLoadOfANumberBeyondADoubleFailsOnTheWorkerAndKeepsTheScene) {
    // Replaces the fixture's file at index 3. 1e400 is beyond the largest double, about 1.8e308,
    // so the text fails while being parsed, before any object is looked at.
    Write("scenes/broken.json", R"({"objects": [{"position": [0, 1e400, 0]}]})");
    engine::Problems problems;
    ASSERT_TRUE(Scenes().LoadSceneNow(1, problems));
    auto load = Scenes().LoadSceneAsync(3);
    RunUntilDone(*load);
    ASSERT_TRUE(load->IsDone());
    EXPECT_TRUE(load->Failed());
    ASSERT_EQ(load->GetProblems().size(), 1u);
    EXPECT_NE(load->GetProblems()[0].reason.find("number overflow"), std::string::npos);
    EXPECT_EQ(Scenes().ActiveSceneBuildIndex(), 1);
}

// [SECTION] Unloading ends the scene's routines

TEST_F(SceneManagerTest, ReloadingWhileARoutineWaitsEndsIt) {
    engine::Problems problems;
    ASSERT_TRUE(Scenes().LoadSceneNow(1, problems));
    const float dt = 1.0f / 60.0f;
    Rt().Frames(6, dt);  // 0.1 s into the clock's quarter-second wait
    EXPECT_EQ(Rt()->GetRoutines().RunningCount(), 1u);

    Scenes().LoadScene(1);  // restart the level inside the wait
    // The switch comes at the end of this frame, so the old clock is destroyed here and the new
    // one begins its wait.
    Rt().Frames(1, dt);
    EXPECT_EQ(Seen().destroys, 1);
    EXPECT_EQ(Rt()->GetRoutines().RunningCount(), 1u);  // only the new clock's

    // At 60 frames a second the quarter-second wait is 15 frames. The old clock would now be at 6
    // + 1 + 12 = 19 frames, the new one at about 12, so a wake-up here could only be the old
    // routine's.
    Rt().Frames(12, dt);  // past the old clock's wake-up time, before the new one's
    EXPECT_EQ(Seen().routineWakes, 0);
    // About 18 frames for the new clock, or 0.3 s: past its first wake-up.
    Rt().Frames(6, dt);
    EXPECT_EQ(Seen().routineWakes, 1);
    EXPECT_EQ(Active().FindById("clock")->Name(), "Clock+");

    // An async switch ends them just the same.
    auto load = Scenes().LoadSceneAsync(0);
    RunUntilDone(*load, [] {});
    ASSERT_FALSE(load->Failed());
    // The loading scene has no ticker, so nothing may be left running.
    EXPECT_EQ(Rt()->GetRoutines().RunningCount(), 0u);
    Rt().Frames(30, dt);
    EXPECT_EQ(Seen().routineWakes, 1);
}

}  // namespace
}  // namespace scene_test
