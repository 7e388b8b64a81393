// The headless input script: what a bad script is told, and when and how
// each event reaches the game.
#include <string>

#include <gtest/gtest.h>

#include "app/input_script.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/input/input.h"
#include "engine/ui/widgets.h"
#include "support/test_runtime.h"

namespace {

using app::InputEventKind;
using app::InputScript;
using app::InputScriptPlayer;

// Parses a script that is expected to be good. The checks here don't stop the test: the function
// returns a value, which gtest's ASSERT macros don't allow, so after a failed parse the caller
// still gets a script back and the problems are printed as failures of their own. The file name
// given here, "script.json", is the one a player's error later carries.
InputScript Parse(const std::string& text) {
    InputScript script;
    engine::Problems problems;
    EXPECT_TRUE(app::ParseInputScript(text, "script.json", script, problems));
    for (const auto& p : problems) ADD_FAILURE() << p.ToString();
    return script;
}

// [SECTION] Parsing

TEST(InputScriptParse, ReadsEveryKindOfEvent) {
    // Two events share t 2.0 on purpose: equal times are in order, and just a step back is
    // refused.
    const InputScript script = Parse(R"({"events": [
        {"t": 0.0, "joystick": [0.0, 1.0]},
        {"t": 2.0, "keys": [-1, 0.5]},
        {"t": 2.0, "press": "ShopButton"},
        {"t": 3.5, "button": "Fire"}]})");
    ASSERT_EQ(script.events.size(), 4u);
    EXPECT_EQ(script.events[0].kind, InputEventKind::Joystick);
    EXPECT_EQ(script.events[0].axes, engine::Vec2(0.0f, 1.0f));
    EXPECT_EQ(script.events[1].kind, InputEventKind::Keys);
    EXPECT_EQ(script.events[1].axes, engine::Vec2(-1.0f, 0.5f));
    EXPECT_EQ(script.events[2].kind, InputEventKind::Press);
    EXPECT_EQ(script.events[2].target, "ShopButton");
    EXPECT_EQ(script.events[3].kind, InputEventKind::Button);
    EXPECT_EQ(script.events[3].target, "Fire");
    EXPECT_DOUBLE_EQ(script.events[3].t, 3.5);
    // The pointer counts events from 0, so the fourth is /events/3. A player's error extends this
    // same pointer with the field at fault.
    EXPECT_EQ(script.events[3].pointer, "/events/3");
}

// One script that must be refused, with what the first problem has to say. `name` becomes part of
// the gtest name, so it must be unique and hold no spaces or punctuation.
struct BadScript {
    const char* name;
    const char* text;
    // A JSON pointer for text that parses, with "" meaning the top-level value; a "line, column"
    // place for text that isn't JSON at all. It is compared whole.
    const char* pointer;  // of the (first) problem
    // Matched as a substring, so the wording around it may change without breaking the case.
    const char* reason;   // part of its reason
};

class InputScriptBad : public testing::TestWithParam<BadScript> {};

