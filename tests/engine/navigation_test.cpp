// The navigation mesh built from a scene's NavStatic boxes, and agents walking it.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/nav_static.h"
#include "engine/navigation/navigation.h"
#include "engine/scene/scene_manager.h"
#include "support/test_runtime.h"

namespace {

using engine::NavAgent;
using engine::NavStatic;
using engine::NavStaticKind;
using engine::PathStatus;
using engine::Vec3;

// Sixty of these steps make one simulated second, so Frames(60 * 6, kDt) stands for six seconds
// however long the test really takes.
constexpr float kDt = 1.0f / 60.0f;

// Leaves out y, because the mesh's surface may lie a little above or below the ground's top.
float FlatDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Measured from +z towards +x: facing +z gives 0 degrees and facing +x gives 90. The result jumps
// between 180 and -180, so two yaws can't simply be subtracted.
float Yaw(const engine::Transform& t) {
    const Vec3 f = t.Forward();
    return std::atan2(f.x, f.z) * engine::kRadToDeg;
}

// [SECTION] Fixture

// A 20 × 20 m plot whose ground top is at y = 0, set up in a scene that goes
// live (and gets its mesh) in GoLive().
class NavigationTest : public ::testing::Test {
protected:
    // Adds to the pending scene, so it must run before GoLive(). The position is the box's centre
    // and the size its full extent.
    engine::SceneObject& Box(const std::string& name, NavStaticKind kind, Vec3 position, Vec3 size,
                             bool active = true) {
        engine::SceneObject& o = _pending->CreateObject(name, nullptr, active);
        o.GetTransform().SetPosition(position);
        auto& box = o.AddComponent<NavStatic>();
        box.kind = kind;
        box.size = size;
        return o;
    }
    // Centred at y = -0.5 and 1 m thick, which puts the top at 0; in x and z it reaches from -10
    // to 10.
    void Ground() { Box("Ground", NavStaticKind::Walkable, {0, -0.5f, 0}, {20, 1, 20}); }
    // A wall across the way from -x to +x: 1 m thick, 12 m long.
    void Wall(bool active = true, float height = 2.0f) {
        // The centre is raised by half the height so that the foot stays on the ground: a 5 m wall
        // sits at y = 2.5.
        Box("Wall", NavStaticKind::Obstacle, {0, height / 2, 0}, {1, height, 12}, active);
    }
    // Repeats the half extents of Wall(), 0.5 and 6, and has to change along with it. A point
    // exactly on a face counts as outside, and height is ignored, so an agent standing on top of a
    // low wall counts as inside.
    static bool InsideWall(Vec3 p) { return std::abs(p.x) < 0.5f && std::abs(p.z) < 6.0f; }
    void WalkAroundTheWall(NavAgent& agent);

    // The reference stays usable after GoLive(), which hands over the scene that holds the object
    // rather than building it again.
    NavAgent& Agent(Vec3 position) {
        engine::SceneObject& o = _pending->CreateObject("Agent");
        o.GetTransform().SetPosition(position);
        return o.AddComponent<NavAgent>();
    }
    // Leaves _pending null. Box() and Agent() must not be called again until a new scene has been
    // assigned to it.
    void GoLive() { rt->SwapActiveScene(std::move(_pending)); }
    engine::Navigation& Nav() { return rt->GetNavigation(); }

