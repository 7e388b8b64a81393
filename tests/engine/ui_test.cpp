// Widgets as data: the press binding read from a scene file, who may press,
// text changes in the trace, and progress bar ranges.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/assets.h"
#include "engine/core/fields.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/graphics/render_quality.h"
#include "engine/ui/focus.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/widgets.h"
#include "support/test_runtime.h"

namespace {

using engine::Json;

// [SECTION] Fixtures

// Targets for buttons: one type with an int operation and a plain one, another
// with only the plain one, so an object id has to pick the right component.
class UiTestScorer : public engine::Component {
public:
    int points = 0;
    int resets = 0;
    void AddPoints(int n) { points += n; }
    void Reset() { ++resets; }
    // The parameter type of the bound method settles what a binding may carry: AddPoints demands
    // an integer "argument", Reset refuses one. The strings given here are the names a scene file
    // uses under "operation".
    static void Describe(engine::Fields<UiTestScorer>& f) {
        f.Operation("AddPoints", &UiTestScorer::AddPoints);
        f.Operation("Reset", &UiTestScorer::Reset);
    }
};

// It shares the name Reset with the scorer but has no AddPoints, so the same object id can lead to
// either component, depending on the operation asked for.
class UiTestResetter : public engine::Component {
public:
    int resets = 0;
    void Reset() { ++resets; }
    static void Describe(engine::Fields<UiTestResetter>& f) {
        f.Operation("Reset", &UiTestResetter::Reset);
    }
};

void RegisterTestTargetsOnce() {
    // The registry is global while the fixture is built anew for each test, so the registration
    // sits in the initialiser of a static local, which runs once per process however often the
    // function is called.
    static const bool done = [] {
        engine::ComponentRegistry::Global().Register<UiTestScorer>("UiTestScorer");
        engine::ComponentRegistry::Global().Register<UiTestResetter>("UiTestResetter");
        return true;
    }();
    (void)done;
}

// The smallest loader: collects errors, and resolves deferred ids against a
// live scene the way scene files mean them (a component id names that
// component; an object id takes its first component `pick` accepts).
class TinyLoadContext : public engine::LoadContext {
public:
    // The context keeps a reference to the scene, not a copy, so the scene has to outlive it.
    explicit TinyLoadContext(engine::Scene& scene) : _scene(scene), _assets("content") {}

    // Errors are gathered rather than thrown, so a read carries on after a problem and a test can
    // count exactly how many were reported.
    void Error(std::string reason) override { errors.push_back(std::move(reason)); }
    // Nothing is looked up yet: the id and its callback wait for Resolve(), so a field may name an
    // object that is created after the field has been read.
    void DeferObject(std::string id, std::function<void(engine::SceneObject&)> assign) override {
        _objects.push_back({std::move(id), std::move(assign)});
    }
    void DeferComponent(std::string id, std::string_view typeName,
                        std::function<engine::Component*(engine::Component&)> pick,
                        std::function<void(engine::Component*)> assign) override {
        // The type name arrives as a view and is copied into a string, because the entry outlives
        // this call and the viewed text might not.
        _components.push_back(
            {std::move(id), std::string(typeName), std::move(pick), std::move(assign)});
    }
    engine::Assets& GetAssets() override { return _assets; }
    const std::string& File() const override { return _file; }