// Sets a marker in the script before parsing. If it is still there after the failure, the parser
// left the caller's script alone instead of filling it in as it went.
TEST_P(InputScriptBad, NamesWhereAndWhy) {
    const BadScript& c = GetParam();
    InputScript script;
    script.file = "untouched";
    engine::Problems problems;
    EXPECT_FALSE(app::ParseInputScript(c.text, "script.json", script, problems));
    // Must be an ASSERT: the lines below index problems[0].
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].file, "script.json");
    EXPECT_EQ(problems[0].pointer, c.pointer);
    EXPECT_NE(problems[0].reason.find(c.reason), std::string::npos) << problems[0].reason;
    EXPECT_EQ(script.file, "untouched") << "a bad script must not half-load";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputScriptBad,
    testing::Values(
        BadScript{"NotJson", "{\"events\": [\n  {\"t\": 1,}\n]}", "line 2, column 11",
                  "syntax error"},
        BadScript{"Empty", "", "line 1, column 1", "unexpected end of input"},
        BadScript{"NotAnObject", "[]", "", "expected an object"},
        BadScript{"NoEvents", "{}", "", "missing \"events\""},
        BadScript{"EventsNotAList", R"({"events": {}})", "/events", "expected a list"},
        BadScript{"UnknownTopField", R"({"events": [], "evnts": []})", "/evnts", "unknown field"},
        BadScript{"EventNotAnObject", R"({"events": [3]})", "/events/0",
                  "expected an event object"},
        BadScript{"MissingT", R"({"events": [{"button": "Fire"}]})", "/events/0", "missing \"t\""},
        BadScript{"TNotANumber", R"({"events": [{"t": "1", "button": "Fire"}]})", "/events/0/t",
                  "number"},
        BadScript{"NegativeT", R"({"events": [{"t": -1, "button": "Fire"}]})", "/events/0/t",
                  "0 or more"},
        BadScript{"OutOfOrder",
                  R"({"events": [{"t": 2.5, "button": "A"}, {"t": 2.0, "button": "B"}]})",
                  "/events/1/t", "time order"},
        BadScript{"NoAction", R"({"events": [{"t": 1}]})", "/events/0", "no action"},
        BadScript{"TwoActions", R"({"events": [{"t": 1, "button": "A", "press": "B"}]})",
                  "/events/0", "one action per event"},
        BadScript{"MisspeltAction", R"({"events": [{"t": 1, "joystik": [0, 1]}]})",
                  "/events/0/joystik", "unknown field"},
        BadScript{"AxisOutOfRange", R"({"events": [{"t": 1, "joystick": [0, 1.5]}]})",
                  "/events/0/joystick", "[-1, 1]"},
        BadScript{"AxisWrongLength", R"({"events": [{"t": 1, "keys": [1]}]})", "/events/0/keys",
                  "[horizontal, vertical]"},
        BadScript{"PressNotAString", R"({"events": [{"t": 1, "press": 7}]})", "/events/0/press",
                  "object id"},
        BadScript{"EmptyButtonName", R"({"events": [{"t": 1, "button": ""}]})", "/events/0/button",
                  "button name"},
        BadScript{"TAndAfter", R"({"events": [{"t": 1, "after": 1, "wait": true}]})", "/events/0",
                  "not both"},
        BadScript{"NegativeAfter", R"({"events": [{"after": -1, "wait": true}]})",
                  "/events/0/after", "0 or more"},
        BadScript{"WaitNotTrue", R"({"events": [{"after": 1, "wait": 3}]})", "/events/0/wait",
                  "expected true"},
        BadScript{"WalkToNothing", R"({"events": [{"t": 0, "walk_to": ""}]})", "/events/0/walk_to",
                  "object id"},
        BadScript{"NearestOfNoType", R"({"events": [{"t": 0, "walk_to": "nearest:"}]})",
                  "/events/0/walk_to", "component type"},
        BadScript{"ZeroTimeout", R"({"events": [{"t": 0, "walk_to": "shed", "timeout": 0}]})",
                  "/events/0/timeout", "more than 0"},
        BadScript{"TimeoutOfAPress", R"({"events": [{"t": 0, "press": "A", "timeout": 3}]})",
                  "/events/0/timeout", "only a walk_to"},
        BadScript{"HugeT", R"({"events": [{"t": 1e400, "wait": true}]})", "line 1, column 23",
                  "number overflow"},
        BadScript{"EmptyWalker", R"({"walker": "", "events": []})", "/walker", "object id"}),
    [](const testing::TestParamInfo<BadScript>& info) { return info.param.name; });

