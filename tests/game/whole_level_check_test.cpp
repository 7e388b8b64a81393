// What `tidyrow check` says of levels that cannot be finished, each a copy of
// the complete small level the scene-file docs end with, broken one way; that
// level itself, kept in tests/fixtures/one_level/ and on the page alike; and
// the one log line a level that cannot be finished writes when it starts.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/fields.h"
#include "engine/scene/scene_manager.h"
#include "game/foundation/game.h"
#include "game/foundation/game_wallet.h"
#include "support/test_runtime.h"

namespace {

namespace fs = std::filesystem;
using engine::Json;
using testing_support::TempDir;
using testing_support::TestOptions;
using testing_support::TestRuntime;

// Checks a small complete level by breaking copies of it. WholeLevel parses the fixture folder
// into JSON, a test changes that JSON, and Open writes it to a temporary folder and starts a
// runtime there. The scene manager then checks one file or the whole build list, or loads the
// level and runs it, and the problems or error lines are compared with the expected ones. Changes
// have to come before Open, since it writes the JSON as it stands. Many cases name objects by
// their index, so the order of objects in the fixture's scene matters.
const fs::path kLevelDir = fs::path(TIDYROW_TEST_FIXTURES) / "one_level";

// Binary mode keeps the bytes as they are, so the comparison with the docs is exact. A file that
// cannot be opened gives an empty string and not an error.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Missing parent folders are made first, as an ofstream does not create them. The temporary stream
// closes at the end of its statement, so the text is on file before anything reads it.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The files the docs' last section shows: each "`path`:" line and the block after it.
std::map<std::string, std::string> LevelOfTheDocs() {
    std::istringstream page(Read(fs::path(TIDYROW_DOCS_DIR) / "scene-files.md"));
    std::map<std::string, std::string> files;
    std::string line, path;
    bool inSection = false, inBlock = false;
    while (std::getline(page, line)) {
        // A heading of the second level opens the section or closes it. "### " does not match, as
        // its third character is not a space, so smaller headings inside the section change
        // nothing.
        if (line.rfind("## ", 0) == 0) inSection = line == "## A complete small level";
        if (!inSection) continue;
        if (inBlock) {
            if (line == "```") {
                inBlock = false;
                // Forgetting the path here means a later block without a path line of its own is
                // skipped and not added to this file.
                path.clear();
            } else {
                // getline drops the newline, so it is put back. A file in the folder therefore has
                // to end with a newline to equal its block.
                files[path] += line + "\n";
            }
        } else if (line.size() > 3 && line.front() == '`' && line.substr(line.size() - 2) == "`:") {
            // Drops the leading backtick and the closing backtick with its colon: a line of 13
            // characters holding build.json gives substr(1, 10), the bare path.
            path = line.substr(1, line.size() - 3);
        } else if (!path.empty() && line == "```json") {
            inBlock = true;
        }
    }
    return files;
}

TEST(OneLevelOfTheDocs, ThePageAndTheFolderHoldTheSameLevel) {
    const std::map<std::string, std::string> page = LevelOfTheDocs();
    // Asserted before the loop, because a renamed heading would give an empty map and the loop
    // would then compare nothing.
    ASSERT_EQ(page.size(), 2u);
    for (const auto& [path, text] : page) {
        SCOPED_TRACE(path);
        EXPECT_EQ(text, Read(kLevelDir / path));
    }
}

// A copy of the one-level folder, the shipped content behind it as behind a designer's.
class WholeLevel {
public:
    WholeLevel() {
        _scene = engine::Json::parse(Read(kLevelDir / "scenes/meadow.json"));
        _build = engine::Json::parse(Read(kLevelDir / "build.json"));
    }
    Json& Scene() { return _scene; }
    Json& Objects() { return _scene["objects"]; }
    Json& Build() { return _build; }
    // Looks through the top level of the scene and not through children, which the cases reach by
    // index. The reference points into the array, so it should not be kept across an Erase or a
    // push_back. A missing id throws, so a case cannot quietly change nothing.
    Json& Object(const std::string& id) {
        for (Json& o : Objects())
            if (o.value("id", "") == id) return o;
        throw std::runtime_error("no object " + id);
    }
    // Removes the first object with this id and returns at once, since erasing invalidates the
    // iterator. Objects after it move down by one index, which matters for the pointers a case
    // expects. An unknown id is ignored here, unlike in Object.
    void Erase(const std::string& id) {
        for (auto it = Objects().begin(); it != Objects().end(); ++it)
            if (it->value("id", "") == id) {
                Objects().erase(it);
                return;
            }
    }
    // Writes the folder and a runtime reading it.
    TestRuntime& Open(const std::vector<std::string>& moreScenes = {}) {
        Write(_dir.Path() / "scenes/meadow.json", _scene.dump(1));
        // The further scenes are copies of the same JSON, with whatever the case has already
        // broken in it.
        for (const std::string& path : moreScenes) Write(_dir.Path() / path, _scene.dump(1));
        Write(_dir.Path() / "build.json", _build.dump(1));
        auto options = TestOptions({});
        // The temporary folder is the level's content, and the shipped content stands behind it
        // for what the folder does not hold, such as templates.
        options.contentDir = _dir.Path();
        options.sharedContentDir = TIDYROW_CONTENT_DIR;
        options.reproducibleLoads = true;
        // The runtime belongs to this object, so the returned reference is good for as long as the
        // WholeLevel lives and until Open is called again.
        _rt = std::make_unique<TestRuntime>(options);
        return *_rt;
    }

private:
    // Declared before the runtime and so destroyed after it: the folder is still there while the
    // runtime shuts down.
    TempDir _dir;
    Json _scene, _build;
    std::unique_ptr<TestRuntime> _rt;
};

// One problem a line, for the message of a failed expectation.
std::string All(const engine::Problems& problems) {
    std::string all;
    for (const auto& p : problems) all += p.ToString() + "\n";
    return all;
}

// The two ways a level can wait forever that the check and the run both tell.
void NoSpawnPoints(WholeLevel& l) {
    // The spawner itself stays in the level, so the check reports two things: the empty list, and
    // the spot that needs the grass this spawner would have made.
    l.Objects()[17]["children"][0]["components"][0]["spawnPoints"] = Json::array();
}
void AHugePile(WholeLevel& l) {
    // Replaces the spot with a pile that asks for the largest 32-bit number of items. The expected
    // 6.8 years come to about 0.1 s an item, so the estimate has to be worked out in a wider range
    // than 32 bits.
    l.Objects()[15]["children"][0] = Json::parse(R"({"template": "templates/zone_pile.json",
        "id": "grassSpot", "position": [0, 0, 8], "set": {"MultiplePlaceHolder":
        {"kind": "PropsGrass", "resourcesNecessaryNumber": 2147483647}}})");
}