    // Runs the waiting callbacks once reading is over. An id that leads nowhere becomes an entry
    // in errors and the loop goes on with the rest. The callbacks run while the lists are being
    // walked, so they must not defer another id into the same list: growing the vector would
    // invalidate the loop.
    void Resolve() {
        for (auto& d : _objects) {
            if (engine::SceneObject* o = _scene.FindById(d.id))
                d.assign(*o);
            else
                Error("no object \"" + d.id + "\"");
        }
        for (auto& d : _components) {
            // Component ids are tried before object ids. On a match `pick` is not asked, so
            // `assign` may receive a component of an unsuitable type and has to cope with it; the
            // "resetter" with "AddPoints" case goes this way.
            if (engine::Component* c = FindComponentById(d.id)) {
                d.assign(c);
            } else if (engine::SceneObject* o = _scene.FindById(d.id)) {
                engine::Component* picked = nullptr;
                // Components are offered in the order the object holds them, and a null from
                // `pick` means try the next. For the object "scorer", "Reset" stops at the
                // resetter, while "AddPoints" passes over it and takes the scorer.
                for (const auto& c : o->Components())
                    if ((picked = d.pick(*c))) break;
                if (picked)
                    d.assign(picked);
                else
                    Error("object \"" + d.id + "\" has no " + d.typeName);
            } else {
                Error("no object or component \"" + d.id + "\"");
            }
        }
        // Emptying both lists lets one context serve many reads; otherwise the next Resolve()
        // would run the old callbacks again and bring back earlier bindings.
        _objects.clear();
        _components.clear();
    }

    std::vector<std::string> errors;

private:
    struct DeferredObject {
        std::string id;
        std::function<void(engine::SceneObject&)> assign;
    };
    struct DeferredComponent {
        std::string id;
        std::string typeName;
        std::function<engine::Component*(engine::Component&)> pick;
        std::function<void(engine::Component*)> assign;
    };

    // Gathers the components under the scene's roots and compares ids one by one, so components
    // need no registration to be found, unlike objects, which go through FindById. If two share an
    // id the first one met wins; no match gives null.
    engine::Component* FindComponentById(const std::string& id) const {
        std::vector<engine::Component*> all;
        for (engine::SceneObject* root : _scene.Roots())
            root->GetComponentsInChildren<engine::Component>(all, true);
        for (engine::Component* c : all)
            if (c->Id() == id) return c;
        return nullptr;
    }

    engine::Scene& _scene;
    engine::Assets _assets;
    // File() returns a reference, so the name has to be a member that lives as long as the
    // context.
    std::string _file = "test.json";
    std::vector<DeferredObject> _objects;
    std::vector<DeferredComponent> _components;
};

// Reads one field of a registered widget type the way a scene file would.
std::vector<std::string> ReadField(engine::Component& component, std::string_view typeName,
                                   std::string_view field, const Json& value,
                                   TinyLoadContext& ctx) {
    // Looks the field up by type and name in the global registry, runs its reader, resolves the
    // ids it deferred and hands back the errors from both steps. An empty result means the value
    // was accepted, provided the two lookups succeeded.
    const engine::TypeInfo* type = engine::ComponentRegistry::Global().Find(typeName);
    EXPECT_NE(type, nullptr) << typeName;
    const engine::FieldInfo* info = type ? type->FindField(field) : nullptr;
    EXPECT_NE(info, nullptr) << typeName << "." << field;
    // EXPECT_NE records a failure but does not leave the function, so this check keeps an unknown
    // field name from dereferencing null.
    if (info) info->read(component, value, ctx);
    ctx.Resolve();
    // The errors are moved out so that they belong to this read alone. A moved-from vector is
    // valid but its contents are unspecified, hence the explicit clear before the context is used
    // again.
    auto errors = std::move(ctx.errors);
    ctx.errors.clear();
    return errors;
}

// A panel with a button, and an object carrying two possible targets.
class ButtonTest : public testing::Test {
public:  // the case tables below reach in through a reference
    ButtonTest() {
        RegisterTestTargetsOnce();
        engine::SceneObject& scorerObject = rt.Scene().CreateObject("Scorer");
        scorerObject.SetId("scorer");
        // Objects are both given an id and registered, as Resolve() finds them through the scene;
        // components need just SetId, as their ids are compared directly.
        rt.Scene().RegisterId(scorerObject);
        // The resetter must be added before the scorer: the press test relies on it being the
        // first component on this object that has a Reset.
        scorerObject.AddComponent<UiTestResetter>().SetId("resetter");
        scorer = &scorerObject.AddComponent<UiTestScorer>();
        scorer->SetId("points");
        resetter = scorerObject.GetComponent<UiTestResetter>();
        panel = &rt.Scene().CreateObject("Panel");
        // The button hangs under a panel so that a test can switch off the parent while the
        // button's own object stays active.
        buttonObject = &rt.Scene().CreateObject("PlayButton", panel);
        buttonObject->SetId("play");
        rt.Scene().RegisterId(*buttonObject);
        button = &buttonObject->AddComponent<engine::Button>();
    }

