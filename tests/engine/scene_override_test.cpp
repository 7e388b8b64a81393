// Template copies changed in place: "set" reaches any component of the copy
// (by type or id) and of its children (by child id, through nested copies),
// the copy may add components, and every override is checked like a field.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "scene_test_fixtures.h"

namespace scene_test {
namespace {

using engine::Vec3;

// Compares by distance with a fixed limit of 1e-4, so float rounding in small values such as 0, 1
// or 2 passes. The limit is absolute and does not grow with the size of the vectors.
bool Near(Vec3 a, Vec3 b) {
    return glm::length(a - b) < 1e-4f;
}

// The templates build on each other: pile.json and big_crate.json both copy crate.json, so a
// change to the crate reaches every test below. A test body writes just its scene file, since the
// constructor has already put the templates in place.
class SceneOverrideTest : public SceneTest {
protected:
    // The numbers here are the baselines the tests compare with: the crate's body starts at height
    // 1 and steps 2, the pile raises steps to 4, and the big crate sets height 3.
    SceneOverrideTest() {
        // A crate: a body on the root, a look on a child, an eye that looks at the look.
        Write("templates/crate.json", R"({"objects": [
            {"name": "Crate", "components": [{"type": "SceneTestMover", "id": "body", "height": 1, "steps": 2}],
             "children": [
               {"name": "Look", "id": "look", "position": [0, 1, 0],
                "components": [{"type": "SceneTestMover", "label": "wood", "tint": "#ff0000"}]},
               {"name": "Eye", "id": "eye", "components": [{"type": "SceneTestFollower", "target": "look"}]}]}]})");
        // A pile whose crate is already changed once.
        Write("templates/pile.json", R"({"objects": [{"name": "Pile", "children": [
            {"template": "templates/crate.json", "id": "top",
             "set": {"look/SceneTestMover": {"label": "inner"}, "SceneTestMover": {"steps": 4}}}]}]})");
        // A template whose root is itself a changed copy.
        Write("templates/big_crate.json", R"({"objects": [
            {"template": "templates/crate.json", "id": "inner", "scale": [2, 2, 2], "set": {"body": {"height": 3}}}]})");
    }

    // Dereferences the lookup unchecked, so the object passed in must carry a Mover itself. A
    // crate has two of them, one on the root and one on its Look child.
    static Mover& Body(engine::SceneObject& crate) { return *crate.GetComponent<Mover>(); }
    // Finds the child by its name "Look", not its id "look". It can't be used on a copy whose
    // override renames that child.
    static Mover& Look(engine::SceneObject& crate) {
        return *crate.FindChild("Look")->GetComponent<Mover>();
    }
    static engine::SceneObject& LookObject(engine::SceneObject& crate) {
        return *crate.FindChild("Look");
    }
    static Follower& Eye(engine::SceneObject& crate) {
        return *crate.FindChild("Eye")->GetComponent<Follower>();
    }
};