// The file and the JSON pointer have to match in full, while the reason may be just a part of the
// message. The default is an error; a case has to ask for a warning.
struct Expected {
    const char* file;
    const char* pointer;
    const char* reason;  // a part of the message
    bool warning = false;
};

// One case: how to break the level, the full list of problems that must follow, the extra scene
// files to write, and the file to check, which is the fixture's own scene unless the case names
// another.
struct BrokenLevel {
    const char* name;
    std::function<void(WholeLevel&)> breakIt;
    std::vector<Expected> problems;
    std::vector<std::string> moreScenes{};
    const char* checked = "scenes/meadow.json";
};

// The pointers count objects as they stand after the change. Erasing the bin, for example, leaves
// the hero at /objects/6 because the bin comes after him at 13.
TEST(WholeLevelCheck, EachWayALevelCannotBeFinishedIsNamedAtItsEntry) {
    const BrokenLevel levels[] = {
        {"no trash bin",
         [](WholeLevel& l) { l.Erase("trashBin"); },
         {{"scenes/meadow.json", "/objects/6", "the level has no trash bin"}}},
        {"no level end",
         [](WholeLevel& l) { l.Erase("levelEnd"); },
         {{"scenes/meadow.json", "/objects/6", "the level has no level end"}}},
        {"no progress",
         [](WholeLevel& l) {
             l.Erase("levelProgress");
             // The list is rewritten so that it no longer depends on the erased object; the case
             // expects the missing progress as its single problem.
             l.Object("levelEnd")["set"]["LevelEnd"]["toDisableWhenEnd"] = {"gauge"};
         },
         {{"scenes/meadow.json", "/objects/6", "the level has no progress"}}},
        {"trash off the walkable mesh",
         [](WholeLevel& l) {
             // Trash lies as children of object 14, and x 40 is beyond the level's ground.
             l.Objects()[14]["children"][0]["position"] = {40, 0, 0};
         },
         {{"scenes/meadow.json", "/objects/14/children/0",
           "trash 'Can' at [40.0, 0.3, 0.0] is off the walkable navigation mesh"}}},
        {"the bin on ground the hero's start cannot reach",
         [](WholeLevel& l) {
             l.Object("trashBin")["position"] = {40, 0, 0};
             // Gives the bin walkable ground of its own around x 40. Without it the bin would be
             // reported as off the mesh, as the trash is above, and not as out of the hero's
             // reach. It is added at the end so that the other indexes stay the same.
             l.Objects().push_back(Json::parse(R"({"name": "Island", "position": [40, -0.5, 0],
                 "scale": [8, 1, 8], "components": [{"type": "BoxCollider"},
                 {"type": "NavStatic", "kind": "Walkable"}]})"));
         },
         {{"scenes/meadow.json", "/objects/13",
           "the trash bin 'Trash Bin' at [40.0, 1.0, 0.0] is on a part of the walkable "
           "navigation mesh that the hero's start cannot reach"}}},
        {"the hero's start off the walkable mesh",
         [](WholeLevel& l) {
             l.Object("hero")["position"] = {0, 0, 40};
         },
         {{"scenes/meadow.json", "/objects/6",
           "the hero's start [0.0, 0.0, 40.0] is off the walkable navigation mesh"}}},
        {"the upgrade zone off the walkable mesh",
         [](WholeLevel& l) {
             l.Object("upgradePad")["position"] = {0, 0, 25};
         },
         {{"scenes/meadow.json", "/objects/12", "the upgrade zone 'Upgrade Pad'"}}},
        {"a placeholder off the walkable mesh",
         [](WholeLevel& l) {
             l.Objects()[15]["children"][0]["position"] = {0, 0, 25};
         },
         {{"scenes/meadow.json", "/objects/15/children/0", "placeholder 'Spot' at"}}},
        {"a spawn point off the walkable mesh",
         [](WholeLevel& l) {
             l.Objects()[17]["children"][0]["children"][0]["position"] = {0, 0, 30};
         },
         {{"scenes/meadow.json", "/objects/17/children/0/children/0",
           "spawn point 'Grass Point' of props spawner 'Grass Spawner'"}}},
        {"a spawner with no spawn points",
         NoSpawnPoints,
         {{"scenes/meadow.json", "/objects/17/children/0/components/0/spawnPoints",
           "props spawner 'Grass Spawner' has no spawn points"},
          {"scenes/meadow.json", "/objects/15/children/0",
           "spot 'Spot' cannot be filled: the zones need 1 PropsGrass items, and none are placed "
           "and no spawner makes them (props spawner 'Grass Spawner', which would make them, has "
           "no spawn points)"}}},
        {"a pile of 2,147,483,647",
         AHugePile,
         {{"scenes/meadow.json", "/objects/15/children/0",
           "pile 'Pile' cannot be filled: the zones need 2147483647 PropsGrass items: even at the "
           "fastest spawn time its spawners take 6.8 years"}}},
        {"a spot of a kind nothing brings",
         [](WholeLevel& l) {
             l.Objects()[15]["children"][0]["set"]["SinglePlaceHolder"]["kind"] = "PropsType2";
         },
         {{"scenes/meadow.json", "/objects/15/children/0",
           "the zones need 1 PropsType2 items, and none are placed and no spawner makes them"}}},
        {"the loading screen's place",
         [](WholeLevel& l) { l.Build()["scenes"].erase(0); },
         {{"scenes/meadow.json", "/objects/6", "the level is build index 0"}}},
        {"a level outside the build",
         [](WholeLevel&) {},
         {{"scenes/other.json", "/objects/6", "the level is not in build.json"}},
         {"scenes/other.json"},
         "scenes/other.json"},
        {"a build longer than the map's row",
         [](WholeLevel& l) {
             // The build holds the loading screen at index 0 and the level at 1. Ten more scenes,
             // 2 to 11, make 11 levels, one more than the row of 10 can show.
             for (int i = 2; i <= 11; ++i)
                 l.Build()["scenes"].push_back("scenes/more" + std::to_string(i) + ".json");
         },
         {{"scenes/meadow.json", "/objects/19",
           "the build has 11 levels and the map's row shows at most 10"}},
         {"scenes/more2.json", "scenes/more3.json", "scenes/more4.json", "scenes/more5.json",
          "scenes/more6.json", "scenes/more7.json", "scenes/more8.json", "scenes/more9.json",
          "scenes/more10.json", "scenes/more11.json"}},
        {"a level without a look of its own",
         [](WholeLevel& l) { l.Build()["scenes"][1] = "scenes/meadow.json"; },
         {{"build.json", "/scenes/1",
           "level scenes/meadow.json gives the map no look of its own (\"name\", \"picture\", "
           "\"lockedPicture\"): it shows as 'PLOT 1' with the default pictures",
           true}}},
    };
    {
        // The unbroken level comes first: if it had a problem of its own, the exact counts below
        // would mean little.
        SCOPED_TRACE("the level as the docs give it");
        WholeLevel level;
        TestRuntime& rt = level.Open();
        const engine::Problems problems = rt->Scenes().CheckBuildList();
        EXPECT_TRUE(problems.empty()) << All(problems);
    }
    for (const BrokenLevel& broken : levels) {
        SCOPED_TRACE(broken.name);
        WholeLevel level;
        broken.breakIt(level);
        TestRuntime& rt = level.Open(broken.moreScenes);
        const engine::Problems problems = rt->Scenes().CheckFile(broken.checked);
        // The count has to match exactly, so a break that causes a second, unexpected complaint
        // fails too. The loop after it then finds each expected problem in whatever order they
        // came.
        ASSERT_EQ(problems.size(), broken.problems.size()) << All(problems);
        for (const Expected& e : broken.problems) {
            bool found = false;
            for (const auto& p : problems)
                found = found ||
                        (p.file == e.file && p.pointer == e.pointer &&
                         p.reason.find(e.reason) != std::string::npos && p.warning == e.warning);
            EXPECT_TRUE(found) << "expected " << e.file << ": " << e.pointer << ": " << e.reason
                               << "\nfound:\n"
                               << All(problems);
        }
    }
}

