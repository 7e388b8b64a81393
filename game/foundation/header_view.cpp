#include "game/foundation/header_view.h"

#include <string>

#include "game/foundation/game_wallet.h"

namespace Tidyrow::Scripts::Wallet {

TIDYROW_COMPONENT(HeaderView);

void HeaderView::Awake() {
    _onChangeMoney = GameWallet::OnChangeMoney.Subscribe([this] { OnChangeMoney(); });
    OnChangeMoney();
}

void HeaderView::OnDestroy() {
    _onChangeMoney.Reset();
}

void HeaderView::OnChangeMoney() {
    // Plain decimal: no separators, no currency sign.
    moneyText->SetText(std::to_string(GameWallet::Money()));
}

}  // namespace Tidyrow::Scripts::Wallet
