// Static events: order, changes to the handler list during a raise, and the
// Subscription token that keeps a dead subscriber from being called.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core_test_fixtures.h"
#include "engine/core/event.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Calls = std::vector<std::string>;

// "<name><n><suffix>", built by appending (the `"literal" + string` form trips a
// false -Wrestrict warning in optimised builds of this compiler).
std::string Tag(const char* name, int n, const std::string& suffix = {}) {
    std::string out(name);
    out += std::to_string(n);
    out += suffix;
    return out;
}

TEST(Event, HandlersRunInSubscriptionOrderWithTheArguments) {
    engine::Event<int, const std::string&> event;
    Calls calls;
    auto a = event.Subscribe([&](int n, const std::string& s) { calls.push_back(Tag("a", n, s)); });
    auto b = event.Subscribe([&](int n, const std::string& s) { calls.push_back(Tag("b", n, s)); });
    auto c = event.Subscribe([&](int n, const std::string& s) { calls.push_back(Tag("c", n, s)); });
    event.Raise(7, "x");
    EXPECT_THAT(calls, ElementsAre("a7x", "b7x", "c7x"));
    EXPECT_EQ(event.Count(), 3u);
}

TEST(Event, RaisingAnEmptyEventDoesNothing) {
    engine::Event<int> event;
    event.Raise(1);
    EXPECT_TRUE(event.Empty());
    {
        auto gone = event.Subscribe([](int) { FAIL() << "unsubscribed"; });
    }
    event.Raise(2);
    EXPECT_TRUE(event.Empty());
}

// Handlers that change the list while it is being raised: who runs in this
// raise, and who in the next.
TEST(Event, HandlerListMayChangeDuringARaise) {
    engine::Event<> event;
    Calls calls;
    engine::Subscription a, b, c, d, added;
    a = event.Subscribe([&] {
        calls.push_back("a");
        a.Reset();  // itself
    });
    b = event.Subscribe([&] {
        calls.push_back("b");
        d.Reset();  // a later one: not called in this raise
        if (!added.Active()) added = event.Subscribe([&] { calls.push_back("added"); });
    });
    c = event.Subscribe([&] {
        calls.push_back("c");
        b.Reset();  // an earlier one, already called
    });
    d = event.Subscribe([&] { calls.push_back("d"); });

    event.Raise();
    EXPECT_THAT(calls, ElementsAre("a", "b", "c"))
        << "a handler added during a raise waits for the next";
    calls.clear();
    event.Raise();
    EXPECT_THAT(calls, ElementsAre("c", "added"));
    EXPECT_EQ(event.Count(), 2u);
}

TEST(Event, NestedRaiseAndClearDuringARaiseAreSafe) {
    engine::Event<int> event;
    Calls calls;
    engine::Subscription outer, inner, last;
    outer = event.Subscribe([&](int depth) {
        calls.push_back(Tag("outer", depth));
        if (depth == 0) event.Raise(1);
    });
    inner = event.Subscribe([&](int depth) {
        calls.push_back(Tag("inner", depth));
        if (depth == 1) last.Reset();
    });
    last = event.Subscribe([&](int depth) { calls.push_back(Tag("last", depth)); });
    event.Raise(0);
    EXPECT_THAT(calls, ElementsAre("outer0", "outer1", "inner1", "inner0"));

    calls.clear();
    engine::Subscription clearer = event.Subscribe([&](int) { event.Clear(); });
    engine::Subscription after = event.Subscribe([&](int) { calls.push_back("after"); });
    event.Raise(5);
    EXPECT_THAT(calls, ElementsAre("outer5", "inner5"));
    EXPECT_TRUE(event.Empty());
}

TEST(Event, SubscriptionTokenOwnsItsHandler) {
    engine::Event<> event;
    Calls calls;
    auto handler = [&](const char* name) { return [&calls, name] { calls.push_back(name); }; };

    engine::Subscription moved;
    {
        engine::Subscription first = event.Subscribe(handler("first"));
        moved = std::move(first);
        EXPECT_FALSE(first.Active()) << "a moved-from token is empty";
        // The moved-from token dies here; the handler stays with `moved`.
    }
    event.Raise();
    EXPECT_THAT(calls, ElementsAre("first"));

    calls.clear();
    moved = event.Subscribe(handler("second"));  // assigning over unsubscribes the old one
    engine::Subscription constructed(std::move(moved));
    event.Raise();
    EXPECT_THAT(calls, ElementsAre("second"));
    EXPECT_EQ(event.Count(), 1u);

    constructed.Reset();
    constructed.Reset();
    EXPECT_FALSE(constructed.Active());
    EXPECT_TRUE(event.Empty());
}

TEST(Event, TokenThatOutlivesItsEventIsHarmless) {
    engine::Subscription token;
    {
        engine::Event<> event;
        token = event.Subscribe([] {});
        EXPECT_TRUE(token.Active());
    }
    EXPECT_FALSE(token.Active());
    token.Reset();
}

// A behaviour that subscribes in Awake and holds the token as a member is not
// called after its scene unloads, and its subscription does not linger.
class Listener : public engine::Behaviour {
public:
    Listener(engine::Event<int>& event, std::vector<int>& heard) : _event(event), _heard(heard) {}

protected:
    void Awake() override {
        _token = _event.Subscribe([this](int n) { _heard.push_back(n); });
    }

private:
    engine::Event<int>& _event;
    std::vector<int>& _heard;
    engine::Subscription _token;
};

TEST(Event, BehaviourTokenUnsubscribesWhenTheBehaviourDies) {
    engine::Event<int> gameEvent;  // a static event of the game outlives scenes
    std::vector<int> heard;
    testing_support::TestRuntime rt;
    auto scene = core_test::NewScene(*rt);
    scene->CreateObject("L").AddComponent<Listener>(gameEvent, heard);
    scene->CreateObject("Sleeper", nullptr, false).AddComponent<Listener>(gameEvent, heard);
    rt->SwapActiveScene(std::move(scene));
    gameEvent.Raise(1);
    EXPECT_THAT(heard, ElementsAre(1)) << "an object inactive at load has not subscribed";

    core_test::UnloadActive(*rt);
    gameEvent.Raise(2);
    EXPECT_THAT(heard, ElementsAre(1));
    EXPECT_TRUE(gameEvent.Empty());
}

}  // namespace
