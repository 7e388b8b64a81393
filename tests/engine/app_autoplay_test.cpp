// The autoplay on the shipped plots and on copies of the first plot broken one
// way each: the same run twice writes one trace, `check --play` names what
// blocks a level in a designer's words, and a win screen without its continue
// goes on by the map.
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app_config.h"
#include "app/autoplay.h"
#include "app/headless.h"
#include "engine/runtime/runtime.h"
#include "game/foundation/game.h"
#include "game/foundation/game_wallet.h"
#include "support/test_runtime.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const fs::path kShipped = engine::RuntimeOptions{}.contentDir;

// The entry with this id in a scene file's tree of objects; null when none.
Json* FindEntry(Json& objects, const std::string& id) {
    for (Json& entry : objects) {
        if (entry.value("id", "") == id) return &entry;
        if (entry.contains("children"))
            if (Json* found = FindEntry(entry["children"], id)) return found;
    }
    return nullptr;
}

// Takes the entry with this id out of a list of objects.
Json Take(Json& objects, const std::string& id) {
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        if (it->value("id", "") != id) continue;
        Json taken = *it;
        objects.erase(it);
        return taken;
    }
    ADD_FAILURE() << "no object \"" << id << "\" to take";
    return Json::object();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AutoplayTest : public testing::Test {
protected:
    void TearDown() override {
        CodeBase::Infrastructure::Game::InputService.reset();
        Tidyrow::Scripts::Wallet::GameWallet::ResetForTests();
    }

    // A content folder whose build is the shipped one with the first plot changed by `edit`.
    fs::path PlotCopy(const std::function<void(Json& objects)>& edit) {
        const fs::path content = _dir.Path() / "content";
        fs::create_directories(content / "scenes");
        Json plot = Json::parse(ReadFile(kShipped / "scenes" / "plot1.json"));
        edit(plot["objects"]);
        std::ofstream(content / "scenes" / "plot1.json") << plot.dump(1);
        fs::copy_file(kShipped / "build.json", content / "build.json",
                      fs::copy_options::overwrite_existing);
        return content;
    }

    app::AppConfig Config(const fs::path& content, const std::string& run) {
        app::AppConfig config;
        config.runtime.contentDir = content;
        config.runtime.dataDir = _dir.Path() / run;
        config.runtime.seed = 1;
        config.runtime.logToStderr = false;
        config.runtime.logToFile = false;
        config.runtime.reproducibleLoads = true;
        return config;
    }

    // Plays `levels` levels from `config.startScene`, writing the trace to `trace`.
    std::vector<app::LevelResult> Play(app::AppConfig config, int levels, const fs::path& trace) {
        config.runtime.traceFile = trace;
        std::string error;
        std::unique_ptr<engine::Runtime> runtime = app::Boot(config, error);
        EXPECT_NE(runtime, nullptr) << error;
        if (!runtime) return {};
        app::Autoplay autoplay(*runtime, app::AutoplayOptions{levels});
        runtime->onFrameInput = [&autoplay] { autoplay.Step(); };
        while (!autoplay.Done()) runtime->Frame(config.dt);
        runtime->onFrameInput = nullptr;
        EXPECT_EQ(autoplay.StopReason(), "");
        std::vector<app::LevelResult> results = autoplay.Results();
        runtime->Shutdown();
        return results;
    }

    testing_support::TempDir _dir;
};

// [SECTION] The shipped plots

TEST_F(AutoplayTest, TheSameRunTwiceWritesOneTrace) {
    // From a first start: the loading scene, the first plot, its win screen and
    // the second plot. Run twice in one process, so what a run leaves behind in
    // the game's statics would show too.
    std::vector<std::string> traces;
    for (const char* run : {"first", "second"}) {
        const fs::path trace = _dir.Path() / (std::string(run) + ".jsonl");
        const auto results = Play(Config(kShipped, run), 2, trace);
        ASSERT_EQ(results.size(), 2u);
        for (const auto& r : results) EXPECT_TRUE(r.finished) << app::DescribeLevelResult(r);
        EXPECT_EQ(results[0].buildIndex, 1);
        EXPECT_EQ(results[1].buildIndex, 2);
        traces.push_back(ReadFile(trace));
    }
    ASSERT_FALSE(traces[0].empty());
    if (traces[0] != traces[1]) {
        std::istringstream a(traces[0]), b(traces[1]);
        std::string lineA, lineB;
        for (int n = 1; std::getline(a, lineA) && std::getline(b, lineB); ++n)
            ASSERT_EQ(lineA, lineB) << "the traces part at line " << n;
        FAIL() << "one trace is longer than the other";
    }
}

// [SECTION] Copies broken one way each