// Three copies of one template share a scene, so an override that leaked from one copy to another
// would show. The first is changed by type and child path, the second by component id, and the
// third not at all.
TEST_F(SceneOverrideTest, SetReachesComponentsByTypeIdAndChildPathInEachCopyAlone) {
    // A key ending in a component type changes that component's fields, while the bare child id
    // "look" changes the object's own keys, such as name and position.
    Write("scenes/a.json", R"({"objects": [
        {"name": "Hero", "id": "hero"},
        {"template": "templates/crate.json", "id": "a", "set": {
           "SceneTestMover": {"steps": 9},
           "look/SceneTestMover": {"label": "gold", "tint": "#00ff00"},
           "look": {"name": "Shiny", "position": [0, 2, 0]},
           "eye/SceneTestFollower": {"target": "hero", "waypoints": ["look", "a", "hero"]}}},
        {"template": "templates/crate.json", "id": "b", "set": {"body": {"height": 5, "enabled": false}}},
        {"template": "templates/crate.json", "id": "c"}]})");
    Load("scenes/a.json");
    engine::SceneObject& a = Obj("a");
    engine::SceneObject& b = Obj("b");
    engine::SceneObject& c = Obj("c");

    // Only the fields named change; the template's other values stand.
    EXPECT_EQ(Body(a).steps, 9);
    // The override of this same component names steps alone, so height keeps the template's 1.
    EXPECT_FLOAT_EQ(Body(a).height, 1.0f);
    // Asserted because the lines after it dereference the child. The override changed its name but
    // not its id, which is why "look" in the waypoints still finds it.
    ASSERT_NE(a.FindChild("Shiny"), nullptr);
    EXPECT_EQ(a.FindChild("Shiny")->GetComponent<Mover>()->label, "gold");
    // Six hex digits carry no alpha, and the result is fully opaque: "#00ff00" becomes 0, 1, 0, 1.
    EXPECT_EQ(a.FindChild("Shiny")->GetComponent<Mover>()->tint, (engine::Color{0, 1, 0, 1}));
    EXPECT_TRUE(Near(a.FindChild("Shiny")->GetTransform().LocalPosition(), {0, 2, 0}));
    // A reference in an override looks among the copy's ids, then the scene's.
    EXPECT_EQ(a.FindChild("Eye")->GetComponent<Follower>()->target, &Obj("hero"));
    // Order matters here: "look" is this copy's own child, "a" the copy's root under the id the
    // scene gave it, and "hero" an object outside the copy.
    EXPECT_EQ(a.FindChild("Eye")->GetComponent<Follower>()->waypoints,
              (std::vector<engine::SceneObject*>{a.FindChild("Shiny"), &a, &Obj("hero")}));

    EXPECT_FLOAT_EQ(Body(b).height, 5.0f);
    EXPECT_EQ(Body(b).steps, 2);
    EXPECT_FALSE(Body(b).Enabled());
    EXPECT_EQ(Look(b).label, "wood");

    // The untouched copy is the template's, references inside it too.
    EXPECT_EQ(Body(c).steps, 2);
    EXPECT_TRUE(Body(c).Enabled());
    EXPECT_EQ(Look(c).label, "wood");
    EXPECT_TRUE(Near(LookObject(c).GetTransform().LocalPosition(), {0, 1, 0}));
    // Compared by address, because all three copies have a child with the id "look" and a
    // reference into a neighbouring copy would otherwise look right.
    EXPECT_EQ(Eye(c).target, &LookObject(c));
}

// Each step of a path descends one level: in "top/look/SceneTestMover", "top" is the crate inside
// the pile, "look" a child of that crate, and the last part the component type.
TEST_F(SceneOverrideTest, NestedCopiesTakeOverridesFromEveryLevelAndTheOutermostWins) {
    Write("scenes/a.json", R"({"objects": [
        {"template": "templates/pile.json", "id": "p1",
         "set": {"top/look/SceneTestMover": {"tint": "#0000ff"}, "top/SceneTestMover": {"steps": 7},
                 "top/look": {"active": false}}},
        {"template": "templates/pile.json", "id": "p2"},
        {"template": "templates/big_crate.json", "id": "big", "set": {"SceneTestMover": {"steps": 8}}},
        {"template": "templates/big_crate.json", "id": "big2", "set": {"inner/look/SceneTestMover": {"label": "x"}}}]})");
    Load("scenes/a.json");
    // The pile gives its crate the id "top" but no name, so the object still has the template's
    // name, "Crate".
    engine::SceneObject& top1 = *Obj("p1").FindChild("Crate");
    engine::SceneObject& top2 = *Obj("p2").FindChild("Crate");

    EXPECT_EQ(Body(top1).steps, 7);        // the scene beats the pile
    EXPECT_EQ(Look(top1).label, "inner");  // what the scene leaves alone, the pile still sets
    EXPECT_EQ(Look(top1).tint, (engine::Color{0, 0, 1, 1}));
    EXPECT_FALSE(LookObject(top1).ActiveSelf());
    // The steps value passes through three levels: the crate says 2, the pile 4, and the scene 7
    // for p1 alone. With no override on p2, it stops at 4.
    EXPECT_EQ(Body(top2).steps, 4);
    EXPECT_EQ(Look(top2).label, "inner");
    EXPECT_EQ(Look(top2).tint, (engine::Color{1, 0, 0, 1}));
    EXPECT_TRUE(LookObject(top2).ActiveSelf());

    // A template whose root is a copy: both levels reach the same root.
    EXPECT_EQ(Body(Obj("big")).steps, 8);
    // The scene's steps and the template's height land on the same component, so levels merge
    // field by field; replacing the whole component would lose the 3.
    EXPECT_FLOAT_EQ(Body(Obj("big")).height, 3.0f);
    EXPECT_TRUE(Near(Obj("big").GetTransform().LocalScale(), {2, 2, 2}));
    // The longer path through "inner" also works from the scene, although that id belongs to the
    // template's root. The other big crate keeps "wood".
    EXPECT_EQ(Look(Obj("big2")).label, "x");
    EXPECT_EQ(Look(Obj("big")).label, "wood");
}