// An event is timed either by `t`, from the start, or by `after`, from the event before it; an
// `after` of 0 is allowed.
TEST(InputScriptParse, ReadsWalksWaitsAndTimesAfterThePreviousEvent) {
    const InputScript script = Parse(R"({"walker": "dog", "events": [
        {"t": 1, "walk_to": "shed"},
        {"after": 0.5, "wait": true},
        {"after": 0, "walk_to": "nearest:Trash", "timeout": 12}]})");
    EXPECT_EQ(script.walker, "dog");
    ASSERT_EQ(script.events.size(), 3u);
    EXPECT_EQ(script.events[0].kind, InputEventKind::WalkTo);
    EXPECT_EQ(script.events[0].target, "shed");
    // The "nearest:" prefix is split off into a flag: "nearest:Trash" gives nearest = true and
    // target "Trash", while a plain "shed" stays an object id.
    EXPECT_FALSE(script.events[0].nearest);
    EXPECT_DOUBLE_EQ(script.events[0].timeoutSeconds, app::kDefaultWalkTimeoutSeconds);
    EXPECT_EQ(script.events[1].kind, InputEventKind::Wait);
    EXPECT_TRUE(script.events[1].afterPrevious);
    EXPECT_DOUBLE_EQ(script.events[1].after, 0.5);
    EXPECT_TRUE(script.events[2].nearest);
    EXPECT_EQ(script.events[2].target, "Trash");
    EXPECT_DOUBLE_EQ(script.events[2].timeoutSeconds, 12.0);
    // An empty list of events is a valid script, and the walker falls back to its default when the
    // script names none.
    EXPECT_EQ(Parse(R"({"events": []})").walker, app::kDefaultWalker);
}

// A bad event doesn't end the parsing. The second event's 0.5 is still measured against the t of 1
// in the first, although that event is itself refused for its joystick value of 2, and the third
// is reported for having no action.
TEST(InputScriptParse, ReportsEveryProblemAtOnce) {
    InputScript script;
    engine::Problems problems;
    EXPECT_FALSE(app::ParseInputScript(
        R"({"events": [{"t": 1, "joystick": [2, 0]}, {"t": 0.5, "button": "A"}, {"t": 3}]})",
        "s.json", script, problems));
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].pointer, "/events/0/joystick");
    EXPECT_EQ(problems[1].pointer, "/events/1/t");
    EXPECT_EQ(problems[2].pointer, "/events/2");
}

// A file that can't be read comes back as an ordinary problem carrying the path as it was passed
// in.
TEST(InputScriptParse, MissingFileIsOneProblem) {
    InputScript script;
    engine::Problems problems;
    EXPECT_FALSE(app::LoadInputScript("no/such/script.json", script, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].file, "no/such/script.json");
}

// [SECTION] Playing

// Counts the presses its button forwards.
class PressCounter : public engine::Component {
public:
    int presses = 0;
    // The info is a function static, so the pointer handed to Bind stays valid however many
    // counters share it. The callback casts without checking, so it must be bound together with a
    // PressCounter.
    static const engine::OperationInfo* Operation() {
        static const engine::OperationInfo info{"Count", false, [](engine::Component& c, int) {
                                                    ++static_cast<PressCounter&>(c).presses;
                                                }};
        return &info;
    }
};

// Steps a real runtime with a player hooked into its frame input, then reads the outcome from the
// input state, the counters or the trace. A test makes its player with Player and passes it to
// Run, which points the hook at it before the first frame.
class InputScriptPlay : public testing::Test {
protected:
    // An object with id `id` carrying a button bound to a PressCounter.
    PressCounter& ButtonObject(engine::Scene& scene, const std::string& id) {
        // The id doubles as the object's name. It is set before the object is registered with the
        // scene, and a script's press names its target by this id.
        engine::SceneObject& object = scene.CreateObject(id);
        object.SetId(id);
        scene.RegisterId(object);
        auto& counter = object.AddComponent<PressCounter>();
        object.AddComponent<engine::Button>().Bind(&counter, PressCounter::Operation());
        return counter;
    }
    InputScriptPlayer Player(const std::string& text) {
        InputScriptPlayer player(*runtime, Parse(text));
        // The hook goes through `current` and not through the local player, which is about to be
        // returned by value. `current` is null until Run sets it, so no frame may be stepped
        // before that unless the test installs a hook of its own.
        runtime->onFrameInput = [this] { current->ApplyDue(); };
        return player;
    }
    // Frames add to those already run: a second call goes on from the same moment in the script
    // and doesn't restart it.
    void Run(InputScriptPlayer& player, int frames, float dt = 1.0f / 60.0f) {
        current = &player;
        runtime.Frames(frames, dt);
    }
    // The trace records of the events the player has applied, in that order. A press the button
    // ignored is among them, with "pressed" false.
    std::vector<engine::Trace::Json> Inputs() { return runtime->GetTrace().Of("input"); }

