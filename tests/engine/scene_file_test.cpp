// Scene files: values and their defaults, references by id, templates and
// their scoped ids, and every kind of bad file failing whole.
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/trace.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/template.h"
#include "scene_test_fixtures.h"

namespace scene_test {
namespace {

using engine::Vec3;

// Positions and directions come out of float arithmetic, so they are compared by distance: two
// vectors match when they lie less than 0.0001 apart. A NaN component makes the comparison false,
// so it fails the check.
bool Near(Vec3 a, Vec3 b) {
    return glm::length(a - b) < 1e-4f;
}

// [SECTION] Values and references

TEST_F(SceneTest, FileValuesSetWhatTheyNameAndConstructorDefaultsStand) {
    // Hero names some of the mover's fields and Body's mover names just "enabled", so one load
    // shows values taken from the file next to values left as the constructor set them.
    Write("scenes/a.json", R"({
      "settings": {"gravity": [0, -20, 0], "ambient": "#ff0000", "clearColor": [0, 0, 1]},
      "objects": [
        {"name": "Hero", "id": "hero", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
         "components": [{"type": "SceneTestMover", "height": 2.5, "gait": "Run", "tint": "#00ff0080"}],
         "children": [{"name": "Body", "active": false,
                       "components": [{"type": "SceneTestMover", "enabled": false}]}]},
        {"name": "Plain"}
      ]})");
    Load("scenes/a.json");

    engine::SceneObject& hero = Obj("hero");
    EXPECT_EQ(hero.Name(), "Hero");
    EXPECT_TRUE(Near(hero.GetTransform().LocalPosition(), {1, 2, 3}));
    EXPECT_TRUE(Near(hero.GetTransform().Forward(), {1, 0, 0}));  // 90° of yaw turns +z to +x
    EXPECT_TRUE(Near(hero.GetTransform().LocalScale(), {2, 2, 2}));

    auto* mover = hero.GetComponent<Mover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_FLOAT_EQ(mover->height, 2.5f);
    EXPECT_EQ(mover->gait, Gait::Run);
    // The last two digits of "#00ff0080" are the alpha: hex 80 is 128, and 128 / 255 is about
    // 0.502.
    EXPECT_NEAR(mover->tint.a, 128.0f / 255.0f, 1e-6f);
    // From here to offset, the file names none of these fields, so the expected values are the
    // component's own defaults. Offset matches the hero's position by coincidence of the numbers,
    // not because it is read from there.
    EXPECT_EQ(mover->steps, 3);
    EXPECT_FALSE(mover->sprint);
    EXPECT_EQ(mover->label, "mover");
    EXPECT_TRUE(Near(mover->offset, {1, 2, 3}));
    EXPECT_TRUE(mover->Enabled());

    engine::SceneObject* body = hero.FindChild("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->ActiveSelf());
    auto* bodyMover = body->GetComponent<Mover>();
    ASSERT_NE(bodyMover, nullptr);
    EXPECT_FALSE(bodyMover->Enabled());
    // The child's mover does not inherit from the parent's mover: it has the default 1.8, not the
    // 2.5 set on Hero.
    EXPECT_FLOAT_EQ(bodyMover->height, 1.8f);

    ASSERT_EQ(Active().Roots().size(), 2u);
    EXPECT_EQ(Active().Roots()[1]->Name(), "Plain");
    EXPECT_EQ(Active().Settings().gravity.y, -20.0f);
    // A colour given without alpha, whether as six hex digits or as three numbers, comes out with
    // alpha 1.
    EXPECT_EQ(Active().Settings().ambient, engine::Color(1, 0, 0, 1));
    EXPECT_EQ(Active().Settings().clearColor, engine::Color(0, 0, 1, 1));
    EXPECT_EQ(Seen().awakes, 1);  // the inactive body's mover waits for its object
}

TEST_F(SceneTest, ReferencesNameObjectsAndComponentsByIdBeforeAnythingWakes) {
    // The watcher stands first and refers to objects further down, so its ids can be resolved only
    // once the whole file has been read. Resolving them while reading each object in turn would
    // find neither hero nor post.
    Write("scenes/a.json", R"({"objects": [
        {"name": "Watcher", "components": [
          {"type": "SceneTestFollower", "target": "hero", "anchor": "post", "mover": "hero",
           "waypoints": ["post", "hero"]},
          {"type": "SceneTestFollower", "target": null, "mover": "runMover"}]},
        {"name": "Hero", "id": "hero", "components": [
          {"type": "SceneTestMover", "id": "walkMover"},
          {"type": "SceneTestMover", "id": "runMover", "gait": "Run"}]},
        {"name": "Post", "id": "post"}
      ]})");
    Load("scenes/a.json");

    engine::SceneObject& hero = Obj("hero");
    engine::SceneObject& post = Obj("post");
    auto followers = Active().Roots()[0]->GetComponents<Follower>();
    ASSERT_EQ(followers.size(), 2u);
    EXPECT_EQ(followers[0]->target, &hero);
    // Recorded by the follower when it woke. It proves that the reference was already filled in by
    // then, not just by the time the load returned.
    EXPECT_TRUE(followers[0]->targetSetAtAwake);
    // One id form serves several field types: "post" gives the object itself to an object field
    // and its transform to a transform field.
    EXPECT_EQ(followers[0]->anchor, &post.GetTransform());
    auto movers = hero.GetComponents<Mover>();
    EXPECT_EQ(followers[0]->mover,
              movers[0]);  // an object id takes its first component of the type
    EXPECT_EQ(followers[0]->waypoints, (std::vector<engine::SceneObject*>{&post, &hero}));
    EXPECT_EQ(followers[1]->target, nullptr);
    // The component's own id picks the second of Hero's two movers, which the object's id cannot
    // reach because that yields the first.
    EXPECT_EQ(followers[1]->mover, movers[1]);
    EXPECT_EQ(movers[1]->Id(), "runMover");
}

// [SECTION] Templates