TEST_F(SceneOverrideTest, ACopyAddsComponentsAfterTheTemplatesOwn) {
    // The two followers name the same Mover differently: "a/body" gives the component's id within
    // the copy, while "a" gives the object and leaves the field's type to pick the component.
    Write("scenes/a.json", R"({"objects": [
        {"template": "templates/crate.json", "id": "a",
         "components": [{"type": "SceneTestTicker", "id": "tick", "waitSeconds": 2},
                        {"type": "SceneTestFollower", "mover": "a/body"}]},
        {"components": [{"type": "SceneTestFollower", "target": "a", "mover": "a"}]}]})");
    Load("scenes/a.json");
    engine::SceneObject& a = Obj("a");
    // One component from the template plus two from the scene. The assert also guards the index on
    // the next line.
    ASSERT_EQ(a.Components().size(), 3u);
    EXPECT_NE(dynamic_cast<Mover*>(a.Components()[0].get()), nullptr);
    ASSERT_NE(a.GetComponent<Ticker>(), nullptr);
    EXPECT_FLOAT_EQ(a.GetComponent<Ticker>()->waitSeconds, 2.0f);
    EXPECT_EQ(a.GetComponent<Ticker>()->Id(), "tick");
    EXPECT_EQ(a.GetComponent<Follower>()->mover, &Body(a));
    // The second object has neither a name nor an id, so it is reached by its position among the
    // roots.
    EXPECT_EQ(Active().Roots()[1]->GetComponent<Follower>()->mover, &Body(a));
}

// Each bad override fails the load with one problem at the override's pointer.
struct BadOverride {
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    std::string entry;    // the scene's one object, using templates/crate.json
    // A JSON pointer, in which a slash inside a key is written ~1: the key "eye/SceneTestFollower"
    // appears as "eye~1SceneTestFollower".
    std::string pointer;  // of the problem, in scenes/bad.json
    std::string reason;   // a part of the reason
};

// GoogleTest prints a failing case's parameter through this. It is found by argument-dependent
// lookup, so it has to stay in the namespace of BadOverride.
std::ostream& operator<<(std::ostream& os, const BadOverride& c) {
    return os << c.name;
}

class SceneBadOverrideTest : public SceneOverrideTest,
                             public ::testing::WithParamInterface<BadOverride> {};

// Exactly one problem is required, so a new case must contain a single mistake; a second one would
// fail the count before the pointer is compared.
TEST_P(SceneBadOverrideTest, IsReportedAtItsPointerAndBuildsNothing) {
    const BadOverride& c = GetParam();
    // Two objects: a lone object outside a build list would be checked as a template.
    Write("scenes/bad.json",
          R"({"objects": [)" + c.entry + R"(, {"name": "Hero", "id": "hero"}]})");
    engine::Problems problems;
    EXPECT_FALSE(Scenes().LoadSceneFileNow("scenes/bad.json", problems));
    // The message is built just when the assertion fails, and lists every problem so that an
    // unexpected extra one can be read from the output.
    ASSERT_EQ(problems.size(), 1u) << [&] {
        std::string all;
        for (const auto& p : problems) all += p.ToString() + "\n";
        return all;
    }();
    EXPECT_EQ(problems[0].file, "scenes/bad.json");
    EXPECT_EQ(problems[0].pointer, c.pointer);
    EXPECT_NE(problems[0].reason.find(c.reason), std::string::npos) << problems[0].reason;
    // check sees the same, without loading.
    const engine::Problems checked = Scenes().CheckFile("scenes/bad.json");
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].pointer, c.pointer);
    // No scene was loaded before, so zero shows that neither call built anything, not even the
    // valid Hero beside the bad object.
    EXPECT_EQ(Active().ObjectCount(), 0u);
}

