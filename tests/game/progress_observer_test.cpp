// A zone's counters: one per kind its placeholders take, reported to the
// level's progress before the first frame, shown on the zone's panel as
// "delivered/required" and raised by every delivery.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/progress_plot.h"

namespace {

using namespace progress_fixture;
using testing_support::TestRuntime;
using Report = std::pair<int, CollectableTypes>;
constexpr auto Grass = CollectableTypes::PropsGrass;
constexpr auto Type2 = CollectableTypes::PropsType2;
constexpr auto Type3 = CollectableTypes::PropsType3;

class ObserverTest : public carry_fixture::CarryTest {
protected:
    // Subscribes before a test body can build a zone, so the reports raised on the first frame are
    // caught from the start.
    ObserverTest() {
        _reports = LevelProgress::OnIncreaseItemsAmount.Subscribe(
            [this](int value, CollectableTypes type) {
                reports.push_back({value, type});
            });
    }
    std::vector<Report> reports;

private:
    // Declared after the public vector and therefore destroyed before it: the lambda writes into
    // that vector through this.
    engine::Subscription _reports;
};

struct CounterCase {
    const char* name;
    std::vector<Spot> spots;
    std::vector<Report> reports;     // in the order raised
    std::vector<std::string> texts;  // the panel's views, in order
    std::vector<bool> multiple;      // each counter's IsMultiple
};

TEST_F(ObserverTest, EachKindGetsOneCounterSummedOverItsPlaceholders) {
    // In the first case Grass is reported as 1 and then 5, giving "0/6", and stays single because
    // the first report was 1. In the second, 3 and then 1 give "0/4" and the counter stays
    // multiple. Only the first report of a kind sets the flag; later ones just add to the sum.
    const CounterCase cases[] = {
        {"single, pile of 5 and single of another kind",
         {{Grass}, {Grass, 5}, {Type2}},
         {{1, Grass}, {5, Grass}, {1, Type2}},
         {"0/6", "0/1"},
         {false, false}},
        {"a pile first keeps its counter multiple",
         {{Type3, 3}, {Type3}},
         {{3, Type3}, {1, Type3}},
         {"0/4"},
         {true}},
        {"three kinds in the order they first occur",
         {{Type2}, {Grass, 2}, {Type2}, {Type3}},
         {{1, Type2}, {2, Grass}, {1, Type2}, {1, Type3}},
         {"0/2", "0/2", "0/1"},
         {false, true, false}},
        {"a zone without placeholders", {}, {}, {}, {}},
    };
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through the whole loop, so what the case before reported has to be
        // dropped by hand.
        reports.clear();
        TestRuntime rt;
        Zone z = MakeZone(rt, "garden", c.spots);
        EXPECT_TRUE(reports.empty())
            << "the requirements are reported before the first frame, not at creation";
        rt.Frames(1);
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(Texts(z), c.texts);
        // Fatal on a mismatch, because the loop below indexes the counters by the expected size.
        ASSERT_EQ(z.observer->Counters().size(), c.multiple.size());
        for (size_t i = 0; i < c.multiple.size(); ++i)
            EXPECT_EQ(z.observer->Counters()[i]->IsMultiple, c.multiple[i]);
        EXPECT_EQ(z.views->GetTransform().ChildCount(), c.texts.size())
            << "one view per counter, under the panel";
        // Without this link a placeholder could not pass a delivery on to its zone's counter.
        for (PlaceHolder* p : z.placeHolders) EXPECT_EQ(p->CollectablesObserver1(), z.observer);
    }
}

TEST_F(ObserverTest, ADeliveryRaisesItsCounterAndItsViewAtOnceWithoutACap) {
    TestRuntime rt;
    Zone z = MakeZone(rt, "porch", {{Grass}, {Type2, 2}});
    rt.Frames(1);
    // No frame runs between a delivery and the reading of the texts, so the view has to change
    // within the call. The two Grass deliveries that follow meet a requirement of 1 and end at
    // "2/1": the count is not clamped.
    z.placeHolders[1]->AddCollectableToObserver(Type2);
    EXPECT_EQ(Texts(z), (std::vector<std::string>{"0/1", "1/2"}));
    z.placeHolders[0]->AddCollectableToObserver(Grass);
    z.placeHolders[0]->AddCollectableToObserver(Grass);
    EXPECT_EQ(Texts(z), (std::vector<std::string>{"2/1", "1/2"}));
}