    // Declared before _pending, whose scene is built from *rt; members are destroyed in reverse,
    // so a scene that never went live goes before the runtime it refers to.
    testing_support::TestRuntime rt;
    std::unique_ptr<engine::Scene> _pending = std::make_unique<engine::Scene>(*rt, "Plot", -1);
};

// [SECTION] Paths around obstacles

TEST_F(NavigationTest, AgentWalksAroundAnObstacleToTheDestination) {
    // Low enough to step onto, as tall as the agent, and far taller: all carved.
    for (float height : {0.3f, 2.0f, 5.0f}) {
        // A new scene is needed in each round, as the walk takes the last one live and leaves
        // _pending empty.
        SCOPED_TRACE(height);
        _pending = std::make_unique<engine::Scene>(*rt, "Plot", -1);
        Ground();
        Wall(true, height);
        WalkAroundTheWall(Agent({-5, 0, 0}));
    }
}

// Expects the pending scene to hold the ground, the wall and this agent at (-5, 0, 0), and takes
// it live itself. Besides the arrival it checks every frame for cutting through the wall and for
// turning too fast.
void NavigationTest::WalkAroundTheWall(NavAgent& agent) {
    GoLive();
    ASSERT_TRUE(Nav().HasMesh());

    // Measured round the wall's own corners at x = -0.5 and 0.5, z = 6, the way is 7.5 + 1 + 7.5 =
    // 16 m. The 14 m bound below thus sits well clear of the 10 m straight line, with some slack
    // for how the mesh is shaped.
    const Vec3 goal{5, 0, 0};
    ASSERT_TRUE(agent.SetDestination(goal));
    EXPECT_EQ(agent.Status(), PathStatus::Complete);
    // Around the end of the wall, not through it: the straight line is 10 m.
    EXPECT_GT(agent.RemainingDistance(), 14.0f);

    engine::Transform& t = agent.GetTransform();
    float yaw = Yaw(t);
    float maxSpeed = 0;
    // Ends as soon as the agent is within a millimetre of the goal, or after twelve simulated
    // seconds; the check after the loop tells the two apart.
    for (int frame = 0; frame < 60 * 12 && FlatDistance(t.Position(), goal) > 1e-3f; ++frame) {
        rt.Frames(1, kDt);
        ASSERT_FALSE(InsideWall(t.Position()))
            << "frame " << frame << " at x=" << t.Position().x << " z=" << t.Position().z;
        // The remainder brings the difference into -180 to 180, so going from 179 to -179 counts
        // as a turn of 2 degrees and not 358.
        const float turned = std::abs(std::remainder(Yaw(t) - yaw, 360.0f));
        // angularSpeed is in degrees per second, so this is one frame's share of it plus a little
        // for rounding.
        ASSERT_LE(turned, agent.angularSpeed * kDt + 0.01f) << "turned too fast at frame " << frame;
        yaw = Yaw(t);
        maxSpeed = std::max(maxSpeed, glm::length(agent.Velocity()));
    }
    EXPECT_LT(FlatDistance(t.Position(), goal), 0.02f);
    EXPECT_NEAR(t.Position().y, 0.0f, 0.15f);
    // The top speed is bounded from both sides: the agent may not exceed its speed, yet must come
    // within a tenth of it, so creeping all the way would fail.
    EXPECT_LE(maxSpeed, agent.speed + 0.01f);
    EXPECT_GT(maxSpeed, agent.speed * 0.9f);
    // The loop can end while the agent still has a trace of speed, so it gets two more frames to
    // come to a full stop.
    rt.Frames(2, kDt);
    EXPECT_EQ(glm::length(agent.Velocity()), 0.0f);
    EXPECT_LT(agent.RemainingDistance(), 0.02f);
}

TEST_F(NavigationTest, OnlyActiveObstaclesAreCarved) {
    Ground();
    // The object is in the scene but inactive, so the path must stay at the straight 10 m; the
    // same wall, when active, makes it longer than 14 m.
    Wall(/*active=*/false);
    NavAgent& agent = Agent({-5, 0, 0});
    GoLive();
    ASSERT_TRUE(agent.SetDestination({5, 0, 0}));
    EXPECT_NEAR(agent.RemainingDistance(), 10.0f, 0.2f);
}

// [SECTION] Points off the mesh, and no mesh

TEST_F(NavigationTest, PointsOffTheMeshAreSnappedOrRefused) {
    struct Case {
        const char* what;
        Vec3 destination;
        bool accepted;
    };
    // The ground ends at x = 10, so the second point is half a metre outside it. The refused
    // points come after accepted ones on the same agent, so they also show that a refusal drops
    // the path held before.
    const Case cases[] = {
        {"inside the obstacle", {0, 0, 0}, true},
        {"just past the plot's edge", {10.5f, 0, 0}, true},
        {"far beyond the plot", {40, 0, 40}, false},
        {"high above the plot", {-5, 30, 0}, false},
    };
    Ground();
    Wall();
    NavAgent& agent = Agent({-5, 0, 3});
    GoLive();
    engine::Transform& t = agent.GetTransform();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the agent back at its start, since the case before may have walked it elsewhere.
        t.SetPosition({-5, 0, 3});
        ASSERT_EQ(agent.SetDestination(c.destination), c.accepted);
        if (!c.accepted) {
            EXPECT_FALSE(agent.HasPath());
            EXPECT_EQ(agent.Status(), PathStatus::Invalid);
            EXPECT_EQ(agent.RemainingDistance(), 0.0f);
        }
        // Eight simulated seconds, checked in every frame, so that a brief step into the wall is
        // caught as well as a wrong place to stop.
        for (int frame = 0; frame < 60 * 8; ++frame) {
            rt.Frames(1, kDt);
            ASSERT_FALSE(InsideWall(t.Position()));
            // The mesh keeps the agent's radius from the wall and the edge.
            ASSERT_GT(FlatDistance(t.Position(), c.destination), 0.3f);
        }
        // An accepted agent must be at rest at the end of its path, which is the snapped point and
        // not the one asked for. A refused one must not have moved.
        if (c.accepted) {
            EXPECT_LT(glm::length(agent.Velocity()), 1e-3f);
            EXPECT_LT(agent.RemainingDistance(), 0.02f);
        } else {
            EXPECT_LT(FlatDistance(t.Position(), {-5, 0, 3}), 1e-3f);
        }
    }
}