    testing_support::TestRuntime runtime;
    // The player the frame hook drives; not owned, so it must outlive the frames run with it.
    InputScriptPlayer* current = nullptr;
    // Frame numbers in which the tapped button read as down.
    std::vector<uint64_t> downFrames;
};

// Frame n is judged by the time at its end, n * dt. With 0.11 s frames, 0.22 lands in frame 2
// although the sum is a hair short of it, so the comparison has a small tolerance; 0.221 is a
// whole millisecond further and waits for frame 3.
TEST_F(InputScriptPlay, EventsLandInTheFirstFrameThatReachesTheirTime) {
    // 0.11 s frames (a float a little under 0.11) add up to 1.0999999940 s after
    // ten: an event at 1.1 s is due then, not a frame late; one at 0 s is due
    // in the first frame.
    auto player =
        Player(R"({"events": [{"t": 0, "joystick": [0.5, -1]}, {"t": 0.22, "keys": [1, 0]},
                                        {"t": 0.221, "button": "Fire"}, {"t": 1.1, "joystick": [0, 0]}]})");
    Run(player, 12, 0.11f);
    const auto inputs = Inputs();
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs[0]["frame"], 1);
    EXPECT_EQ(inputs[0]["joystick"], engine::Trace::Json::parse("[0.5, -1.0]"));
    EXPECT_EQ(inputs[1]["frame"], 2);
    EXPECT_EQ(inputs[1]["keys"], engine::Trace::Json::parse("[1.0, 0.0]"));
    EXPECT_EQ(inputs[2]["frame"], 3);
    EXPECT_EQ(inputs[2]["button"], "Fire");
    EXPECT_EQ(inputs[3]["frame"], 10);
    // "at" is the time written in the script, not the clock of the frame, which stands slightly
    // below 1.1 here.
    EXPECT_DOUBLE_EQ(inputs[3]["at"].get<double>(), 1.1);
    EXPECT_TRUE(player.Finished());
    EXPECT_FALSE(player.Failed());
}

// The joystick and the keys feed separate axes, so two events at t 0 both hold. The first 30
// frames reach 0.5 s, and 31 more pass 1 s, where the joystick is zeroed while the keys keep their
// 0.5.
TEST_F(InputScriptPlay, AxesReachTheInputAndStayUntilChanged) {
    auto player =
        Player(R"({"events": [{"t": 0, "joystick": [0.25, 1]}, {"t": 0, "keys": [-1, 0.5]},
                                        {"t": 1, "joystick": [0, 0]}]})");
    Run(player, 30);
    engine::Input& input = runtime->GetInput();
    EXPECT_FLOAT_EQ(input.ScreenAxis("Horizontal"), 0.25f);
    EXPECT_FLOAT_EQ(input.ScreenAxis("Vertical"), 1.0f);
    EXPECT_FLOAT_EQ(input.KeyAxis("Horizontal"), -1.0f);
    EXPECT_FLOAT_EQ(input.KeyAxis("Vertical"), 0.5f);
    Run(player, 31);
    EXPECT_FLOAT_EQ(input.ScreenAxis("Vertical"), 0.0f);
    EXPECT_FLOAT_EQ(input.KeyAxis("Vertical"), 0.5f);
}

