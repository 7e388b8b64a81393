// The scene dump at the end of a headless run: what QA reads of each object.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/scene_dump.h"
#include "engine/core/fields.h"
#include "engine/core/scene.h"
#include "engine/ui/widgets.h"
#include "scene_test_fixtures.h"
#include "support/test_runtime.h"

namespace {

using Json = nlohmann::ordered_json;

// Builds small scenes, dumps them with app::DumpScenes and checks the JSON that comes out, both as
// a value and as the text made by app::DumpText. Objects nest under their parents with world
// poses, and each component lists its type and fields. Active and kept scenes have separate object
// lists, and references between objects are written as ids or, failing that, as paths.
TEST(SceneDump, ObjectsNestWithWorldPosesFlagsAndWidgets) {
    testing_support::TestRuntime runtime;
    engine::Scene& scene = runtime.Scene();
    engine::SceneObject& hud = scene.CreateObject("Hud");
    hud.SetId("Hud");
    hud.GetTransform().SetLocalPosition({1, 2, 3});
    hud.GetTransform().SetLocalScale({2, 2, 2});
    hud.GetTransform().SetLocalEulerAngles({0, 90, 0});
    engine::SceneObject& label = scene.CreateObject("Money", &hud);
    label.GetTransform().SetLocalPosition({1, 0, 0});
    label.AddComponent<engine::Text>();
    auto& bar = label.AddComponent<engine::ProgressBar>();
    bar.SetMaxValue(10.0f);
    bar.SetValue(2.5f);
    auto& button = label.AddComponent<engine::Button>();
    button.interactable = false;
    auto& image = label.AddComponent<engine::Image>();
    image.SetEnabled(false);
    // Switched off itself, so both of its active flags are false in the dump; an inactive object
    // is still listed.
    engine::SceneObject& hidden = scene.CreateObject("Hidden", &label, /*activeSelf=*/false);
    (void)hidden;
    runtime.Frames(2);

    const Json dump = app::DumpScenes(*runtime);
    EXPECT_EQ(dump["frame"], 2);
    // Only the root object is in the top list; the label and the hidden object are reached through
    // "children".
    ASSERT_EQ(dump["activeScene"]["objects"].size(), 1u);
    const Json& hudJson = dump["activeScene"]["objects"][0];
    EXPECT_EQ(hudJson["id"], "Hud");
    EXPECT_EQ(hudJson["name"], "Hud");
    EXPECT_EQ(hudJson["position"], Json::parse("[1.0, 2.0, 3.0]"));
    EXPECT_EQ(hudJson["rotation"], Json::parse("[0.0, 90.0, 0.0]"));
    EXPECT_EQ(hudJson["scale"], Json::parse("[2.0, 2.0, 2.0]"));

    const Json& labelJson = hudJson["children"][0];
    // An object without an id keeps the field as an empty string.
    EXPECT_EQ(labelJson["id"], "");
    // One unit along the parent's x, turned 90° about y and scaled by 2: world
    // x-axis of the parent points along -z.
    EXPECT_EQ(labelJson["position"], Json::parse("[1.0, 2.0, 1.0]"));
    // The label's own scale was never set, so this is the parent's factor of 2 carried into world
    // space.
    EXPECT_EQ(labelJson["scale"], Json::parse("[2.0, 2.0, 2.0]"));
    const Json& components = labelJson["components"];
    // Components appear in the order they were added, which the indices below rely on.
    ASSERT_EQ(components.size(), 4u);
    EXPECT_EQ(components[0]["type"], "Text");
    EXPECT_EQ(components[0]["text"], "");
    EXPECT_EQ(components[1]["type"], "ProgressBar");
    EXPECT_EQ(components[1]["value"], 2.5);
    EXPECT_EQ(components[1]["minValue"], 0.0);
    EXPECT_EQ(components[1]["maxValue"], 10.0);
    EXPECT_EQ(components[2]["type"], "Button");
    EXPECT_EQ(components[2]["enabled"], true);
    EXPECT_EQ(components[2]["interactable"], false);
    EXPECT_EQ(components[3]["type"], "Image");
    // A disabled component stays in the list and is marked by its flag. The button above is the
    // opposite case: enabled but not interactable.
    EXPECT_EQ(components[3]["enabled"], false);

    const Json& hiddenJson = labelJson["children"][0];
    EXPECT_EQ(hiddenJson["activeSelf"], false);
    EXPECT_EQ(hiddenJson["activeInHierarchy"], false);
    EXPECT_TRUE(hiddenJson["children"].empty());

    // The file form reads back as the same JSON, with a pose on one line.
    const std::string text = app::DumpText(dump);
    EXPECT_EQ(Json::parse(text), dump);
    // Plain indented JSON output would put each number on its own line, so this checks the text's
    // layout, which the comparison of parsed values can't see.
    EXPECT_NE(text.find("\"position\": [1.0, 2.0, 3.0]"), std::string::npos) << text;
}

TEST(SceneDump, TextThatIsNotUtf8DoesNotLoseTheDump) {
    testing_support::TestRuntime runtime;
    engine::SceneObject& label = runtime.Scene().CreateObject("Label");
    // The byte \xe9 followed by a space is not valid UTF-8, and the JSON library throws on such a
    // string by default when writing it. The space also ends the hex escape.
    label.AddComponent<engine::Text>().SetText("caf\xe9 \"quoted\"");
    const std::string text = app::DumpText(app::DumpScenes(*runtime));
    const Json back = Json::parse(text);
    const std::string read = back["activeScene"]["objects"][0]["components"][0]["text"];
    // Only the text before and after the bad byte is checked, which leaves open what is written in
    // its place.
    EXPECT_EQ(read.substr(0, 3), "caf");
    EXPECT_NE(read.find("\"quoted\""), std::string::npos);
}

// `tidyrow types` is the reference of the dump: every registered type, made as
// its constructor leaves it, shows exactly the fields and states that `types`
// lists for it, in the same order, and every record field can be written.
TEST(SceneDump, ShowsEveryFieldTypesListsForEveryRegisteredType) {
    std::ostringstream typesText;
    app::RunTypes(typesText);
    std::map<std::string, std::vector<std::string>> listed;
    std::string current;
    std::istringstream lines(typesText.str());
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  ")) {
            current = line;
            continue;
        }
        const size_t colon = line.find(": ");
        const std::string name = line.substr(2, colon == std::string::npos ? 0 : colon - 2);
        if (!name.empty() && name.find(' ') == std::string::npos) listed[current].push_back(name);
    }

    testing_support::TestRuntime runtime;
    const engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    ASSERT_GT(registry.Names().size(), 50u);
    for (const std::string& type : registry.Names()) {
        SCOPED_TRACE(type);
        // Switched off, so nothing wakes: the dump reads the component as made.
        engine::SceneObject& object = runtime.Scene().CreateObject(type, nullptr, false);
        object.AddComponentPtr(registry.Find(type)->create());
        const Json component = app::DumpObject(object)["components"][0];
        std::vector<std::string> dumped;
        for (const auto& [key, value] : component.items())
            if (key != "type" && key != "enabled") dumped.push_back(key);
        EXPECT_EQ(component["type"], type);
        EXPECT_EQ(dumped, listed[type]);
    }
    for (const engine::RecordInfo* record : engine::RecordRegistry::Global().All())
        for (const engine::FieldInfo& field : record->fields)
            EXPECT_TRUE(field.CanWrite()) << record->name << "." << field.name;
}

