// The money counter in the header.
#include <gtest/gtest.h>

#include "engine/ui/widgets.h"
#include "game/foundation/game_wallet.h"
#include "game/foundation/header_view.h"
#include "support/test_runtime.h"

namespace {

using testing_support::TestRuntime;
using Tidyrow::Scripts::Wallet::GameWallet;
using Tidyrow::Scripts::Wallet::HeaderView;

class HeaderViewTest : public testing::Test {
protected:
    void SetUp() override { GameWallet::ResetForTests(); }
    void TearDown() override { GameWallet::ResetForTests(); }

    static engine::Text& AddHeader(TestRuntime& rt) {
        engine::SceneObject& header = rt.Scene().CreateObject("Header", nullptr, false);
        auto& text = header.AddComponent<engine::Text>();
        header.AddComponent<HeaderView>().moneyText = &text;
        header.SetActive(true);
        return text;
    }
};

TEST_F(HeaderViewTest, ShowsTheMoneyFromTheFirstFrameAndEveryChange) {
    TestRuntime rt;
    engine::Text& text = AddHeader(rt);
    EXPECT_EQ(text.GetText(), "0");  // a fresh install

    GameWallet::SetMoney(100);
    GameWallet::SetMoney(GameWallet::Money() + 10);  // a sale worth 10
    EXPECT_EQ(text.GetText(), "110");
    GameWallet::SetMoney(GameWallet::Money() - 60);  // an upgrade costing 60... of 110
    EXPECT_EQ(text.GetText(), "50");
    GameWallet::SetMoney(1250000);
    EXPECT_EQ(text.GetText(), "1250000");  // no separators, no sign
    GameWallet::SetMoney(-5);
    EXPECT_EQ(text.GetText(), "-5");
}

TEST_F(HeaderViewTest, UnsubscribesWhenItsLevelIsReplaced) {
    TestRuntime rt;
    AddHeader(rt);
    EXPECT_EQ(GameWallet::OnChangeMoney.Count(), 1u);
    rt->SwapActiveScene(std::make_unique<engine::Scene>(*rt, "Next", 1));
    EXPECT_EQ(GameWallet::OnChangeMoney.Count(), 0u);
    GameWallet::SetMoney(10);  // nobody left to tell; must not touch the old label

    engine::Text& text = AddHeader(rt);
    EXPECT_EQ(text.GetText(), "10");  // the wallet kept its value across the load
}

}  // namespace