    // Goes through the same registered reader as a scene file, so bad input shows up as returned
    // messages and not as a failed press later.
    std::vector<std::string> BindFromFile(const char* onClick) {
        return ReadField(*button, "Button", "onClick", Json::parse(onClick), ctx);
    }

    // The runtime is declared before the context because members are initialised in this order and
    // the context needs its scene; destruction runs the other way, so the context goes first. The
    // raw pointers below own nothing.
    testing_support::TestRuntime rt;
    TinyLoadContext ctx{rt.Scene()};
    UiTestScorer* scorer = nullptr;
    UiTestResetter* resetter = nullptr;
    engine::SceneObject* panel = nullptr;
    engine::SceneObject* buttonObject = nullptr;
    engine::Button* button = nullptr;
};

// [SECTION] Button

TEST_F(ButtonTest, PressRunsTheBoundOperationWithItsArgument) {
    ASSERT_TRUE(
        BindFromFile(R"({"target": "scorer", "operation": "AddPoints", "argument": 3})").empty());
    EXPECT_TRUE(button->Press());
    EXPECT_TRUE(button->Press());
    // Two presses of 3 each give 6, so the argument is kept with the binding and not used up by
    // the first press.
    EXPECT_EQ(scorer->points, 6);

    // By object id the first component with the operation is taken, here the
    // resetter; by component id exactly that component.
    ASSERT_TRUE(BindFromFile(R"({"target": "scorer", "operation": "Reset"})").empty());
    EXPECT_TRUE(button->Press());
    // Binding again replaces the earlier target. Were the bindings to pile up, this second press
    // would also reach the resetter and leave its count at 2 instead of 1.
    ASSERT_TRUE(BindFromFile(R"({"target": "points", "operation": "Reset"})").empty());
    EXPECT_TRUE(button->Press());
    EXPECT_EQ(resetter->resets, 1);
    EXPECT_EQ(scorer->resets, 1);
}

TEST_F(ButtonTest, PressDoesNothingUnlessEnabledInteractableAndActive) {
    struct Case {
        const char* name;
        // Called with true to block the press and with false to undo it, so that each case leaves
        // the button pressable for the next one.
        std::function<void(ButtonTest&, bool blocked)> apply;
    };
    const Case cases[] = {
        {"button disabled", [](ButtonTest& t, bool blocked) { t.button->SetEnabled(!blocked); }},
        {"not interactable",
         [](ButtonTest& t, bool blocked) { t.button->interactable = !blocked; }},
        {"object inactive",
         [](ButtonTest& t, bool blocked) { t.buttonObject->SetActive(!blocked); }},
        {"parent inactive", [](ButtonTest& t, bool blocked) { t.panel->SetActive(!blocked); }},
    };
    ASSERT_TRUE(
        BindFromFile(R"({"target": "points", "operation": "AddPoints", "argument": 1})").empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The press that succeeds at the end of a case adds a point, so the count starts again
        // from zero here.
        scorer->points = 0;
        c.apply(*this, true);
        EXPECT_FALSE(button->Press());
        EXPECT_EQ(scorer->points, 0);
        c.apply(*this, false);
        EXPECT_TRUE(button->Press());
        EXPECT_EQ(scorer->points, 1);
    }
    button->Bind(nullptr, nullptr);
    EXPECT_FALSE(button->Press()) << "an unbound button has nothing to run";
    // Each press that did something clicks (the shipped content's tick); the ignored ones are
    // silent.
    const auto clicks = rt->GetTrace().Of("sound");
    // Four cases with one successful press each make four clicks; the four blocked presses and the
    // unbound one add none.
    ASSERT_EQ(clicks.size(), 4u);
    EXPECT_EQ(clicks[0]["sound"], "sounds/button.wav");
}

TEST_F(ButtonTest, BindingProblemsAreReportedOneEach) {
    struct Case {
        const char* onClick;
        // A part of the expected message is enough, as it is searched for within the full text.
        const char* reason;
    };
    // The cases fail at different stages. "play" is an object whose one added component is the
    // button itself, so no target there has AddPoints; 10000000000 is a whole number but above
    // 2147483647, the largest 32-bit signed value; "nobody" is well formed and fails when the id
    // is resolved.
    const Case cases[] = {
        {R"({"target": "resetter", "operation": "AddPoints", "argument": 1})",
         R"("resetter" (UiTestResetter) has no operation "AddPoints")"},
        {R"({"target": "play", "operation": "AddPoints", "argument": 1})",
         R"(has no component with an operation)"},
        {R"({"target": "points", "operation": "Reset", "argument": 2})",
         "UiTestScorer.Reset takes no argument"},
        {R"({"target": "points", "operation": "AddPoints"})",
         "UiTestScorer.AddPoints takes an integer"},
        {R"({"target": "points", "operation": "Explode"})",
         R"(no component type has an operation "Explode")"},
        {R"({"target": "points", "operation": "AddPoints", "argument": 1.5})",
         R"("argument" must be an integer)"},
        {R"({"target": "points", "operation": "AddPoints", "argument": 10000000000})",
         "out of 32-bit range"},
        {R"({"target": "points", "operation": "AddPoints", "argument": 1, "args": 1})",
         R"(unknown key "args")"},
        {R"({"operation": "Reset"})", R"(needs "target")"},
        {R"({"target": "points", "operation": ""})", R"(needs "operation")"},
        {R"("points")", "expected {"},
        {R"({"target": "nobody", "operation": "Reset"})", R"(no object or component "nobody")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onClick);
        // Starting unbound makes the IsBound check below speak for this case alone: a refused
        // binding must not be left half in place.
        button->Bind(nullptr, nullptr);
        const auto errors = BindFromFile(c.onClick);
        // A fatal check, because the next line reads errors[0]. It also means that one fault must
        // not set off a second message.
        ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        EXPECT_FALSE(button->IsBound());
    }
}

// [SECTION] Text

TEST(UiText, OnlyChangesAreTraced) {
    struct Case {
        const char* id;
        const char* name;
        const char* traced;  // what the trace calls the object
    };
    for (const Case c : {Case{"moneyLabel", "Money", "moneyLabel"}, Case{"", "Money", "Money"}}) {
        SCOPED_TRACE(c.traced);
        // A new runtime for each case starts with its own trace, so the records counted below come
        // from this case.
        testing_support::TestRuntime rt;
        TinyLoadContext ctx(rt.Scene());
        engine::SceneObject& object = rt.Scene().CreateObject(c.name);
        object.SetId(c.id);
        auto& text = object.AddComponent<engine::Text>();

        // The text a file starts with is content, not a change.
        EXPECT_TRUE(ReadField(text, "Text", "text", "0 $", ctx).empty());
        EXPECT_EQ(text.GetText(), "0 $");
        text.SetText("0 $");
        text.SetText("25 $");
        text.SetText("25 $");
        text.SetText("");

        const auto records = rt->GetTrace().Of("text");
        // Of the four SetText calls the first and third repeat the text already shown, which
        // leaves two records.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0]["object"], c.traced);
        EXPECT_EQ(records[0]["text"], "25 $");
        EXPECT_EQ(records[1]["text"], "");
        EXPECT_EQ(text.GetText(), "");
    }
}

// [SECTION] Progress bar

TEST(UiProgressBar, ValueStaysInsideTheRange) {
    struct Case {
        // `expected` is the value after clamping, and `normalized` is its place in the range: 15
        // in 10..20 is (15 - 10) / (20 - 10) = 0.5.
        float min, max, set, expected, normalized;
    };
    // NaN compares false with everything, so a clamp built on comparisons alone could let it
    // through; the test wants the lower bound instead. In the range 3..3 the width is zero, so the
    // fraction cannot come from a division and is expected to be 0.
    const Case cases[] =
        {
            {0, 1, 0.25f, 0.25f, 0.25f},
            {0, 1, -3, 0, 0},
            {0, 1, 7, 1, 1},
            {10, 20, 15, 15, 0.5f},
            {10, 20, 0, 10, 0},
            {-5, 5, NAN, -5, 0},
            {3, 3, 9, 3, 0},  // an empty range: the value is its only point, shown empty
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << "] set " << c.set);
        engine::ProgressBar bar;
        // With the maximum set first, no case crosses the bounds on the way from the default 0..1,
        // so neither setter drags the other bound along. The value comes last because moving a
        // bound clamps it again.
        bar.SetMaxValue(c.max);
        bar.SetMinValue(c.min);
        bar.SetValue(c.set);
        EXPECT_FLOAT_EQ(bar.Value(), c.expected);
        EXPECT_FLOAT_EQ(bar.Normalized(), c.normalized);
    }
}

TEST(UiProgressBar, MovingABoundReclampsAndKeepsTheRangeValid) {
    engine::ProgressBar bar;
    bar.SetMaxValue(100);
    bar.SetValue(80);
    // 80 lies above the new top and is cut to 50; the 80 is not remembered, so widening the range
    // again does not bring it back.
    bar.SetMaxValue(50);
    EXPECT_FLOAT_EQ(bar.Value(), 50);
    bar.SetMaxValue(100);
    EXPECT_FLOAT_EQ(bar.Value(), 50) << "a clamp is a change of value, not a view of it";

    bar.SetMinValue(150);  // above the maximum: the maximum follows
    EXPECT_FLOAT_EQ(bar.MaxValue(), 150);
    EXPECT_FLOAT_EQ(bar.Value(), 150);
    // The range is the single point 150 by now. Lowering its top to -1 pulls the bottom down too,
    // and the value follows from 150 to -1.
    bar.SetMaxValue(-1);  // below the minimum: the minimum follows
    EXPECT_FLOAT_EQ(bar.MinValue(), -1);
    EXPECT_FLOAT_EQ(bar.Value(), -1);
}

TEST(UiProgressBar, FileRangeAndValueReadInAnyOrder) {
    testing_support::TestRuntime rt;
    TinyLoadContext ctx(rt.Scene());
    // Value first is the hard order: 25 meets the default range 0..1, and clamping it for good
    // would leave 1, then 10 once the minimum arrives. With the maximum first, 25 already fits
    // into 0..30.
    const std::vector<std::vector<const char*>> orders = {{"value", "minValue", "maxValue"},
                                                          {"maxValue", "value", "minValue"},
                                                          {"minValue", "maxValue", "value"}};
    const Json file = {{"minValue", 10}, {"maxValue", 30}, {"value", 25}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order[0]);
        // A new bar for each order, so that every round starts from the default range and not from
        // the one just read.
        engine::ProgressBar bar;
        for (const char* field : order)
            EXPECT_TRUE(ReadField(bar, "ProgressBar", field, file[field], ctx).empty());
        EXPECT_FLOAT_EQ(bar.Value(), 25) << "clamped to the file's range, not the default 0..1";
        // (25 - 10) / (30 - 10) = 0.75.
        EXPECT_FLOAT_EQ(bar.Normalized(), 0.75f);
    }