TEST(WholeLevelCheck, ABadTemplateTwoLevelsShareIsItsOwnProblemAndNoLevelsFault) {
    // The template is reported once, with the first level; the second, which
    // lacks its level end only through it, is not said to lack one.
    WholeLevel level;
    level.Build()["scenes"].push_back("scenes/next.json");
    TestRuntime& rt = level.Open({"scenes/next.json"});
    // Written after Open, once the runtime's folder is known, and before the check reads it. The
    // copy in the level's folder takes the place of the shipped template, and its unknown field
    // "zoen" makes it bad for both levels.
    Write(fs::path(rt->Options().contentDir) / "templates/map_zone.json",
          R"({"objects": [{"name": "Zone", "components": [{"type": "MapZoneView", "zoen": 1}]}]})");
    const engine::Problems problems = rt->Scenes().CheckBuildList();
    // An empty list would pass the loop below without checking anything.
    ASSERT_FALSE(problems.empty());
    for (const auto& p : problems) EXPECT_EQ(p.file, "templates/map_zone.json") << p.ToString();
}

TEST(WholeLevelCheck, ALevelThatCannotBeFinishedSaysWhyInOneLineWhenItStarts) {
    const struct {
        const char* name;
        std::function<void(WholeLevel&)> breakIt;
        const char* why;  // "" for the level as the docs give it
    } levels[] = {
        {"the level as the docs give it", [](WholeLevel&) {}, ""},
        {"a spawner with no spawn points", NoSpawnPoints,
         "the zones need 1 PropsGrass items, and none are placed and no spawner makes them "
         "(props spawner 'Grass Spawner', which would make them, has no spawn points)"},
        {"a pile of 2,147,483,647", AHugePile,
         "the zones need 2147483647 PropsGrass items: even at the fastest spawn time its "
         "spawners take 6.8 years to make them"},
    };
    for (const auto& c : levels) {
        SCOPED_TRACE(c.name);
        // The wallet is static and outlives a runtime, so each pass starts by clearing what an
        // earlier one left.
        Tidyrow::Scripts::Wallet::GameWallet::ResetForTests();
        WholeLevel level;
        c.breakIt(level);
        TestRuntime& rt = level.Open();
        engine::Problems problems;
        // Index 1 is the level, as the loading screen has index 0. The load itself must succeed:
        // an unfinishable level still starts, and says so in the log.
        ASSERT_TRUE(rt->Scenes().LoadSceneNow(1, problems)) << All(problems);
        rt.Frames(30);
        std::vector<std::string> errors;
        for (const auto& l : rt->GetTrace().Of("log"))
            if (l["level"] == "error") errors.push_back(l["message"]);
        // An empty reason stands for the unbroken level, which must start without any error line.
        // errors.front() is evaluated just when the expectation fails, so it never touches an
        // empty vector.
        if (*c.why == '\0') {
            EXPECT_TRUE(errors.empty()) << errors.front();
        } else {
            // One line and no more, even after 30 frames, and asserted before errors[0] is read.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0],
                      std::string("level progress: the level cannot be finished: ") + c.why);
        }
        // The input service is static too, so it is dropped here, while this pass's runtime still
        // exists; level and its runtime go at the end of the loop body.
        CodeBase::Infrastructure::Game::InputService.reset();
    }
    Tidyrow::Scripts::Wallet::GameWallet::ResetForTests();
}

}  // namespace
