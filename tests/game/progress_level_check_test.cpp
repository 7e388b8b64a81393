// What `tidyrow check` says of a level whose pieces do not add up, one small
// level per fault: the file, the JSON pointer of the entry to fix, and why. A
// fault in one component's fields keeps the scene from loading; a fault across
// objects is check's alone, and the level still loads and plays on with it.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/scene_manager.h"
#include "support/test_runtime.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::TestOptions;
using testing_support::TestRuntime;

// A level that adds up: a zone of a grass spot and a decoration spot with its
// panel, a decoration list for the spot, a spawner and the stage scenery.
const std::vector<std::string> kLevel = {
    R"({"name": "Panel", "id": "panel", "components": [{"type": "ObserverViewContainer",
        "propsIconsSo": "data/icons.json", "parent": "panel", "observerView": "templates/view.json"}]})",
    R"({"name": "Zone", "components": [{"type": "CollectablesObserver", "observerViewContainer": "panel",
        "zonePlaceHolders": ["spot", "gnomeSpot"]}]})",
    R"({"name": "Spot", "id": "spot", "components": [{"type": "BoxCollider", "isTrigger": true},
        {"type": "SinglePlaceHolder", "kind": "PropsGrass"}]})",
    R"({"name": "Gnome Spot", "id": "gnomeSpot", "components": [{"type": "BoxCollider", "isTrigger": true},
        {"type": "SinglePlaceHolder", "kind": "PropsDecoration", "index": 1}]})",
    R"({"name": "Decorations", "components": [{"type": "DecorPropsList",
        "decorObjectsList": [{"decorObj": "templates/gnome.json", "index": 1}]}]})",
    R"({"name": "Spawner", "id": "spawner", "components": [{"type": "PropsSpawner",
        "propsTemplate": "templates/grass.json", "spawnPoints": ["point"], "spawnTime": 2}],
        "children": [{"name": "Point", "id": "point"}]})",
    R"({"name": "Environment", "components": [{"type": "LevelEnvironment", "stage3Spawner": "spawner"}]})",
};

// Missing parent folders are made first, because an ofstream does not create them and would write
// nothing. The stream is a temporary, so the text is flushed and the file closed when the
// statement ends, before a check can read it. Writing to a path a second time replaces what it
// held.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Builds a whole content folder around the given level entries: the images, tables and templates
// they name, then the level and its build list. The order of the entries is kept, so the entry at
// position 5 is the one a problem calls /objects/5.
void WriteContent(const fs::path& dir, const std::vector<std::string>& objects) {
    const fs::path shipped = TIDYROW_CONTENT_DIR;
    fs::create_directories(dir / "ui");
    // The copy drops the icons subfolder, so the tables below must say ui/grass.png. copy_file
    // throws if the target already exists, so this needs a fresh folder on every call.
    fs::copy_file(shipped / "ui/icons/grass.png", dir / "ui/grass.png");
    fs::create_directories(dir / "textures");
    // Used by the dirt patch fault alone, through its dirtTexture2D, but written for every level.
    fs::copy_file(shipped / "textures/dirt.png", dir / "textures/dirt.png");
    // Just the two kinds that kLevel's spots use. The fault with PropsType2 counts on that kind
    // having no icon, so adding one here would leave that case with nothing to find.
    Write(dir / "data/icons.json", R"({"type": "PropsIconsSO", "iconsByTypes": [
        {"_type": "PropsGrass", "icon": "ui/grass.png"}, {"_type": "PropsDecoration", "icon": "ui/grass.png"}]})");
    // The view that kLevel's panel names as its observerView. Its icon and counterText fields
    // refer to the ids of the two children, so a field and its id have to change together.
    Write(dir / "templates/view.json", R"({"objects": [{"name": "View",
        "components": [{"type": "UiRect"}, {"type": "ObserverView", "icon": "icon", "counterText": "text"}],
        "children": [{"name": "Icon", "id": "icon", "components": [{"type": "UiRect"}, {"type": "Image"}]},
                     {"name": "Text", "id": "text", "components": [{"type": "UiRect"}, {"type": "Text"}]}]}]})");
    Write(dir / "templates/grass.json", R"({"objects": [{"name": "Grass", "components": [
        {"type": "SphereCollider", "isTrigger": true}, {"type": "CollectableProps", "collectableType": "PropsGrass"}]}]})");
    // The decoration that kLevel's list offers at index 1, the index its gnome spot asks for.
    Write(
        dir / "templates/gnome.json",
        R"({"objects": [{"name": "Gnome", "components": [{"type": "CollectableOnHandScale"}]}]})");
    std::string list;
    // The separator goes before every entry but the first, since JSON allows no comma after the
    // last one: entries a and b become a, a comma, a line break, b. No entries at all gives an
    // empty array.
    for (const std::string& o : objects) list += (list.empty() ? "" : ",\n") + o;
    Write(dir / "level.json", R"({"objects": [)" + list + "]}");
    Write(dir / "build.json", R"({"scenes": ["level.json"]})");
}