    engine::ProgressBar inverted;
    // A minimum of 5 is above the default maximum of 1, yet it is no error, since the file's own
    // maximum may still follow. Once both have been read, 2 below 5 is reported, whereas the
    // setters would move the other bound.
    EXPECT_TRUE(ReadField(inverted, "ProgressBar", "minValue", 5, ctx).empty());
    const auto errors = ReadField(inverted, "ProgressBar", "maxValue", 2, ctx);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "maxValue is below minValue");
}

// [SECTION] Registration and checked fields

TEST(UiTypes, AllAreRegisteredUnderTheirClassNames) {
    for (const char* name :
         {"Canvas", "UiRect", "Text", "Image", "ProgressBar", "Button", "LayoutGroup"}) {
        const engine::TypeInfo* type = engine::ComponentRegistry::Global().Find(name);
        // Fatal, because the next line calls through the pointer. That line then checks that a
        // created component reports the same name it is registered under.
        ASSERT_NE(type, nullptr) << name;
        EXPECT_EQ(type->create()->TypeName(), name);
    }
}

TEST(UiTypes, FieldLimitsAreCheckedAndGoodValuesKept) {
    testing_support::TestRuntime rt;
    TinyLoadContext ctx(rt.Scene());
    engine::Canvas canvas;
    engine::Text text;
    engine::Image image;
    engine::LayoutGroup group;
    struct Case {
        // A reference, so the cases write to the widgets above and the checks after the loop see
        // what all the reads together have left.
        engine::Component& component;
        const char* type;
        const char* field;
        Json value;
        const char* reason;  // nullptr: accepted
    };
    // Order matters where a field appears more than once: the refused values come before the
    // accepted ones, and the last accepted value is what the final checks expect, as with the two
    // sprites at the end.
    const Case cases[] = {
        {canvas, "Canvas", "referenceSize", Json::array({0, 1920}),
         "width and height must be above 0"},
        {canvas, "Canvas", "worldUnitsPerPixel", -0.01, "must be above 0"},
        {canvas, "Canvas", "mode", "World", nullptr},
        {canvas, "Canvas", "faceCamera", false, nullptr},
        {group, "LayoutGroup", "kind", "Diagonal", "Row, Column, Grid"},
        {group, "LayoutGroup", "spacing", Json::array({-4, 0}), "0 or more"},
        {group, "LayoutGroup", "cellSize", Json::array({0, 10}), "above 0"},
        {group, "LayoutGroup", "columns", 2.5, "integer"},
        {group, "LayoutGroup", "columns", 3, nullptr},
        {group, "LayoutGroup", "childAlignment", "LowerRight", nullptr},
        {text, "Text", "fontSize", 0, "must be above 0"},
        {text, "Text", "fontSize", "big", "expected a number"},
        {text, "Text", "align", "Left", nullptr},
        {text, "Text", "minFontSize", -1, "must be 0 or more"},
        {text, "Text", "minFontSize", 30, nullptr},
        {text, "Text", "wrap", true, nullptr},
        {image, "Image", "fillAmount", 1.5, "must be between 0 and 1"},
        {image, "Image", "sprite", "../../secrets.png", "leaves content/"},
        {image, "Image", "sprite", "/pictures/coin.png", "not absolute"},
        {image, "Image", "sprite", "", nullptr},
        {image, "Image", "sprite", "pictures/coin.png", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "." << c.field << " = " << c.value.dump());
        const auto errors = ReadField(c.component, c.type, c.field, c.value, ctx);
        if (!c.reason) {
            EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
            // Accepted values have no message to compare, so the checks on errors[0] are skipped.
            continue;
        }
        ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
    }
    // A refused value leaves the default standing.
    EXPECT_EQ(canvas.referenceSize, engine::Vec2(1080, 1920));
    EXPECT_FLOAT_EQ(canvas.worldUnitsPerPixel, 0.01f);
    EXPECT_EQ(canvas.mode, engine::CanvasMode::World);
    // Both font sizes offered were refused, one for its range and one for its type, so the default
    // of 48 remains. The minimum font size below was refused at -1 and then set to 30.
    EXPECT_FLOAT_EQ(text.fontSize, 48);
    EXPECT_EQ(text.align, engine::TextAlign::Left);
    EXPECT_FLOAT_EQ(text.minFontSize, 30);
    EXPECT_TRUE(text.wrap);
    EXPECT_FLOAT_EQ(image.fillAmount, 1);
    EXPECT_EQ(image.sprite, "pictures/coin.png");
    EXPECT_FALSE(canvas.faceCamera);
    EXPECT_EQ(group.columns, 3);
    EXPECT_EQ(group.spacing, engine::Vec2(0.0f));
}