class SceneTemplateTest : public SceneTest {
protected:
    // The spawn field names the very template it is written in. As a field this loads, while a
    // child entry that uses its own template is refused as a cycle, as the TemplateOfItself case
    // shows.
    SceneTemplateTest() {
        // The eye looks at its own trunk and mover; "hero" belongs to the scene.
        Write("templates/tree.json", R"({"objects": [
            {"name": "Tree", "id": "tree", "components": [{"type": "SceneTestMover", "id": "treeMover", "height": 7}],
             "children": [
               {"name": "Trunk", "id": "trunk", "position": [0, 1, 0]},
               {"name": "Eye", "components": [
                 {"type": "SceneTestFollower", "target": "trunk", "mover": "tree", "anchor": "hero",
                  "spawn": "templates/tree.json"}]}]}]})");
        // Wraps one template in another and gives the inner instance an id of its own, which adds
        // a second scope: from a scene the trunk is then big/inner/trunk. The name and scale here
        // override those of tree.json.
        Write("templates/big_tree.json", R"({"objects": [
            {"template": "templates/tree.json", "id": "inner", "name": "Big", "scale": [2, 2, 2]}]})");
    }

    // Neither lookup is checked for null, so the argument must be an instance of tree.json,
    // directly or through big_tree.json.
    static Follower& EyeOf(engine::SceneObject& tree) {
        return *tree.FindChild("Eye")->GetComponent<Follower>();
    }
};

TEST_F(SceneTemplateTest, InstancesTakeOverridesAndKeepTheirIdsToThemselves) {
    // The entries cover an instance with a new name and place, an inactive one with an added
    // child, one with no overrides or id, and a nested one. The watcher stands outside them all
    // and reaches in by scoped ids.
    Write("scenes/a.json", R"({"objects": [
        {"name": "Hero", "id": "hero"},
        {"template": "templates/tree.json", "name": "Tree 1", "id": "tree1", "position": [3, 0, 2]},
        {"template": "templates/tree.json", "id": "tree2", "active": false,
         "children": [{"name": "Extra", "id": "extra"}]},
        {"template": "templates/tree.json"},
        {"template": "templates/big_tree.json", "id": "big", "position": [9, 0, 0]},
        {"name": "Watcher", "components": [
          {"type": "SceneTestFollower", "target": "tree1/trunk", "mover": "tree2/treeMover",
           "waypoints": ["big/inner/trunk", "tree2"]}]}
      ]})");
    Load("scenes/a.json");

    engine::SceneObject& hero = Obj("hero");
    engine::SceneObject& tree1 = Obj("tree1");
    engine::SceneObject& tree2 = Obj("tree2");
    // This instance has no id in the scene, so it is found by its place among the top-level
    // entries: Hero is 0, tree1 is 1, tree2 is 2 and this one is 3.
    engine::SceneObject& anonymous = *Active().Roots()[3];
    engine::SceneObject& big = Obj("big");

    EXPECT_EQ(tree1.Name(), "Tree 1");
    EXPECT_TRUE(Near(tree1.GetTransform().Position(), {3, 0, 2}));
    EXPECT_EQ(tree2.Name(), "Tree");
    EXPECT_FALSE(tree2.ActiveSelf());
    EXPECT_EQ(anonymous.Name(), "Tree");
    // The template's root carries the id "tree", but that does not become the id of the instance.
    // Without an id on the scene's entry the copy has none.
    EXPECT_EQ(anonymous.Id(), "");
    // Overrides from two layers meet here: name and scale come from big_tree.json, and the
    // position comes from the scene's entry.
    EXPECT_EQ(big.Name(), "Big");
    EXPECT_TRUE(Near(big.GetTransform().LocalScale(), {2, 2, 2}));
    EXPECT_TRUE(Near(big.GetTransform().Position(), {9, 0, 0}));

    // Each copy's references stay inside the copy; the scene's id is reached from inside.
    for (engine::SceneObject* tree : {&tree1, &tree2, &anonymous, &big}) {
        // The same template text was read four times with the same ids, so each eye must find the
        // trunk and mover of its own tree. Comparing against lookups on that tree would catch a
        // reference leaking into another copy.
        Follower& eye = EyeOf(*tree);
        EXPECT_EQ(eye.target, tree->FindChild("Trunk"));
        EXPECT_EQ(eye.mover, tree->GetComponent<Mover>());
        EXPECT_EQ(eye.anchor, &hero.GetTransform());
        ASSERT_TRUE(eye.spawn);
        // Paths of templates are reported relative to the content folder, in the form the file
        // wrote them.
        EXPECT_EQ(eye.spawn->Path(), "templates/tree.json");
    }
    EXPECT_FLOAT_EQ(tree1.GetComponent<Mover>()->height, 7.0f);

    // Added children come after the template's own.
    ASSERT_EQ(tree2.GetTransform().ChildCount(), 3u);
    // Trunk is child 0 and Eye is child 1, so the added object is child 2. Its id was written in
    // the scene file, not in the template, so it carries no tree2/ prefix.
    EXPECT_EQ(tree2.GetTransform().Child(2).Object().Id(), "extra");

    // From outside, ids inside an instance are reached through the instance's id.
    EXPECT_EQ(Active().FindById("trunk"), nullptr);
    // The plain id fails on the line above and the scoped one works, which is what lets several
    // trees share the id "trunk" without counting as duplicates.
    EXPECT_EQ(Active().FindById("tree1/trunk"), tree1.FindChild("Trunk"));
    // Component ids inside an instance get the same prefix as object ids.
    EXPECT_EQ(tree1.GetComponent<Mover>()->Id(), "tree1/treeMover");
    Follower& watcher = *Active().Roots()[5]->GetComponent<Follower>();
    EXPECT_EQ(watcher.target, tree1.FindChild("Trunk"));
    EXPECT_EQ(watcher.mover, tree2.GetComponent<Mover>());
    // The first waypoint passes through two instances, big and then inner. The second names an
    // instance itself, which gives its root object. The order of the list is kept.
    EXPECT_EQ(watcher.waypoints,
              (std::vector<engine::SceneObject*>{big.FindChild("Trunk"), &tree2}));
}

