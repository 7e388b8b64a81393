// A piece of trash: its report before the first frame, the swap of its two
// views, the flight to a placeholder and the payment when it lands.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/progress/level_progress.h"
#include "support/carry_plot.h"

namespace {

using namespace carry_fixture;
using testing_support::TestRuntime;
using Tidyrow::Scripts::Observer::LevelProgress;
using Tidyrow::Scripts::Wallet::GameWallet;

// Follows a piece of trash from lying in the scene to being paid for. Most tests put it into the
// hero's inventory with AddCollectable, hand it to a placeholder with SubtractLastCollectable, and
// then run frames, because the money arrives only when the flight ends. Some effects come during
// the call itself and others frames later, so the checks stand on both sides of the Frames calls.
// The wallet and the progress events are static and not tied to one runtime; a test that sets no
// money counts from 0.
class TrashTest : public CarryTest {};

TEST_F(TrashTest, EachPieceCountsItselfBeforeItsFirstFrame) {
    TestRuntime rt;
    // The callback below captures this by reference, so it is declared before the subscription and
    // outlives it.
    std::vector<std::pair<int, CollectableTypes>> reports;
    engine::Subscription s = LevelProgress::OnIncreaseItemsAmount.Subscribe(
        [&](int value, CollectableTypes type) { reports.emplace_back(value, type); });
    MakeTrash(rt, "a", {0, 0, 0});
    MakeTrash(rt, "b", {1, 0, 0});
    EXPECT_TRUE(reports.empty()) << "created, not yet before its first frame";
    rt.Frames(1);
    ASSERT_EQ(reports.size(), 2u);
    // Each piece reports an amount of 1 with its own kind, which is Trash when MakeTrash is given
    // no other.
    EXPECT_EQ(reports[0], std::make_pair(1, CollectableTypes::Trash));
    // More frames add no reports: a piece counts itself once, not every frame.
    rt.Frames(5);
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(TrashTest, APickUpShrinksTheLyingViewAndGrowsTheCarriedOne) {
    struct Case {
        float scaleSeconds;
        // At 60 frames a second 0.1 s is 6 frames, so 14 leave room for one shrink and one growth
        // of 6 each, plus the 2 frames that the case without animation also gets.
        int framesToCarriedFullSize;
    };
    // With no animation time the carried view is there at full size at once,
    // with no frame of growing in between.
    for (const Case c : {Case{0.0f, 2}, Case{0.1f, 14}}) {
        SCOPED_TRACE(c.scaleSeconds);
        TestRuntime rt;
        Hero hero = BuildHero(rt);
        Trash t = MakeTrash(rt, "t", {3, 0, 3});
        t.trash->scaleAnimationTime = c.scaleSeconds;
        EXPECT_TRUE(t.lying->ActiveSelf());
        EXPECT_FALSE(t.carried->ActiveSelf());
        EXPECT_EQ(t.carried->GetTransform().LocalScale(), engine::Vec3(0.0f));
        int collects = 0;
        engine::Subscription s = LevelProgress::OnItemCollect.Subscribe([&] { ++collects; });
        const int hapticsBefore = rt->GetHaptics().Count(engine::HapticImpact::Light);
        hero.inventory->AddCollectable(*t.trash);
        // Checked before any frame runs: the collect event and the haptic come within
        // AddCollectable, ahead of the animation.
        EXPECT_EQ(collects, 1);
        EXPECT_EQ(rt->GetHaptics().Count(engine::HapticImpact::Light), hapticsBefore + 1);
        rt.Frames(c.framesToCarriedFullSize);
        EXPECT_FALSE(t.lying->ActiveSelf());
        EXPECT_TRUE(t.carried->ActiveSelf());
        // Full size is the carried view's own 0.5, so growing it to a fixed 1 would fail here.
        EXPECT_EQ(t.carried->GetTransform().LocalScale(), engine::Vec3(0.5f));
    }
}

// Walks to "the nearest piece" (input scripts) must pass over what rides on the
// hero: a carried piece is no target, nor is one already sold.
TEST_F(TrashTest, OnlyALyingPieceIsSomethingToWalkTo) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    auto& bin = MakePlaceHolder<SinglePlaceHolder>(rt, "bin", {6, 0, 0}, CollectableTypes::Any);
    Trash t = MakeTrash(rt, "t", {3, 0, 3});
    rt.Frames(1);
    EXPECT_TRUE(t.trash->IsWalkTarget());
    hero.inventory->AddCollectable(*t.trash);
    // No frame has passed since the pick-up, so the piece stops being a target within the call and
    // not when its views have swapped.
    EXPECT_FALSE(t.trash->IsWalkTarget()) << "carried";
    rt.Frames(20);
    hero.inventory->SubtractLastCollectable(bin);
    EXPECT_FALSE(t.trash->IsWalkTarget()) << "handed over";
}

// At the bin the piece vanishes at once; its flight still runs and the price
// arrives when it lands.
TEST_F(TrashTest, SoldAtTheBinItVanishesAtOnceAndIsPaidWhenItsFlightEnds) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    auto& bin = MakePlaceHolder<SinglePlaceHolder>(rt, "bin", {6, 0, 0}, CollectableTypes::Any);
    Trash t = MakeTrash(rt, "can1", {3, 0, 3}, 7);
    // Starting above zero shows that the price is added to the money: 100 + 7 gives 107.
    GameWallet::SetMoney(100);
    std::vector<CollectableTypes> uses;
    engine::Subscription s = LevelProgress::OnIncreaseItemUseAmount.Subscribe(
        [&](CollectableTypes type) { uses.push_back(type); });
    hero.inventory->AddCollectable(*t.trash);
    rt.Frames(20);
    hero.inventory->SubtractLastCollectable(bin);
    EXPECT_FALSE(t.object->ActiveSelf());
    EXPECT_FALSE(t.trash->IsUsable());
    // Comparing the whole list checks that there was one report, made at the hand-over and not at
    // the landing. It names the piece's own kind, although the bin accepts Any.
    EXPECT_EQ(uses, std::vector<CollectableTypes>{CollectableTypes::Trash});
    // 27 frames are 0.45 s; the 5 that follow bring it to 32 frames, about 0.53 s, just past the
    // landing.
    rt.Frames(27);  // just under sellAnimationTime, 0.5 s
    EXPECT_EQ(GameWallet::Money(), 100);
    rt.Frames(5);
    EXPECT_EQ(GameWallet::Money(), 107);
    // The object is switched off, yet it has reached the bin: the flight goes on moving a piece
    // that nobody sees.
    EXPECT_EQ(t.object->GetTransform().Position(), bin.GetTransform().Position());
    const auto sold = rt->GetTrace().Of("sold");
    ASSERT_EQ(sold.size(), 1u);
    EXPECT_EQ(sold[0]["item"], "can1");
    EXPECT_EQ(sold[0]["price"], 7);
}