TEST_F(NavigationTest, UnreachableIslandGivesPartialPath) {
    Ground();
    // Spans x = 13 to 17 while the ground ends at 10, which leaves a gap of 3 m that no path can
    // cross.
    Box("Island", NavStaticKind::Walkable, {15, -0.5f, 0}, {4, 1, 4});
    NavAgent& agent = Agent({-5, 0, 0});
    GoLive();
    ASSERT_TRUE(agent.SetDestination({15, 0, 0}));
    EXPECT_EQ(agent.Status(), PathStatus::Partial);
    // Destination() gives the point the path really ends at, not the requested x = 15. It falls
    // between 9 and 10, as the mesh stops short of the ground's edge.
    EXPECT_LT(agent.Destination().x, 10.0f);
    rt.Frames(60 * 6, kDt);
    const Vec3 p = agent.GetTransform().Position();
    EXPECT_NEAR(p.x, agent.Destination().x, 0.02f);
    EXPECT_GT(p.x, 9.0f);
    EXPECT_LT(p.x, 10.0f);
}

TEST_F(NavigationTest, FindPathGivesTheCornersOfTheWayWithoutAnAgent) {
    Ground();
    Wall();
    Box("Island", NavStaticKind::Walkable, {15, -0.5f, 0}, {4, 1, 4});
    GoLive();
    std::vector<Vec3> corners;
    ASSERT_EQ(Nav().FindPath({-5, 0, 0}, {5, 0, 0}, corners), PathStatus::Complete);
    // The start and the end are corners too, so a way round the wall has at least one more between
    // them; two would mean a straight line.
    ASSERT_GE(corners.size(), 3u) << "round the wall, not through it";
    EXPECT_LT(FlatDistance(corners.front(), {-5, 0, 0}), 1e-3f);
    EXPECT_LT(FlatDistance(corners.back(), {5, 0, 0}), 1e-3f);
    for (const Vec3& c : corners) EXPECT_FALSE(InsideWall(c)) << c.x << ", " << c.z;

    // The limit shortens the list but not the verdict: the status stays Complete although the last
    // corner given is not the goal. The vector is reused, so its size also shows that old corners
    // are replaced.
    EXPECT_EQ(Nav().FindPath({-5, 0, 0}, {5, 0, 0}, corners, 2), PathStatus::Complete);
    EXPECT_EQ(corners.size(), 2u) << "only as many corners as asked for";

    ASSERT_EQ(Nav().FindPath({-5, 0, 0}, {15, 0, 0}, corners), PathStatus::Partial);
    EXPECT_LT(corners.back().x, 10.0f) << "ends at the edge nearest the island";
    EXPECT_GT(corners.back().x, 9.0f);

    // The vector still holds the partial path from the call before, so finding it empty shows that
    // an invalid request clears it.
    EXPECT_EQ(Nav().FindPath({-5, 0, 0}, {60, 0, 0}, corners), PathStatus::Invalid);
    EXPECT_TRUE(corners.empty());
}

TEST_F(NavigationTest, SceneWithoutNavStaticHasNoPaths) {
    NavAgent& agent = Agent({0, 0, 0});
    GoLive();
    EXPECT_FALSE(Nav().HasMesh());
    EXPECT_EQ(Nav().PolygonCount(), 0);
    Vec3 onMesh;
    EXPECT_FALSE(Nav().FindNearestPoint({0, 0, 0}, onMesh));
    EXPECT_FALSE(agent.SetDestination({1, 0, 0}));
    EXPECT_EQ(agent.Status(), PathStatus::Invalid);
    // Frames must also run without a mesh, and an agent with nothing to walk on stays exactly
    // where it was put.
    rt.Frames(10, kDt);
    EXPECT_EQ(agent.GetTransform().Position(), Vec3(0, 0, 0));
}

// [SECTION] Moving, stopping, following the transform