TEST_F(AutoplayTest, CheckPlayNamesWhatBlocksABrokenLevel) {
    struct Case {
        const char* broken;
        std::function<void(Json& objects)> edit;
        std::vector<std::string> said;  // each a part of the output
    };
    const Case cases[] = {
        {"the bin out of reach, past the fence",
         [](Json& objects) {
             (*FindEntry(objects, "trashBin"))["position"] = {17, 0, 40};
         },
         {"plot1 (scene 1): NOT FINISHED", "0 trash sold",
          "could not reach the trash bin \"trashBin\" (Trash Bin)"}},
        {"a piece of trash in the scenery the first stage brings, which needs it sold",
         [](Json& objects) {
             (*FindEntry(objects, "stage2Scenery"))["children"].push_back(
                 Take((*FindEntry(objects, "trash"))["children"], "bottle1"));
         },
         {"plot1 (scene 1): NOT FINISHED", "27 trash sold",
          "stage 1 never comes: 27 of 28 pieces of trash sold; \"bottle1\" (Bottle) is switched "
          "off and never shows"}},
        {"a decoration spot whose decoration no list holds",
         [](Json& objects) {
             Json& spot = *FindEntry(objects, "gardenGnomeSpot");
             spot["set"]["SinglePlaceHolder"]["index"] = 9;
         },
         {"plot1 (scene 1): NOT FINISHED", "28 trash sold",
          "no item fits the PropsDecoration placeholder \"gardenGnomeSpot\" (Gnome Spot): it "
          "takes the decoration of index 9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.broken);
        const fs::path content = PlotCopy(c.edit);
        std::ostringstream out;
        EXPECT_EQ(app::RunCheckPlay(Config(content, "check"), out),
                  static_cast<int>(app::ExitCode::Problems));
        for (const std::string& part : c.said)
            EXPECT_NE(out.str().find(part), std::string::npos) << part << "\n" << out.str();
        EXPECT_NE(out.str().find("plot2 (scene 2): finished"), std::string::npos)
            << "every level is played, the unbroken ones too\n"
            << out.str();
    }
}

TEST_F(AutoplayTest, FinishesAPlotChangedInWaysThatTrapAPlainWalker) {
    struct Case {
        const char* changed;
        std::function<void(Json& objects)> edit;
        std::string traced;  // a part of the trace that shows how
    };
    const Case cases[] = {
        // Every walk to the bin planned over the mesh runs into this wall, and
        // a piece of trash lies right behind it.
        {"a glass wall the navigation mesh does not know of across the way to the bin",
         [](Json& objects) {
             objects.push_back(Json::parse(R"({"name": "Glass Wall", "position": [19, 1, 6],
                 "scale": [8, 2, 0.3], "components": [{"type": "BoxCollider"}]})"));
         },
         R"("kind":"autoplay","around":"trashBin")"},
        // Boxes from the second stage on, while one of their spots comes with the
        // third: a box opened too early may draw that spot's decoration, which
        // nothing could then take.
        {"decoration boxes a stage before one of their spots",
         [](Json& objects) {
             Json& stage2 = (*FindEntry(objects, "stage2Scenery"))["children"];
             Json& stage3 = (*FindEntry(objects, "stage3Scenery"))["children"];
             stage2.push_back(Take(stage3, "decorations"));
             stage3.push_back(
                 Take((*FindEntry(objects, "playSpots"))["children"], "playBirdbathSpot"));
         },
         R"("kind":"deliver","item":"Decoration Box","placeholder":"playBirdbathSpot")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changed);
        const std::string run = "changed" + std::to_string(&c - cases);
        app::AppConfig config = Config(PlotCopy(c.edit), run);
        config.startScene = 1;
        const fs::path trace = _dir.Path() / (run + ".jsonl");
        const auto results = Play(config, 1, trace);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_TRUE(results[0].finished) << app::DescribeLevelResult(results[0]);
        const std::string lines = ReadFile(trace);
        EXPECT_NE(lines.find(c.traced), std::string::npos);
        EXPECT_EQ(lines.find(R"("gave_up")"), std::string::npos);
    }
}

TEST_F(AutoplayTest, AWinScreenWithoutItsContinueGoesOnByTheMap) {
    const fs::path content = PlotCopy([](Json& objects) {
        (*FindEntry(objects, "levelEnd"))["set"]["continueButton"] = {{"active", false}};
    });
    app::AppConfig config = Config(content, "map");
    config.startScene = 1;
    const fs::path trace = _dir.Path() / "map.jsonl";
    const auto results = Play(config, 2, trace);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].finished && results[1].finished);
    EXPECT_EQ(results[1].buildIndex, 2);
    const std::string lines = ReadFile(trace);
    EXPECT_NE(lines.find(R"("kind":"autoplay","press":"levelEnd/zone2/unlocked","pressed":true)"),
              std::string::npos);
    EXPECT_EQ(lines.find(R"("press":"levelEnd/continueButton")"), std::string::npos);
}

}  // namespace