TEST_F(TrashTest, AtATrashDropItFliesInAndDisappearsOnArrival) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    // The kind makes the difference from the bin above: a placeholder for Trash keeps the piece
    // visible during its flight. It is created switched off so that its particles are assigned
    // before it wakes.
    auto& drop = MakePlaceHolder<SinglePlaceHolder>(rt, "drop", {6, 0, 0}, CollectableTypes::Trash,
                                                    {1.5f, 2, 1.5f}, false);
    auto& particles = drop.Object().AddComponent<engine::ParticleBurst>();
    drop._particleSystem = &particles;
    drop.Object().SetActive(true);
    Trash t = MakeTrash(rt, "t", {3, 0, 3}, 4);
    hero.inventory->AddCollectable(*t.trash);
    // Handed over in the same frame as the pick-up, so a hand-over does not have to wait for the
    // views to finish swapping.
    hero.inventory->SubtractLastCollectable(drop);
    EXPECT_EQ(particles.PlayCount(), 1);
    EXPECT_TRUE(t.object->ActiveSelf());
    // A drop goes on accepting pieces after a delivery, unlike a prop spot, which closes once it
    // is filled.
    EXPECT_TRUE(drop.isPlaceHolderUsable);
    rt.Frames(32);
    EXPECT_FALSE(t.object->ActiveSelf());
    EXPECT_EQ(GameWallet::Money(), 4);
}

TEST_F(TrashTest, APieceWorthNothingStillReportsAChangeAndAGainOfZero) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    auto& bin = MakePlaceHolder<SinglePlaceHolder>(rt, "bin", {6, 0, 0}, CollectableTypes::Any);
    Trash t = MakeTrash(rt, "t", {3, 0, 3}, 0);
    std::vector<std::string> heard;
    engine::Subscription a =
        GameWallet::OnChangeMoney.Subscribe([&] { heard.push_back("change"); });
    // Both callbacks write to the same list, so the comparison below also fixes their order: the
    // change is announced before the gain.
    engine::Subscription b = GameWallet::OnMoneyGained.Subscribe(
        [&](std::string, int amount) { heard.push_back("gained " + std::to_string(amount)); });
    hero.inventory->AddCollectable(*t.trash);
    hero.inventory->SubtractLastCollectable(bin);
    rt.Frames(40);
    EXPECT_EQ(heard, (std::vector<std::string>{"change", "gained 0"}));
}

TEST_F(TrashTest, EarningsStopAtTheTopOfTheRangeInsteadOfWrapping) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    auto& bin = MakePlaceHolder<SinglePlaceHolder>(rt, "bin", {6, 0, 0}, CollectableTypes::Any);
    Trash t = MakeTrash(rt, "t", {3, 0, 3}, 50);
    // Only 10 short of the top, so a price of 50 would overflow an int if it were simply added.
    // The wallet stops at INT_MAX and the other 40 are dropped.
    GameWallet::SetMoney(INT_MAX - 10);
    hero.inventory->AddCollectable(*t.trash);
    hero.inventory->SubtractLastCollectable(bin);
    rt.Frames(40);
    EXPECT_EQ(GameWallet::Money(), INT_MAX);
}

// Handed over twice (by code): the second time there is no sale, but the
// placeholder still gets it and the hand-over is still felt.
TEST_F(TrashTest, APieceNoLongerUsableIsNotSoldAgain) {
    TestRuntime rt;
    auto& drop = MakePlaceHolder<SinglePlaceHolder>(rt, "drop", {6, 0, 0}, CollectableTypes::Any);
    Trash t = MakeTrash(rt, "t", {3, 0, 3}, 9);
    int uses = 0;
    engine::Subscription s =
        LevelProgress::OnIncreaseItemUseAmount.Subscribe([&](CollectableTypes) { ++uses; });
    // Called directly on a piece that was never picked up: Use needs neither a hero nor an
    // inventory.
    t.trash->Use(drop);
    // The first hand-over hid the piece. Showing it again is what makes the second hiding visible
    // to the check below.
    t.object->SetActive(true);
    const int haptics = rt->GetHaptics().TotalCount();
    t.trash->Use(drop);
    EXPECT_FALSE(t.object->ActiveSelf()) << "the bin still took it";
    EXPECT_EQ(rt->GetHaptics().TotalCount(), haptics + 1);
    rt.Frames(40);
    // Counted after both flights would have ended: one use and one payment of 9, not 18.
    EXPECT_EQ(uses, 1);
    EXPECT_EQ(GameWallet::Money(), 9);
}

}  // namespace
