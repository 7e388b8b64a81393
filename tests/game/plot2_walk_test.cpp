// The shipped second plot, the lake-shore lot, played headless: wherever the
// joystick pushes, the fences, the shore rail and the pond hold the hero on it.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/prefs/prefs.h"
#include "engine/ui/widgets.h"
#include "support/shipped_plot.h"

namespace {

using testing_support::ShippedPlotTest;

// Inside of the fences and the shore rail, from the scene.
constexpr float kWest = -3.0f, kEast = 37.0f, kSouth = -28.0f, kNorth = 8.0f;

class SecondPlotTest : public ShippedPlotTest {
protected:
    void SetUp() override {
        Open(2);
        ASSERT_EQ(rt.Scene().Name(), "plot2");
    }
};

TEST_F(SecondPlotTest, WalkingTwentySecondsInAnyOfEightDirectionsEndsOnThePlotStanding) {
    WalkTwentySecondsEachWay([](engine::Vec3 end) {
        EXPECT_GT(end.x, kWest) << end.x << ", " << end.z;
        EXPECT_LT(end.x, kEast) << end.x << ", " << end.z;
        EXPECT_GT(end.z, kSouth) << end.x << ", " << end.z;
        EXPECT_LT(end.z, kNorth) << end.x << ", " << end.z;
        EXPECT_NEAR(end.y, 0.0f, 0.05f);
    });
}

// From the lawn's corner and from the beach, pushing into the corners and
// along the sides: the rail by the water holds as the fences do.
TEST_F(SecondPlotTest, TheFencesAndTheShoreRailHoldTheHeroFromInsideTheLot) {
    const engine::Vec3 starts[] = {{0.0f, 0.0f, -8.0f}, {23.0f, 0.0f, 5.0f}};
    const engine::Vec2 directions[] = {{0, 1},  {1, 1},   {1, 0},  {1, -1},
                                       {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    for (const engine::Vec3& from : starts) {
        for (const engine::Vec2& d : directions) {
            SCOPED_TRACE(testing::Message() << "from " << from.x << ", " << from.z << " toward "
                                            << d.x << ", " << d.y);
            hero->GetTransform().SetPosition(from);
            rt.Frames(2);
            Joystick(d);
            rt.Frames(8 * 60);
            Joystick({0.0f, 0.0f});
            rt.Frames(10);
            const engine::Vec3 p = HeroPosition();
            EXPECT_GT(p.x, kWest);
            EXPECT_LT(p.x, kEast);
            EXPECT_GT(p.z, kSouth);
            EXPECT_LT(p.z, kNorth);
            EXPECT_NEAR(p.y, 0.0f, 0.05f);
        }
    }
}

// The pond is solid: walking straight at it from the boardwalk stops at its rim.
TEST_F(SecondPlotTest, TheHeroWalksAroundThePondNotThroughIt) {
    hero->GetTransform().SetPosition({20.0f, 0.0f, -11.0f});
    rt.Frames(2);
    Joystick({0.0f, 1.0f});
    rt.Frames(4 * 60);
    const engine::Vec3 p = HeroPosition();
    // The pond's middle is at z = -4, its solid rim 2.6 out.
    EXPECT_LT(p.z, -4.0f - 2.6f) << p.x << ", " << p.z;
    EXPECT_NEAR(p.y, 0.0f, 0.05f);
}

}  // namespace

namespace {

class PlotShopTest : public testing_support::ShippedPlotTest {};

// The upgrade panel's shop wakes with the level, so its rows show the saved
// prices from the start, before the pad is first visited.
TEST_F(PlotShopTest, ThePanelShowsTheSavedPricesBeforeThePadIsVisited) {
    rt->GetPrefs().SetInt("SPEEDLVL", 1);
    rt->GetPrefs().SetInt("CAPACITYLVL", 2);
    rt->GetPrefs().SetInt("PROPSPAWNSCOUNTLVL", 6);
    Open(2);
    const engine::SceneObject* window = rt.Scene().FindById("upgradePanel/window");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->ActiveInHierarchy());
    auto price = [&](const char* id) {
        const engine::SceneObject* label = rt.Scene().FindById(std::string("upgradePanel/") + id);
        return label ? label->GetComponent<engine::Text>()->GetText() : std::string("(none)");
    };
    EXPECT_EQ(price("speed/price"), "90");
    EXPECT_EQ(price("inventoryCapacity/price"), "120");
    EXPECT_EQ(price("propsSpawn/price"), "60");
    EXPECT_EQ(price("propsCount/price"), "MAX");
}

}  // namespace