TEST_F(NavigationTest, StopsAtTheStoppingDistance) {
    // With 1.5 the agent must halt about 1.5 m before the goal, near x = 4.5; with 0 it must reach
    // the goal itself.
    for (float stoppingDistance : {0.0f, 1.5f}) {
        SCOPED_TRACE(stoppingDistance);
        _pending = std::make_unique<engine::Scene>(*rt, "Plot", -1);
        Ground();
        NavAgent& agent = Agent({-6, 0, 2});
        agent.stoppingDistance = stoppingDistance;
        GoLive();
        const Vec3 goal{6, 0, 2};
        ASSERT_TRUE(agent.SetDestination(goal));
        rt.Frames(60 * 6, kDt);
        EXPECT_NEAR(FlatDistance(agent.GetTransform().Position(), goal), stoppingDistance, 0.03f);
        EXPECT_EQ(glm::length(agent.Velocity()), 0.0f);
        // Arriving doesn't clear the path: HasPath() stays true for an agent that has stopped at
        // its goal.
        EXPECT_TRUE(agent.HasPath());
        // Facing the way it walked.
        EXPECT_NEAR(agent.GetTransform().Forward().x, 1.0f, 0.01f);
    }
}

TEST_F(NavigationTest, StoppedAgentBrakesAndResumes) {
    Ground();
    NavAgent& agent = Agent({-6, 0, 0});
    GoLive();
    const Vec3 goal{6, 0, 0};
    ASSERT_TRUE(agent.SetDestination(goal));
    // One second of walking gets the agent going, and the next second is its time to brake. Only
    // after that is its place recorded, so the braking distance doesn't count as drift.
    rt.Frames(60, kDt);
    agent.SetStopped(true);
    rt.Frames(60, kDt);
    EXPECT_EQ(glm::length(agent.Velocity()), 0.0f);
    const Vec3 halted = agent.GetTransform().Position();
    rt.Frames(30, kDt);
    EXPECT_EQ(agent.GetTransform().Position(), halted);
    // Being stopped keeps the path, which is why the agent can go on below without a new
    // SetDestination().
    EXPECT_TRUE(agent.HasPath());

    agent.SetStopped(false);
    rt.Frames(60 * 4, kDt);
    EXPECT_LT(FlatDistance(agent.GetTransform().Position(), goal), 0.02f);
}

TEST_F(NavigationTest, AgentFollowsItsTransformWhenGameCodeMovesIt) {
    Ground();
    NavAgent& agent = Agent({-6, 0, 0});
    GoLive();
    engine::Transform& t = agent.GetTransform();

    // No destination: the transform leads and the agent leaves it be.
    t.SetPosition({2, 0, 5});
    // The comparison that follows is exact: without a destination the agent may not even snap the
    // transform to the mesh.
    rt.Frames(10, kDt);
    EXPECT_EQ(t.Position(), Vec3(2, 0, 5));
    EXPECT_EQ(agent.Velocity(), Vec3(0.0f));

    // Moved mid-way: the agent carries on from the new place.
    ASSERT_TRUE(agent.SetDestination({2, 0, -5}));
    // Half a second is too short to finish the 10 m walk, so the transform is moved while the path
    // is still in use.
    rt.Frames(30, kDt);
    t.SetPosition({-4, 0, -5});
    // A single frame tells whether the agent took over the new place; had it kept its own
    // position, it would have pulled the transform back to the old route.
    rt.Frames(1, kDt);
    EXPECT_LT(FlatDistance(t.Position(), {-4, 0, -5}), 0.1f);
    rt.Frames(60 * 4, kDt);
    EXPECT_LT(FlatDistance(t.Position(), {2, 0, -5}), 0.02f);

    agent.ResetPath();
    EXPECT_FALSE(agent.HasPath());
    EXPECT_EQ(agent.RemainingDistance(), 0.0f);
}

TEST_F(NavigationTest, SceneChangeDropsOldAgentsAndResetsKeptOnes) {
    Ground();
    Agent({-6, 0, 0});
    NavAgent& kept = Agent({-6, 0, 2});
    GoLive();
    EXPECT_EQ(Nav().AgentCount(), 2u);
    // Must come before the swap, which drops the agents that aren't kept: the count goes from two
    // to one.
    rt->KeepAcrossLoads(kept.Object());
    ASSERT_TRUE(kept.SetDestination({6, 0, 2}));

    // The next scene has the same ground, but its mesh is a new one. The kept agent's path
    // belonged to the old mesh, so it has to be gone before a new destination is set.
    _pending = std::make_unique<engine::Scene>(*rt, "Next", -1);
    Ground();
    GoLive();
    EXPECT_EQ(Nav().AgentCount(), 1u);
    EXPECT_FALSE(kept.HasPath());
    // Runs the kept agent for a few frames without a path, before it is given a new goal.
    rt.Frames(5, kDt);
    // The kept agent plans on the new mesh.
    EXPECT_TRUE(kept.SetDestination({6, 0, 2}));
    rt.Frames(60 * 5, kDt);
    EXPECT_LT(FlatDistance(kept.GetTransform().Position(), {6, 0, 2}), 0.02f);
}

