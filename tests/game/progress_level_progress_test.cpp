// The level's progress: the total it collects before the first frame, the
// bar and its percentage, and the three stages with what each announces.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/progress_plot.h"

namespace {

using namespace progress_fixture;
using testing_support::TestRuntime;
constexpr auto Trash = CollectableTypes::Trash;
constexpr auto Grass = CollectableTypes::PropsGrass;
constexpr auto Decoration = CollectableTypes::PropsDecoration;
constexpr auto Type2 = CollectableTypes::PropsType2;

class LevelProgressTest : public carry_fixture::CarryTest {};

// One requirement, in the shape a zone reports it. The first report of a kind settles how its
// counter is treated: a value of 1 makes it a single kind and a larger one a multiple kind, while
// decorations are multiple even at 1.
struct Report {
    int value;
    CollectableTypes type;
};

void Require(const std::vector<Report>& reports) {
    for (const Report& r : reports) LevelProgress::OnIncreaseItemsAmount.Raise(r.value, r.type);
}
// Stands for one prop placed or one piece of trash sold. The signals are static, so raising one
// reaches whichever LevelProgress is alive, without a reference to the bar.
void Use(CollectableTypes type) {
    LevelProgress::OnIncreaseItemUseAmount.Raise(type);
}

struct StageCase {
    const char* name;
    std::vector<Report> reports;
    std::vector<CollectableTypes> uses;
    std::vector<std::string> stages;
};

TEST_F(LevelProgressTest, StagesComeInTheOrderTheirTestsFirstHold) {
    // Stage 1 waits for the trash to be sold, stage 2 is looked at only when a single kind other
    // than trash is used, and stage 3 waits for the whole level. In the second case Grass is used
    // while the trash is still open, so the closing Trash use gives stages 1 and 3 only. In the
    // fourth, the surplus Grass use, a second against a requirement of 1, is what tests stage 2
    // again.
    const StageCase cases[] = {
        {"trash sold, then the last single prop ends stages 2 and 3",
         {{1, Trash}, {1, Trash}, {1, Grass}},
         {Trash, Trash, Grass},
         {"ZONE_1_DONE", "ZONE_2_DONE", "ZONE_3_DONE"}},
        {"the last trash sale is the level's last use: 1 then 3 in one call, no 2",
         {{1, Trash}, {1, Grass}},
         {Grass, Trash},
         {"ZONE_1_DONE", "ZONE_3_DONE"}},
        {"the singles all placed before the last trash sale: no stage 2 without a later single use",
         {{1, Grass}, {1, Trash}, {2, Type2}},
         {Grass, Trash, Type2, Type2},
         {"ZONE_1_DONE", "ZONE_3_DONE"}},
        {"a later single use then reaches stage 2",
         {{1, Grass}, {1, Trash}, {3, Type2}},
         {Grass, Trash, Grass, Type2, Type2},
         {"ZONE_1_DONE", "ZONE_2_DONE", "ZONE_3_DONE"}},
        {"piles never test stage 2",
         {{1, Trash}, {3, Grass}},
         {Trash, Grass, Grass, Grass},
         {"ZONE_1_DONE", "ZONE_3_DONE"}},
        {"decorations are multiple even when reported one by one",
         {{1, Trash}, {1, Decoration}, {1, Decoration}},
         {Trash, Decoration, Decoration},
         {"ZONE_1_DONE", "ZONE_3_DONE"}},
        {"no trash in the level: no stage 1",
         {{1, Grass}, {2, Type2}},
         {Type2, Grass, Type2},
         {"ZONE_2_DONE", "ZONE_3_DONE"}},
        {"uses after the last stage announce nothing again",
         {{1, Trash}},
         {Trash, Trash, Trash},
         {"ZONE_1_DONE", "ZONE_3_DONE"}},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Counters and announced stages belong to the bar's LevelProgress, so a case needs its
        // own. The runtime of the case before is destroyed at the end of its pass, which takes the
        // old LevelProgress off the static signals.
        TestRuntime rt;
        Bar bar = MakeLevelProgress(rt);
        Listener listener;
        // Requirements must go in before the first use: with nothing reported, a single use
        // already ends the level.
        Require(c.reports);
        for (CollectableTypes type : c.uses) Use(type);
        const Announcements seen = listener.Seen(rt);
        EXPECT_EQ(seen.stages, c.stages);
        EXPECT_EQ(seen.environment, static_cast<int>(c.stages.size()))
            << "the scenery moves once per stage";
        const bool stage2 =
            std::find(c.stages.begin(), c.stages.end(), "ZONE_2_DONE") != c.stages.end();
        // The capacity signal belongs to stage 2 alone and carries the value 1, so a level that
        // skips that stage must leave the list empty.
        EXPECT_EQ(seen.capacity, stage2 ? std::vector<int>{1} : std::vector<int>{});
        EXPECT_EQ(seen.finished, 1);
        EXPECT_EQ(rt->GetHaptics().Count(engine::HapticImpact::Heavy), 1);
        EXPECT_TRUE(bar.progress->Stage3Success());
    }
}

TEST_F(LevelProgressTest, EachStageIsOneLogLineAndTheLevelEndsBeforeTheSceneryMoves) {
    TestRuntime rt;
    MakeLevelProgress(rt);
    Listener listener;
    // One piece of trash is the whole level here. Its sale ends stage 1, there is no single kind
    // to test stage 2, and stage 3 follows within the same call.
    Require({{1, Trash}});
    Use(Trash);
    std::vector<std::string> lines;
    for (const auto& line : rt->GetTrace().Of("log")) {
        const std::string message = line["message"];
        if (message.find("STAGE") != std::string::npos) lines.push_back(message);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"1 STAGE SUCCESSFULLY ENDED",
                                               "3 STAGE SUCCESSFULLY ENDED"}));
    // The first "env" is stage 1's. For stage 3 "finished" comes ahead of its "env", so code that
    // reacts to the level's end runs before the last scenery step is raised.
    EXPECT_EQ(listener.Order(), (std::vector<std::string>{"env", "finished", "env"}));
    const auto stages = rt->GetTrace().Of("stage");
    ASSERT_EQ(stages.size(), 2u);
    EXPECT_EQ(stages[1]["stage"], 3);
    EXPECT_EQ(stages[1]["event"], "ZONE_3_DONE");
}