// [SECTION] Layout groups

TEST(LayoutGroupPlace, RowsColumnsAndGridsWithSpacingPaddingAndAlignment) {
    using engine::LayoutKind;
    using engine::LayoutRect;
    using engine::Vec2;
    // A 300 × 200 parent (y up); children 40 × 20 and 60 × 40; scale 2 doubles every design size.
    const LayoutRect parent{{0, 0}, {300, 200}};
    const Vec2 sizes[] = {{40, 20}, {60, 40}, {40, 20}};
    struct Case {
        LayoutKind kind;
        engine::ChildAlignment align;
        float scale;
        // Counts only in the grid case; the row and column cases pass 0.
        int columns;
        // Each rectangle is its minimum corner, then its maximum corner, with y up. In the first
        // row the 20-high child spans 170 to 190 and the 40-high one 150 to 190.
        LayoutRect first, second, third;
    };
    const Case cases[] = {
        // Row, top left, padding 10 each side, spacing 5: x 10, 55, 120; tops at 190,
        // middle-aligned in the row's height.
        {LayoutKind::Row,
         engine::ChildAlignment::UpperLeft,
         1,
         0,
         {{10, 170}, {50, 190}},
         {{55, 150}, {115, 190}},
         {{120, 170}, {160, 190}}},
        // Column, lower right: the block (60 wide, 20+5+40+5+20 high) sits on the bottom padding;
        // narrow ones hug the right.
        {LayoutKind::Column,
         engine::ChildAlignment::LowerRight,
         1,
         0,
         {{250, 80}, {290, 100}},
         {{230, 35}, {290, 75}},
         {{250, 10}, {290, 30}}},
        // Row at scale 2, centred: the block is 2·(40+5+60+5+40) = 300 wide, wider than the 280
        // inside, so it spills evenly.
        {LayoutKind::Row,
         engine::ChildAlignment::MiddleCenter,
         2,
         0,
         {{0, 80}, {80, 120}},
         {{90, 60}, {210, 140}},
         {{220, 80}, {300, 120}}},
        // Grid of 50 × 30 cells, two columns, from the top left: third cell starts row two.
        {LayoutKind::Grid,
         engine::ChildAlignment::UpperLeft,
         1,
         2,
         {{10, 160}, {60, 190}},
         {{65, 160}, {115, 190}},
         {{10, 125}, {60, 155}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.kind) << " align " << static_cast<int>(c.align));
        engine::LayoutGroup g;
        g.kind = c.kind;
        g.childAlignment = c.align;
        // Spacing and padding are design sizes and grow with the scale: at scale 2 the gap of 5
        // becomes 10, which is why the centred row's first child ends at 80 and the second starts
        // at 90.
        g.spacing = {5, 5};
        g.padding = {10, 10, 10, 10};
        // In the grid case the cell size replaces the children's own sizes: all three come out 50
        // × 30, and the second row's top is 190 - 30 - 5 = 155.
        g.cellSize = {50, 30};
        g.columns = c.columns;
        // One rectangle for each entry in `sizes`, in the same order.
        LayoutRect out[3];
        g.Place(parent, c.scale, sizes, out);
        const LayoutRect* wanted[] = {&c.first, &c.second, &c.third};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(out[i].min.x, wanted[i]->min.x, 1e-3f) << i;
            EXPECT_NEAR(out[i].min.y, wanted[i]->min.y, 1e-3f) << i;
            EXPECT_NEAR(out[i].max.x, wanted[i]->max.x, 1e-3f) << i;
            EXPECT_NEAR(out[i].max.y, wanted[i]->max.y, 1e-3f) << i;
        }
    }
    // A grid fits as many columns as the width holds, and never fewer than one.
    engine::LayoutGroup grid;
    grid.kind = LayoutKind::Grid;
    // The column count is left at its default here, so the width decides: two 100-wide cells take
    // 200 of the 250, and a third would need 300.
    grid.cellSize = {100, 10};
    LayoutRect out[3];
    grid.Place({{0, 0}, {250, 100}}, 1, sizes, out);
    EXPECT_FLOAT_EQ(out[1].min.x, 100);
    EXPECT_FLOAT_EQ(out[2].min.x, 0) << "two fit a row";
    // The same output array is filled again, so the second child's x going from 100 to 0 shows
    // that the layout was worked out anew.
    grid.Place({{0, 0}, {50, 100}}, 1, sizes, out);
    EXPECT_FLOAT_EQ(out[1].min.x, 0) << "one a row when none fits";
}