TEST_F(InputScriptPlay, ButtonTapIsSeenForOneFrame) {
    auto player = Player(R"({"events": [{"t": 0.05, "button": "Fire"}]})");
    // Replaces the hook Player installed, so that the button can be looked at right after the
    // events of the frame are applied. Run isn't used here, and `current` stays null.
    runtime->onFrameInput = [&] {
        player.ApplyDue();
        if (runtime->GetInput().ScreenButtonDown("Fire"))
            downFrames.push_back(runtime->GetTime().FrameCount());
    };
    runtime.Frames(6, 0.02f);
    // The tap at 0.05 s is due in frame 3, as two frames of 0.02 s reach 0.04 and three reach
    // 0.06. Frames 4 to 6 show that it doesn't stay down.
    EXPECT_EQ(downFrames, std::vector<uint64_t>{3});
}

// The two objects live in different scenes, yet the script names them the same way, by id alone.
// 40 frames reach about 0.67 s, past both presses at 0.5 s.
TEST_F(InputScriptPlay, PressesTheButtonInTheActiveOrKeptScene) {
    PressCounter& shop = ButtonObject(runtime->ActiveScene(), "Shop");
    PressCounter& pause = ButtonObject(runtime->KeptScene(), "Pause");
    auto player = Player(R"({"events": [{"t": 0, "press": "Shop"}, {"t": 0.5, "press": "Pause"},
                                        {"t": 0.5, "press": "Shop"}]})");
    Run(player, 40);
    EXPECT_EQ(shop.presses, 2);
    EXPECT_EQ(pause.presses, 1);
    const auto inputs = Inputs();
    ASSERT_EQ(inputs.size(), 3u);
    // Events with equal times keep the order of the script, so Pause comes before the second Shop.
    EXPECT_EQ(inputs[1]["press"], "Pause");
    EXPECT_EQ(inputs[1]["pressed"], true);
}

// A button that can't be pressed is a normal outcome, recorded with "pressed" false, and the Fire
// event still follows. A target that doesn't exist is treated differently and fails the script.
TEST_F(InputScriptPlay, ButtonThatIsOffIgnoresThePressWithoutStoppingTheScript) {
    PressCounter& shop = ButtonObject(runtime->ActiveScene(), "Shop");
    shop.Object().GetComponent<engine::Button>()->interactable = false;
    auto player =
        Player(R"({"events": [{"t": 0, "press": "Shop"}, {"t": 0.1, "button": "Fire"}]})");
    Run(player, 10);
    EXPECT_EQ(shop.presses, 0);
    EXPECT_FALSE(player.Failed());
    const auto inputs = Inputs();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0]["pressed"], false);
}

TEST_F(InputScriptPlay, PressOfAMissingObjectStopsTheScript) {
    ButtonObject(runtime->ActiveScene(), "Shop");
    runtime->ActiveScene().CreateObject("Plain").SetId("Plain");
    // Registered like the button objects, so the press finds this one and fails for its lack of a
    // Button, not for an unknown id.
    runtime->ActiveScene().RegisterId(*runtime->ActiveScene().FindByName("Plain"));

    struct Case {
        const char* id;
        const char* reason;
    };
    for (const Case c :
         {Case{"Nowhere", "no object with id \"Nowhere\""}, Case{"Plain", "has no Button"}}) {
        SCOPED_TRACE(c.id);
        // Both cases share one runtime. Without this, the error logged in the first could satisfy
        // the log check of the second.
        runtime->GetTrace().ClearRecords();
        auto player = Player(std::string(R"({"events": [{"t": 0, "press": ")") + c.id +
                             R"("}, {"t": 0, "button": "Fire"}]})");
        Run(player, 3);
        EXPECT_TRUE(player.Failed());
        // A failed player counts as finished too, so a loop that waits for Finished also ends on
        // an error; Failed tells the two apart.
        EXPECT_TRUE(player.Finished());
        EXPECT_EQ(player.Error().file, "script.json");
        EXPECT_EQ(player.Error().pointer, "/events/0/press");
        EXPECT_NE(player.Error().reason.find(c.reason), std::string::npos) << player.Error().reason;
        EXPECT_TRUE(Inputs().empty()) << "no event after the failed one is applied";
        const auto logs = runtime->GetTrace().Of("log");
        ASSERT_FALSE(logs.empty());
        EXPECT_EQ(logs.back()["level"], "error");
    }
}

}  // namespace