TEST_F(LevelProgressTest, TheBarCountsTrashAtPickUpAndPropsAtPlacing) {
    TestRuntime rt;
    Bar bar = MakeLevelProgress(rt, 0.2f, 0.1f);
    EXPECT_EQ(bar.text->GetText(), "0 %");
    EXPECT_FALSE(bar.done->Enabled());
    EXPECT_EQ(bar.done->Object().GetTransform().LocalScale(), engine::Vec3(0.0f));
    // The total is 4, so one piece of trash picked up or one prop placed is worth 25 %.
    Require({{1, Trash}, {1, Trash}, {2, Grass}});
    rt.Frames(20);
    EXPECT_EQ(bar.bar->Value(), 0.0f) << "requirements alone never move the bar";
    EXPECT_EQ(bar.text->GetText(), "0 %");

    LevelProgress::OnItemCollect.Raise();
    EXPECT_EQ(bar.text->GetText(), "25 %");
    // The text was right within the call that raised it; the bar's value is read only after some
    // frames, which give it time to get there.
    rt.Frames(20);
    EXPECT_FLOAT_EQ(bar.bar->Value(), 0.25f);
    Use(Trash);  // sold: counted already at pick-up
    EXPECT_EQ(bar.text->GetText(), "25 %");
    Use(Grass);
    EXPECT_EQ(bar.text->GetText(), "50 %");
    // This second pick-up makes 3 of 4 and the last Grass 4 of 4. Stage 3 goes by sales instead,
    // and only one of the two pieces is sold, so it is still open with the bar full.
    LevelProgress::OnItemCollect.Raise();
    Use(Grass);
    EXPECT_EQ(bar.text->GetText(), "100 %");
    EXPECT_TRUE(bar.done->Enabled()) << "full while the second trash piece is still carried";
    EXPECT_FALSE(bar.bar->Object().ActiveSelf());
    EXPECT_FALSE(bar.progress->Stage3Success());
    rt.Frames(20);
    EXPECT_FLOAT_EQ(bar.done->Object().GetTransform().LocalScale().x,
                    LevelProgress::kDoneImageScale);
    Use(Trash);
    EXPECT_TRUE(bar.progress->Stage3Success());
    // The last sale reaches a bar that is already full, so the done image has to keep the scale it
    // had.
    rt.Frames(20);
    EXPECT_FLOAT_EQ(bar.done->Object().GetTransform().LocalScale().x,
                    LevelProgress::kDoneImageScale);
}

TEST_F(LevelProgressTest, TheTextRoundsToAWholePercentWhileTheDoneImageWaitsForAFullBar) {
    struct Case {
        int picked, total;
        const char* text;
        bool done;
    };
    // 199 of 200 is 99.5 %, which the text rounds to 100, while the image goes by the counts and
    // stays off. 1 of 200 is 0.5 % and rounds up to 1; 1 of 1000 is 0.1 % and shows as 0.
    const Case cases[] = {{199, 200, "100 %", false}, {200, 200, "100 %", true},
                          {1, 3, "33 %", false},      {2, 3, "67 %", false},
                          {1, 200, "1 %", false},     {1, 1000, "0 %", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestRuntime rt;
        Bar bar = MakeLevelProgress(rt);
        Require({{c.total, Trash}});
        for (int i = 0; i < c.picked; ++i) LevelProgress::OnItemCollect.Raise();
        EXPECT_EQ(bar.text->GetText(), c.text);
        EXPECT_EQ(bar.done->Enabled(), c.done);
    }
}

TEST_F(LevelProgressTest, ALevelThatReportedNothingShowsAFullBarNotANumberThatIsNone) {
    TestRuntime rt;
    Bar bar = MakeLevelProgress(rt);
    Listener listener;
    // With a total of 0 the plain division would be 0/0, which is NaN in floating point. Grass has
    // no counter here, so it cannot test stage 2, and without trash there is no stage 1, which
    // leaves stage 3 alone.
    Use(Grass);
    EXPECT_EQ(bar.text->GetText(), "100 %");
    rt.Frames(20);
    EXPECT_FALSE(std::isnan(bar.bar->Value()));
    EXPECT_EQ(listener.Seen(rt).stages, (std::vector<std::string>{"ZONE_3_DONE"}));
    int errors = 0;
    for (const auto& line : rt->GetTrace().Of("log")) errors += line["level"] == "error";
    EXPECT_EQ(errors, 2) << "nothing reported, and a kind nobody reported: each said once";
}

TEST_F(LevelProgressTest, ItStopsListeningWhenItsSceneGoes) {
    {
        TestRuntime rt;
        MakeLevelProgress(rt);
        // A count of 1 while the scene lives shows that the empty signals below come from the
        // runtime's end. Being static, the signals outlive it, and a subscriber left behind would
        // be called after its destruction.
        EXPECT_EQ(LevelProgress::OnIncreaseItemUseAmount.Count(), 1u);
    }
    EXPECT_TRUE(LevelProgress::OnIncreaseItemsAmount.Empty());
    EXPECT_TRUE(LevelProgress::OnItemCollect.Empty());
    EXPECT_TRUE(LevelProgress::OnIncreaseItemUseAmount.Empty());
}

}  // namespace