// A fragment without braces, so that each case can append its own "set" before closing the object.
const char* kCrate = R"("template": "templates/crate.json")";

// SameTargetTwice expects the report at "body", even though "body" is written first.
// IdsInsideAPlainChild fails although "eye" is an id in the crate: "look" is a plain child and not
// a nested copy, so a component type has to follow it.
std::vector<BadOverride> BadOverrides() {
    // Held as a std::string because "{" + kCrate would try to add two pointers, which doesn't
    // compile.
    const std::string t = kCrate;
    return {
        {"UnknownField", "{" + t + R"(, "set": {"SceneTestMover": {"heigth": 2}}})",
         "/objects/0/set/SceneTestMover/heigth", "unknown field 'heigth' of SceneTestMover"},
        {"WrongType", "{" + t + R"(, "set": {"body": {"steps": "many"}}})",
         "/objects/0/set/body/steps", "expected an integer"},
        {"WrongTypeInAList",
         "{" + t + R"(, "set": {"eye/SceneTestFollower": {"waypoints": ["look", 5]}}})",
         "/objects/0/set/eye~1SceneTestFollower/waypoints/1", "expected an object id"},
        {"NoSuchComponent", "{" + t + R"(, "set": {"SceneTestTicker": {"waitSeconds": 1}}})",
         "/objects/0/set/SceneTestTicker", "has no SceneTestTicker component"},
        {"NoSuchComponentOnAChild", "{" + t + R"(, "set": {"eye/SceneTestMover": {"steps": 1}}})",
         "/objects/0/set/eye~1SceneTestMover", "has no SceneTestMover component"},
        {"NoSuchIdOrType", "{" + t + R"(, "set": {"lid": {"name": "Lid"}}})", "/objects/0/set/lid",
         "no id 'lid'"},
        {"DanglingReference",
         "{" + t + R"(, "set": {"eye/SceneTestFollower": {"target": "nobody"}}})",
         "/objects/0/set/eye~1SceneTestFollower/target", "no object or component has id 'nobody'"},
        {"ReferenceOfTheWrongKind",
         "{" + t + R"(, "set": {"eye/SceneTestFollower": {"mover": "eye"}}})",
         "/objects/0/set/eye~1SceneTestFollower/mover",
         "object 'eye' has no SceneTestMover component"},
        {"UnknownObjectKey", "{" + t + R"(, "set": {"look": {"colour": "#fff"}}})",
         "/objects/0/set/look/colour", "unknown key 'colour'"},
        {"TheRootByItsId", "{" + t + R"(, "set": {"body": {"type": "SceneTestTicker"}}})",
         "/objects/0/set/body/type", "stays the template's"},
        {"NotAnObject", "{" + t + R"(, "set": {"body": 3}})", "/objects/0/set/body",
         "expected an object"},
        {"SetOnAPlainObject", R"({"name": "Plain", "set": {}})", "/objects/0/set",
         "only a template copy"},
        {"SameTargetTwice",
         "{" + t + R"(, "set": {"body": {"steps": 1}, "SceneTestMover": {"steps": 2}}})",
         "/objects/0/set/body", "names the same component as SceneTestMover"},
        {"NoSuchIdInANestedCopy",
         R"({"template": "templates/pile.json", "set": {"top/lid/SceneTestMover": {}}})",
         "/objects/0/set/top~1lid~1SceneTestMover", "no id 'lid' in 'top' (templates/crate.json)"},
        {"IdsInsideAPlainChild", "{" + t + R"(, "set": {"look/eye": {}}})",
         "/objects/0/set/look~1eye", "'eye' is not a component type"},
    };
}

// Names each test after its case, such as UnknownField, where the default would be its index in
// the list.
INSTANTIATE_TEST_SUITE_P(Cases, SceneBadOverrideTest, ::testing::ValuesIn(BadOverrides()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scene_test
