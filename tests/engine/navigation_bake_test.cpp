// Baked navigation meshes: `tidyrow bake` stores a scene's mesh beside it with
// the input it came from; a load takes it only while that input still holds,
// and otherwise rebuilds the mesh on the loader thread.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <recastnavigation/DetourNavMesh.h>

#include "app/bake.h"
#include "engine/core/scene.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/scene/scene_manager.h"
#include "support/test_runtime.h"

namespace {

using engine::NavMeshSource;
namespace fs = std::filesystem;

// Only wallX varies, so two calls with the same value give identical text, while another value
// changes the input a mesh is baked from. The wall spans z -6 to 6 on ground reaching z -10 to 10,
// which leaves a 4 m gap at each end for the guest to walk through.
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
    // Lays out a project with one scene and points the options at it. No runtime starts here: each
    // test first puts its scene and baked file in place, then makes its own runtime from these
    // options.
    void SetUp() override {
        Write("build.json", R"({"scenes": ["scenes/plot.json"]})");
        Write("scenes/plot.json", Plot(0.0f));
        options = testing_support::TestOptions({});
        options.contentDir = content.Path();
    }
    // Replaces a file that is already there, since opening the stream truncates it. Binary mode
    // keeps the bytes of a baked mesh as they are on platforms that would translate line ends.
    void Write(const std::string& path, const std::string& text) {
        fs::create_directories((content.Path() / path).parent_path());
        std::ofstream(content.Path() / path, std::ios::binary) << text;
    }
    fs::path Baked() const { return content.Path() / "scenes/plot.navmesh"; }
    // Bakes the plot and hands back the file's bytes.
    std::string BakeAndRead() {
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value. After a failed bake the caller gets whatever could be read, possibly nothing, so
        // it should look at the size before indexing.
        std::string output;
        EXPECT_EQ(Bake(output), 0) << output;
        std::ifstream in(Baked(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Returns the exit code, 0 for success. The output is assigned, not appended, so a second bake
    // in one test is judged by its own lines alone.
    int Bake(std::string& output) {
        std::ostringstream out;
        const int code = app::RunBake(options, {}, out);
        output = out.str();
        return code;
    }
    // Loads the plot in a fresh runtime; the rebuild (if any) is waited for.
    NavMeshSource Load(testing_support::TestRuntime& rt, std::string* log = nullptr) {
        // Waiting comes before reading Source(), so the answer is the settled one and not that of
        // a rebuild still under way. The log is appended to, and holds every log message the
        // runtime's trace has recorded so far.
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
        // Needs a loaded scene with its guest still at (-5, 0, 0). The distance is read before any
        // frame runs, so it is the length of the whole path and not what is left after some
        // walking.
        auto* agent = rt.Scene().FindById("guest")->GetComponent<engine::NavAgent>();
        EXPECT_TRUE(agent->SetDestination({5, 0, 0}));
        return agent->RemainingDistance();
    }

    testing_support::TempDir content;
    engine::RuntimeOptions options;
};

TEST_F(NavBake, ABakedMeshIsTakenAsItIsAndGivesTheSamePaths) {
    // Kept outside the block so that it outlives the first runtime. That runtime loads before
    // anything is baked, which makes its path the yardstick for the baked mesh loaded further
    // down.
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

TEST(NavFnv1a, IsTheStandardSixtyFourBitHash) {
    // The length comes from strlen, so the closing zero byte is not hashed. "a" takes a single xor
    // and multiply, which shows the order of the two; "foobar" repeats the step over six bytes.
    const struct {
        const char* text;
        uint64_t hash;
    } cases[] = {{"", 0xcbf29ce484222325ull},
                 {"a", 0xaf63dc4c8601ec8cull},
                 {"foobar", 0x85944171f73967e8ull}};
    for (const auto& c : cases)
        EXPECT_EQ(
            engine::NavFnv1a(reinterpret_cast<const unsigned char*>(c.text), std::strlen(c.text)),
            c.hash)
            << '"' << c.text << '"';
}

// Where a baked file keeps what: the input's hash at 8, sizes at 16 and 20, the
// mesh's hash at 24, then the input and Detour's mesh data.
struct BakedLayout {
    // The mesh's hash at 24 takes 8 bytes, so the input starts at 32.
    static constexpr size_t kHeader = 32;
    // Copies the bytes out because an offset into a string need not be aligned for a uint32_t. The
    // caller must make sure that at + 4 lies within the file.
    static uint32_t U32(const std::string& file, size_t at) {
        uint32_t v;
        std::memcpy(&v, file.data() + at, sizeof v);
        return v;
    }
    // The size at 16 is the input's, and the mesh follows it directly: an input of 100 bytes puts
    // the mesh at 132.
    static size_t MeshAt(const std::string& file) { return kHeader + U32(file, 16); }
    static void PutHash(std::string& file, size_t at, uint64_t hash) {
        std::memcpy(file.data() + at, &hash, sizeof hash);
    }
    // Sums the mesh again, so only the check of its counts can refuse it.
    static void Resign(std::string& file) {
        // The sum runs from the mesh to the end of the file, so it must be taken after the last
        // edit. The input's hash at 8 stays untouched, which keeps the file from counting as
        // stale.
        const size_t mesh = MeshAt(file);
        PutHash(file, 24,
                engine::NavFnv1a(reinterpret_cast<const unsigned char*>(file.data() + mesh),
                                 file.size() - mesh));
    }
};

TEST_F(NavBake, AStaleOrDamagedFileIsNeverUsedAndTheMeshIsRebuilt) {
    const std::string good = BakeAndRead();
    ASSERT_GT(good.size(), 64u);
    // Baked before the hash's offset basis was put right (it lacked a digit).
    std::string oldBasis = good;
    // FNV-1a with the usual prime; only the starting value differs from engine::NavFnv1a. Both
    // hashes are rewritten with it below, so the file agrees with itself and differs only from
    // what the engine computes now. The expected reason is "stale", so the input's hash has to
    // decide before the mesh's does.
    auto oldHash = [](const char* bytes, size_t size) {
        uint64_t hash = 1469598103934665603ull;
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
        return hash;
    };
    BakedLayout::PutHash(oldBasis, 8,
                         oldHash(good.data() + BakedLayout::kHeader, BakedLayout::U32(good, 16)));
    BakedLayout::PutHash(
        oldBasis, 24,
        oldHash(good.data() + BakedLayout::MeshAt(good), good.size() - BakedLayout::MeshAt(good)));
    std::string flipped = good;
    // The last byte belongs to the mesh, and an xor with a nonzero value changes it whatever it
    // was. The input's hash still holds, so the reason must be damage and not staleness.
    flipped.back() = static_cast<char>(flipped.back() ^ 0x5a);
    std::string otherFormat = good;
    // Byte 4 lies ahead of both hashes and outside what they cover, so the format is the one thing
    // wrong with this file.
    otherFormat[4] = 9;
    struct Case {
        const char* name;
        std::string scene;
        std::string file;
        const char* reason;
    };
    // The first row pairs an untouched file with a changed scene; the others keep the scene and
    // change the file. The last row's text is 15 bytes, shorter than the 32-byte header, and must
    // still be reported as no mesh at all rather than as cut short.
    const Case cases[] = {
        {"the wall moved", Plot(2.0f), good, "stale"},
        {"summed with the old offset basis", Plot(0.0f), oldBasis, "stale"},
        {"a flipped byte in the mesh", Plot(0.0f), flipped, "damaged"},
        {"cut short", Plot(0.0f), good.substr(0, good.size() / 2), "cut short"},
        {"another format", Plot(0.0f), otherFormat, "another format"},
        {"not a mesh at all", Plot(0.0f), "{\"objects\": []}", "not a baked navigation mesh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("scenes/plot.json", c.scene);
        Write("scenes/plot.navmesh", c.file);
        // Made after both files are written, and anew for each case, so neither a mesh nor log
        // lines carry over from the case before.
        testing_support::TestRuntime rt(options);
        std::string log;
        EXPECT_EQ(Load(rt, &log), NavMeshSource::Rebuilt);
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_TRUE(rt->GetNavigation().HasMesh());
        // The straight line from x = -5 to x = 5 is 10 m, so a longer path shows that the rebuilt
        // mesh has the wall carved out, at x = 0 as well as at x = 2.
        EXPECT_GT(PathAcross(rt), 10.0f);
    }
}

// A file whose checksum holds but whose mesh header or indices point past its
// data: the game and `tidyrow check` refuse it as damaged; nothing reads past it.
TEST_F(NavBake, CountsAndIndicesBeyondTheMeshDataAreDamageNotACrash) {
    const std::string good = BakeAndRead();
    // The arrays in Detour's order, as its data lays them out.
    struct Mesh {
        dtMeshHeader* header;
        dtPoly* polys;
        dtPolyDetail* details;
        dtBVNode* nodes;
    };
    // Edits the mesh of `file` in an aligned copy, and puts it back.
    auto edit = [](std::string& file, const std::function<void(Mesh)>& change) {
        const size_t meshAt = BakedLayout::MeshAt(file);
        // The mesh starts wherever the input ends, which may be at any offset, so Detour's structs
        // can't be laid over the file itself. The size is rounded up to whole 8-byte words: 13
        // bytes take two.
        std::vector<uint64_t> aligned((file.size() - meshAt + 7) / 8);
        auto* base = reinterpret_cast<unsigned char*>(aligned.data());
        std::memcpy(base, file.data() + meshAt, file.size() - meshAt);
        // Rounds up to a multiple of 4, as Detour pads each array: 10 becomes 12, and 12 stays 12.
        auto align = [](size_t n) { return (n + 3) & ~size_t{3}; };
        auto* h = reinterpret_cast<dtMeshHeader*>(base);
        // A vertex is three floats, hence 12 bytes each. The links, detail vertices and detail
        // triangles get no pointer of their own but must still be stepped over to reach the next
        // array.
        unsigned char* at = base + align(sizeof(dtMeshHeader)) + align(12 * h->vertCount);
        auto* polys = reinterpret_cast<dtPoly*>(at);
        at += align(sizeof(dtPoly) * h->polyCount) + align(sizeof(dtLink) * h->maxLinkCount);
        auto* details = reinterpret_cast<dtPolyDetail*>(at);
        at += align(sizeof(dtPolyDetail) * h->detailMeshCount) + align(12 * h->detailVertCount) +
              align(4 * h->detailTriCount);
        // The pointers are worked out before the change runs, so a case may alter a count without
        // moving the arrays it sees. They point into the local copy and end with this call.
        change(Mesh{h, polys, details, reinterpret_cast<dtBVNode*>(at)});
        std::memcpy(file.data() + meshAt, base, file.size() - meshAt);
    };
    // The cases below write to polys[1] and details[2] and alter tree leaves, so the plot's mesh
    // needs at least three polygons and a tree.
    std::string probe = good;
    edit(probe, [](Mesh m) {
        ASSERT_GT(m.header->polyCount, 2);
        ASSERT_GT(m.header->bvNodeCount, 0);
    });

    const struct {
        const char* name;
        std::function<void(Mesh)> damage;
        const char* reason;
    } cases[] = {
        {"one polygon more than the data holds", [](Mesh m) { m.header->polyCount += 1; },
         "header counts need"},
        {"a vertex index past the vertices",
         [](Mesh m) { m.polys[1].verts[0] = static_cast<unsigned short>(m.header->vertCount + 7); },
         "names vertex"},
        {"a neighbour past the polygons",
         [](Mesh m) { m.polys[0].neis[0] = static_cast<unsigned short>(m.header->polyCount + 9); },
         "borders polygon"},
        {"detail triangles past the data",
         [](Mesh m) { m.details[2].triBase = static_cast<unsigned>(m.header->detailTriCount); },
         "detail mesh of polygon 2"},
        {"a tree leaf naming no polygon",
         [](Mesh m) {
             // In Detour's tree a node with i of zero or more is a leaf holding a polygon index,
             // while a negative i is the jump past a subtree. Only leaves are changed, so the walk
             // through the tree stays intact.
             for (int n = 0; n < m.header->bvNodeCount; ++n)
                 if (m.nodes[n].i >= 0) m.nodes[n].i = m.header->polyCount + 3;
         },
         "bounding-volume node"},
        {"a negative count", [](Mesh m) { m.header->detailVertCount = -1; }, "negative count"},
        // Found by the fuzzer: each crashed Detour's nearest-point query.
        {"a detail mesh without an outline",
         [](Mesh m) {
             // The detail triangles lie directly before the tree, so they are found by stepping
             // back from it by their padded size.
             auto* tris = reinterpret_cast<unsigned char*>(m.nodes) -
                          ((4 * m.header->detailTriCount + 3) & ~3);
             // The fourth byte of a detail triangle flags which of its edges lie on the polygon's
             // outline; zero in all of them leaves no outline edge to measure against.
             for (int t = 0; t < m.header->detailTriCount; ++t) tris[t * 4 + 3] = 0;
         },
         "has no outline"},
        {"a vertex far outside the bounds",
         [](Mesh m) {
             // The vertices follow the header directly. The value written is huge but finite, so a
             // check for infinity or NaN alone would let it through.
             auto* verts = reinterpret_cast<float*>(m.header + 1);
             verts[0] = 3e28f;
         },
         "a vertex outside its bounds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = good;
        // Each case starts from a fresh copy of the good file, so damage never adds up, and the
        // new sum is written only after the edit.
        edit(file, c.damage);
        BakedLayout::Resign(file);
        Write("scenes/plot.navmesh", file);

        testing_support::TestRuntime rt(options);
        // Checking reports the damage as one problem against the mesh file, not the scene. The
        // load after it still succeeds, because damage there only leads to a rebuild.
        const engine::Problems problems = rt->Scenes().CheckFile("scenes/plot.json");
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].file, "scenes/plot.navmesh");
        EXPECT_NE(problems[0].reason.find(c.reason), std::string::npos) << problems[0].reason;
        std::string log;
        EXPECT_EQ(Load(rt, &log), NavMeshSource::Rebuilt);
        EXPECT_NE(log.find("it is damaged ("), std::string::npos) << log;
        EXPECT_GT(PathAcross(rt), 10.0f);
    }
    // A stale file is the build's to bake again, not a problem of the scene.
    Write("scenes/plot.navmesh", good);
    Write("scenes/plot.json", Plot(2.0f));
    testing_support::TestRuntime rt(options);
    EXPECT_TRUE(rt->Scenes().CheckFile("scenes/plot.json").empty());
}

TEST_F(NavBake, AnAsynchronousLoadReadsTheBakedFileOnTheLoader) {
    std::string output;
    ASSERT_EQ(Bake(output), 0) << output;
    testing_support::TestRuntime rt(options);
    engine::Problems problems;
    ASSERT_TRUE(rt->Scenes().LoadBuildList(problems));
    const auto load = rt->Scenes().LoadSceneAsync(0);
    // Each round runs a frame and then sleeps, giving the loader thread time to work. The bound of
    // 2000 rounds, at least ten seconds of sleep, turns a stuck load into a failure instead of a
    // hang.
    for (int i = 0; i < 2000 && !load->IsDone(); ++i) {
        rt.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(load->IsDone());
    ASSERT_FALSE(load->Failed()) << load->GetProblems()[0].ToString();
    ASSERT_NE(rt.Scene().FindById("guest"), nullptr);
    // Read without FinishRebuild(), unlike in Load(): once the load is done the baked mesh must
    // already be in place.
    EXPECT_EQ(rt->GetNavigation().Source(), NavMeshSource::Baked);
}

TEST_F(NavBake, BakeNamesWhatItCannotBake) {
    // Replaces the good scene from SetUp() before the first bake, so no mesh file exists yet and
    // the last check shows that a failed bake leaves none behind.
    Write("scenes/plot.json",
          R"({"objects": [{"name": "G", "components": [{"type": "NavStatic", "kind": "Lava"}]}]})");
    std::string output;
    EXPECT_NE(Bake(output), 0);
    EXPECT_NE(output.find("/objects/0/components/0/kind"), std::string::npos) << output;
    EXPECT_NE(output.find("scenes/plot.json: not baked"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(Baked()));
}

}  // namespace
