// Baked navigation meshes: `tidyrow bake` stores a scene's mesh beside it with
// the input it came from; a load takes it only while that input still holds,
// and otherwise rebuilds the mesh on the loader thread.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/bake.h"
#include "engine/core/scene.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/scene/scene_manager.h"
#include "support/test_runtime.h"

namespace {

using engine::NavMeshSource;
namespace fs = std::filesystem;

std::string Plot(float wallX) {
    return R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0], "scale": [20, 1, 20],
       "components": [{"type": "NavStatic", "kind": "Walkable"}]},
      {"name": "Wall", "position": [)" +
           std::to_string(wallX) + R"(, 1, 0],
       "components": [{"type": "NavStatic", "kind": "Obstacle", "size": [1, 2, 12]}]},
      {"name": "Guest", "id": "guest", "position": [-5, 0, 0], "components": [{"type": "NavAgent"}]}
    ]})";
}

class NavBake : public ::testing::Test {
protected:
    void SetUp() override {
        Write("build.json", R"({"scenes": ["scenes/plot.json"]})");
        Write("scenes/plot.json", Plot(0.0f));
        options = testing_support::TestOptions({});
        options.contentDir = content.Path();
    }
    void Write(const std::string& path, const std::string& text) {
        fs::create_directories((content.Path() / path).parent_path());
        std::ofstream(content.Path() / path, std::ios::binary) << text;
    }
    fs::path Baked() const { return content.Path() / "scenes/plot.navmesh"; }
    int Bake(std::string& output) {
        std::ostringstream out;
        const int code = app::RunBake(options, {}, out);
        output = out.str();
        return code;
    }
    // Loads the plot in a fresh runtime; the rebuild (if any) is waited for.
    NavMeshSource Load(testing_support::TestRuntime& rt, std::string* log = nullptr) {
        engine::Problems problems;
        EXPECT_TRUE(rt->Scenes().LoadSceneFileNow("scenes/plot.json", problems));
        rt->GetNavigation().FinishRebuild();
        if (log)
            for (const auto& r : rt->GetTrace().Of("log"))
                *log += r["message"].get<std::string>() + "\n";
        return rt->GetNavigation().Source();
    }
    // The length of a path across the wall: the same mesh gives the same path.
    float PathAcross(testing_support::TestRuntime& rt) {
        auto* agent = rt.Scene().FindById("guest")->GetComponent<engine::NavAgent>();
        EXPECT_TRUE(agent->SetDestination({5, 0, 0}));
        return agent->RemainingDistance();
    }

    testing_support::TempDir content;
    engine::RuntimeOptions options;
};

TEST_F(NavBake, ABakedMeshIsTakenAsItIsAndGivesTheSamePaths) {
    float rebuiltPath = 0.0f;
    {
        testing_support::TestRuntime rt(options);
        ASSERT_EQ(Load(rt), NavMeshSource::Rebuilt);
        rebuiltPath = PathAcross(rt);
    }
    std::string output;
    ASSERT_EQ(Bake(output), 0) << output;
    EXPECT_NE(output.find("scenes/plot.navmesh: baked"), std::string::npos) << output;
    ASSERT_TRUE(fs::is_regular_file(Baked()));
    // A second bake finds it up to date and leaves the file alone.
    const auto written = fs::last_write_time(Baked());
    ASSERT_EQ(Bake(output), 0) << output;
    EXPECT_NE(output.find("up to date"), std::string::npos) << output;
    EXPECT_EQ(fs::last_write_time(Baked()), written);

    testing_support::TestRuntime rt(options);
    std::string log;
    ASSERT_EQ(Load(rt, &log), NavMeshSource::Baked) << log;
    EXPECT_FALSE(rt->GetNavigation().IsRebuilding());
    EXPECT_FLOAT_EQ(PathAcross(rt), rebuiltPath);
}

TEST_F(NavBake, AStaleOrDamagedFileIsNeverUsedAndTheMeshIsRebuilt) {
    std::string output;
    ASSERT_EQ(Bake(output), 0) << output;
    std::string good;
    {
        std::ifstream in(Baked(), std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(good.size(), 64u);
    std::string flipped = good;
    flipped.back() = static_cast<char>(flipped.back() ^ 0x5a);
    std::string otherFormat = good;
    otherFormat[4] = 9;
    struct Case {
        const char* name;
        std::string scene;
        std::string file;
        const char* reason;
    };
    const Case cases[] = {
        {"the wall moved", Plot(2.0f), good, "stale"},
        {"a flipped byte in the mesh", Plot(0.0f), flipped, "damaged"},
        {"cut short", Plot(0.0f), good.substr(0, good.size() / 2), "cut short"},
        {"another format", Plot(0.0f), otherFormat, "another format"},
        {"not a mesh at all", Plot(0.0f), "{\"objects\": []}", "not a baked navigation mesh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("scenes/plot.json", c.scene);
        Write("scenes/plot.navmesh", c.file);
        testing_support::TestRuntime rt(options);
        std::string log;
        EXPECT_EQ(Load(rt, &log), NavMeshSource::Rebuilt);
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_TRUE(rt->GetNavigation().HasMesh());
        EXPECT_GT(PathAcross(rt), 10.0f);
    }
}

TEST_F(NavBake, AnAsynchronousLoadReadsTheBakedFileOnTheLoader) {
    std::string output;
    ASSERT_EQ(Bake(output), 0) << output;
    testing_support::TestRuntime rt(options);
    engine::Problems problems;
    ASSERT_TRUE(rt->Scenes().LoadBuildList(problems));
    const auto load = rt->Scenes().LoadSceneAsync(0);
    for (int i = 0; i < 2000 && !load->IsDone(); ++i) {
        rt.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(load->IsDone());
    ASSERT_FALSE(load->Failed()) << load->GetProblems()[0].ToString();
    ASSERT_NE(rt.Scene().FindById("guest"), nullptr);
    EXPECT_EQ(rt->GetNavigation().Source(), NavMeshSource::Baked);
}

TEST_F(NavBake, BakeNamesWhatItCannotBake) {
    Write("scenes/plot.json",
          R"({"objects": [{"name": "G", "components": [{"type": "NavStatic", "kind": "Lava"}]}]})");
    std::string output;
    EXPECT_NE(Bake(output), 0);
    EXPECT_NE(output.find("/objects/0/components/0/kind"), std::string::npos) << output;
    EXPECT_NE(output.find("scenes/plot.json: not baked"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(Baked()));
}

}  // namespace