TEST(SceneDump, KeptAliveObjectsAreDumpedApart) {
    testing_support::TestRuntime runtime;
    engine::SceneObject& music = runtime.Scene().CreateObject("Music");
    // The object was created in the active scene, and this call moves it to the kept one, so it
    // must be missing from the first list as well as present in the second.
    runtime->KeepAcrossLoads(music);
    runtime.Scene().CreateObject("Ground");
    const Json dump = app::DumpScenes(*runtime);
    ASSERT_EQ(dump["activeScene"]["objects"].size(), 1u);
    EXPECT_EQ(dump["activeScene"]["objects"][0]["name"], "Ground");
    ASSERT_EQ(dump["keptScene"]["objects"].size(), 1u);
    EXPECT_EQ(dump["keptScene"]["objects"][0]["name"], "Music");
}

}  // namespace

namespace scene_test {
namespace {

// Every field the registry describes, under its `tidyrow types` name; references as ids.
TEST_F(SceneTest, DumpListsEveryFieldAsTypesNamesIt) {
    Write("templates/t.json", R"({"objects": [{"name": "T"}]})");
    // A reference to an object without an id is written as the path of names.
    Write("scenes/a.json", R"({"objects": [
        {"name": "Hero", "id": "hero", "components": [
          {"type": "SceneTestMover", "id": "legs", "height": 1.23456, "gait": "Run", "tint": "#ff8000"}]},
        {"name": "Group", "children": [{"name": "Nameless", "id": "n"}]},
        {"name": "Eye", "components": [
          {"type": "SceneTestFollower", "target": "hero", "anchor": "hero", "mover": "hero",
           "waypoints": ["hero", "n"], "spawn": "templates/t.json"}]}]})");
    Load("scenes/a.json");
    Active().FindById("n")->SetId("");

    const nlohmann::ordered_json dump = app::DumpScenes(*Rt());
    const auto& objects = dump["activeScene"]["objects"];
    const auto& mover = objects[0]["components"][0];
    EXPECT_EQ(mover["type"], "SceneTestMover");
    EXPECT_EQ(mover["id"], "legs");
    EXPECT_EQ(mover["height"], 1.2346);
    EXPECT_EQ(mover["steps"], 3);  // the constructor's default is shown too
    EXPECT_EQ(mover["gait"], "Run");
    EXPECT_EQ(mover["label"], "mover");
    EXPECT_EQ(mover["offset"], nlohmann::ordered_json::parse("[1.0, 2.0, 3.0]"));
    EXPECT_EQ(mover["tint"], nlohmann::ordered_json::parse("[1.0, 0.502, 0.0, 1.0]"));

    const auto& follower = objects[2]["components"][0];
    EXPECT_EQ(follower["target"], "hero");
    EXPECT_EQ(follower["anchor"], "hero");
    EXPECT_EQ(follower["mover"], "legs");  // a component with an id is named by it
    EXPECT_EQ(follower["waypoints"],
              nlohmann::ordered_json::parse(R"(["hero", {"path": "Group/Nameless"}])"));
    EXPECT_EQ(follower["spawn"], "templates/t.json");
}

}  // namespace
}  // namespace scene_test
