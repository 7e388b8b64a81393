// Object handles, the seedable random generator and the log file.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core_test_fixtures.h"
#include "engine/core/handle.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "support/test_runtime.h"

namespace {

TEST(ObjectHandle, ResolvesUntilTheObjectsSceneUnloads) {
    testing_support::TestRuntime rt;
    auto scene = core_test::NewScene(*rt);
    engine::SceneObject& root = scene->CreateObject("Root");
    engine::SceneObject& child = scene->CreateObject("Child", &root);
    // Copied out while the objects exist; after the unload the test works with these handles and
    // leaves the root and child references alone.
    const engine::ObjectHandle rootHandle = root.Handle();
    const engine::ObjectHandle childHandle = child.Handle();
    EXPECT_EQ(rt->Objects().Resolve(rootHandle), &root) << "also before the scene is live";
    rt->SwapActiveScene(std::move(scene));
    rt.Frames(1);
    EXPECT_EQ(rt->Objects().Resolve(childHandle), &child);

    core_test::UnloadActive(*rt);
    EXPECT_EQ(rt->Objects().Resolve(rootHandle), nullptr);
    EXPECT_EQ(rt->Objects().Resolve(childHandle), nullptr);

    // New objects take the freed places; the old handles still name nothing.
    engine::SceneObject& a = rt->ActiveScene().CreateObject("A");
    engine::SceneObject& b = rt->ActiveScene().CreateObject("B");
    // Either new object may get the old index, as the order of reuse is not fixed. The check shows
    // that reuse did happen; without it, the null results below would say nothing about a stale
    // handle to an occupied place.
    EXPECT_TRUE(a.Handle().index == rootHandle.index || b.Handle().index == rootHandle.index);
    EXPECT_EQ(rt->Objects().Resolve(rootHandle), nullptr);
    EXPECT_EQ(rt->Objects().Resolve(childHandle), nullptr);
    EXPECT_EQ(rt->Objects().Resolve(engine::ObjectHandle{}), nullptr);
    EXPECT_EQ(rt->Objects().Resolve(engine::ObjectHandle{9999, 1}), nullptr);
}

TEST(Random, SameSeedSameNumbers) {
    engine::Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 200; ++i) {
        const int32_t x = a.Range(0, 1000);
        EXPECT_EQ(x, b.Range(0, 1000));
        const float f = a.Range(-1.0f, 1.0f);
        EXPECT_EQ(f, b.Range(-1.0f, 1.0f));
        differs |= c.Range(0, 1000) != x;
        // The result is dropped on purpose: c must draw as often as a and b, so that a difference
        // comes from its seed and not from being a step behind.
        c.Range(-1.0f, 1.0f);
    }
    EXPECT_TRUE(differs);

    // The runtime's generator follows its seed option.
    testing_support::TestRuntime first, second;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(first->GetRandom().NextU32(), second->GetRandom().NextU32());
}

TEST(Random, IntegerRangeIncludesMinAndExcludesMax) {
    struct Case {
        int32_t min, max;
    };
    // The last case spans 4294967295 values, more than an int32_t can hold, so a width computed in
    // 32 bits would overflow.
    for (const Case c : {Case{0, 3}, Case{-5, -2}, Case{7, 8}, Case{INT32_MIN, INT32_MAX}}) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        engine::Random random(7);
        std::set<int32_t> seen;
        for (int i = 0; i < 2000; ++i) {
            const int32_t v = random.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        // Widened for that same full-span case. The narrow ranges must show each of their values:
        // -5 to -2 gives -5, -4 and -3, so three.
        if (int64_t(c.max) - c.min <= 3) {
            EXPECT_EQ(seen.size(), size_t(c.max - c.min)) << "every value turns up";
        }
    }
    engine::Random random(7);
    // An empty or reversed integer range yields min.
    EXPECT_EQ(random.Range(5, 5), 5);
    EXPECT_EQ(random.Range(5, 2), 5);
}

TEST(Random, FloatRangeIncludesBothEnds) {
    engine::Random random(11);
    // Each starts at the opposite end of the unit range, so the draws themselves have to pull them
    // apart.
    float lowest = 1, highest = 0;
    for (int i = 0; i < 5000; ++i) {
        const float v = random.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        const float r = random.Range(5.0f, 1.0f);  // reversed: between the two
        ASSERT_GE(r, 1.0f);
        ASSERT_LE(r, 5.0f);
    }
    EXPECT_LT(lowest, 0.01f);
    EXPECT_GT(highest, 0.99f);
    EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);

    // This seed's first draw is the top of the unit range; min + (max - min)
    // rounds above max for these ends unless the result is held to the range.
    constexpr uint64_t kSeedOfTopDraw = 19333426;
    // The seed is tied to the generator's algorithm. If that changes, the first draw is no longer
    // the top one and another seed has to be found for this case.
    engine::Random top(kSeedOfTopDraw);
    EXPECT_EQ(top.Range(-49.6982841f, 27.187561f), 27.187561f);
}

// tidyrow.log grows by a line or two a level: it is rotated, so the data
// folder keeps a bounded log with the newest lines first, across starts too.
TEST(Log, TheFileIsRotatedAndTheFolderKeepsABoundedLog) {
    testing_support::TempDir dir;
    const std::filesystem::path file = dir.Path() / "tidyrow.log";
    // At most 2000 bytes a file, and two older files beside the current one.
    const engine::LogFileLimits limits{2000, 2};
    // Each pass builds a new Log on the same path, as a new start of the game would, and destroys
    // it before the next pass and before the folder is read.
    for (int run = 0; run < 3; ++run) {
        engine::Time time;
        engine::Trace trace(time);
        engine::Log log(trace, file, /*toStderr=*/false, limits);
        // A message is 73 or 74 characters, so a run writes at least 2950 bytes and overflows one
        // file. Three runs exceed the 6000 bytes that three files may hold, so old lines have to
        // be dropped.
        for (int i = 0; i < 40; ++i) log.Info("run {} line {} {}", run, i, std::string(60, 'x'));
    }
    std::set<std::string> names;
    uintmax_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        names.insert(entry.path().filename().string());
        total += entry.file_size();
        EXPECT_LE(entry.file_size(), limits.bytesPerFile) << entry.path();
    }
    // Comparing the whole set catches a leftover extra file as well as a missing one.
    EXPECT_EQ(names, (std::set<std::string>{"tidyrow.log", "tidyrow.1.log", "tidyrow.2.log"}));
    EXPECT_LE(total, 3 * limits.bytesPerFile) << "about 12 kB were written";
    auto read = [](const std::filesystem::path& f) {
        std::ifstream in(f);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_NE(read(file).find("run 2 line 39 "), std::string::npos);
    // The oldest kept file has nothing left of the first run. A file that cannot be opened also
    // reads as empty, so this relies on the name check above.
    EXPECT_EQ(read(dir.Path() / "tidyrow.2.log").find("run 0 line"), std::string::npos);
}

}  // namespace