TEST_F(SceneTemplateTest, InstantiateDuringPlayActivatesAtOnceAndStartsNextFrame) {
    Write("scenes/a.json", R"({"objects": [
        {"name": "Hero", "id": "hero"},
        {"template": "templates/tree.json", "id": "tree1"}]})");
    Load("scenes/a.json");
    // Lets the components of the loaded scene start first. Without this frame their starts would
    // fall in the frame counted below and the difference would not be the copy's two alone.
    Rt().Frames(1);
    // The template comes from the eye's spawn field, already loaded with the scene, so no path is
    // looked up during play.
    const engine::Template& tree = *EyeOf(Obj("tree1")).spawn;
    const int awakesBefore = Seen().awakes;
    const int startsBefore = Seen().starts;

    engine::SceneObject& copy = engine::Instantiate(*Rt(), tree, nullptr, Vec3(5, 0, 0));
    EXPECT_TRUE(copy.ActiveInHierarchy());
    EXPECT_EQ(Seen().awakes, awakesBefore + 2);  // the mover and the eye
    // Waking happens inside the Instantiate call, but starting waits: the count is unchanged here
    // and rises by 2 after the next frame.
    EXPECT_EQ(Seen().starts, startsBefore);
    EXPECT_TRUE(Near(copy.GetTransform().Position(), {5, 0, 0}));
    EXPECT_EQ(EyeOf(copy).target, copy.FindChild("Trunk"));
    // The template leaves "hero" to its surroundings, so a copy made during play looks it up in
    // the running scene, just as an instance in a scene file does.
    EXPECT_EQ(EyeOf(copy).anchor, &Obj("hero").GetTransform());
    // A copy made in play has no scene entry to give it an id, and the template's own "tree" is
    // not used in its place.
    EXPECT_EQ(copy.Id(), "");
    Rt().Frames(1);
    EXPECT_EQ(Seen().starts, startsBefore + 2);

    engine::Transform& hero = Obj("hero").GetTransform();
    // Given a parent and no position. The second copy again gets its own trunk, so copies made
    // from one loaded template do not share references.
    engine::SceneObject& child = engine::Instantiate(*Rt(), tree, &hero);
    EXPECT_EQ(child.Parent(), &Obj("hero"));
    EXPECT_EQ(EyeOf(child).target, child.FindChild("Trunk"));
    EXPECT_NE(EyeOf(child).target, EyeOf(copy).target);
}

// [SECTION] Bad files

struct BadFile {
    // Also becomes the last part of the gtest name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    std::map<std::string, std::string> files;  // scenes/bad.json is the one loaded
    std::string file;                          // where the problem is reported
    std::string pointer;                       // "*" matches any pointer starting with the rest
    std::string reason;                        // a part of the reason
};

// gtest prints the parameter of a failing case through this operator. Without it the report would
// show the struct as raw bytes.
std::ostream& operator<<(std::ostream& os, const BadFile& c) {
    return os << c.name;
}

// A well-formed template without any ids. The cases that use it therefore fail for the reason they
// name: looking up t1/nope finds the instance t1 but nothing called nope in it.
const std::string kTree =
    R"({"objects": [{"name": "Tree", "components": [{"type": "SceneTestMover"}]}]})";