// Puts each problem on its own line for a failure message. The assertions stream it only when they
// fail, so a passing run never builds the text.
std::string All(const engine::Problems& problems) {
    std::string all;
    for (const auto& p : problems) all += p.ToString() + "\n";
    return all;
}

// One row of the fault table: a change to kLevel, the problem that check must report for it, and
// whether the level still loads.
struct LevelFault {
    const char* name;
    int replaces;  // the entry of kLevel it replaces, or -1 to add one
    const char* object;
    const char* pointer;  // where check points
    const char* reason;   // a part of the message
    bool loads;           // a fault across objects: the level still loads
};

TEST(LevelSceneCheck, EachFaultIsNamedWithItsEntry) {
    // An added entry lands at /objects/7, as kLevel fills 0 to 6. The pointer need not name the
    // replaced entry: giving the spot at 2 a kind without an icon is reported at the zone,
    // /objects/1, which does the counting.
    const LevelFault faults[] = {
        {"a prop spot that no zone lists", -1,
         R"({"name": "Stray", "components": [{"type": "BoxCollider", "isTrigger": true},
             {"type": "SinglePlaceHolder", "kind": "PropsGrass"}]})",
         "/objects/7/components/1", "'Stray' of kind PropsGrass is in no zone", true},
        {"a zone counting a kind its icon table lacks", 2,
         R"({"name": "Spot", "id": "spot", "components": [{"type": "BoxCollider", "isTrigger": true},
             {"type": "SinglePlaceHolder", "kind": "PropsType2"}]})",
         "/objects/1/components/0/zonePlaceHolders", "data/icons.json has no icon for PropsType2",
         true},
        {"stage scenery without a stage-3 spawner", 6,
         R"({"components": [{"type": "LevelEnvironment"}]})",
         "/objects/6/components/0/stage3Spawner", "needs a stage3Spawner", true},
        {"a stage-3 spawner that spawns nothing", 6,
         R"({"components": [{"type": "LevelEnvironment", "stage3Spawner": "spot"}]})",
         "/objects/6/components/0/stage3Spawner", "'Spot' has no PropsSpawner", true},
        {"a level's progress without stage scenery", 6,
         R"({"name": "Progress", "components": [{"type": "LevelProgress", "trashProgressSlider": "bar",
             "progressText": "label", "doneImage": "done"}],
             "children": [{"name": "Bar", "id": "bar", "components": [{"type": "UiRect"}, {"type": "ProgressBar"}]},
                          {"name": "Label", "id": "label", "components": [{"type": "UiRect"}, {"type": "Text"}]},
                          {"name": "Done", "id": "done", "components": [{"type": "UiRect"}, {"type": "Image"}]}]})",
         "/objects/6/components/0", "needs a LevelEnvironment with a stage3Spawner", true},
        {"a decoration list shorter than its spots", 4,
         R"({"name": "Decorations", "components": [{"type": "DecorPropsList", "decorObjectsList": []}]})",
         "/objects/4/components/0/decorObjectsList", "hold 0 decoration(s) for 1 decoration spots",
         true},
        {"a decoration spot whose decoration no list holds", 3,
         R"({"name": "Gnome Spot", "id": "gnomeSpot", "components": [{"type": "BoxCollider", "isTrigger": true},
             {"type": "SinglePlaceHolder", "kind": "PropsDecoration", "index": 2}]})",
         "/objects/3/components/1", "takes index 2, and no decoration list holds", true},
        {"a pile without a count", 2,
         R"({"name": "Spot", "id": "spot", "components": [{"type": "BoxCollider", "isTrigger": true},
             {"type": "ParticleBurst", "id": "burst"},
             {"type": "MultiplePlaceHolder", "kind": "PropsGrass", "_particleSystem": "burst", "observer": "look",
              "placeViewGO": "look"}], "children": [{"name": "Look", "id": "look"}]})",
         "/objects/2/components/2", "missing required field 'resourcesNecessaryNumber'", false},
        {"a dirt patch without a count", 2,
         R"({"name": "Spot", "id": "spot", "components": [{"type": "BoxCollider", "isTrigger": true},
             {"type": "ParticleBurst", "id": "burst"}, {"type": "MeshRenderer", "id": "ground"},
             {"type": "DirtPlaceHolder", "kind": "PropsGrass", "_particleSystem": "burst", "observer": "look",
              "placePoint": "look", "meshRenderer": "ground", "dirtTexture2D": "textures/dirt.png"}],
             "children": [{"name": "Look", "id": "look"}]})",
         "/objects/2/components/3", "missing required field 'resourcesNecessaryNumber'", false},
        {"a zone without a panel", 1,
         R"({"name": "Zone", "components": [{"type": "CollectablesObserver", "zonePlaceHolders": ["spot", "gnomeSpot"]}]})",
         "/objects/1/components/0", "missing required field 'observerViewContainer'", false},
        {"a spawn time of 0", 5,
         R"({"name": "Spawner", "id": "spawner", "components": [{"type": "PropsSpawner",
             "propsTemplate": "templates/grass.json", "spawnPoints": ["point"], "spawnTime": 0}],
             "children": [{"name": "Point", "id": "point"}]})",
         "/objects/5/components/0/spawnTime", "must be above 0", false},
        {"a spawn time below 0", 5,
         R"({"name": "Spawner", "id": "spawner", "components": [{"type": "PropsSpawner",
             "propsTemplate": "templates/grass.json", "spawnPoints": ["point"], "spawnTime": -1.5}],
             "children": [{"name": "Point", "id": "point"}]})",
         "/objects/5/components/0/spawnTime", "must be above 0", false},
    };
    for (const LevelFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // A copy for each row, so one fault never carries over into the next and the rest of the
        // level still adds up.
        std::vector<std::string> objects = kLevel;
        // The -1 has to be handled before the cast below, which would turn it into a huge index.
        if (fault.replaces < 0)
            objects.push_back(fault.object);
        else
            objects[static_cast<size_t>(fault.replaces)] = fault.object;
        // Declared before the runtime and so destroyed after it: the folder object outlives the
        // runtime that reads from it.
        TempDir content;
        WriteContent(content.Path(), objects);
        auto options = TestOptions({});
        // Set before the runtime is constructed, since the options are handed to its constructor.
        options.contentDir = content.Path();
        TestRuntime rt(options);
        const engine::Problems problems = rt->Scenes().CheckFile("level.json");
        // File, pointer and reason must all match on the same problem. The reason is matched as a
        // part of the message, so the wording around it may change. Other problems beside the
        // expected one do not fail the row.
        bool found = false;
        for (const auto& p : problems)
            found = found || (p.file == "level.json" && p.pointer == fault.pointer &&
                              p.reason.find(fault.reason) != std::string::npos);
        EXPECT_TRUE(found) << All(problems);
        // A list of its own, so a failure here shows what the loader said and not what check said.
        engine::Problems loadProblems;
        // Compared in both directions: a field fault that lets the level load fails the row, just
        // as a cross-object fault that stops it does.
        EXPECT_EQ(rt->Scenes().LoadSceneFileNow("level.json", loadProblems), fault.loads)
            << All(loadProblems);
        // Rows that do not load have no level to play, so they end here.
        if (fault.loads)
            rt.Frames(90);  // and plays on: the faults above are logged where they bite
    }
}

