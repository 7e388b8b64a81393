// Tweens and delayed calls belong to objects: once an object is gone (its scene
// replaced, even from inside a callback), its tweens are dropped without a
// write or a call. Run under the sanitizer build, a call into a destroyed
// object here is a reported use after free, not a silent pass.
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/scene.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tweens.h"
#include "support/test_runtime.h"

namespace {

using engine::Vec3;

// Stands for a game behaviour that a delayed call or a setter calls into.
class Clearer : public engine::Behaviour {
public:
    int cleared = 0;
    float progress = 0.0f;
};

struct Level {
    engine::SceneObject* plot = nullptr;
    Clearer* clearer = nullptr;
};

// Puts a fresh level with one object carrying a Clearer in place of the active scene.
Level LoadLevel(engine::Runtime& runtime) {
    auto scene = std::make_unique<engine::Scene>(runtime, "Level", 1);
    Level level;
    level.plot = &scene->CreateObject("Plot");
    level.clearer = &level.plot->AddComponent<Clearer>();
    runtime.SwapActiveScene(std::move(scene));
    return level;
}

TEST(TweenLifetime, SceneReplacedBeforeADelayedClearNeverRunsIt) {
    testing_support::TestRuntime rt;
    engine::Tweens& tweens = rt->GetTweens();
    const Level level = LoadLevel(*rt);
    engine::SceneObject& wallet = rt->KeptScene().CreateObject("Wallet");

    int clears = 0, walletCalls = 0;
    Clearer* clearer = level.clearer;
    auto clear = [clearer, &clears] {
        ++clearer->cleared;
        ++clears;
    };
    tweens.DelayedCall(*level.plot, 0.25f, clear, true);
    tweens.Move(level.plot->GetTransform(), Vec3(5, 0, 0), 0.25f).OnComplete([&clears] {
        ++clears;
    });
    tweens.Float(*level.plot, 0.0f, 1.0f, 0.5f, [clearer](float v) { clearer->progress = v; });
    tweens.DelayedCall(
        wallet, 0.25f, [&walletCalls] { ++walletCalls; }, true);
    rt.Frames(6);  // 0.1 s
    EXPECT_EQ(tweens.ActiveCount(), 4u);
    EXPECT_GT(clearer->progress, 0.0f);

    // A restart of the level: the old plot and its Clearer are destroyed now.
    LoadLevel(*rt);
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    rt.Frames(30);
    EXPECT_EQ(clears, 0);
    // The kept-alive object's call is not caught up in the unload.
    EXPECT_EQ(walletCalls, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST(TweenLifetime, SceneReplacedFromInsideACallbackDropsTheRestOfItsTweens) {
    testing_support::TestRuntime rt;
    engine::Tweens& tweens = rt->GetTweens();
    const Level level = LoadLevel(*rt);
    Clearer* clearer = level.clearer;
    engine::Runtime* runtime = &rt.Get();

    int afterSwap = 0;
    // Due in the same frame, in this order: the restart, then two tweens of the old plot.
    tweens.DelayedCall(*level.plot, 0.25f, [runtime] { LoadLevel(*runtime); }).OnComplete([&] {
        ++afterSwap;
    });
    tweens.Float(*level.plot, 0.0f, 1.0f, 0.25f, [clearer, &afterSwap](float v) {
        if (v == 1.0f) {
            ++clearer->cleared;
            ++afterSwap;
        }
    });
    tweens.DelayedCall(*level.plot, 0.25f, [clearer, &afterSwap] {
        ++clearer->cleared;
        ++afterSwap;
    });
    rt.Frames(15);
    EXPECT_EQ(afterSwap, 0);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    rt.Frames(5);
    EXPECT_EQ(afterSwap, 0);
}

TEST(TweenLifetime, KillAllEndsOnlyThatObjectsTweensAndInactiveObjectsKeepTheirs) {
    testing_support::TestRuntime rt;
    engine::Tweens& tweens = rt->GetTweens();
    engine::SceneObject& a = rt.Scene().CreateObject("A");
    engine::SceneObject& b = rt.Scene().CreateObject("B");
    int calls = 0;
    tweens.DelayedCall(a, 0.1f, [&] { ++calls; });
    tweens.Scale(a.GetTransform(), Vec3(3.0f), 0.1f);
    tweens.LocalMove(b.GetTransform(), Vec3(0, 2, 0), 0.1f);
    tweens.KillAll(a);
    EXPECT_EQ(tweens.ActiveCount(), 1u);

    // Switched off is not gone: the object still exists, so its tween goes on.
    b.SetActive(false);
    rt.Frames(6);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(a.GetTransform().LocalScale(), Vec3(1.0f));
    EXPECT_EQ(b.GetTransform().LocalPosition(), Vec3(0, 2, 0));
}

// [SECTION] No allocation per frame

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer reports every allocation to these hooks, so the count
// needs no replacement of the global operator new.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*,
                                                                          size_t),
                                                         void (*onFree)(const volatile void*));
thread_local bool tCounting = false;
std::atomic<long> gAllocations{0};
void OnMalloc(const volatile void*, size_t) {
    if (tCounting) gAllocations.fetch_add(1, std::memory_order_relaxed);
}
void OnFree(const volatile void*) {}
#endif

TEST(TweenAllocations, SteadyStateAdvanceAllocatesNothing) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "allocations are counted through the address sanitizer's hooks (the dev build)";
#else
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    ASSERT_TRUE(hooked);

    testing_support::TestRuntime rt;
    engine::Tweens& tweens = rt->GetTweens();
    int completions = 0;
    float sink = 0.0f;
    for (int i = 0; i < 50; ++i) {
        engine::SceneObject& o = rt.Scene().CreateObject("Item");
        engine::Transform& t = o.GetTransform();
        tweens.LocalMove(t, Vec3(1, 2, 3), 0.3f).SetLoops(-1, engine::LoopType::Yoyo);
        tweens.LocalRotate(t, Vec3(0, 170, 0), 0.7f).SetLoops(-1);
        tweens.Scale(t, Vec3(2.0f), 0.5f).SetLoops(-1).SetEase(engine::Ease::OutBounce);
        tweens.ShakeRotation(t, 0.4f, Vec3(5, 10, 5)).SetLoops(-1);
        tweens.Float(o, 0.0f, 1.0f, 0.2f, [&sink](float v) { sink += v; }).SetLoops(-1);
        tweens.DelayedCall(o, 0.1f, [&sink] { sink += 1.0f; }).SetLoops(-1);
        // These finish inside the counted frames, so ending a tween is counted too.
        tweens.DelayedCall(o, 0.02f * static_cast<float>(i + 1), [&completions] { ++completions; })
            .OnComplete([&completions] { ++completions; });
    }
    rt.Frames(2);

    tCounting = true;
    {
        auto probe = std::make_unique<int>(1);  // proves the hooks see this thread
        EXPECT_EQ(*probe, 1);
    }
    const long probed = gAllocations.exchange(0);
    for (int frame = 0; frame < 120; ++frame) tweens.Advance();
    const long counted = gAllocations.load();
    tCounting = false;

    ASSERT_GT(probed, 0);
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(completions, 100);
    EXPECT_EQ(tweens.ActiveCount(), 300u);
#endif
}

}  // namespace