// Zero times gives an empty string, so the builders below also work for a depth of 0.
std::string Repeated(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// A scene whose first object has `levels` levels of children below it.
std::string NestedChildren(int levels) {
    // For 2 levels this gives {"objects": [{"children": [{"children": [{}]}]}]}. Each level opens
    // an object and an array, and the second Repeated closes exactly as many pairs as the first
    // opened, so the text stays valid JSON at any depth.
    return R"({"objects": [)" + Repeated(R"({"children": [)", levels) + "{}" +
           Repeated("]}", levels) + "]}";
}

// A scene using templates/t0.json, which uses t1.json, ... down to t<count - 1>.
std::map<std::string, std::string> TemplateChain(int count) {
    // The count must be at least 1, as the last file is written in every case. TemplateChain(3)
    // gives the scene, t0 using t1, t1 using t2, and t2 holding one plain object.
    std::map<std::string, std::string> files{
        {"scenes/bad.json", R"({"objects": [{"template": "templates/t0.json"}]})"}};
    // Stops one short of the last file, because that one has no template to name. With a count of
    // 1 the loop does not run and t0 is the plain end.
    for (int i = 0; i + 1 < count; ++i)
        files["templates/t" + std::to_string(i) + ".json"] =
            R"({"objects": [{"template": "templates/t)" + std::to_string(i + 1) + R"(.json"}]})";
    // The end of the chain is a valid template, so a chain can fail only by its length.
    files["templates/t" + std::to_string(count - 1) + ".json"] = R"({"objects": [{}]})";
    return files;
}

// One row per way a load can fail. Each row must give exactly one problem, so a new row needs to
// be valid in every respect but the one it tests. The expected file is where the mistake stands,
// which for a bad template is the template itself. Two exceptions show the rule: an id that the
// template leaves to its user is reported at the scene's entry, since the template alone is not
// wrong, and a template used twice is still reported once.
std::vector<BadFile> BadFiles() {
    // Which layer answers decides the pointer. 1e400 exceeds a double and stops the parser, so a
    // line and column are given; 1e39 fits a double but not a float, whose largest value is about
    // 3.4e38, so the field is named. Likewise 69 levels of children make 2 + 2 * 69 + 1 = 141
    // levels of JSON, under the limit of 256, and the child limit of 64 answers, while 10000
    // levels stop at the JSON limit. In the template chain t0 to t31 are the 32 levels allowed, so
    // t31 is blamed for naming t32.
    return {
        {"ParseError",
         {{"scenes/bad.json", "{\n  \"objects\": [\n    {\"name\": \"A\",, }\n  ]\n}"}},
         "scenes/bad.json",
         "*line 3, column",
         "JSON parse error"},
        {"NotAnObject",
         {{"scenes/bad.json", "[]"}},
         "scenes/bad.json",
         "",
         "expected a JSON object"},
        {"UnknownTopKey",
         {{"scenes/bad.json", R"({"objects": [], "lights": []})"}},
         "scenes/bad.json",
         "/lights",
         "unknown key 'lights'"},
        {"UnknownSetting",
         {{"scenes/bad.json", R"({"settings": {"fog": 1}, "objects": []})"}},
         "scenes/bad.json",
         "/settings/fog",
         "unknown setting 'fog'"},
        {"BadSettingValue",
         {{"scenes/bad.json", R"({"settings": {"ambient": "#12345"}, "objects": []})"}},
         "scenes/bad.json",
         "/settings/ambient",
         "expected a colour"},
        {"UnknownObjectKey",
         {{"scenes/bad.json", R"({"objects": [{"name": "A", "colour": 1}]})"}},
         "scenes/bad.json",
         "/objects/0/colour",
         "unknown key 'colour'"},
        {"BadPosition",
         {{"scenes/bad.json", R"({"objects": [{"position": [1, 2]}]})"}},
         "scenes/bad.json",
         "/objects/0/position",
         "expected an array of 3 numbers"},
        {"BadId",
         {{"scenes/bad.json", R"({"objects": [{"id": "a/b"}]})"}},
         "scenes/bad.json",
         "/objects/0/id",
         "without '/'"},
        {"UnknownComponentType",
         {{"scenes/bad.json", R"({"objects": [{"components": [{"type": "Nope"}]}]})"}},
         "scenes/bad.json",
         "/objects/0/components/0/type",
         "unknown component type 'Nope'"},
        {"MissingComponentType",
         {{"scenes/bad.json", R"({"objects": [{"components": [{"height": 1}]}]})"}},
         "scenes/bad.json",
         "/objects/0/components/0",
         "missing component \"type\""},
        {"UnknownField",
         {{"scenes/bad.json",
           R"({"objects": [{"components": [{"type": "SceneTestMover", "hieght": 2}]}]})"}},
         "scenes/bad.json",
         "/objects/0/components/0/hieght",
         "unknown field 'hieght' of SceneTestMover"},
        {"WrongType",
         {{"scenes/bad.json",
           R"({"objects": [{"children": [{"components": [{"type": "SceneTestMover", "height": "tall"}]}]}]})"}},
         "scenes/bad.json",
         "/objects/0/children/0/components/0/height",
         "expected a number"},
        {"WrongEnumName",
         {{"scenes/bad.json",
           R"({"objects": [{"components": [{"type": "SceneTestMover", "gait": "Fly"}]}]})"}},
         "scenes/bad.json",
         "/objects/0/components/0/gait",
         "expected one of: Walk, Run"},
        // Numbers no field can hold, and nesting no real level reaches.
        {"NumberBeyondADouble",
         {{"scenes/bad.json",
           R"({"objects": [{"components": [{"type": "SceneTestMover", "height": 1e400}]}]})"}},
         "scenes/bad.json",
         "*line 1, column",
         "number overflow"},
        {"NumberBeyondADoubleInATemplate",
         {{"scenes/bad.json", R"({"objects": [{"template": "templates/t.json"}]})"},
          {"templates/t.json", R"({"objects": [{"position": [0, -1e400, 0]}]})"}},
         "templates/t.json",
         "*line 1, column",
         "number overflow"},
        {"FloatBeyondAFloat",
         {{"scenes/bad.json",
           R"({"objects": [{"components": [{"type": "SceneTestMover", "height": 1e39}]}]})"}},
         "scenes/bad.json",
         "/objects/0/components/0/height",
         "beyond the range of a float"},
        {"PositionBeyondAFloat",
         {{"scenes/bad.json", R"({"objects": [{"position": [0, 1e39, 0]}]})"}},
         "scenes/bad.json",
         "/objects/0/position",
         "beyond the range of a float"},
        {"FloatBeyondAFloatInACustomReader",
         {{"scenes/bad.json",
           R"({"objects": [{"components": [{"type": "CharacterMover", "height": -1e39}]}]})"}},
         "scenes/bad.json",
         "/objects/0/components/0/height",
         "beyond the range of a float"},
        {"IntegerAtTwoToThe63",
         {{"scenes/bad.json",
           R"({"objects": [{"components": [{"type": "SceneTestMover", "steps": 9223372036854775808}]}]})"}},
         "scenes/bad.json",
         "/objects/0/components/0/steps",
         "integer at or beyond 2^63"},
        {"IntegerThatWouldWrapToMinusOne",
         {{"scenes/bad.json",
           R"({"objects": [{"components": [{"type": "SceneTestMover", "steps": 18446744073709551615}]}]})"}},
         "scenes/bad.json",
         "/objects/0/components/0/steps",
         "integer at or beyond 2^63"},
        {"DeepJson",
         {{"scenes/bad.json",
           R"({"objects": [{"components": [{"type": "SceneTestMover", "label": )" +
               std::string(300, '[') + std::string(300, ']') + "}]}]}"}},
         "scenes/bad.json",
         "*line 1, column",
         "nest deeper than 256 levels"},
        {"DeepChildren",
         {{"scenes/bad.json", NestedChildren(engine::kMaxChildDepth + 5)}},
         "scenes/bad.json",
         "/objects/0" + Repeated("/children/0", engine::kMaxChildDepth) + "/children",
         "children nest deeper than 64 levels"},
        {"TenThousandLevelsOfChildren",
         {{"scenes/bad.json", NestedChildren(10000)}},
         "scenes/bad.json",
         "*line 1, column",
         "nest deeper than 256 levels"},
        {"TemplateChain", TemplateChain(engine::kMaxTemplateDepth + 8), "templates/t31.json",
         "/objects/0/template", "templates nest deeper than 32 levels"},
        {"DanglingObjectReference",
         {{"scenes/bad.json",
           R"({"objects": [{"components": [{"type": "SceneTestFollower", "target": "ghost"}]}]})"}},
         "scenes/bad.json",
         "/objects/0/components/0/target",
         "dangling reference"},
        {"DanglingReferenceInList",
         {{"scenes/bad.json",
           R"({"objects": [{"id": "a", "components": [{"type": "SceneTestFollower", "waypoints": ["a", "b"]}]}]})"}},
         "scenes/bad.json",
         "/objects/0/components/0/waypoints/1",
         "no object or component has id 'b'"},
        {"ObjectWithoutTheComponent",
         {{"scenes/bad.json",
           R"({"objects": [{"id": "post"}, {"components": [{"type": "SceneTestFollower", "mover": "post"}]}]})"}},
         "scenes/bad.json",
         "/objects/1/components/0/mover",
         "object 'post' has no SceneTestMover component"},
        {"ComponentOfAnotherType",
         {{"scenes/bad.json",
           R"({"objects": [{"components": [{"type": "SceneTestFollower", "id": "f", "mover": "f"}]}]})"}},
         "scenes/bad.json",
         "/objects/0/components/0/mover",
         "'f' is a SceneTestFollower, not a SceneTestMover"},
        {"ComponentIdForAnObject",
         {{"scenes/bad.json",
           R"({"objects": [{"components": [{"type": "SceneTestFollower", "id": "f", "target": "f"}]}]})"}},
         "scenes/bad.json",
         "/objects/0/components/0/target",
         "names a component"},
        {"MissingRequiredReference",
         {{"scenes/bad.json",
           R"({"objects": [{"components": [{"type": "SceneTestNeedsMover"}]}]})"}},
         "scenes/bad.json",
         "/objects/0/components/0",
         "missing required field 'mover'"},
        {"NullRequiredReference",
         {{"scenes/bad.json",
           R"({"objects": [{"components": [{"type": "SceneTestNeedsMover", "mover": null}]}]})"}},
         "scenes/bad.json",
         "/objects/0/components/0",
         "missing required field 'mover'"},
        {"DuplicateId",
         {{"scenes/bad.json", R"({"objects": [{"id": "a"}, {"children": [{"id": "a"}]}]})"}},
         "scenes/bad.json",
         "/objects/1/children/0/id",
         "duplicate id 'a' (first at /objects/0)"},
        {"DuplicateIdOfComponent",
         {{"scenes/bad.json",
           R"({"objects": [{"id": "a", "components": [{"type": "SceneTestMover", "id": "a"}]}]})"}},
         "scenes/bad.json",
         "/objects/0/components/0/id",
         "duplicate id 'a'"},
        {"KeptChild",
         {{"scenes/bad.json", R"({"objects": [{"children": [{"keepAcrossLoads": true}]}]})"}},
         "scenes/bad.json",
         "/objects/0/children/0/keepAcrossLoads",
         "only top-level objects"},
        {"TemplateNotFound",
         {{"scenes/bad.json", R"({"objects": [{"template": "templates/none.json"}]})"}},
         "scenes/bad.json",
         "/objects/0/template",
         "template not found: templates/none.json"},
        {"BadTemplate",
         {{"scenes/bad.json",
           R"({"objects": [{"template": "templates/t.json"}, {"template": "templates/t.json"}]})"},
          {"templates/t.json", R"({"objects": [{"components": [{"type": "Nope"}]}]})"}},
         "templates/t.json",
         "/objects/0/components/0/type",
         "unknown component type"},
        {"TemplateOfTwoObjects",
         {{"scenes/bad.json", R"({"objects": [{"template": "templates/t.json"}]})"},
          {"templates/t.json", R"({"objects": [{}, {}]})"}},
         "templates/t.json",
         "/objects",
         "exactly one top-level object"},
        {"TemplateWithSettings",
         {{"scenes/bad.json", R"({"objects": [{"template": "templates/t.json"}]})"},
          {"templates/t.json", R"({"settings": {}, "objects": [{}]})"}},
         "templates/t.json",
         "/settings",
         "a template has no settings"},
        {"TemplatePathLeavesContent",
         {{"scenes/bad.json", R"({"objects": [{"template": "../outside.json"}]})"}},
         "scenes/bad.json",
         "/objects/0/template",
         "leaves content/"},
        {"AbsoluteTemplatePath",
         {{"scenes/bad.json", R"({"objects": [{"template": "/etc/hostname"}]})"}},
         "scenes/bad.json",
         "/objects/0/template",
         "not absolute"},
        {"TemplateCycle",
         {{"scenes/bad.json", R"({"objects": [{"template": "templates/a.json"}]})"},
          {"templates/a.json",
           R"({"objects": [{"name": "A", "children": [{"template": "templates/b.json"}]}]})"},
          {"templates/b.json",
           R"({"objects": [{"name": "B", "children": [{"template": "templates/a.json"}]}]})"}},
         "templates/b.json",
         "/objects/0/children/0/template",
         "template cycle: templates/a.json -> templates/b.json -> templates/a.json"},
        {"TemplateOfItself",
         {{"scenes/bad.json", R"({"objects": [{"template": "templates/a.json"}]})"},
          {"templates/a.json",
           R"({"objects": [{"children": [{"template": "templates/a.json"}]}]})"}},
         "templates/a.json",
         "/objects/0/children/0/template",
         "template cycle"},
        {"TemplateNeedsAnIdTheSceneLacks",
         {{"scenes/bad.json",
           R"({"objects": [{"template": "templates/t.json"}, {"template": "templates/t.json"}]})"},
          {"templates/t.json",
           R"({"objects": [{"components": [{"type": "SceneTestFollower", "target": "hero"}]}]})"}},
         "scenes/bad.json",
         "/objects/0",
         "dangling reference in template templates/t.json (/objects/0/components/0/target)"},
        {"IdMissingInsideInstance",
         {{"scenes/bad.json", R"({"objects": [{"template": "templates/tree.json", "id": "t1"},
             {"components": [{"type": "SceneTestFollower", "target": "t1/nope"}]}]})"},
          {"templates/tree.json", kTree}},
         "scenes/bad.json",
         "/objects/1/components/0/target",
         "template instance 't1' has no id 'nope'"},
        {"BadTemplateRef",
         {{"scenes/bad.json",
           R"({"objects": [{"components": [{"type": "SceneTestFollower", "spawn": "templates/none.json"}]}]})"}},
         "scenes/bad.json",
         "/objects/0/components/0/spawn",
         "template not found"},
        {"SceneFileMissing", {}, "scenes/bad.json", "", "file not found"},
    };
}

// Joins the scene fixture with a parameter, so each row runs in a fixture of its own and leaves
// nothing behind for the next.
class SceneBadFileTest : public SceneTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SceneBadFileTest, FailsWholeWithOneProblemAndKeepsTheScene) {
    const BadFile& c = GetParam();
    // The scene that has to survive. Its id and its live mover are the evidence that the failed
    // load neither replaced nor destroyed anything.
    Write("scenes/good.json", R"({"objects": [{"name": "Keeper", "id": "keeper",
                                              "components": [{"type": "SceneTestMover"}]}]})");
    // A row may list several files or none at all; SceneFileMissing lists none, so the path it
    // loads does not exist. A row must not use the name scenes/good.json, or it would replace the
    // scene written above.
    for (const auto& [path, text] : c.files) Write(path, text);
    Load("scenes/good.json");
    // Both counts are taken after the good scene has loaded, so any later change can come only
    // from the bad one.
    const size_t objectsBefore = Rt()->Objects().LiveCount();
    const int awakesBefore = Seen().awakes;

    engine::Problems problems;
    EXPECT_FALSE(Scenes().LoadSceneFileNow("scenes/bad.json", problems));

    // Must stop the test on a mismatch, because front() on an empty list is undefined. The lambda
    // is called on the spot to list every problem, and gtest evaluates it only when the assertion
    // fails.
    ASSERT_EQ(problems.size(), 1u) << [&] {
        std::string all;
        for (const auto& p : problems) all += p.ToString() + "\n";
        return all;
    }();
    const engine::Problem& p = problems.front();
    EXPECT_EQ(p.file, c.file);
    if (!c.pointer.empty() && c.pointer[0] == '*') {
        EXPECT_EQ(p.pointer.rfind(c.pointer.substr(1), 0), 0u) << p.pointer;
    } else {
        EXPECT_EQ(p.pointer, c.pointer);
    }
    EXPECT_NE(p.reason.find(c.reason), std::string::npos) << p.reason;
    // The line names file, pointer and reason; the object named between them may vary.
    const std::string line = p.ToString();
    // An empty pointer means the whole file and is printed as (file), so a missing scene reads
    // "scenes/bad.json: (file)" followed by its reason.
    EXPECT_EQ(line.rfind(p.file + ": " + (p.pointer.empty() ? "(file)" : p.pointer), 0), 0u)
        << line;
    EXPECT_NE(line.find(": " + p.reason), std::string::npos) << line;

    // Nothing of the bad file exists, nothing woke, and the old scene is intact.
    EXPECT_NE(Active().FindById("keeper"), nullptr);
    EXPECT_EQ(Rt()->Objects().LiveCount(), objectsBefore);
    EXPECT_EQ(Seen().awakes, awakesBefore);
    // Compared with zero rather than with an earlier count, as nothing should have been destroyed
    // since the fixture was made.
    EXPECT_EQ(Seen().destroys, 0);
    // No expectation follows; the kept scene just has to run on for two frames after the refused
    // load.
    Rt().Frames(2);
}