// The baseline for the fault table. The rows there only look for their own problem, so this test
// is what shows that kLevel brings none of its own.
TEST(LevelSceneCheck, ALevelThatAddsUpPasses) {
    TempDir content;
    WriteContent(content.Path(), kLevel);
    auto options = TestOptions({});
    options.contentDir = content.Path();
    TestRuntime rt(options);
    const engine::Problems problems = rt->Scenes().CheckFile("level.json");
    EXPECT_TRUE(problems.empty()) << All(problems);
}

TEST(LevelSceneCheck, AFaultInsideATemplateCopyPointsAtTheCopysEntry) {
    // The spot sits in a copy: the copy's entry in the level is what to change.
    std::vector<std::string> objects = kLevel;
    // Entry 7 again, but in the level it holds just a template and a name; the spot that no zone
    // lists is inside the template.
    objects.push_back(R"({"template": "templates/spot.json", "name": "Copied Stray"})");
    TempDir content;
    WriteContent(content.Path(), objects);
    // Written after the common content and before the check that reads it. The spot is a child of
    // the template's root object, so it has no entry of its own in level.json.
    Write(content.Path() / "templates/spot.json", R"({"objects": [{"name": "Holder", "children": [
        {"name": "Stray", "components": [{"type": "BoxCollider", "isTrigger": true},
                                          {"type": "SinglePlaceHolder", "kind": "PropsGrass"}]}]}]})");
    auto options = TestOptions({});
    options.contentDir = content.Path();
    TestRuntime rt(options);
    const engine::Problems problems = rt->Scenes().CheckFile("level.json");
    // Stops the test here on any other count, as the lines below index the first problem. Exactly
    // one also means the fault is not reported a second time against the template's file.
    ASSERT_EQ(problems.size(), 1u) << All(problems);
    EXPECT_EQ(problems[0].file, "level.json");
    // The pointer ends at the entry, without the /components/1 that the same fault gets when the
    // spot is written straight into the level.
    EXPECT_EQ(problems[0].pointer, "/objects/7");
    EXPECT_NE(problems[0].reason.find("is in no zone"), std::string::npos) << problems[0].reason;
}

}  // namespace
