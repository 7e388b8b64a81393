#include "game/foundation/header_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/runtime/runtime.h"
#include "game/foundation/game_wallet.h"

namespace Tidyrow::Scripts::Wallet {

TIDYROW_COMPONENT(HeaderView);

void HeaderView::Awake() {
    _onChangeMoney = GameWallet::OnChangeMoney.Subscribe([this] { OnChangeMoney(); });
    Show(GameWallet::Money());
}

void HeaderView::OnDestroy() {
    _onChangeMoney.Reset();
}

void HeaderView::OnChangeMoney() {
    const int money = GameWallet::Money();
    if (countUpSeconds <= 0.0f || money <= _shown) {
        // Spending (or a counter that does not count) shows the sum at once.
        _counting = false;
        Show(money);
        return;
    }
    const double now = GetTime().Elapsed();
    // A gain while counting keeps the count going, at the pace that reaches the new sum in time.
    if (!_counting) {
        _countFrom = now + countUpDelaySeconds;
        _exact = _shown;
    }
    _perSecond = std::max(1.0, (money - _exact) / countUpSeconds);
    _counting = true;
}

void HeaderView::Update() {
    if (!_counting || GetTime().Elapsed() < _countFrom) return;
    const int money = GameWallet::Money();
    _exact = std::min<double>(money, _exact + _perSecond * GetTime().DeltaTime());
    if (_exact >= money) _counting = false;
    Show(_counting ? static_cast<int>(std::floor(_exact)) : money);
}

void HeaderView::Show(int value) {
    _shown = value;
    // Plain decimal: no separators, no currency sign.
    moneyText->SetText(std::to_string(value));
}

}  // namespace Tidyrow::Scripts::Wallet