TEST(RenderQuality, LevelsNamesAndTheDefaultForASoftwareRasteriser) {
    EXPECT_EQ(engine::ParseQualityLevel("medium"), engine::QualityLevel::Medium);
    // An unknown name gives an empty result rather than some default level, so the caller can tell
    // a typing mistake from a choice.
    EXPECT_FALSE(engine::ParseQualityLevel("ultra").has_value());
    EXPECT_STREQ(engine::QualityLevelName(engine::QualityLevel::Low), "low");
    // The level is chosen from the renderer's name alone. llvmpipe draws on the processor and gets
    // the low level; the integrated graphics chip below is still hardware and gets the high one.
    EXPECT_EQ(engine::DefaultQualityLevel("llvmpipe (LLVM 15.0.6, 256 bits)"),
              engine::QualityLevel::Low);
    EXPECT_EQ(engine::DefaultQualityLevel("Mesa Intel(R) UHD Graphics 620"),
              engine::QualityLevel::High);
    const auto low = engine::RenderQuality::For(engine::QualityLevel::Low);
    const auto high = engine::RenderQuality::For(engine::QualityLevel::High);
    EXPECT_FALSE(low.shadows);
    EXPECT_EQ(low.multisamples, 0);
    EXPECT_TRUE(high.shadows && high.softShadows && high.perPixelLighting);
    EXPECT_GT(high.multisamples, 0);
}