// [SECTION] Scene files

// The whole way from a scene file: fields read by name, the mesh built as the
// scene goes live, the agent and its animator running on it.
TEST(NavigationSceneFile, LoadedSceneGetsItsMeshAndAgents) {
    testing_support::TempDir content;
    auto write = [&](const std::string& path, const std::string& text) {
        std::filesystem::create_directories((content.Path() / path).parent_path());
        std::ofstream(content.Path() / path) << text;
    };
    write("controllers/guest.json",
          R"({"layers": [{"name": "Base", "states": [{"name": "Walk", "clip": "walk"}]}]})");
    write("scenes/plot.json", R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0], "scale": [20, 1, 20],
       "components": [{"type": "NavStatic", "kind": "Walkable"}]},
      {"name": "Wall", "position": [0, 1, 0],
       "components": [{"type": "NavStatic", "kind": "Obstacle", "size": [1, 2, 12]}]},
      {"name": "Guest", "id": "guest", "position": [-5, 0, 0],
       "components": [{"type": "NavAgent", "speed": 5, "stoppingDistance": 0.5},
                      {"type": "Animator", "controller": "controllers/guest.json"}],
       "children": [{"name": "LegL"}]}
    ]})");
    // Holds two separate mistakes in one object, so the test can tell whether reading goes on
    // after the first.
    write("scenes/bad.json", R"({"objects": [
      {"name": "Ground", "components": [{"type": "NavStatic", "kind": "Lava"},
                                        {"type": "Animator", "controller": "controllers/none.json"}]}
    ]})");
    auto options = testing_support::TestOptions({});
    options.contentDir = content.Path();
    testing_support::TestRuntime rt(options);

    // Passed by reference and filled by the load; on failure the first entry is printed, and the
    // empty check guards that index.
    engine::Problems problems;
    ASSERT_TRUE(rt->Scenes().LoadSceneFileNow("scenes/plot.json", problems))
        << (problems.empty() ? "" : problems[0].ToString());
    // Nothing baked beside it: the mesh is made on the loader thread.
    EXPECT_TRUE(rt->GetNavigation().IsRebuilding());
    // The mesh may not be there before this returns, so HasMesh() and SetDestination() have to
    // come after it.
    rt->GetNavigation().FinishRebuild();
    ASSERT_TRUE(rt->GetNavigation().HasMesh());
    EXPECT_EQ(rt->GetNavigation().Source(), engine::NavMeshSource::Rebuilt);
    NavAgent* agent = rt.Scene().FindById("guest")->GetComponent<NavAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->speed, 5.0f);
    ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
    EXPECT_GT(agent->RemainingDistance(), 14.0f);
    // Taken before the frames run, so that the rotation can be compared once the agent has walked.
    engine::Transform& leg = rt.Scene().FindByName("LegL")->GetTransform();
    rt.Frames(60 * 6, kDt);
    // The stopping distance of 0.5 comes from the scene file, so stopping there shows that the
    // field was read as well as obeyed.
    EXPECT_NEAR(FlatDistance(agent->GetTransform().Position(), {5, 0, 0}), 0.5f, 0.03f);
    // Quat(1, 0, 0, 0) is the identity, w coming first, so any other value means that the walk
    // clip has turned the leg.
    EXPECT_NE(leg.LocalRotation(), engine::Quat(1, 0, 0, 0));

    // A bad file: each problem named, the plot that was loaded stays.
    problems.clear();
    EXPECT_FALSE(rt->Scenes().LoadSceneFileNow("scenes/bad.json", problems));
    // Both problems come from one load, in the order of the components, each with the JSON pointer
    // to the field at fault.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].pointer, "/objects/0/components/0/kind");
    EXPECT_NE(problems[0].reason.find("Walkable, Obstacle"), std::string::npos)
        << problems[0].reason;
    EXPECT_EQ(problems[1].pointer, "/objects/0/components/1/controller");
    EXPECT_NE(problems[1].reason.find("controllers/none.json"), std::string::npos)
        << problems[1].reason;
    EXPECT_TRUE(rt->GetNavigation().HasMesh());
    // Comparing the pointer, not just the id, shows that the very same agent is still live and
    // that the scene wasn't loaded anew.
    EXPECT_EQ(rt.Scene().FindById("guest")->GetComponent<NavAgent>(), agent);
}

}  // namespace