// Each row is named after its first field instead of its index, so a single case can be picked
// with a gtest filter and keeps its name when rows are added above it.
INSTANTIATE_TEST_SUITE_P(Cases, SceneBadFileTest, ::testing::ValuesIn(BadFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the DeepChildren and TemplateChain rows: exactly at the limits a file must
// still load, so a limit that is off by one fails here or there.
TEST_F(SceneTest, NestingUpToTheLimitsLoads) {
    Write("scenes/deep.json", NestedChildren(engine::kMaxChildDepth));
    // TemplateChain writes its scene as scenes/bad.json, and at this length that file is valid.
    // This is why the loop below expects it to load.
    for (const auto& [path, text] : TemplateChain(engine::kMaxTemplateDepth)) Write(path, text);
    for (const char* scene : {"scenes/deep.json", "scenes/bad.json"}) {
        SCOPED_TRACE(scene);
        engine::Problems problems;
        // The message is guarded because a load that failed without listing a problem would
        // otherwise index an empty list.
        EXPECT_TRUE(Scenes().LoadSceneFileNow(scene, problems))
            << (problems.empty() ? "" : problems[0].ToString());
    }
}

TEST_F(SceneTest, EveryProblemOfAFileIsReportedInFileOrder) {
    // Five mistakes of different kinds: a name that is not text, a height that is not a number, a
    // fractional value for the integer steps, a repeated id and a dangling reference.
    Write("scenes/bad.json", R"({"objects": [
        {"name": 5, "components": [{"type": "SceneTestMover", "height": "x", "steps": 1.5}]},
        {"id": "a"}, {"id": "a"},
        {"components": [{"type": "SceneTestFollower", "target": "nobody"}]}]})");
    engine::Problems problems;
    EXPECT_FALSE(Scenes().LoadSceneFileNow("scenes/bad.json", problems));
    std::vector<std::string> pointers;
    for (const auto& p : problems) pointers.push_back(p.pointer);
    // Structure first, then values and references.
    EXPECT_EQ(pointers, (std::vector<std::string>{
                            "/objects/0/name", "/objects/2/id", "/objects/0/components/0/height",
                            "/objects/0/components/0/steps", "/objects/3/components/0/target"}));
    // The entry {"id": "a"} is fine by itself, yet it is not created either: a file with any
    // problem adds no objects.
    EXPECT_EQ(Active().ObjectCount(), 0u);
}

