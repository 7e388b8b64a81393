#include "game/foundation/game_wallet.h"

#include <memory>
#include <vector>

#include "engine/core/trace.h"
#include "engine/prefs/prefs.h"
#include "engine/runtime/runtime.h"
#include "game/foundation/prefs_constants.h"
#include "game/foundation/saved_progress.h"

namespace Tidyrow::Scripts::Wallet {

TIDYROW_STARTUP_HOOK(GameWallet::OnStartup);

using Tidyrow::CodeBase::Infrastructure::PrefsConstants;

void GameWallet::SetMoney(int value) {
    const int previous = currentMoney;
    currentMoney = value;
    OnChangeMoney.Raise();
    // A handler may have changed the money again; classify what stands now.
    const int now = currentMoney;
    if (now < previous) {
        OnMoneySpend.Raise("Money", previous - now, "Upgrade");
    } else {
        OnMoneyGained.Raise("Money", now - previous);
    }
}

void GameWallet::SetDiamonds(int value) {
    currentDiamonds = value;
    OnChangeDiamond.Raise();
}

void GameWallet::Initialize(engine::Runtime& runtime) {
    currentMoney = CodeBase::Infrastructure::SavedProgress::Money(runtime);
}

void GameWallet::SaveWallet(engine::Prefs& prefs) {
    prefs.SetInt(PrefsConstants::Money, currentMoney);
}

void GameWallet::OnStartup(engine::Runtime& runtime) {
    Initialize(runtime);
    TraceFor(runtime);
    SaveWhenSuspended(runtime);
}

void GameWallet::RegisterStartupHook() {
    engine::Runtime::AddStartupHook(&OnStartup);
}

void GameWallet::SaveWhenSuspended(engine::Runtime& runtime) {
    // Money earned in a level would otherwise be lost when the game is closed
    // before the level is left.
    engine::Prefs& prefs = runtime.GetPrefs();
    runtime.Own(
        std::make_shared<engine::Subscription>(runtime.OnApplicationSuspend.Subscribe([&prefs] {
            // Unchanged money needs no write: a synced write is what every quit would pay.
            if (prefs.HasKey(PrefsConstants::Money) &&
                prefs.GetInt(PrefsConstants::Money, 0) == currentMoney)
                return;
            SaveWallet(prefs);
        })));
}

void GameWallet::TraceFor(engine::Runtime& runtime) {
    // The subscriptions die with the runtime, so a later runtime in the same
    // process (tests) never writes into a gone trace.
    auto subscriptions = std::make_shared<std::vector<engine::Subscription>>();
    engine::Trace& trace = runtime.GetTrace();
    // A record is built only when a trace is written: a sale's frame allocates nothing otherwise.
    subscriptions->push_back(OnChangeMoney.Subscribe([&trace] {
        if (trace.Active()) trace.Record("money", {{"value", currentMoney}});
    }));
    subscriptions->push_back(OnMoneyGained.Subscribe([&trace](std::string currency, int amount) {
        if (trace.Active())
            trace.Record("money_gained", {{"currency", currency}, {"amount", amount}});
    }));
    subscriptions->push_back(
        OnMoneySpend.Subscribe([&trace](std::string currency, int amount, std::string item) {
            if (trace.Active())
                trace.Record("money_spent",
                             {{"currency", currency}, {"amount", amount}, {"item", item}});
        }));
    runtime.Own(subscriptions);
}

void GameWallet::ResetForTests() {
    currentMoney = 0;
    currentDiamonds = 0;
    OnChangeMoney.Clear();
    OnMoneyGained.Clear();
    OnMoneySpend.Clear();
    OnChangeDiamond.Clear();
}

}  // namespace Tidyrow::Scripts::Wallet
