// What `tidyrow check` says of a carrying scene a designer got wrong: each
// fault names its file and JSON pointer, and a scene that has one does not load.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/scene_manager.h"
#include "support/test_runtime.h"

namespace {

using testing_support::TempDir;
using testing_support::TestOptions;
using testing_support::TestRuntime;

// Writes small scene files into a temporary content folder and compares the problems the checker
// reports with the expected ones. Each BadCase holds the text of one scene object together with
// the pointer and the part of the reason its fault must produce. The first test wraps that text
// into a whole scene, checks it, and then confirms that loading the same file is refused. The
// second test is the counterpart, a correct placeholder that must give no problem at all.
struct BadCase {
    const char* name;
    const char* objects;  // the scene's objects
    const char* pointer;
    const char* reason;  // a part of the message
};

TEST(CarrySceneCheck, EachFaultIsNamedWithItsPointer) {
    // Indices in a pointer start at 0, so /objects/0/components/1 is the second component of the
    // first object. A bad value is reported at its own field, while a missing trigger is reported
    // at the placeholder that needs it, not at the collider.
    const BadCase cases[] = {
        {"unknown kind",
         R"({"components": [{"type": "BoxCollider", "isTrigger": true},
                            {"type": "SinglePlaceHolder", "kind": "Furniture"}]})",
         "/objects/0/components/1/kind", "expected one of: Any, Trash"},
        {"negative price",
         R"({"components": [{"type": "CollectableTrash", "sellPrice": -5, "defaultView": "a", "pickUpView": "a"}],
             "children": [{"name": "A", "id": "a"}]})",
         "/objects/0/components/0/sellPrice", "must be 0 or more"},
        {"negative capacity",
         R"({"components": [{"type": "Inventory", "inventoryCapacity": -1, "_cameraFollow": null,
                             "animator": null}]})",
         "/objects/0/components/0/inventoryCapacity", "must be 0 or more"},
        {"placeholder without a trigger",
         R"({"components": [{"type": "BoxCollider"}, {"type": "SinglePlaceHolder", "kind": "Any"}]})",
         "/objects/0/components/1", "trigger volume"},
        {"placeholder whose trigger is switched off",
         R"({"components": [{"type": "SphereCollider", "isTrigger": true, "enabled": false},
                            {"type": "SinglePlaceHolder", "kind": "Any"}]})",
         "/objects/0/components/1", "trigger volume"},
        {"negative price of an upgrade",
         R"({"components": [{"type": "UpgradeMain", "upgradeStepPrice": -30}]})",
         "/objects/0/components/0/upgradeStepPrice", "must be 0 or more"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the runtime, so it is destroyed after it and the folder exists for as
        // long as the runtime may read from it.
        TempDir content;
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the runtime is created.
        std::ofstream(content.Path() / "bad.json") << R"({"objects": [)" << c.objects << "]}";
        std::ofstream(content.Path() / "build.json") << R"({"scenes": ["bad.json"]})";
        auto options = TestOptions({});
        options.contentDir = content.Path();
        TestRuntime rt(options);
        const engine::Problems problems = rt->Scenes().CheckFile("bad.json");
        bool found = false;
        // One match is enough, and a case may raise other problems as well. File and pointer must
        // be equal, while the reason only has to contain the expected words.
        for (const auto& p : problems)
            found = found || (p.file == "bad.json" && p.pointer == c.pointer &&
                              p.reason.find(c.reason) != std::string::npos);
        std::string all;
        for (const auto& p : problems) all += p.ToString() + "\n";
        EXPECT_TRUE(found) << all;
        // A fresh list, so that the load is judged on its own and not on what the check has
        // already found.
        engine::Problems loadProblems;
        EXPECT_FALSE(rt->Scenes().LoadSceneFileNow("bad.json", loadProblems));
    }
}

TEST(CarrySceneCheck, APlaceholderWithItsTriggerPasses) {
    TempDir content;
    // The placeholder is the same as in the failing cases; here its box is an enabled trigger.
    std::ofstream(content.Path() / "good.json") << R"({"objects": [{"components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
        {"type": "SinglePlaceHolder", "kind": "Any"}]}]})";
    auto options = TestOptions({});
    options.contentDir = content.Path();
    TestRuntime rt(options);
    const engine::Problems problems = rt->Scenes().CheckFile("good.json");
    std::string all;
    for (const auto& p : problems) all += p.ToString() + "\n";
    // Stricter than the test above: the list must be empty, not merely free of one particular
    // fault.
    EXPECT_TRUE(problems.empty()) << all;
}

}  // namespace