TEST_F(SceneTest, PathsThatLeaveContentAreRefused) {
    testing_support::TempDir outside;
    // The file outside really exists and is a well-formed template, so a refusal is due to where
    // it lies and not to its being absent or broken.
    std::ofstream(outside.Path() / "t.json") << kTree;
    std::filesystem::create_directories(ContentDir() / "templates");
    // Two links to tell apart: "out" leads out of the content folder and must be refused, while
    // "alias" leads to another place inside it and is allowed. The templates folder has to exist
    // before a link can be made in it.
    std::filesystem::create_directory_symlink(outside.Path(), ContentDir() / "templates" / "out");
    std::filesystem::create_directory_symlink(ContentDir() / "templates", ContentDir() / "alias");
    Write("templates/t.json", kTree);

    engine::Assets& assets = Scenes().GetAssets();
    struct Case {
        const char* path;
        bool ok;
    };
    // What counts is where a path ends up, not whether it contains dots. "templates/../../t.json"
    // goes down one and up two, so it leaves; "templates/x/../t.json" goes down two and up one, so
    // it stays, even though there is no folder x.
    for (const Case& c : {Case{"", false}, Case{"/etc/hostname", false}, Case{"../t.json", false},
                          Case{"templates/../../t.json", false},
                          Case{"templates/out/t.json", false}, Case{"templates/./t.json", true},
                          Case{"templates/x/../t.json", true}, Case{"alias/t.json", true}}) {
        std::string whyNot;
        EXPECT_EQ(assets.Resolve(c.path, whyNot).has_value(), c.ok) << c.path << ": " << whyNot;
        // The explanation is filled in exactly when the path is refused, so a caller can rely on
        // either result.
        EXPECT_EQ(whyNot.empty(), c.ok) << c.path;
    }

    // Through the loader too: the symbolic link is named in the problem.
    Write("scenes/a.json", R"({"objects": [{"template": "templates/out/t.json"}]})");
    engine::Problems problems;
    EXPECT_FALSE(Scenes().LoadSceneFileNow("scenes/a.json", problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].reason.find("symbolic link"), std::string::npos) << problems[0].reason;
    // The path of the scene itself is confined in the same way as the paths written in it. The
    // list still holds the earlier problem, so here only the return value is tested.
    EXPECT_FALSE(Scenes().LoadSceneFileNow("../scenes/a.json", problems));
}

