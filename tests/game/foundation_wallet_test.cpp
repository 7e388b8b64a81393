// The wallet's one setter: what it announces, in which order, and what it saves.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/prefs/prefs.h"
#include "game/foundation/game_wallet.h"
#include "game/foundation/prefs_constants.h"
#include "support/test_runtime.h"

namespace {

using testing_support::TempDir;
using testing_support::TestOptions;
using testing_support::TestRuntime;
using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::Scripts::Wallet::GameWallet;

// Records what the static wallet announces as lines of text in one list and compares that list
// with the lines a series of assignments should produce. Because the wallet outlives a case, it is
// reset before and after each one. Most cases assign through the setter and read the list. The
// last two run a whole runtime over a temporary directory, end it, and open a second one over the
// same directory to see which balance survives a restart.
class WalletTest : public testing::Test {
protected:
    void SetUp() override {
        GameWallet::ResetForTests();
        // The handler reads the balance during the event, so the recorded number shows that the
        // new value is already stored when the change is announced.
        _subs.push_back(GameWallet::OnChangeMoney.Subscribe(
            [this] { events.push_back("change " + std::to_string(GameWallet::Money())); }));
        _subs.push_back(
            GameWallet::OnMoneyGained.Subscribe([this](std::string currency, int amount) {
                events.push_back("gained " + currency + " " + std::to_string(amount));
            }));
        _subs.push_back(GameWallet::OnMoneySpend.Subscribe(
            [this](std::string currency, int amount, std::string item) {
                events.push_back("spent " + currency + " " + std::to_string(amount) + " " + item);
            }));
    }
    void TearDown() override {
        // The subscriptions go first, so nothing the reset does can reach handlers that write to
        // this fixture's list.
        _subs.clear();
        GameWallet::ResetForTests();
    }

    // Sets the starting money without recording its events.
    void Start(int money) {
        GameWallet::SetMoney(money);
        events.clear();
    }

    std::vector<std::string> events;

private:
    std::vector<engine::Subscription> _subs;
};

TEST_F(WalletTest, GainsSpendingAndEqualValues) {
    // The sign of the difference picks the second event. 100 to 40 is a spend, reported as a
    // positive 60 with the item "Upgrade". An equal value is not skipped: it still raises the
    // change and counts as a gain of 0.
    const struct {
        int start, assigned;
        std::vector<std::string> expected;
    } cases[] = {
        {100, 110, {"change 110", "gained Money 10"}},
        {100, 40, {"change 40", "spent Money 60 Upgrade"}},
        {100, 100, {"change 100", "gained Money 0"}},
        {0, 0, {"change 0", "gained Money 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.assigned);
        Start(c.start);
        GameWallet::SetMoney(c.assigned);
        EXPECT_EQ(events, c.expected);
        EXPECT_EQ(GameWallet::Money(), c.assigned);
    }
}

TEST_F(WalletTest, AHandlerChangingMoneyInsideTheChangeEventIsClassifiedByWhatStandsAfter) {
    Start(100);
    bool corrected = false;
    // Subscribed after the fixture's own handler, so "change 150" is already in the list when the
    // correction starts.
    auto corrector = GameWallet::OnChangeMoney.Subscribe([&] {
        // The inner SetMoney raises the same event again. Without this flag, set before the nested
        // call, the handler would call itself without end.
        if (corrected) return;
        corrected = true;
        GameWallet::SetMoney(50);
    });
    GameWallet::SetMoney(150);
    // The inner assignment is reported first (150 -> 50), then the outer one
    // compares what stands now (50) with what stood before it (100).
    EXPECT_EQ(events,
              (std::vector<std::string>{"change 150", "change 50", "spent Money 100 Upgrade",
                                        "spent Money 50 Upgrade"}));
    EXPECT_EQ(GameWallet::Money(), 50);
}

TEST_F(WalletTest, DiamondsAnnounceOnlyTheirOwnEvent) {
    int diamondEvents = 0;
    auto sub = GameWallet::OnChangeDiamond.Subscribe([&] { ++diamondEvents; });
    GameWallet::SetDiamonds(3);
    EXPECT_EQ(GameWallet::Diamonds(), 3);
    EXPECT_EQ(diamondEvents, 1);
    EXPECT_TRUE(events.empty());
}

TEST_F(WalletTest, MoneyIsLoadedAtStartUpAndSavedOnlyOnDemand) {
    TempDir dir;
    {
        TestRuntime rt(TestOptions(dir.Path()));
        rt->RunStartupHooks();
        EXPECT_EQ(GameWallet::Money(), 0);  // a fresh install
        EXPECT_TRUE(events.empty());        // loading announces nothing
        GameWallet::SetMoney(250);
        // An assignment changes only the balance in memory; the key appears in the preferences
        // once SaveWallet has run.
        EXPECT_FALSE(rt->GetPrefs().HasKey(PrefsConstants::Money));
        GameWallet::SaveWallet(rt->GetPrefs());
        // Every change of the run is traced.
        EXPECT_EQ(rt->GetTrace().Of("money").size(), 1u);
        EXPECT_EQ(rt->GetTrace().Of("money_gained").back()["amount"], 250);
    }
    // The wallet is not part of the runtime and still holds 250 here. Zeroing it makes sure that
    // the 250 expected below was read from the saved preferences.
    GameWallet::SetMoney(0);
    TestRuntime restarted(TestOptions(dir.Path()));
    restarted->RunStartupHooks();
    EXPECT_EQ(GameWallet::Money(), 250);
    // The key is spelled out instead of taken from the constant, so a changed constant, which
    // would orphan existing saves, fails here.
    EXPECT_EQ(restarted->GetPrefs().GetInt("MONEY"), 250);
}

// Money earned in a level is not left to the level's end: quitting or going to
// the background saves it.
TEST_F(WalletTest, EarningsAreSavedWhenTheGameGoesToTheBackgroundOrQuits) {
    TempDir dir;
    {
        TestRuntime rt(TestOptions(dir.Path()));
        rt->RunStartupHooks();
        GameWallet::SetMoney(70);
        rt->SuspendApplication();
        EXPECT_EQ(rt->GetPrefs().GetInt(PrefsConstants::Money), 70);
        // Assigned after the suspend has saved 70, so finding 95 after the restart proves that
        // quitting saves too.
        GameWallet::SetMoney(95);
    }  // quitting
    GameWallet::SetMoney(0);
    TestRuntime restarted(TestOptions(dir.Path()));
    restarted->RunStartupHooks();
    EXPECT_EQ(GameWallet::Money(), 95);
    restarted->SuspendApplication();  // nothing changed: nothing to write
    EXPECT_TRUE(restarted->GetTrace().Of("pref").empty());
}

}  // namespace