TEST_F(ObserverTest, TwoZonesOfOneKindCountApartWhileTheLevelAddsThemUp) {
    TestRuntime rt;
    // The bar has to exist before the first frame, since that is when the zones report and a later
    // subscriber would miss it. The reports are 3, 1 and 1, which makes the total 5.
    Bar bar = MakeLevelProgress(rt);
    Zone a = MakeZone(rt, "garden", {{Grass, 3}});
    Zone b = MakeZone(rt, "porch", {{Grass}, {Type2}});
    rt.Frames(1);
    a.placeHolders[0]->AddCollectableToObserver(Grass);
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"1/3"}));
    EXPECT_EQ(Texts(b), (std::vector<std::string>{"0/1", "0/1"}));
    EXPECT_EQ(bar.progress->MaxItems(), 5);
    // The garden reports first, so Grass holds index 0 with 3 + 1 = 4, and Type2 follows with the
    // porch's 1.
    ASSERT_EQ(bar.progress->Counters().size(), 2u);
    EXPECT_EQ(bar.progress->Counters()[0].maxValue, 4);
    EXPECT_TRUE(bar.progress->Counters()[0].IsMultiple) << "its first report carried 3";
    EXPECT_EQ(bar.progress->Counters()[1].maxValue, 1);
}

TEST_F(ObserverTest, TheFirstIconOfAKindIsShownAndAMissingOneIsLogged) {
    TestRuntime rt;
    // A table of this test's own: grass twice, and no entry for Type3.
    auto table = std::make_shared<engine::DataAsset<PropsIconsSO>>();
    table->path = "test icons";
    // The two Grass entries differ in their icon, so a lookup that let the later entry win would
    // show type2.png and fail.
    table->value.iconsByTypes = {{Grass, {"ui/icons/grass.png"}},
                                 {Grass, {"ui/icons/type2.png"}},
                                 {Type2, {"ui/icons/type2.png"}}};
    engine::DataRef<PropsIconsSO> ref;
    ref.path = table->path;
    ref.asset = table;
    // Type3, the kind without an icon, stands between two kinds that have one. Three views are
    // still expected, so a missing icon must not cost a kind its view or shift the others.
    Zone z = MakeZone(rt, "corner", {{Grass}, {Type3}, {Type2}}, ref);
    rt.Frames(1);
    ASSERT_EQ(z.container->Views().size(), 3u);
    EXPECT_EQ(z.container->Views()[0]->icon->sprite, "ui/icons/grass.png");
    EXPECT_EQ(z.container->Views()[1]->icon->sprite, "");
    EXPECT_EQ(z.container->Views()[1]->counterText->GetText(), "0/1") << "the counter still shows";
    int missing = 0;
    for (const auto& line : rt->GetTrace().Of("log"))
        missing +=
            line["message"].get<std::string>().find("no icon for PropsType3") != std::string::npos;
    EXPECT_EQ(missing, 1);
}

TEST_F(ObserverTest, ADeliveryOfAKindTheZoneDoesNotCountIsLoggedOnce) {
    TestRuntime rt;
    Zone z = MakeZone(rt, "garden", {{Grass}});
    rt.Frames(1);
    // Goes to the observer directly, past the placeholders, with a kind that has no counter. The
    // second call is there to show that the error is not repeated.
    z.observer->AddCollectableByType(Type3);
    z.observer->AddCollectableByType(Type3);
    int errors = 0;
    for (const auto& line : rt->GetTrace().Of("log"))
        errors += line["message"].get<std::string>().find("counts no item of kind PropsType3") !=
                  std::string::npos;
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(Texts(z), (std::vector<std::string>{"0/1"}));
}

TEST_F(ObserverTest, AZoneWithoutAPanelStaysOffAndSaysSo) {
    TestRuntime rt;
    Zone z = MakeZone(rt, "garden", {{Grass}});
    // Built off so that its placeholder list is set before it wakes, and left without a panel. It
    // borrows the garden's placeholder, so a report of its own would raise the number of reports
    // from 1 to 2.
    engine::SceneObject& bare = rt.Scene().CreateObject("Bare Zone", nullptr, false);
    auto& observer = bare.AddComponent<CollectablesObserver>();
    observer.zonePlaceHolders = {z.placeHolders[0]};
    bare.SetActive(true);
    rt.Frames(2);
    EXPECT_EQ(reports.size(), 1u) << "only the zone with its panel reports";
    EXPECT_TRUE(observer.Counters().empty());
    int errors = 0;
    // The quoted name keeps errors about other objects out of the count.
    for (const auto& line : rt->GetTrace().Of("log"))
        errors += line["level"] == "error" &&
                  line["message"].get<std::string>().find("'Bare Zone'") != std::string::npos;
    EXPECT_EQ(errors, 1);
}

}  // namespace