// A typo gets the closest known name; a name like nothing known gets none.
TEST_F(SceneTest, UnknownTypesAndFieldsSuggestTheClosestName) {
    // The reason is compared whole, not by a part, so the cases without a suggestion also prove
    // that none was added.
    struct Case {
        const char* component;
        const char* reason;
    };
    // The near misses are a dropped letter, different case and two swapped letters. "Zzzzzzzz" and
    // "colour" are too far from every known name, and a guess there would only mislead.
    for (const Case& c :
         {Case{R"({"type": "SceneTestMovr"})",
               "unknown component type 'SceneTestMovr'; did you mean 'SceneTestMover'?"},
          Case{R"({"type": "scenetestmover"})",
               "unknown component type 'scenetestmover'; did you mean 'SceneTestMover'?"},
          Case{R"({"type": "Zzzzzzzz"})", "unknown component type 'Zzzzzzzz'"},
          Case{R"({"type": "SceneTestMover", "hieght": 1})",
               "unknown field 'hieght' of SceneTestMover; did you mean 'height'?"},
          Case{R"({"type": "SceneTestMover", "colour": 1})",
               "unknown field 'colour' of SceneTestMover"}}) {
        SCOPED_TRACE(c.component);
        // Every round reuses one path with new text, so the check has to read the file afresh each
        // time.
        Write("scenes/typo.json",
              std::string(R"({"objects": [{"components": [)") + c.component + "]}]}");
        engine::Problems problems = Scenes().CheckFile("scenes/typo.json");
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].reason, c.reason);
    }
}

// A designer's folder is searched first, then the shared (shipped) one; each
// folder keeps its own confinement.
TEST(AssetsSearchPath, OwnFolderFirstThenSharedEachConfined) {
    // Three separate real folders, so that each resolved path shows which one it came from and the
    // third stands for anywhere else on the disk.
    testing_support::TempDir own, shared, outside;
    // Creates missing parent folders first, since an ofstream does not. The text hardly matters,
    // as this test resolves paths and never loads the files.
    auto write = [](const std::filesystem::path& file) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "{}";
    };
    write(own.Path() / "templates/both.json");
    write(shared.Path() / "templates/both.json");
    write(shared.Path() / "templates/shared.json");
    write(outside.Path() / "t.json");
    // The link sits in the shared folder, which shows that being searched second does not loosen
    // the confinement.
    std::filesystem::create_directory_symlink(outside.Path(), shared.Path() / "templates/out");

    // The own folder is passed again among the shared ones on purpose; the search path must hold 2
    // entries, not 3.
    engine::Assets assets(own.Path(), {shared.Path(), own.Path()});
    EXPECT_EQ(assets.SearchPath().size(), 2u) << "the own folder is not searched twice";
    struct Case {
        const char* path;
        std::filesystem::path expected;  // empty: refused
    };
    // A file in both folders comes from the own one, and a file in just the shared folder is found
    // there. A name found nowhere is not refused: it resolves to its place in the own folder with
    // no explanation, so a missing file is left for the caller to notice.
    for (const Case& c :
         {Case{"templates/both.json", own.Path() / "templates/both.json"},
          Case{"templates/shared.json", shared.Path() / "templates/shared.json"},
          Case{"templates/x/../shared.json", shared.Path() / "templates/shared.json"},
          Case{"templates/nobody.json", own.Path() / "templates/nobody.json"},
          Case{"templates/out/t.json", {}}, Case{"../t.json", {}},
          Case{"templates/../../t.json", {}}}) {
        std::string whyNot;
        const auto file = assets.Resolve(c.path, whyNot);
        // A refused path has no value, so it is turned into an empty path that can be compared
        // with the empty expected one.
        EXPECT_EQ(file.value_or(std::filesystem::path{}), c.expected) << c.path << ": " << whyNot;
        EXPECT_EQ(whyNot.empty(), !c.expected.empty()) << c.path;
    }
}

// [SECTION] Checking files