// A win screen's buttons as drawn (y up): an offer button at the top right,
// two map zones side by side, and the continue button at the bottom.
TEST(GamepadFocus, MovesToTheNearestButtonAheadAndDropsWhenItsButtonIsGone) {
    // The handles are plain values with no scene behind them, as MoveFocus just compares them with
    // the drawn list; `gone` is deliberately missing from that list.
    const engine::ObjectHandle offer{1, 1}, zone1{2, 1}, zone2{3, 1}, next{4, 1}, gone{9, 1};
    const std::vector<engine::FocusTarget> drawn = {
        {offer, {700, 800}}, {zone1, {300, 400}}, {zone2, {600, 400}}, {next, {450, 100}}};
    // Both zones lie 300 above the continue button and 150 to one side, so the push up is a tie,
    // and zone1, listed first, is expected. From zone2 the offer is 400 up and 100 aside, the one
    // button ahead. A default handle stands for no focus.
    const struct {
        const char* what;
        engine::ObjectHandle from;
        engine::Vec2 push;
        engine::ObjectHandle to;
    } cases[] = {
        {"no focus and no push: none", {}, {0, 0}, {}},
        {"a first push starts on the topmost button", {}, {0, -1}, next},
        {"up from continue: the nearer zone", next, {0, 1}, zone1},
        {"right along the row", zone1, {1, 0}, zone2},
        {"up from the right zone: the offer", zone2, {0, 1}, offer},
        {"nothing ahead: it stays", offer, {0, 1}, offer},
        {"no push keeps it", zone2, {0, 0}, zone2},
        {"a button no longer drawn drops the focus", gone, {0, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(engine::MoveFocus(drawn, c.from, c.push), c.to);
    }
    // With no buttons drawn a push has nowhere to go, and the result is the empty handle.
    EXPECT_EQ(engine::MoveFocus({}, {}, {1, 0}), engine::ObjectHandle{});
}

}  // namespace
