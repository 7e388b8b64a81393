#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/ui/widgets.h"

namespace Tidyrow::Scripts::Wallet {

// The money counter in the header of every level.
class HeaderView : public engine::Behaviour {
public:
    engine::Text* moneyText = nullptr;

    static void Describe(engine::Fields<HeaderView>& f) {
        f.Add("moneyText", &HeaderView::moneyText)
            .Required()
            .About("label showing the player's money");
    }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnChangeMoney();

    engine::Subscription _onChangeMoney;
};

}  // namespace Tidyrow::Scripts::Wallet