TEST_F(SceneTest, CheckFindsEveryProblemAndChangesNothing) {
    // The list that CheckBuildList goes through. Scenes b and c share a bad template, and c has no
    // mistake of its own.
    Write("build.json", R"({"scenes": ["scenes/a.json", "scenes/b.json", "scenes/c.json"]})");
    Write("templates/bad.json", R"({"objects": [{"components": [{"type": "Nope"}]}]})");
    // The id hero is found nowhere in this template, which is an error only once a scene without
    // such an id uses it.
    Write("templates/needs_hero.json",
          R"({"objects": [{"components": [{"type": "SceneTestFollower", "target": "hero"}]}]})");
    Write("scenes/a.json", R"({"objects": [{"name": "A", "id": "a"}]})");
    Write("scenes/b.json", R"({"objects": [{"template": "templates/bad.json"},
        {"components": [{"type": "SceneTestFollower", "target": "ghost"}]}]})");
    Write("scenes/c.json", R"({"objects": [{"template": "templates/bad.json"}]})");
    Load("scenes/a.json");
    // Taken with scene a loaded, so that the checks below can be shown to leave a running scene as
    // it was.
    const size_t objectsBefore = Rt()->Objects().LiveCount();

    EXPECT_TRUE(Scenes().CheckFile("scenes/a.json").empty());
    // A lone template may leave ids to the scene that uses it.
    EXPECT_TRUE(Scenes().CheckFile("templates/needs_hero.json").empty());
    ASSERT_EQ(Scenes().CheckFile("templates/bad.json").size(), 1u);
    engine::Problems b = Scenes().CheckFile("scenes/b.json");
    // The mistake inside the template and the dangling reference in the scene are both found: a
    // broken template does not stop the check of the rest of the file.
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].file, "templates/bad.json");
    EXPECT_EQ(b[1].pointer, "/objects/1/components/0/target");

    // The whole list: a bad template used by two scenes is reported once.
    engine::Problems all = Scenes().CheckBuildList();
    // The two are the template's unknown type and scene b's ghost. Scene c adds nothing, because
    // its only problem is already listed.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].file, "templates/bad.json");
    EXPECT_EQ(all[1].file, "scenes/b.json");

    EXPECT_NE(Active().FindById("a"), nullptr);
    EXPECT_EQ(Rt()->Objects().LiveCount(), objectsBefore);
    // Scene a has no components, so any awake counted here would have come from a file that was
    // merely being checked.
    EXPECT_EQ(Seen().awakes, 0);
}

// A designer finds the entry by the object named beside the pointer: its id,
// else the names down from the top; a template's problem also names the entry
// that uses it, through every template in between.
TEST_F(SceneTest, ProblemsNameTheirObjectAndTheEntryThatUsesATemplate) {
    // Steps given as text is the innermost mistake. It is reached from the scene through row.json,
    // so its report has to name two users.
    Write(
        "templates/post.json",
        R"({"objects": [{"name": "Post", "components": [{"type": "SceneTestMover", "steps": "many"}]}]})");
    // Adds a mistake of its own and uses the post under a new name. The report is expected to show
    // that new name, "Post 2", for the entry and the template's own name, "Post", for the object
    // inside it.
    Write("templates/row.json", R"({"objects": [{"name": "Row", "children": [
        {"name": "Gate", "id": "g1", "components": [{"type": "SceneTestMover", "height": "x"}]},
        {"template": "templates/post.json", "name": "Post 2"}]}]})");
    // Object 0 has both a name and an id, and the report uses the id. The child s5 has no id, so
    // it is given by names from the top: Fence North/s5. The last two entries use the same
    // template to show that its mistakes are not listed again.
    Write("scenes/plot.json", R"({"settings": {"gravty": 1}, "objects": [
        {"name": "Bin", "id": "bin", "components": [{"type": "SceneTestMover", "height": "x"}]},
        {"name": "Fence North", "children": [{"name": "s5", "components": [{"type": "SceneTestMovr"}]}]},
        {"template": "templates/row.json", "name": "Fence South"},
        {"template": "templates/row.json", "name": "Fence East"}]})");
    const engine::Problems problems = Scenes().CheckFile("scenes/plot.json");
    std::vector<std::string> lines;
    for (const engine::Problem& p : problems) lines.push_back(p.ToString());
    auto has = [&](const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    // Each wanted text ends before or within the reason, so it fixes the place and the chain of
    // users but not the full wording. A chain reads outwards, from the file with the mistake to
    // the scene being checked.
    for (
        const std::string& wanted :
        {std::string(
             "scenes/plot.json: /settings/gravty: unknown setting"),  // in no object: nothing added
         std::string("scenes/plot.json: /objects/0/components/0/height (object 'bin'): "),
         std::string("scenes/plot.json: /objects/1/children/0/components/0/type (object 'Fence "
                     "North/s5'): "),
         // Used once per check: reported with its first user, through the template in between.
         std::string(
             "templates/row.json: /objects/0/children/0/components/0/height (object 'g1'), used by "
             "scenes/plot.json: /objects/2 (object 'Fence South'): "),
         std::string("templates/post.json: /objects/0/components/0/steps (object 'Post'), used by "
                     "templates/row.json: /objects/0/children/1 (object 'Row/Post 2'), used by "
                     "scenes/plot.json: /objects/2 (object 'Fence South'): ")}) {
        EXPECT_TRUE(has(wanted)) << wanted << "\nin:\n" << testing::PrintToString(lines);
    }
    // Three mistakes stand in the scene (the setting, the bin's height, the mistyped component)
    // and one in each of the two templates. A sixth would mean that Fence East had reported them
    // again.
    EXPECT_EQ(problems.size(), 5u) << testing::PrintToString(lines);
    EXPECT_FALSE(has("Fence East")) << "each template's problems are reported once";

    // A template named by a field is used by that field's component.
    Write("scenes/spawn.json", R"({"objects": [
        {"name": "Spawner", "components": [{"type": "SceneTestFollower", "spawn": "templates/post.json"}]}]})");
    const engine::Problems spawn = Scenes().CheckFile("scenes/spawn.json");
    ASSERT_EQ(spawn.size(), 1u);
    // One step only: the scene's field uses the template directly, with no other template in
    // between.
    EXPECT_EQ(spawn[0].usedBy.size(), 1u);
    // The pointer ends in /spawn, the field itself, whereas an entry that uses a template is given
    // by its own pointer, such as /objects/2.
    EXPECT_NE(
        spawn[0].ToString().find(
            ", used by scenes/spawn.json: /objects/0/components/0/spawn (object 'Spawner'): "),
        std::string::npos)
        << spawn[0].ToString();
}

}  // namespace
}  // namespace scene_test
