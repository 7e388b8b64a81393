// The asset cache across threads: a load under way is shared, not repeated; a
// failed one is read again by whoever waited, with its own problems; and
// threads whose loads need each other's never wait on each other.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/assets.h"
#include "support/test_runtime.h"

namespace {

using namespace std::chrono_literals;

// An asset whose load does what the test says, counted.
struct Probe {
    std::string path;

    static inline std::atomic<int> loads{0};
    static inline std::function<bool(const std::string&, engine::Assets&)> load;

    static std::shared_ptr<Probe> LoadAsset(const std::filesystem::path&,
                                            const std::string& contentPath, engine::Assets& assets,
                                            engine::Problems& problems) {
        ++loads;
        if (!load(contentPath, assets)) {
            problems.push_back({contentPath, "", "refused"});
            return nullptr;
        }
        return std::make_shared<Probe>(Probe{contentPath});
    }
};

class AssetsAcrossThreads : public ::testing::Test {
protected:
    void SetUp() override { Probe::loads = 0; }
    void TearDown() override { Probe::load = nullptr; }

    testing_support::TempDir _content;
    engine::Assets _assets{_content.Path()};
};

// A hang is the fault these tests look for: end the run rather than wait for ever.
template <class T>
T WithinSeconds(std::future<T>& f) {
    if (f.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "threads waited on each other";
        std::_Exit(1);
    }
    return f.get();
}

TEST_F(AssetsAcrossThreads, AnAssetAskedForWhileItLoadsIsReadOnceAndShared) {
    std::promise<void> entered;
    Probe::load = [&](const std::string&, engine::Assets&) {
        entered.set_value();
        std::this_thread::sleep_for(50ms);  // the second asker arrives meanwhile
        return true;
    };
    auto first = std::async(std::launch::async, [&] {
        engine::Problems problems;
        return _assets.Get<Probe>("a.json", problems);
    });
    entered.get_future().wait();
    engine::Problems problems;
    auto second = _assets.Get<Probe>("a.json", problems);
    auto one = WithinSeconds(first);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one, second);
    EXPECT_EQ(Probe::loads, 1);
    EXPECT_TRUE(problems.empty());
}

TEST_F(AssetsAcrossThreads, AFailedLoadIsReadAgainByTheOneWhoWaitedAndReportedToIt) {
    std::promise<void> entered;
    std::atomic<bool> firstCall{true};
    Probe::load = [&](const std::string&, engine::Assets&) {
        if (firstCall.exchange(false)) {
            entered.set_value();
            std::this_thread::sleep_for(50ms);
        }
        return false;
    };
    auto first = std::async(std::launch::async, [&] {
        engine::Problems problems;
        auto asset = _assets.Get<Probe>("a.json", problems);
        return asset == nullptr && problems.size() == 1;
    });
    entered.get_future().wait();
    engine::Problems problems;
    EXPECT_EQ(_assets.Get<Probe>("a.json", problems), nullptr);
    EXPECT_TRUE(WithinSeconds(first));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].ToString(), "a.json: (file): refused");
    EXPECT_EQ(Probe::loads, 2);
    EXPECT_EQ(_assets.Find<Probe>("a.json"), nullptr);
}

// "a" needs "b" and "b" needs "a" (one level deep), loaded from two threads at
// once: each is inside its own load when it asks for the other's, so it reads
// that one too instead of waiting for a thread that waits for it.
TEST_F(AssetsAcrossThreads, LoadsThatNeedEachOtherOnTwoThreadsBothFinish) {
    std::atomic<int> inside{0}, asked{0};
    thread_local int depth = 0;
    Probe::load = [&](const std::string& path, engine::Assets& assets) {
        if (depth > 0) return true;
        ++depth;
        ++inside;
        while (inside < 2) std::this_thread::yield();  // both loads are under way
        engine::Problems problems;
        const bool ok =
            assets.Get<Probe>(path == "a.json" ? "b.json" : "a.json", problems) != nullptr;
        ++asked;
        while (asked < 2) std::this_thread::yield();  // and both asked while the other's was
        --depth;
        return ok;
    };
    auto a = std::async(std::launch::async, [&] {
        engine::Problems problems;
        return _assets.Get<Probe>("a.json", problems) != nullptr;
    });
    auto b = std::async(std::launch::async, [&] {
        engine::Problems problems;
        return _assets.Get<Probe>("b.json", problems) != nullptr;
    });
    EXPECT_TRUE(WithinSeconds(a));
    EXPECT_TRUE(WithinSeconds(b));
    // Both read twice: once for itself, once for the other; the first stored stays.
    EXPECT_EQ(Probe::loads, 4);
    engine::Problems problems;
    EXPECT_EQ(_assets.Get<Probe>("a.json", problems), _assets.Find<Probe>("a.json"));
}

}  // namespace
